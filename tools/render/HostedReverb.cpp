/*
 * Drives one reverb processor offline: it restores state, picks a preset, moves single parameters,
 * then streams audio through in blocks and describes the setup as text. User text is resolved to a
 * table entry or a number before it reaches the processor, and text that cannot be resolved ends
 * in a RenderError. prepare must run before render, because it fixes the block size and input
 * channel count that render sizes its buffers by. selectPreset belongs before applySetting, since
 * describeSelection reports the running count of applied settings as changes on top of the preset.
 */
#include "HostedReverb.h"

#include "PresetManager.h"
#include "RenderError.h"
#include "RenderOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace velmora::render
{
namespace
{
    [[noreturn]] void fail (const juce::String& message) { throw RenderError (message.toStdString()); }

    // Tens of thousands of frames: few calls into the reader and writer, little memory.
    constexpr int samplesPerChunk = 32768;

    // Trimmed because the label may carry a leading space for display, which would spoil the
    // comparison with the suffix a user typed.
    juce::String unitOf (const juce::RangedAudioParameter& parameter) { return parameter.getLabel().trim(); }

    // The label is appended untrimmed, so any gap between number and unit comes from the label
    // itself.
    juce::String withUnit (const juce::RangedAudioParameter& parameter, float normalised)
    {
        return parameter.getText (normalised, 32) + parameter.getLabel();
    }

    // The leading number must be followed by nothing or by the parameter's unit:
    // "2.5", "2.5 s", "20ms", "8kHz" for a hertz parameter.
    bool parseValueWithUnit (const juce::String& text, const juce::String& unit, double& value)
    {
        const auto utf8 = text.trim().toStdString();
        char* end = nullptr;
        // strtod sets errno on a range error but never resets it, so a stale ERANGE would reject a
        // good number.
        errno = 0;
        const double number = std::strtod (utf8.c_str(), &end);

        // strtod also accepts "inf" and "nan", which the finite test turns away. On each false
        // return `value` is left untouched.
        if (utf8.empty() || end == utf8.c_str() || errno == ERANGE || ! std::isfinite (number))
            return false;

        // `end` points into `utf8`, which therefore has to outlive this line. For "2.5 s" the rest
        // is " s", trimmed to "s".
        const auto suffix = juce::String::fromUTF8 (end).trim();
        if (suffix.isEmpty() || suffix.equalsIgnoreCase (unit))
        {
            value = number;
            return true;
        }

        // The one scaled unit: "8kHz" gives 8 * 1000 = 8000. Other prefixes are refused, so "20ms"
        // fails for a parameter in seconds instead of being read as 20 s.
        if (unit == "Hz" && suffix.equalsIgnoreCase ("kHz"))
        {
            value = number * 1000.0;
            return true;
        }

        return false;
    }

    // JUCE's XML parser reads past the end of a text that stops inside a UTF-8
    // sequence, so a state block's text is checked before it is parsed; the
    // layout is the one AudioProcessor::copyXmlToBinary writes.
    bool holdsValidText (const juce::MemoryBlock& data)
    {
        const auto size = (int) data.getSize();
        const auto* bytes = static_cast<const char*> (data.getData());
        if (size <= 8 || juce::ByteOrder::littleEndianInt (bytes) != 0x21324356)
            return true; // not an XML state block at all: JUCE reads nothing from it

        // The length in the header is capped by the bytes present: a 100-byte block that claims
        // 500 has 92 checked. A length of zero or less passes here and is turned down by
        // readStateFile, as no XML comes out of it.
        const int length = std::min (size - 8, (int) juce::ByteOrder::littleEndianInt (bytes + 4));
        return length <= 0 || juce::CharPointer_UTF8::isValidString (bytes + 8, length);
    }

    // Signs and decimal points do not count as digits, so "-1" and "1.5" are looked up as preset
    // names.
    bool isWholeNumber (const juce::String& text)
    {
        const auto t = text.trim();
        return t.isNotEmpty() && t.containsOnly ("0123456789");
    }
}

HostedReverb::HostedReverb()
{
    // An offline host tells the plug-in it is not running in real time.
    processor.setNonRealtime (true);
}

// Ids match in any letter case, but the lookup uses the table's own spelling. Returns null for an
// unknown id. The const_cast lets const describers share this lookup; they only read through the
// pointer.
juce::RangedAudioParameter* HostedReverb::findParameter (const juce::String& parameterId) const
{
    for (auto* id : ParameterIds::all)
        if (parameterId.equalsIgnoreCase (id))
            return const_cast<ReverbAudioProcessor&> (processor).getParameterState().getParameter (id);
    return nullptr;
}

juce::MemoryBlock HostedReverb::readStateFile (const juce::File& file)
{
    const auto shownName = file.getFullPathName();

    if (! file.exists())
        fail ("cannot open state file '" + shownName + "': no such file");
    if (file.isDirectory())
        fail ("cannot read state file '" + shownName + "': it is a directory");

    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        fail ("cannot read state file '" + shownName + "'");

    // The processor ignores a block it cannot decode; a user who named a file
    // wants to hear that it was not a state block.
    if (! holdsValidText (data))
        fail ("'" + shownName + "' is not a Velmora state file");

    // Parsing serves only as a test, and the raw bytes are what is returned. Either child element
    // is enough to accept the file.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
    if (xml == nullptr
        || (xml->getChildByName ("parameters") == nullptr && xml->getChildByName ("application") == nullptr))
        fail ("'" + shownName + "' is not a Velmora state file");
    return data;
}

void HostedReverb::loadState (const juce::MemoryBlock& data)
{
    // setStateInformation returns nothing, so a rejected block would go unnoticed here; that is
    // why readStateFile tests it first.
    processor.setStateInformation (data.getData(), (int) data.getSize());
}

juce::MemoryBlock HostedReverb::saveState()
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

juce::String HostedReverb::selectPreset (const juce::String& nameOrIndex)
{
    auto& presets = processor.getPresetManager();
    const int count = presets.getNumPresets();
    int index = -1;

    // Digits are taken as an index before names are searched, so a preset named only with digits
    // can be reached by index alone.
    if (isWholeNumber (nameOrIndex))
    {
        index = nameOrIndex.trim().getIntValue();
        // The length limit catches numbers too long for an int, whose converted value could wrap
        // back into the valid range. Leading zeros count: "0015" selects 15, "00015" is refused.
        if (index >= count || nameOrIndex.trim().length() > 4)
            fail ("preset index " + nameOrIndex.trim() + " is out of range: expected 0 to " + juce::String (count - 1));
    }
    else
    {
        // The loop stops at the first match, so of two presets with the same name the lower index
        // wins.
        for (int i = 0; i < count && index < 0; ++i)
            if (presets.getPresetName (i).equalsIgnoreCase (nameOrIndex.trim()))
                index = i;
    }

    if (index < 0)
    {
        juce::StringArray names;
        for (int i = 0; i < count; ++i)
            names.add ("\"" + presets.getPresetName (i) + "\"");
        fail ("unknown preset '" + nameOrIndex + "'; valid presets (or an index 0 to " + juce::String (count - 1)
              + "): " + names.joinIntoString (", "));
    }

    presets.loadPreset (index);
    // Returns the stored spelling, not the user's: "large room" may come back in other letter
    // case.
    return presets.getPresetName (index);
}

AppliedSetting HostedReverb::applySetting (const juce::String& parameterId, const juce::String& valueText)
{
    auto* parameter = findParameter (parameterId);
    if (parameter == nullptr)
    {
        juce::StringArray ids;
        for (auto* id : ParameterIds::all)
            ids.add (id);
        fail ("unknown parameter '" + parameterId + "'; valid ids: " + ids.joinIntoString (", "));
    }

    // The range works in real units, while the parameter itself takes and returns values from 0 to
    // 1.
    const auto& range = parameter->getNormalisableRange();
    const auto unit = unitOf (*parameter);

    AppliedSetting result;
    result.parameterId = parameter->getParameterID();
    result.rangeText = parameter->getText (0.0f, 32) + " to " + parameter->getText (1.0f, 32) + parameter->getLabel();

    if (! parseValueWithUnit (valueText, unit, result.requested))
        fail ("invalid value '" + valueText + "' for " + result.parameterId + ": expected a number in " + unit + " ("
              + result.rangeText + ")");

    // What a host does: clamp into the range, normalise, hand the normalised value
    // to the parameter, which snaps it onto its step grid.
    const float normalised = range.convertTo0to1 (range.getRange().clipValue ((float) result.requested));
    // Hosts bracket each parameter move with a gesture; begin and end must stay paired, with no
    // exit between them.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();

    // Read back from the parameter, not computed from `normalised`, so that snapping shows. With a
    // step of 0.1, a request for 2.53 would come back as about 2.5.
    result.applied = range.convertFrom0to1 (parameter->getValue());
    result.clamped = result.requested < range.start || result.requested > range.end;
    // Clamping takes precedence, so at most one flag is set. The tolerance leaves room for float
    // rounding: 1e-6 for values up to 1, growing with the size beyond that, so 0.008 for 8000.
    result.snapped = ! result.clamped && std::abs (result.applied - result.requested) > 1.0e-6 * std::max (1.0, std::abs (result.requested));
    result.shownValue = withUnit (*parameter, parameter->getValue());
    // Counts calls, not distinct parameters: setting the same id twice adds two.
    ++numSettingsApplied;
    return result;
}

void HostedReverb::prepare (int numInputChannels, double sampleRate, int hostBlockSize)
{
    if (numInputChannels != 1 && numInputChannels != 2)
        fail ("the plug-in takes mono or stereo input, not " + juce::String (numInputChannels) + " channels");

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (numInputChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());

    // The layout has to be agreed before prepareToPlay, so that the processor prepares for the
    // final channel counts.
    if (! processor.setBusesLayout (layout))
        fail ("the plug-in refused the bus layout " + juce::String (numInputChannels == 1 ? "mono" : "stereo")
              + " in, stereo out");

    // render divides by this size, so it must be at least 1.
    blockSize = hostBlockSize;
    numInputs = numInputChannels;
    // Set ahead of prepareToPlay so that the processor's own rate and block size queries already
    // give the new values there.
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    prepared = true;
}

double HostedReverb::getReportedTailSeconds() const
{
    const double tail = processor.getTailLengthSeconds();
    // NaN is tested explicitly because it fails every comparison and std::min would hand it on. An
    // infinite tail passes this test and is capped below.
    if (std::isnan (tail) || tail < 0.0)
        return 0.0;
    return std::min (tail, maxTailSeconds);
}

void HostedReverb::render (juce::AudioFormatReader& source,
                           juce::int64 inputLength,
                           juce::int64 tailSamples,
                           const std::function<void (const Chunk&)>& sink)
{
    jassert (prepared);

    // Whole host blocks per chunk, so the blocks fall exactly where they would
    // over one buffer holding the whole render.
    const int chunkSize = std::max (1, samplesPerChunk / blockSize) * blockSize;
    const auto total = inputLength + tailSamples;

    juce::AudioBuffer<float> input (numInputs, chunkSize);
    juce::AudioBuffer<float> output (2, chunkSize);

    // The buffer a host passes: as many channels as the wider side, inputs in
    // the first ones, the rest cleared.
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (juce::int64 chunkStart = 0; chunkStart < total; chunkStart += chunkSize)
    {
        const int chunkLength = (int) std::min<juce::int64> (chunkSize, total - chunkStart);
        // With 40000 input samples and chunks of 32768, the second chunk holds 7232; later chunks
        // go negative and are limited to 0, so the reader is not asked for anything past the
        // input.
        const int inputSamples = (int) juce::jlimit<juce::int64> (0, chunkLength, inputLength - chunkStart);

        if (inputSamples > 0 && ! source.read (&input, 0, inputSamples, chunkStart, true, true))
            fail ("cannot read the input: the audio data is damaged or cut short");

        for (int offset = 0; offset < chunkLength; offset += blockSize)
        {
            // Only the last block of the whole render can be short, as every full chunk is a
            // multiple of the block size.
            const int numSamples = std::min (blockSize, chunkLength - offset);
            // The last argument keeps the existing allocation when the block shrinks.
            block.setSize (2, numSamples, false, false, true);
            // processBlock works in place, so the buffer still holds the previous output and would
            // feed it back in.
            block.clear();

            // Splits the block where the input ends: with 7232 input samples and blocks of 512,
            // offset 7168 takes 64 samples and leaves 448 silent; the next offset takes none.
            const int fromInput = juce::jlimit (0, numSamples, inputSamples - offset);
            for (int channel = 0; channel < numInputs && fromInput > 0; ++channel)
                block.copyFrom (channel, 0, input, channel, offset, fromInput);

            processor.processBlock (block, midi);

            for (int channel = 0; channel < 2; ++channel)
                output.copyFrom (channel, offset, block, channel, 0, numSamples);
        }

        // The sink gets references to buffers that the next chunk overwrites, so it must copy what
        // it wants to keep. Past `inputSamples` the input buffer holds leftovers, not silence.
        sink ({ chunkStart, input, inputSamples, output, chunkLength });
    }
}

void HostedReverb::release()
{
    // The flag makes a second call, or one without prepare, do nothing.
    if (prepared)
        processor.releaseResources();
    prepared = false;
}

juce::String HostedReverb::describePresets() const
{
    auto& presets = const_cast<ReverbAudioProcessor&> (processor).getPresetManager();
    juce::String text;
    for (int i = 0; i < presets.getNumPresets(); ++i)
        text << juce::String (i).paddedLeft (' ', 3) << "  " << presets.getPresetName (i) << "\n";
    return text;
}

juce::String HostedReverb::describeParameters() const
{
    juce::String text;
    text << juce::String ("id").paddedRight (' ', 16) << juce::String ("name").paddedRight (' ', 30)
         << juce::String ("range").paddedRight (' ', 22) << "default\n";

    for (auto* id : ParameterIds::all)
    {
        // Used without a null check, so each id in the table must be registered with the
        // processor.
        auto* parameter = findParameter (id);
        const auto range = parameter->getText (0.0f, 32) + " to " + parameter->getText (1.0f, 32) + parameter->getLabel();
        text << juce::String (id).paddedRight (' ', 16) << parameter->getName (64).paddedRight (' ', 30)
             << range.paddedRight (' ', 22) << withUnit (*parameter, parameter->getDefaultValue()) << "\n";
    }
    return text;
}

juce::String HostedReverb::describeSelection() const
{
    auto& presets = const_cast<ReverbAudioProcessor&> (processor).getPresetManager();
    // An index outside the preset list is described as a custom setting instead of being used for
    // a lookup.
    const int selected = presets.getSelectedPreset();
    juce::String text = selected >= 0 && selected < presets.getNumPresets()
                            ? "preset \"" + presets.getPresetName (selected) + "\""
                            : juce::String ("custom setting");

    if (numSettingsApplied > 0)
        text << " with " << numSettingsApplied << (numSettingsApplied == 1 ? " change" : " changes");
    return text;
}
}
