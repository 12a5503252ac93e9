// The audio path driven as a hostile host would (the byte language is in
// AudioPathScript.h): parameters set to any float through both of the host's
// roads, any block size, prepare at any rate between blocks, mono and stereo
// input, and samples that include NaN, infinities and subnormals.
//
// Invariant besides "no crash, no sanitizer report": every delay memory of the
// wet path flushes non-finite values where they enter, so a NaN or infinity in
// the input reaches the output only in its own sample (through the dry mix and
// the early reflector's zero-delay terms). Wherever the input channels the
// layout reads are finite at a sample, both outputs are finite at that sample.
#include "AudioPathScript.h"
#include "PluginProcessor.h"

#include <cmath>

namespace
{
using namespace fuzz::script;
using Set = juce::AudioChannelSet;

struct Session
{
    ReverbAudioProcessor processor;
    double rate = 48000.0;
    int preparedBlockSize = 512;
    bool stereo = true;
    std::vector<float> left, right;
    juce::MidiBuffer midi;

    juce::RangedAudioParameter& parameter (uint8_t index)
    {
        return *processor.getParameterState().getParameter (ParameterIds::all[index % ParameterIds::count]);
    }

    void setLayout (bool toStereo)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (toStereo ? Set::stereo() : Set::mono());
        layout.outputBuses.add (Set::stereo());
        if (! processor.setBusesLayout (layout))
            fuzz::fail ("a supported layout is refused");
        stereo = toStereo;
    }

    void processBlock (int size, fuzz::ByteReader& in)
    {
        left.resize ((size_t) size);
        right.resize ((size_t) size);
        fill (left, right, in);

        // Two channels, as hosts pass them; with a mono input the second holds
        // whatever the host left there, here NaN.
        juce::AudioBuffer<float> buffer (2, size);
        for (int i = 0; i < size; ++i)
        {
            buffer.setSample (0, i, left[(size_t) i]);
            buffer.setSample (1, i, stereo ? right[(size_t) i] : std::numeric_limits<float>::quiet_NaN());
        }

        processor.processBlock (buffer, midi);

        for (int i = 0; i < size; ++i)
        {
            const bool finiteIn = std::isfinite (left[(size_t) i]) && (! stereo || std::isfinite (right[(size_t) i]));
            if (finiteIn && ! (std::isfinite (buffer.getSample (0, i)) && std::isfinite (buffer.getSample (1, i))))
                fuzz::fail ("finite input gave a non-finite output sample");
        }
    }
};
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::initialiseFramework();
    fuzz::ByteReader in (data, size);

    Session s;
    s.setLayout (true);
    s.processor.prepareToPlay (s.rate, s.preparedBlockSize);

    // Bounds the work per input: a few seconds of audio at most.
    for (int step = 0; step < 256 && ! in.empty(); ++step)
    {
        switch ((Op) (in.byte() % opCount))
        {
            case setNormalised:
            {
                auto& p = s.parameter (in.byte());
                p.setValueNotifyingHost (value (in));
                break;
            }
            case setPlain:
            {
                auto& p = s.parameter (in.byte());
                p.setValueNotifyingHost (p.convertTo0to1 (value (in)));
                break;
            }
            case process:
                s.processBlock (in.u16() % (maxBlockSize + 1), in);
                break;
            case prepare:
                s.rate = rate (in.u16());
                s.preparedBlockSize = in.u16();
                s.processor.prepareToPlay (s.rate, s.preparedBlockSize);
                break;
            case layout:
                s.processor.releaseResources();
                s.setLayout ((in.byte() & 1) != 0);
                s.processor.prepareToPlay (s.rate, s.preparedBlockSize);
                break;
            case release:
                s.processor.releaseResources();
                break;
            case loadPreset:
                s.processor.getPresetManager().loadPreset (in.byte() % s.processor.getPresetManager().getNumPresets());
                break;
            case switchAB:
                s.processor.getABStateManager().switchState();
                break;
            case opCount:
                break;
        }
    }

    const auto tail = s.processor.getTailLengthSeconds();
    if (! (std::isfinite (tail) && tail >= 0.0))
        fuzz::fail ("the reported tail is not a finite length");

    s.processor.releaseResources();
    return 0;
}
