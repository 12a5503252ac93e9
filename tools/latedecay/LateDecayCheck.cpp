// velmora-late-decay: renders the late reverberator's impulse response for long
// stretches and reports the RMS of consecutive windows, to show that every
// setting decays (or, with --uncapped, how the unlimited low boost grows).
//
//   velmora-late-decay [--long | --presets | --grid] [--seconds S] [--window S] [--uncapped]
//
// --long (default): "Long Reverb (30s)", every window printed.
// --presets: the late settings of every factory preset, one line each.
// --grid: decay times x room sizes, at the 30 s preset's other settings and at
//         the brightest, most modulated ones.
// Each case runs at 44.1 and 48 kHz with reverb types 2 and 30. The exit code is
// 1 when any case fails to decay from one window to the next.

#include "LateReverbSetup.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using velmora::test::LateSettings;

struct Job
{
    LateSettings settings;
    std::string label;
    float rate;
    int type;
    std::vector<double> rms;
    bool decays = false;
    double lastSlopeDbPerS = 0.0;
};

struct Options
{
    enum class Mode
    {
        longReverb,
        presets,
        grid
    } mode = Mode::longReverb;
    double seconds = 100.0;
    double window = 10.0;
    bool uncapped = false;
};

// The first window holds the onset; from the second on each window must be
// quieter than the one before, unless both are silent.
bool decaysThroughout (const std::vector<double>& rms)
{
    for (size_t k = 2; k < rms.size(); ++k)
        if (! (rms[k] < rms[k - 1] || (rms[k] == 0.0 && rms[k - 1] == 0.0)))
            return false;
    return true;
}

void run (Job& job, const Options& o)
{
    auto reverb = std::make_unique<velmora::dsp::latereverb_f>();
    velmora::test::prepareLate (*reverb, job.rate, job.type, job.settings);
    if (o.uncapped)
        reverb->lowBoostShare = reverb->lowBoostAmount;

    job.rms = velmora::test::impulseWindowRms (*reverb, job.rate, o.seconds, o.window);
    job.decays = decaysThroughout (job.rms);
    const size_t n = job.rms.size();
    if (n >= 2)
        job.lastSlopeDbPerS = (velmora::test::toDb (job.rms[n - 1]) - velmora::test::toDb (job.rms[n - 2])) / o.window;
}

std::vector<LateSettings> casesFor (const Options& o, std::vector<std::string>& labels)
{
    std::vector<LateSettings> cases;
    if (o.mode == Options::Mode::longReverb)
    {
        cases.push_back (velmora::test::longReverb30s());
        labels.emplace_back (cases.back().name);
    }
    else if (o.mode == Options::Mode::presets)
    {
        for (const auto& s : velmora::test::presetLateSettings())
        {
            cases.push_back (s);
            labels.emplace_back (s.name);
        }
    }
    else
    {
        const float decays[] = { 0.1f, 0.5f, 1, 2, 4, 8, 12, 15, 20, 25, 30 };
        const float sizes[] = { 0, 10, 25, 50, 75, 100 };
        LateSettings bright { "bright", 16000, 100, 0, 0, 5, 100 };
        LateSettings preset = velmora::test::longReverb30s();
        for (const auto* base : { &preset, &bright })
            for (float size : sizes)
                for (float decay : decays)
                {
                    LateSettings s = *base;
                    s.roomSizePercent = size;
                    s.decaySeconds = decay;
                    cases.push_back (s);
                    char text[96];
                    std::snprintf (text, sizeof text, "%s size %3.0f%% decay %4.1fs", base == &preset ? "30s-preset" : "bright    ", static_cast<double> (size), static_cast<double> (decay));
                    labels.emplace_back (text);
                }
    }
    return cases;
}
} // namespace

int main (int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "--long")
            o.mode = Options::Mode::longReverb;
        else if (a == "--presets")
            o.mode = Options::Mode::presets;
        else if (a == "--grid")
            o.mode = Options::Mode::grid;
        else if (a == "--uncapped")
            o.uncapped = true;
        else if (a == "--seconds" && i + 1 < argc)
            o.seconds = std::atof (argv[++i]);
        else if (a == "--window" && i + 1 < argc)
            o.window = std::atof (argv[++i]);
        else
        {
            std::fprintf (stderr, "usage: %s [--long|--presets|--grid] [--seconds S] [--window S] [--uncapped]\n", argv[0]);
            return 2;
        }
    }

    std::vector<std::string> labels;
    const auto cases = casesFor (o, labels);
    std::vector<Job> jobs;
    for (size_t c = 0; c < cases.size(); ++c)
        for (float rate : { 44100.0f, 48000.0f })
            for (int type : { 2, 30 })
                jobs.push_back ({ cases[c], labels[c], rate, type, {}, false, 0.0 });

    std::atomic<size_t> nextJob { 0 };
    const unsigned threads = std::max (1u, std::min (std::thread::hardware_concurrency(), 12u));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back ([&]
                           {
            for (size_t j = nextJob++; j < jobs.size(); j = nextJob++)
                run (jobs[j], o); });
    for (auto& t : pool)
        t.join();

    std::printf ("%s low boost; %.0f s from an impulse, RMS (dB) in %.0f s windows\n", o.uncapped ? "uncapped" : "limited", o.seconds, o.window);
    int failures = 0;
    for (const auto& job : jobs)
    {
        std::printf ("%-34s %5.1f kHz type %2d  %s  last %+7.3f dB/s |", job.label.c_str(), static_cast<double> (job.rate) / 1000.0, job.type, job.decays ? "decays" : "GROWS ", job.lastSlopeDbPerS);
        for (double r : job.rms)
            std::printf (" %7.1f", velmora::test::toDb (r));
        std::printf ("\n");
        failures += job.decays ? 0 : 1;
    }
    std::printf ("%d of %zu cases fail to decay\n", failures, jobs.size());
    return failures == 0 ? 0 : 1;
}
