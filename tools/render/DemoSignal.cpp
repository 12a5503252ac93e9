#include "DemoSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace velmora::render
{
namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Same numbers on every platform, unlike the standard distributions.
    struct Noise
    {
        uint32_t state = 0x12345678u;

        float next() noexcept
        {
            state = state * 1664525u + 1013904223u;
            return static_cast<float> (static_cast<int32_t> (state)) / 2147483648.0f;
        }
    };

    // Resonant band-pass (RBJ, constant 0 dB peak gain), enough for formants and the snare's body.
    struct BandPass
    {
        double b0 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

        BandPass (double centreHz, double q, double sampleRate)
        {
            const double w = 2.0 * pi * centreHz / sampleRate;
            const double alpha = std::sin (w) / (2.0 * q);
            const double a0 = 1.0 + alpha;
            b0 = alpha / a0;
            b2 = -alpha / a0;
            a1 = -2.0 * std::cos (w) / a0;
            a2 = (1.0 - alpha) / a0;
        }

        double process (double x) noexcept
        {
            const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };

    int toSamples (double seconds, double sampleRate) { return static_cast<int> (std::lround (seconds * sampleRate)); }

    // Karplus-Strong string: a burst of noise circulating in a delay of one period, averaged on each pass.
    void addPluck (std::vector<float>& out, double sampleRate, double startSeconds, double frequencyHz, float gain, Noise& noise)
    {
        const int period = std::max (2, static_cast<int> (std::lround (sampleRate / frequencyHz)));
        std::vector<float> loop (static_cast<size_t> (period));
        for (auto& s : loop)
            s = noise.next();

        const int start = toSamples (startSeconds, sampleRate);
        const int length = toSamples (1.2, sampleRate);
        const float decay = 0.996f;
        int pos = 0;

        for (int i = 0; i < length && start + i < static_cast<int> (out.size()); ++i)
        {
            const int nextPos = pos + 1 == period ? 0 : pos + 1;
            const float s = loop[static_cast<size_t> (pos)];
            loop[static_cast<size_t> (pos)] = decay * 0.5f * (s + loop[static_cast<size_t> (nextPos)]);
            pos = nextPos;

            // Short fade-out so the note ends without a click.
            const float fade = std::min (1.0f, static_cast<float> (length - i) / static_cast<float> (toSamples (0.05, sampleRate)));
            out[static_cast<size_t> (start + i)] += gain * fade * s;
        }
    }

    // Noise through a wide band-pass with a fast decay, plus a short pitched body: a snare hit.
    void addSnare (std::vector<float>& out, double sampleRate, double startSeconds, Noise& noise)
    {
        BandPass rattle (3500.0, 0.7, sampleRate);
        const int start = toSamples (startSeconds, sampleRate);
        const int length = toSamples (0.25, sampleRate);

        for (int i = 0; i < length && start + i < static_cast<int> (out.size()); ++i)
        {
            const double t = static_cast<double> (i) / sampleRate;
            const double noiseEnv = std::exp (-t / 0.045);
            const double bodyEnv = std::exp (-t / 0.03);
            const double body = std::sin (2.0 * pi * 190.0 * t) * bodyEnv;
            const double hit = 1.6 * rattle.process (noise.next()) * noiseEnv + 0.6 * body;
            out[static_cast<size_t> (start + i)] += static_cast<float> (hit);
        }
    }

    // A glottal-like pulse train with vibrato through three formants of "ah".
    void addVowel (std::vector<float>& out, double sampleRate, double startSeconds, double lengthSeconds)
    {
        BandPass f1 (730.0, 8.0, sampleRate), f2 (1090.0, 10.0, sampleRate), f3 (2440.0, 12.0, sampleRate);
        const int start = toSamples (startSeconds, sampleRate);
        const int length = toSamples (lengthSeconds, sampleRate);
        const double attack = 0.08, release = 0.15;
        double phase = 0.0;

        for (int i = 0; i < length && start + i < static_cast<int> (out.size()); ++i)
        {
            const double t = static_cast<double> (i) / sampleRate;
            const double f0 = 150.0 * (1.0 + 0.012 * std::sin (2.0 * pi * 5.5 * t));
            phase += f0 / sampleRate;
            if (phase >= 1.0)
                phase -= 1.0;

            // Sawtooth with its top rounded off: bright enough to excite the formants.
            const double source = 1.0 - 2.0 * phase;
            const double env = std::min ({ 1.0, t / attack, (lengthSeconds - t) / release });
            const double voiced = f1.process (source) + 0.6 * f2.process (source) + 0.3 * f3.process (source);
            out[static_cast<size_t> (start + i)] += static_cast<float> (2.5 * env * voiced);
        }
    }

    // Scales one part of the demo to its own peak level before mixing it in, so
    // quiet plucks and a loud vowel end up at levels that sound balanced.
    void mixAtPeak (std::vector<float>& out, const std::vector<float>& part, float peak)
    {
        float partPeak = 0.0f;
        for (auto s : part)
            partPeak = std::max (partPeak, std::abs (s));
        if (partPeak <= 0.0f)
            return;

        const float gain = peak / partPeak;
        for (size_t i = 0; i < out.size(); ++i)
            out[i] += gain * part[i];
    }
}

DemoSignal makeDemoSignal (double sampleRate)
{
    DemoSignal demo;
    demo.sampleRate = sampleRate;
    const auto length = static_cast<size_t> (toSamples (6.3, sampleRate));
    demo.samples.assign (length, 0.0f);

    Noise noise;
    std::vector<float> part (length, 0.0f);

    // A rising arpeggio (A minor), then silence for the tail.
    const double notesHz[] = { 220.0, 261.63, 329.63, 440.0 };
    for (int n = 0; n < 4; ++n)
        addPluck (part, sampleRate, 0.05 + 0.3 * n, notesHz[n], 1.0f, noise);
    mixAtPeak (demo.samples, part, 0.5f);

    part.assign (length, 0.0f);
    addSnare (part, sampleRate, 2.9, noise);
    addSnare (part, sampleRate, 3.25, noise);
    mixAtPeak (demo.samples, part, 0.5f);

    // Peaks of -9 dBFS for the vowel, -6 dBFS for the rest: room for the reverb to add level.
    part.assign (length, 0.0f);
    addVowel (part, sampleRate, 4.3, 1.0);
    mixAtPeak (demo.samples, part, 0.35f);

    return demo;
}
}
