// The streaming render in-process: its memory does not grow with the length,
// and what the report gathers chunk by chunk is what one pass over the whole
// file gives.

#include <gtest/gtest.h>

#include "DecayAnalysis.h"
#include "DecayReport.h"
#include "HeapCounter.h"
#include "OctaveDecay.h"
#include "Render.h"
#include "RenderAnalysis.h"
#include "ScratchFolder.h"
#include "TestNoise.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <unistd.h>

using namespace velmora::render;

namespace
{
// An hour of clicks every ten seconds, falling from 0 to -40 dB: the tail start
// (after the last click) is read ahead through the whole hour, then the hour is
// rendered. Made up as it is read, so no file of that length is ever written.
class HourOfClicks : public juce::AudioFormatReader
{
public:
    static constexpr double rate = 8000.0;
    static constexpr juce::int64 clickSpacing = 80000;

    HourOfClicks()
        : juce::AudioFormatReader (nullptr, "clicks")
    {
        sampleRate = rate;
        bitsPerSample = 16;
        numChannels = 1;
        lengthInSamples = (juce::int64) (3600.0 * rate);
    }

    bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int numSamples) override
    {
        for (int channel = 0; channel < numDest; ++channel)
        {
            if (dest[channel] == nullptr)
                continue;
            for (int i = 0; i < numSamples; ++i)
            {
                const auto index = start + i;
                const double level = std::pow (10.0, -2.0 * (double) index / (double) lengthInSamples);
                dest[channel][offset + i] = index % clickSpacing == 0 ? (int) (level * 0x7fffffff) : 0;
            }
        }
        return true;
    }
};

struct NoProgress : RenderProgress
{
    void started (juce::int64, double) override {}
    void advanced (juce::int64) override {}
};

std::vector<float> noise (int length, uint32_t seed)
{
    std::vector<float> out ((size_t) length);
    testsupport::LcgNoise source { seed };
    for (auto& x : out)
        x = (float) source.next();
    return out;
}

// Feeds `data` to `add` in chunks of the given sizes, over and over.
template <typename Add>
void inChunks (const std::vector<std::vector<float>>& data, const std::vector<int>& sizes, Add&& add)
{
    const int length = (int) data.front().size();
    size_t next = 0;
    for (int position = 0; position < length;)
    {
        const int n = std::min (sizes[next++ % sizes.size()], length - position);
        juce::AudioBuffer<float> chunk ((int) data.size(), n);
        for (int c = 0; c < (int) data.size(); ++c)
            chunk.copyFrom (c, 0, data[(size_t) c].data() + position, n);
        add (chunk, n);
        position += n;
    }
}
}

TEST (StreamingRender, AnHourRendersInBoundedMemory)
{
#if ! VELMORA_HEAP_BYTES
    GTEST_SKIP() << "the heap is counted only without the sanitizers";
#else
    const testsupport::ScratchFolder scratch ("velmora-stream-test");
    RenderOptions options;
    options.preset = "Small Room";
    options.tailSeconds = 1.0;
    options.format = SampleFormat::int16;

    FileJob job;
    job.input = scratch.folder.getChildFile ("hour.wav"); // names the input in the report only
    job.output = scratch.folder.getChildFile ("hour.flac");
    job.report = scratch.folder.getChildFile ("hour.png");
    job.analyse = true;

    InputFile input;
    input.reader = std::make_unique<HourOfClicks>();
    input.lengthInSamples = input.declaredLength = input.reader->lengthInSamples;
    input.numChannels = 1;
    input.sampleRate = HourOfClicks::rate;
    input.bitsPerSample = 16;

    const auto before = velmora::test::heap::bytesInUse();
    velmora::test::heap::resetPeak();
    NoProgress progress;
    const auto result = renderInput (std::move (input), job, options, {}, progress);
    const auto peakGrowth = velmora::test::heap::peakBytes() - before;

    // Whole buffers would take 3 x 4 bytes per sample: 345 MB for the input and the stereo output.
    constexpr std::size_t bound = 48u << 20;
    EXPECT_LT (peakGrowth, bound) << "peak heap grew by " << (peakGrowth >> 20) << " MB";
    RecordProperty ("peakHeapGrowthBytes", std::to_string (peakGrowth));

    const auto total = (juce::int64) (3601.0 * HourOfClicks::rate);
    EXPECT_EQ (result.totalSamples, total);
    ASSERT_TRUE (result.fit.valid) << "the last click's tail is measured";

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> written (formats.createReaderFor (job.output));
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->lengthInSamples, total);
    EXPECT_TRUE (job.report.existsAsFile());
#endif
}

TEST (StreamingRender, WaveformColumnsAreTheMinAndMaxUnderEachPixel)
{
    struct Row
    {
        const char* name;
        int length;
        juce::int64 timeline;
        std::vector<int> chunkSizes;
    };
    const Row rows[] = {
        { "many samples per column, odd chunks", 50000, 70000, { 1, 17, 4096, 333 } },
        { "fewer samples than columns", 300, 400, { 7 } },
        { "one chunk", 9000, 9000, { 9000 } },
    };

    const int columns = waveformColumns();
    for (const auto& row : rows)
    {
        const std::vector<std::vector<float>> data { noise (row.length, 1), noise (row.length, 2) };
        WaveformSummary summary (2, columns, row.timeline);
        inChunks (data, row.chunkSizes, [&] (const juce::AudioBuffer<float>& chunk, int n)
                  { summary.add (chunk, n); });

        // Each column spans its own samples and the one before, clipped to the audio.
        for (int c = 0; c < 2; ++c)
            for (int column = 0; column < columns; ++column)
            {
                const auto first = column * row.timeline / columns;
                const auto to = std::min<juce::int64> (row.length, std::max (first + 1, (column + 1) * row.timeline / columns));
                const auto from = std::max<juce::int64> (0, first - 1);
                const auto& got = summary.get (c, column);

                ASSERT_EQ (got.any, from < to) << row.name << " column " << column;
                if (from >= to)
                    continue;
                const auto* begin = data[(size_t) c].data();
                EXPECT_EQ (got.low, *std::min_element (begin + from, begin + to)) << row.name << " column " << column;
                EXPECT_EQ (got.high, *std::max_element (begin + from, begin + to)) << row.name << " column " << column;
            }
    }
}

TEST (StreamingRender, DecayFromFrameEnergiesMatchesTheWholeSignal)
{
    struct Row
    {
        const char* name;
        double rate;
        double rt60;
        std::vector<int> chunkSizes;
    };
    const Row rows[] = {
        { "8 kHz, short room", 8000.0, 0.4, { 1000, 3 } },
        { "44.1 kHz, hall", 44100.0, 2.0, { 32768 } },
        { "48 kHz, odd chunks", 48000.0, 1.0, { 4097, 511 } },
    };

    for (const auto& row : rows)
    {
        // Input: a burst, then quiet; output: the burst's decay, as a reverb gives it.
        const int burst = (int) (0.25 * row.rate);
        const int length = (int) (4.0 * row.rt60 * row.rate);
        auto in = noise (length, 3);
        std::fill (in.begin() + burst, in.end(), 0.0f);
        in[(size_t) burst + 10] = 1.0e-4f; // below -60 dB: not sound
        auto out = noise (length, 4);
        for (int i = 0; i < length; ++i)
            out[(size_t) i] *= (float) std::pow (10.0, -3.0 * ((double) i / row.rate) / row.rt60);

        SamplesReader reader (in, row.rate);
        const auto tailStart = readTailStart (reader, length, 1);
        OctaveDecayAccumulator tail (row.rate, 2, tailStart, 0.001, DecayBands::broadbandOnly);
        inChunks ({ out, out }, row.chunkSizes, [&] (const juce::AudioBuffer<float>& chunk, int n)
                  { tail.process ({ chunk.getReadPointer (0), chunk.getReadPointer (1) }, n); });
        const auto measured = tail.analyse();
        EXPECT_TRUE (measured.bands.empty()) << row.name;
        const auto decay = broadbandDecay (measured, tailStart, row.rate);

        const int exactStart = findTailStart ({ in.data() }, length);
        EXPECT_EQ (decay.tailStart, exactStart) << row.name << ": the sample after the last sound";

        const auto wholeCurve = schroederDecayDb ({ out.data(), out.data() }, (int) decay.tailStart, length);
        const auto whole = measureRt60 (wholeCurve, row.rate);
        ASSERT_TRUE (decay.fit.valid && whole.valid) << row.name;
        EXPECT_EQ (decay.fit.method, whole.method) << row.name;
        EXPECT_NEAR (decay.fit.rt60Seconds, whole.rt60Seconds, 0.01 * whole.rt60Seconds) << row.name;
        EXPECT_NEAR (decay.fit.rt60Seconds, row.rt60, 0.05 * row.rt60) << row.name;
    }
}

// The read-ahead finds the sample after the last sound, however many chunks
// back it lies; an input quiet for longer than is kept is measured from that
// long before its end.
TEST (StreamingRender, TailStartReadAheadIsTheLastSoundWithinTheQuietLimit)
{
    struct Row
    {
        const char* name;
        juce::int64 length;
        std::vector<juce::int64> sounds; // full-scale samples; the rest is at -80 dB
        juce::int64 expected;
    };
    const double rate = 1000.0;
    const auto limit = (juce::int64) (maxQuietSeconds * rate);
    const Row rows[] = {
        { "sound in the last chunk", 100000, { 5, 99990 }, 99991 },
        { "sound several chunks back", 200000, { 70000 }, 70001 },
        { "sound at the very end", 50000, { 0, 49999 }, 50000 },
        { "silence", 40000, {}, -1 },
        { "quiet just within the limit", limit + 1000, { 999 }, 1000 },
        { "quiet for longer than the limit", limit + 5000, { 0 }, 5000 },
    };

    for (const auto& row : rows)
    {
        std::vector<float> samples ((size_t) row.length, row.sounds.empty() ? 0.0f : 1.0e-4f);
        for (auto at : row.sounds)
            samples[(size_t) at] = 1.0f;
        SamplesReader reader (std::move (samples), rate);
        EXPECT_EQ (readTailStart (reader, row.length, 1), row.expected) << row.name;
    }
}

// A batch's workers finish at about the same time and draw their reports at
// once. The framework's typefaces share one FreeType library, which must not
// load or drop two faces at once (overlapping loads crash in FT_Done_Face or
// lose faces), so the drawing is serialised: each picture comes out as it does
// alone, and under the sanitizers nothing leaks. The overlap is rare per draw
// (a face loads in microseconds, a report draws in milliseconds), so this
// guards the contract rather than finding the race every run.
TEST (StreamingRender, ReportsDrawnOnSeveralThreadsAtOnceMatchOneDrawnAlone)
{
    const int length = 8000;
    const std::vector<std::vector<float>> data { noise (length, 3), noise (length, 4) };
    WaveformSummary summary (2, waveformColumns(), length);
    inChunks (data, { 1000 }, [&] (const juce::AudioBuffer<float>& chunk, int n)
              { summary.add (chunk, n); });
    DecayMeasurement decay;
    decay.sampleRate = 8000.0;
    decay.tailStart = 4000;
    for (int i = 0; i < 500; ++i)
        decay.curveDb.push_back (-0.12 * i);
    const ReportText text { "in.wav", "in-velmora.wav", "preset \"Large Room\"", "8000 Hz, 16-bit", "2.0 s" };
    const auto draw = [&]
    { return drawReportPng (summary, summary, length, decay, text); };

    constexpr int threads = 8;
    constexpr int drawsEach = 2;
    std::vector<std::vector<juce::MemoryBlock>> pictures (threads);
    std::atomic<int> waiting { threads };
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&, t]
                              {
                                  waiting.fetch_sub (1);
                                  while (waiting.load() > 0)
                                      std::this_thread::yield();
                                  for (int i = 0; i < drawsEach; ++i)
                                      pictures[(size_t) t].push_back (draw()); });
    for (auto& w : workers)
        w.join();

    const auto alone = draw();
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < drawsEach; ++i)
            EXPECT_TRUE (pictures[(size_t) t][(size_t) i] == alone) << "thread " << t << ", picture " << i;
}
