/*
 * Turns a render's samples into a decay time in three steps: findTailStart gives the index where
 * the tail begins, schroederDecayDb turns the samples from there on into a falling energy curve in
 * dB, and measureRt60 fits a line to that curve. Nothing is kept between calls. A negative tail
 * start means there is nothing to measure, so callers must test for it before passing it on as a
 * start index.
 */
#include "DecayAnalysis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::render
{
std::int64_t findTailStart (const ChunkReader& read, std::int64_t length, int chunkLength, double thresholdDb)
{
    // At least 1, so both loops advance and the division below is defined.
    chunkLength = std::max (1, chunkLength);
    const auto countAt = [&] (std::int64_t start)
    { return (int) std::min<std::int64_t> (chunkLength, length - start); };

    // NaN samples lose the comparison in std::max and leave the peak alone; an infinite one
    // reaches it and ends in -1 below. A length of 0 also ends there, without a read.
    float peak = 0.0f;
    for (std::int64_t start = 0; start < length; start += chunkLength)
    {
        const int n = countAt (start);
        for (auto* channel : read (start, n))
            for (int i = 0; i < n; ++i)
                peak = std::max (peak, std::abs (channel[i]));
    }

    if (! (peak > 0.0f) || ! std::isfinite (peak))
        return -1;

    const auto threshold = static_cast<float> (peak * std::pow (10.0, thresholdDb / 20.0));
    // Begins at the last chunk boundary that still has samples: length 70000 with chunks of 32768
    // gives 69999 / 32768 = 2, so 65536, then 32768, then 0.
    for (std::int64_t start = (length - 1) / chunkLength * chunkLength; start >= 0; start -= chunkLength)
    {
        const int n = countAt (start);
        // Shared by the channels, so each one is scanned only down to the best index so far and
        // the latest hit of them all wins.
        int last = -1;
        for (auto* channel : read (start, n))
            for (int i = n - 1; i > last; --i)
                if (std::abs (channel[i]) >= threshold)
                {
                    last = i;
                    break;
                }
        if (last >= 0)
            return start + last + 1;
    }
    return 0; // not reached: the peak itself reaches the threshold
}

int findTailStart (const std::vector<const float*>& channels, int numSamples, double thresholdDb)
{
    const auto inMemory = [&] (std::int64_t start, int)
    {
        std::vector<const float*> from;
        for (auto* channel : channels)
            from.push_back (channel + start);
        return from;
    };
    // One chunk spans the whole buffer, so nothing is read twice in pieces.
    return (int) findTailStart (inMemory, numSamples, std::max (1, numSamples), thresholdDb);
}

std::vector<double> schroederDecayDb (const std::vector<const float*>& channels, int start, int numSamples)
{
    const int length = std::max (0, numSamples - start);
    std::vector<double> curve (static_cast<size_t> (length), 0.0);

    // Sum from the end so the small late terms are not lost against the large early ones.
    double energy = 0.0;
    for (int i = length - 1; i >= 0; --i)
    {
        for (auto* channel : channels)
        {
            const double x = channel[start + i];
            // A single NaN or infinity would otherwise spoil the sum for every earlier index.
            if (std::isfinite (x))
                energy += x * x;
        }
        curve[static_cast<size_t> (i)] = energy;
    }

    const double total = length > 0 ? curve.front() : 0.0;
    // Half the energy left reads about -3 dB. A tail of pure zeros gets -infinity throughout
    // instead of NaN from 0 / 0.
    for (auto& value : curve)
        value = (total > 0.0 && value > 0.0) ? 10.0 * std::log10 (value / total)
                                             : -std::numeric_limits<double>::infinity();
    return curve;
}

namespace
{
    DecayFit fitBetween (const std::vector<double>& decayDb, double sampleRate, double upperDb, double lowerDb)
    {
        DecayFit fit;
        const auto n = decayDb.size();

        size_t first = 0;
        while (first < n && decayDb[first] > upperDb)
            ++first;

        // The curve never rises, so [first, last) is one unbroken run, and the -infinity of
        // trailing silence stays out of the sums.
        size_t last = first;
        while (last < n && decayDb[last] >= lowerDb)
            ++last;

        // The curve never reaches the lower level: no fit over this range.
        if (last >= n || last - first < 2)
            return fit;

        double sumT = 0.0, sumY = 0.0, sumTT = 0.0, sumTY = 0.0;
        for (size_t i = first; i < last; ++i)
        {
            const double t = static_cast<double> (i) / sampleRate;
            sumT += t;
            sumY += decayDb[i];
            sumTT += t * t;
            sumTY += t * decayDb[i];
        }

        const double count = static_cast<double> (last - first);
        const double denominator = count * sumTT - sumT * sumT;
        if (! (denominator > 0.0))
            return fit;

        fit.slopeDbPerSecond = (count * sumTY - sumT * sumY) / denominator;
        fit.interceptDb = (sumY - fit.slopeDbPerSecond * sumT) / count;
        fit.fitStartSeconds = static_cast<double> (first) / sampleRate;
        fit.fitEndSeconds = static_cast<double> (last - 1) / sampleRate;

        // A flat or rising line never loses 60 dB. A slope of -30 dB/s gives 2 s.
        if (! (fit.slopeDbPerSecond < 0.0))
            return fit;

        fit.rt60Seconds = -60.0 / fit.slopeDbPerSecond;
        fit.valid = std::isfinite (fit.rt60Seconds);
        return fit;
    }
}

DecayFit measureRt60 (const std::vector<double>& decayDb, double sampleRate)
{
    if (! (sampleRate > 0.0))
        return {};

    auto fit = fitBetween (decayDb, sampleRate, -5.0, -35.0);
    fit.method = "T30";

    // The method reads T20 even if this second fit fails, so test valid first.
    if (! fit.valid)
    {
        fit = fitBetween (decayDb, sampleRate, -5.0, -25.0);
        fit.method = "T20";
    }

    return fit;
}
}
