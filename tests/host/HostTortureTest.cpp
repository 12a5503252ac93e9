#include "HostFixture.h"
#include "HostedWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

// The built bundles treated as a busy DAW treats them: many instances made
// and dropped, activations at changing rates, block sizes and input layouts,
// and while audio runs, automation of every parameter from a second thread,
// projects saved and reopened and the editor opened, resized and closed on
// the message thread. Run under the sanitizers with leak checking, it shows
// the plug-in survives the host's threads meeting in it.
namespace
{
using host::Format;
using host::pump;
using Set = juce::AudioChannelSet;

class HostTorture : public host::HostFixture
{
protected:
    static bool setInputLayout (juce::AudioPluginInstance& instance, bool stereo)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (stereo ? Set::stereo() : Set::mono());
        layout.outputBuses.add (Set::stereo());
        return instance.setBusesLayout (layout);
    }
};

// The host's audio thread: blocks of noise of any size up to the prepared one,
// until told to stop, paced to the sample rate as a sound card paces a host.
// Unpaced, tiny blocks come by the hundred thousand per second and bury the
// message thread in parameter notices, so the run's length would depend on the
// machine's speed. Counts the blocks and the non-finite samples it saw.
class AudioThread
{
public:
    AudioThread (juce::AudioPluginInstance& p, double rate, int maxBlock, unsigned seed)
        : instance (p), sampleRate (rate), maximumBlockSize (maxBlock), random (seed)
    {
        thread = std::thread ([this]
                              { run(); });
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> blocks { 0 };
    std::atomic<int> nonFinite { 0 };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, maximumBlockSize);
        juce::MidiBuffer midi;
        std::uniform_int_distribution<int> size (0, maximumBlockSize);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        const auto start = std::chrono::steady_clock::now();
        double framesPlayed = 0.0;

        while (running)
        {
            const int n = size (random);
            buffer.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch, i, noise (random));

            instance.processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        ++nonFinite;
            ++blocks;

            framesPlayed += n;
            std::this_thread::sleep_until (start + std::chrono::duration_cast<std::chrono::steady_clock::duration> (std::chrono::duration<double> (framesPlayed / sampleRate)));
        }
    }

    juce::AudioPluginInstance& instance;
    const double sampleRate;
    const int maximumBlockSize;
    std::mt19937 random;
    std::atomic<bool> running { true };
    std::thread thread;
};

// The host's automation: after every block, a new value for each of the fourteen.
class AutomationThread
{
public:
    AutomationThread (juce::AudioPluginInstance& instance, const AudioThread& audio, unsigned seed)
    {
        thread = std::thread ([this, &instance, &audio, seed]
                              {
            std::mt19937 random (seed);
            std::uniform_real_distribution<float> value (0.0f, 1.0f);
            const auto params = instance.getParameters();
            int seen = audio.blocks;
            while (running)
            {
                if (audio.blocks == seen)
                {
                    std::this_thread::yield();
                    continue;
                }
                seen = audio.blocks;
                for (auto* p : params)
                    if (p != instance.getBypassParameter())
                        p->setValue (value (random));
                ++rounds;
            } });
    }

    ~AutomationThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> rounds { 0 };

private:
    std::atomic<bool> running { true };
    std::thread thread;
};

TEST_P (HostTorture, FiftyInstancesMadeAndDropped)
{
    const double rates[] = { 44100.0, 48000.0, 96000.0, 22050.0, 192000.0 };
    const int blockSizes[] = { 64, 512, 17, 1024, 1 };

    for (int cycle = 0; cycle < 50; ++cycle)
    {
        SCOPED_TRACE ("cycle " + std::to_string (cycle));
        const double rate = rates[cycle % 5];
        const int blockSize = blockSizes[(cycle / 5) % 5];
        auto instance = load (rate, blockSize);
        ASSERT_NE (instance, nullptr);

        // Every other one is dropped without ever playing, as a scan does.
        if (cycle % 2 == 0)
        {
            instance->prepareToPlay (rate, blockSize);
            juce::AudioBuffer<float> buffer (2, blockSize);
            buffer.clear();
            buffer.setSample (0, 0, 1.0f);
            juce::MidiBuffer midi;
            instance->processBlock (buffer, midi);
            instance->releaseResources();
        }
    }
}

struct Activation
{
    double rate;
    int blockSize;
    bool stereo;
};

TEST_P (HostTorture, HostThreadsMeetWhileAudioRuns)
{
    // LV2 ports are fixed at stereo; the mono activations apply to VST3 only.
    const Activation activations[] = {
        { 48000.0, 512, true },
        { 44100.0, 128, false },
        { 96000.0, 1024, true },
        { 22050.0, 33, false },
        { 192000.0, 256, true },
        { 48000.0, 2048, false },
    };

    auto instance = load();
    ASSERT_NE (instance, nullptr);
    const bool vst3 = kind() == Format::vst3;

    juce::MemoryBlock project;
    instance->getStateInformation (project);

    unsigned seed = 1;
    for (const auto& a : activations)
    {
        SCOPED_TRACE (juce::String (a.rate) + " Hz, blocks of " + juce::String (a.blockSize) + (a.stereo ? ", stereo" : ", mono"));
        if (vst3)
            ASSERT_TRUE (setInputLayout (*instance, a.stereo));

        instance->prepareToPlay (a.rate, a.blockSize);
        AudioThread audio (*instance, a.rate, a.blockSize, seed++);
        AutomationThread automation (*instance, audio, seed++);

        // The message thread meanwhile: the project saved and reopened, the
        // editor (hosted in VST3 only here, as in the editor tests) opened,
        // resized and closed.
        for (int round = 0; round < 3; ++round)
        {
            juce::MemoryBlock saved;
            instance->getStateInformation (saved);
            instance->setStateInformation (project.getData(), (int) project.getSize());
            project = saved;

            if (vst3)
            {
                auto window = host::openEditorWindow (*instance, 50);
                ASSERT_NE (window, nullptr);
                host::resizeEditorWindow (*window, 900 + 100 * round, 700, 50);
                host::resizeEditorWindow (*window, 1024, 768, 50);
                host::closeEditorWindow (window, 50); // ends with the round's pump
            }
            else
            {
                pump (50);
            }
        }

        // Paced audio at the largest blocks needs a moment for enough of them.
        while (audio.blocks < 50)
            pump (10);

        automation.stop();
        audio.stop();
        instance->releaseResources();

        EXPECT_GE (audio.blocks, 50);
        EXPECT_GT (automation.rounds, 0);
        EXPECT_EQ (audio.nonFinite, 0);
    }

    // Still a working plug-in: its project restores into a fresh instance.
    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    instance.reset();
    auto reopened = load();
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    reopened->getStateInformation (again);
    EXPECT_GT (again.getSize(), 0u);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostTorture, host::velmoraFormats(), host::FormatParamName());
}
