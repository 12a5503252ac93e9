#include "AudioFiles.h"

#include "RenderError.h"

#include <FLAC/stream_decoder.h>

#include <cstring>
#include <unistd.h>

namespace velmora::render
{
juce::String quoted (const juce::File& file) { return "'" + file.getFullPathName() + "'"; }

SamplesReader::SamplesReader (std::vector<float> data, double rate)
    : juce::AudioFormatReader (nullptr, "samples"), samples (std::move (data))
{
    sampleRate = rate;
    bitsPerSample = 32;
    usesFloatingPointData = true;
    numChannels = 1;
    lengthInSamples = (juce::int64) samples.size();
}

bool SamplesReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples)
{
    for (int channel = 0; channel < numDestChannels; ++channel)
    {
        if (destChannels[channel] == nullptr)
            continue;
        auto* dest = reinterpret_cast<float*> (destChannels[channel] + startOffsetInDestBuffer);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto index = startSampleInFile + i;
            dest[i] = channel == 0 && index >= 0 && index < lengthInSamples ? samples[(size_t) index] : 0.0f;
        }
    }
    return true;
}

namespace
{
    [[noreturn]] void fail (const juce::String& message) { throw RenderError (message.toStdString()); }

    // JUCE names its formats "WAV file", "FLAC file"...
    juce::String nameOf (const juce::AudioFormat& format) { return format.getFormatName().replace (" file", ""); }
}

AudioFiles::AudioFiles()
{
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
}

namespace
{
    // Forwards to the file and notes when a read comes back short: for the
    // uncompressed formats that is where the audio data really ends.
    class ShortReadWatcher : public juce::InputStream
    {
    public:
        explicit ShortReadWatcher (std::unique_ptr<juce::InputStream> source)
            : in (std::move (source)) {}

        juce::int64 getTotalLength() override { return in->getTotalLength(); }
        bool isExhausted() override { return in->isExhausted(); }
        juce::int64 getPosition() override { return in->getPosition(); }
        // A data offset that points before the file (AIFF stores it signed) reads nothing real either.
        bool setPosition (juce::int64 position) override
        {
            if (position < 0)
            {
                shortRead = true;
                return false;
            }
            return in->setPosition (position);
        }

        int read (void* destination, int maxBytes) override
        {
            const int got = in->read (destination, maxBytes);
            if (got < maxBytes)
                shortRead = true;
            return got;
        }

        bool shortRead = false;

    private:
        std::unique_ptr<juce::InputStream> in;
    };

    juce::uint32 littleEndian32 (const juce::uint8* p) { return juce::ByteOrder::littleEndianInt (p); }
    juce::uint32 bigEndian32 (const juce::uint8* p) { return juce::ByteOrder::bigEndianInt (p); }

    // JUCE's WAV and AIFF readers allocate some metadata chunks (bext, smpl,
    // inst, cue in WAV; INST in AIFF) at the size their header declares, before
    // reading them, and walk a WAV's LIST chunk until its declared end, which
    // never comes when that lies beyond the file. A damaged length would
    // reserve gigabytes or hang, so these chunks are checked against the file
    // first. A WAV's channel count is checked here too: JUCE names the channels
    // of a wide file with values its channel type cannot hold.
    void checkHeader (const juce::File& file)
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return;

        const auto fileSize = in.getTotalLength();
        juce::uint8 header[12] = {};
        if (in.read (header, 12) != 12)
            return;

        const bool isRiff = std::memcmp (header, "RIFF", 4) == 0 || std::memcmp (header, "RF64", 4) == 0;
        const bool isForm = std::memcmp (header, "FORM", 4) == 0;
        if (! isRiff && ! isForm)
            return;

        const char* const trusted[] = { "bext", "smpl", "inst", "INST", "cue ", "LIST" };
        juce::int64 rf64DataLength = -1;

        for (juce::int64 position = 12; position + 8 <= fileSize;)
        {
            juce::uint8 chunk[24] = {}; // a ds64 chunk's data length is at 16
            in.setPosition (position);
            const int got = in.read (chunk, 24);
            if (got < 8)
                return;

            const auto declared = (juce::int64) (isRiff ? littleEndian32 (chunk + 4) : bigEndian32 (chunk + 4));
            auto length = declared;

            if (isRiff && std::memcmp (chunk, "ds64", 4) == 0 && got == 24)
                rf64DataLength = (juce::int64) juce::ByteOrder::littleEndianInt64 (chunk + 8 + 8);
            if (isRiff && std::memcmp (chunk, "data", 4) == 0 && declared == 0xffffffff && rf64DataLength >= 0)
                length = rf64DataLength;

            if (isRiff && std::memcmp (chunk, "fmt ", 4) == 0 && got >= 12)
            {
                const int channels = juce::ByteOrder::littleEndianShort (chunk + 10);
                if (channels != 1 && channels != 2)
                    fail (quoted (file) + " has " + juce::String (channels) + " channels; velmora-render takes mono or stereo input");
            }

            for (auto* name : trusted)
                if (std::memcmp (chunk, name, 4) == 0 && (isRiff || std::strcmp (name, "INST") == 0)
                    && position + 8 + length > fileSize)
                    fail ("cannot read " + quoted (file) + ": damaged header (its '" + juce::String (name).trim()
                          + "' chunk claims " + juce::String (length) + " bytes, more than the file holds)");

            position += 8 + length + (length & 1);
        }
    }

    // FLAC frames are compressed, so the file size says little about the
    // length; decoding once (much faster than rendering) counts what is there.
    juce::int64 countFlacSamples (const juce::File& file)
    {
        struct Count
        {
            juce::int64 samples = 0;
        } count;

        auto* decoder = FLAC__stream_decoder_new();
        if (decoder == nullptr)
            return 0;

        const auto onFrame = [] (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const*, void* data)
        {
            static_cast<Count*> (data)->samples += frame->header.blocksize;
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        };
        const auto onError = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};

        if (FLAC__stream_decoder_init_file (decoder, file.getFullPathName().toRawUTF8(), onFrame, nullptr, onError, &count)
            == FLAC__STREAM_DECODER_INIT_STATUS_OK)
            FLAC__stream_decoder_process_until_end_of_stream (decoder);

        FLAC__stream_decoder_delete (decoder);
        return count.samples;
    }

    // Frames from the start that read back whole: a binary search on where
    // the reads start coming back short, a few dozen one-frame reads.
    juce::int64 framesPresent (juce::AudioFormatReader& reader, ShortReadWatcher& watcher)
    {
        int left = 0, right = 0;
        int* const probe[] = { &left, &right };

        const auto isWhole = [&] (juce::int64 frame)
        {
            watcher.shortRead = false;
            return reader.read (probe, 2, frame, 1, false) && ! watcher.shortRead;
        };

        // From a first frame inside the file on, later frames lie further on:
        // whole up to where the file ends, short after it.
        const auto declared = reader.lengthInSamples;
        if (declared <= 0 || ! isWhole (0))
            return 0;
        if (isWhole (declared - 1))
            return declared;

        juce::int64 whole = 1, broken = declared - 1; // frames below `whole` are whole, `broken` is not
        while (whole < broken)
        {
            const auto middle = whole + (broken - whole) / 2;
            if (isWhole (middle))
                whole = middle + 1;
            else
                broken = middle;
        }
        return whole;
    }
}

InputFile AudioFiles::open (const juce::File& file)
{
    if (! file.exists())
        fail ("cannot open " + quoted (file) + ": no such file");
    if (file.isDirectory())
        fail ("cannot read " + quoted (file) + ": it is a directory");

    auto stream = file.createInputStream();
    if (stream == nullptr || stream->failedToOpen())
        fail ("cannot read " + quoted (file) + ": permission denied or unreadable");

    checkHeader (file);

    auto watched = std::make_unique<ShortReadWatcher> (std::move (stream));
    auto& watcher = *watched;

    InputFile input;
    input.reader.reset (formats.createReaderFor (std::move (watched)));
    if (input.reader == nullptr)
        fail ("cannot read " + quoted (file) + ": not a WAV, AIFF or FLAC file, or damaged");

    auto& reader = *input.reader;
    const auto channels = (int) reader.numChannels;
    if (channels != 1 && channels != 2)
        fail (quoted (file) + " has " + juce::String (channels) + " channels; velmora-render takes mono or stereo input");

    if (! (reader.sampleRate >= minSampleRate && reader.sampleRate <= maxSampleRate))
        fail (quoted (file) + " has a sample rate of " + juce::String (reader.sampleRate) + " Hz; expected "
              + juce::String (minSampleRate, 0) + " to " + juce::String (maxSampleRate, 0) + " Hz");

    // JUCE's WAV and AIFF readers decode 8, 16, 24 and 32 bits; at other depths
    // they leave the samples unwritten, and past 5760 bytes a frame they never return.
    const bool isFlac = reader.getFormatName() == juce::FlacAudioFormat().getFormatName();
    const auto bits = (int) reader.bitsPerSample;
    if (isFlac ? (bits < 4 || bits > 32) : (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        fail ("cannot read " + quoted (file) + ": " + juce::String (bits) + "-bit samples are not supported");

    // Every reader believes its header's length and reads silence beyond the
    // data, so the length is checked against what the file holds.
    input.declaredLength = std::max<juce::int64> (0, reader.lengthInSamples);
    input.lengthInSamples = isFlac
                                ? std::min (input.declaredLength, countFlacSamples (file))
                                : framesPresent (reader, watcher);

    if (input.lengthInSamples == 0)
        fail ("cannot render " + quoted (file) + ": it holds no audio"
              + (input.declaredLength > 0 ? juce::String (" (its header declares some, but the data is missing)") : juce::String()));

    input.numChannels = channels;
    input.sampleRate = reader.sampleRate;
    input.bitsPerSample = (int) reader.bitsPerSample;
    input.isFloat = reader.usesFloatingPointData;
    return input;
}

juce::AudioFormat& AudioFiles::formatFor (const juce::File& file)
{
    if (auto* format = formats.findFormatForFileExtension (file.getFileExtension()))
        return *format;
    fail ("unknown output format for " + quoted (file) + ": name it .wav, .aif, .aiff or .flac");
}

int AudioFiles::chooseBitDepth (juce::AudioFormat& format, SampleFormat requested, const InputFile* input)
{
    int bits = 24;
    switch (requested)
    {
        case SampleFormat::int16:
            bits = 16;
            break;
        case SampleFormat::int24:
            bits = 24;
            break;
        case SampleFormat::float32:
            bits = 32;
            break;
        case SampleFormat::keep:
            // A 32-bit integer input has no integer counterpart among the writers: it becomes float.
            if (input != nullptr)
                bits = input->isFloat ? 32 : input->bitsPerSample;
            break;
    }

    // Only the WAV writer stores 32 bits, and it stores them as float.
    if (! format.getPossibleBitDepths().contains (bits))
    {
        juce::StringArray possible;
        for (auto b : format.getPossibleBitDepths())
            if (b == 16 || b == 24 || b == 32)
                possible.add (b == 32 ? "32f" : juce::String (b));

        fail (nameOf (format) + " cannot store " + describeBits (bits) + " samples"
              + (requested == SampleFormat::keep ? juce::String (" as the input has them") : juce::String())
              + "; choose --bits " + possible.joinIntoString (" or "));
    }

    return bits;
}

juce::String AudioFiles::describeBits (int bitsPerSample)
{
    return bitsPerSample == 32 ? juce::String ("32-bit float") : juce::String (bitsPerSample) + "-bit";
}

void PendingOutputs::checkWritable (const juce::File& target, const juce::String& what)
{
    if (target.isDirectory())
        fail ("cannot write " + what + " " + quoted (target) + ": it is a directory");

    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory())
        fail ("cannot write " + what + " " + quoted (target) + ": folder " + quoted (folder) + " does not exist");

    if (::access (folder.getFullPathName().toRawUTF8(), W_OK | X_OK) != 0)
        fail ("cannot write " + what + " " + quoted (target) + ": folder " + quoted (folder) + " is not writable");
}

juce::File PendingOutputs::reserve (const juce::File& target, const juce::String& what)
{
    checkWritable (target, what);
    entries.push_back ({ target, std::make_unique<juce::TemporaryFile> (target, juce::TemporaryFile::useHiddenFile), what });
    return entries.back().temporary->getFile();
}

void PendingOutputs::add (const juce::File& target, const juce::MemoryBlock& data, const juce::String& what)
{
    const auto temporary = reserve (target, what);

    // Hand-written rather than File::replaceWithData, to see a failed write or flush (a full disk).
    juce::FileOutputStream out (temporary);
    if (! out.openedOk())
        fail ("cannot write " + what + " " + quoted (target) + ": " + out.getStatus().getErrorMessage());

    const bool written = out.write (data.getData(), data.getSize());
    out.flush();
    if (! written || out.getStatus().failed())
        fail ("cannot write " + what + " " + quoted (target) + ": " + out.getStatus().getErrorMessage());
}

void PendingOutputs::commit()
{
    for (auto& entry : entries)
        if (! entry.temporary->overwriteTargetFileWithTemporary())
            fail ("cannot write " + entry.what + " " + quoted (entry.target) + ": renaming the temporary file failed");
    entries.clear();
}

namespace
{
    // Lets a writer own a stream without owning the file behind it.
    class ForwardingStream : public juce::OutputStream
    {
    public:
        explicit ForwardingStream (juce::OutputStream& target)
            : out (target) {}

        void flush() override { out.flush(); }
        bool setPosition (juce::int64 position) override { return out.setPosition (position); }
        juce::int64 getPosition() override { return out.getPosition(); }
        bool write (const void* data, size_t numBytes) override { return out.write (data, numBytes); }

    private:
        juce::OutputStream& out;
    };
}

AudioOutput::AudioOutput (const juce::File& temporary, juce::AudioFormat& format, double sampleRate, int bitsPerSample, const juce::String& name)
    : shownName (name), file (temporary)
{
    if (! file.openedOk())
        fail ("cannot write output " + shownName + ": " + file.getStatus().getErrorMessage());

    auto stream = std::make_unique<ForwardingStream> (file);
    writer.reset (format.createWriterFor (stream.get(), sampleRate, 2, bitsPerSample, {}, 0));
    if (writer == nullptr)
        fail ("the " + nameOf (format) + " writer refused " + juce::String (sampleRate, 0) + " Hz, "
              + AudioFiles::describeBits (bitsPerSample) + ", 2 channels");

    // The writer owns the stream once it exists; it rewrites its header when destroyed.
    stream.release();
}

AudioOutput::~AudioOutput() = default;

void AudioOutput::write (const juce::AudioBuffer<float>& audio, int numSamples)
{
    if (! writer->writeFromAudioSampleBuffer (audio, 0, numSamples) || file.getStatus().failed())
        fail ("cannot write output " + shownName + ": " + file.getStatus().getErrorMessage());
}

void AudioOutput::finish()
{
    writer.reset();
    file.flush();
    if (file.getStatus().failed())
        fail ("cannot write output " + shownName + ": " + file.getStatus().getErrorMessage());
}
}
