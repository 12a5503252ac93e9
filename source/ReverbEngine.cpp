#include "ReverbEngine.h"

#include "ParameterIds.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ReverbEngine::ReverbEngine()
{
    early.setDry (0.0f);
    early.setWet (1.0f);
    early.loadTapSet (0);
    early.setOutputAllpass (150.0f, 4.0f);
    early.setCrossAllpass (750.0f, 4.0f);
    early.setCrossDelayMs (0.3f);
    early.setClearOnRateChange (false);
    early.setOutputHighpass (4.0f);
    early.setPredelayMs (0.0f);

    configureLate (late);

    early.setCapacityLimits (roomSizeFactor (maxRoomSizePercent), 0.0f);
    late.setCapacityLimits (roomSizeFactor (maxRoomSizePercent), maxPredelayMs);

    setSampleRate (44100.0f);

    // Parameter defaults, through the same path as every later change: the
    // immediate ones reach the reverberators now, room sizes and predelay wait
    // in their pending slots for the first block.
    setDryLevel (80.0f);
    setEarlyLevel (10.0f);
    setEarlySendLevel (20.0f);
    setLateLevel (20.0f);
    setStereoWidth (100.0f);
    setEarlyDamping (16000.0f);
    setEarlyRoomSize (25.0f);
    setLateDamping (14000.0f);
    setLateDiffusion (50.0f);
    setLatePredelay (8.0f);
    setLateRoomSize (25.0f);
    setLateDecay (0.4f);
    setLateSpin (0.4f);
    setLateWander (30.0f);
    takePostedSettings();
}

void ReverbEngine::configureLate (velmora::dsp::latereverb_f& r)
{
    r.setDry (0.0f);
    r.setWet (1.0f);
    r.setLoopAllpass (150.0f, 4.0f);
    r.setLowBoostAmount (0.1f);
    r.setLowBoostFrequency (500.0f);
    r.setLowBoostBandwidth (2.0f);
    r.setCrossFeed (0.4f);
    r.setDcCutFrequency (5.0f);
    r.setLoopDecayBase (0.237f);
    r.setDiffusionDecayBase1 (0.938f);
    r.setDiffusionDecayBase2 (0.844f);
    r.setDiffusionDecayBase3 (0.906f);
    r.setDiffusionTimeScale (1.0f);
    r.setLoopDiffusion1 (0.375f);
    r.setLoopDiffusion2 (0.312f);
    r.setNestedDiffusion2 (0.406f);
    r.setNestedDiffusion1 (0.25f);
    r.setNoiseToModulation (0.09f);
    r.setNoiseToCoefficient (0.06f);
    r.setClearOnRateChange (false);
    r.setInputLowpass (20000.0f);
    r.setOutputLowpassBandwidth (2.0f);
    r.setReverbType (2);
    r.setCombModDelay (22.0f);
    r.setModulationSmoothing (20.0f);
    r.setCombModSmoothing (12.0f);
}

void ReverbEngine::applyLateDamping (velmora::dsp::latereverb_f& r, float hz) noexcept
{
    r.setLoopLowpass (hz);
    r.setOutputLowpass (hz);
}

void ReverbEngine::applyLateDiffusion (velmora::dsp::latereverb_f& r, float percent) noexcept
{
    // Full diffusion stays below a coefficient of 1.
    const float c = percent / 105.0f;
    r.setInputDiffusion (c);
    r.setCrossDiffusion (c);
}

void ReverbEngine::applyLateSpin (velmora::dsp::latereverb_f& r, float hz) noexcept
{
    // The comb rate follows the spin along a quarter circle: 0 Hz at 0, 1.4 Hz at 0.4.
    const float offset = 10.0f - hz;
    const float c = 0.5f * std::sqrt (100.0f - offset * offset);
    r.setModulationRate (hz);
    r.setCombModRate (c);
}

void ReverbEngine::applyLateWander (velmora::dsp::latereverb_f& r, float percent) noexcept
{
    const float d = std::clamp (percent / 200.0f + 0.1f, 0.0f, 1.0f);
    r.setModulationDepth (d);
    r.setCombModDepth (d);
}

void ReverbEngine::setSampleRate (float hz)
{
    early.setSampleRate (hz);
    late.setSampleRate (hz);
}

void ReverbEngine::clear()
{
    early.clear();
    late.clear();
}

void ReverbEngine::takePostedSettings() noexcept
{
    for (int i = 0; i < (int) Setting::count; ++i)
    {
        float v = 0.0f;
        if (slots[i].take (v))
            apply ((Setting) i, v);
    }
}

void ReverbEngine::apply (Setting s, float v) noexcept
{
    switch (s)
    {
        case Setting::dryLevel:
            dryLevel = v / 100.0f;
            break;
        case Setting::earlyLevel:
            earlyLevel = v / 100.0f;
            break;
        case Setting::earlySendLevel:
            earlySendLevel = v / 100.0f;
            break;
        case Setting::lateLevel:
            lateLevel = v / 100.0f;
            break;
        case Setting::stereoWidth:
        {
            const float w = v / 50.0f - 1.0f;
            early.setWidth (w);
            late.setWidth (w);
            break;
        }
        case Setting::earlyDamping:
            early.setOutputLowpass (v);
            break;
        case Setting::earlyRoomSize:
            earlySizeFactor = roomSizeFactor (v);
            earlySizePending = true;
            break;
        case Setting::lateDamping:
            applyLateDamping (late, v);
            break;
        case Setting::lateDiffusion:
            applyLateDiffusion (late, v);
            break;
        case Setting::latePredelay:
            predelayMs = v;
            predelayPending = true;
            break;
        case Setting::lateRoomSize:
            lateSizeFactor = roomSizeFactor (v);
            lateSizePending = true;
            break;
        case Setting::lateDecay:
            late.setDecayTime (v);
            break;
        case Setting::lateSpin:
            applyLateSpin (late, v);
            break;
        case Setting::lateWander:
            applyLateWander (late, v);
            break;
        case Setting::count:
            break;
    }
}

// The only changes that re-length delay lines, within the memory setSampleRate
// reserved; run between two blocks.
void ReverbEngine::applyDeferred()
{
    if (earlySizePending)
    {
        early.setSizeFactor (earlySizeFactor);
        earlySizePending = false;
    }

    if (lateSizePending)
    {
        late.setSizeFactor (lateSizeFactor);
        lateSizePending = false;
    }

    if (predelayPending)
    {
        late.setPredelayMs (predelayMs);
        predelayPending = false;
    }
}

void ReverbEngine::process (const float* inL, const float* inR, float* outL, float* outR, int count)
{
    takePostedSettings();
    applyDeferred();

    if (count < 1)
        return;

    float* inputLeft = work[inputL];
    float* inputRight = work[inputR];
    float* earlyLeft = work[earlyOutL];
    float* earlyRight = work[earlyOutR];
    float* lateInLeft = work[lateInL];
    float* lateInRight = work[lateInR];
    float* lateLeft = work[lateOutL];
    float* lateRight = work[lateOutR];

    for (int start = 0; start < count; start += maxSliceSamples)
    {
        const int n = std::min (count - start, maxSliceSamples);

        // Copied before any output of the slice is written: in place and a mono
        // input passed as both channels are safe.
        std::copy (inL + start, inL + start + n, inputLeft);
        std::copy (inR + start, inR + start + n, inputRight);

        // The early reflections rest no sooner than the late reverberator they feed.
        early.holdRest = ! late.resting;
        early.process (inputLeft, inputRight, earlyLeft, earlyRight, n);

        for (int i = 0; i < n; ++i)
        {
            lateInLeft[i] = earlyLeft[i] * earlySendLevel + inputLeft[i];
            lateInRight[i] = earlyRight[i] * earlySendLevel + inputRight[i];
        }

        late.process (lateInLeft, lateInRight, lateLeft, lateRight, n);

        float* left = outL + start;
        float* right = outR + start;
        for (int i = 0; i < n; ++i)
        {
            left[i] = (inputLeft[i] * dryLevel + earlyLeft[i] * earlyLevel) + lateLeft[i] * lateLevel;
            right[i] = (inputRight[i] * dryLevel + earlyRight[i] * earlyLevel) + lateRight[i] * lateLevel;
        }
    }
}

// Fitted to measured impulse responses of this engine at 48 kHz: the time until
// the late output's 10 ms RMS stays 90 dB below its own peak, over decay 0.1 to
// 30 s, room size 0 to 100 % and diffusion 0 to 100 %, with a margin that keeps
// the report above every measurement and below twice it for the factory presets.
// Two parts, combined as a root sum of squares since they overlap in time:
// - the tank: a floor from its fixed diffusers, which grows with the room, plus
//   a share of the decay time that rises from 2 to 4.8 where the decay is long
//   for the room (decay / size factor of 8 to 20), because the low boost on the
//   feedback then holds the lowest modes up;
// - the input diffusion: near full diffusion the longest input all-pass rings
//   for its delay times 90 dB over its loss per pass, and a little longer in
//   the chain.
double ReverbEngine::getTailLengthSeconds() const noexcept
{
    const double predelaySeconds = std::max (0.0, (double) latest (Setting::latePredelay) / 1000.0);
    const double earlySize = roomSizeFactor (latest (Setting::earlyRoomSize));
    const double lateSize = roomSizeFactor (latest (Setting::lateRoomSize));
    const double decaySeconds = std::max (0.0, (double) latest (Setting::lateDecay));
    const double diffusion = std::clamp ((double) latest (Setting::lateDiffusion) / 105.0, 0.0, 0.99);

    // The latest right-hand tap of the 18-tap set (0.0797 s + 0.002 s), stretched by the room.
    const double earlyPatternSeconds = 0.0817 * earlySize;

    const double decayPerSize = decaySeconds / lateSize;
    const double share = decayPerSize <= 8.0    ? 2.0
                         : decayPerSize >= 20.0 ? 4.8
                                                : 2.0 + 2.8 * (decayPerSize - 8.0) / 12.0;
    const double tankSeconds = 0.25 + 0.6 * lateSize + share * decaySeconds;

    // 617 samples at the late reverberator's 34125 Hz reference rate.
    const double longestInputAllpassSeconds = 617.0 / 34125.0 * lateSize;
    const double lossPerPassDb = diffusion > 0.001 ? -20.0 * std::log10 (diffusion) : 0.0;
    const double diffusionSeconds = lossPerPassDb > 0.0 ? 1.3 * longestInputAllpassSeconds * 90.0 / lossPerPassDb : 0.0;

    const double lateSeconds = std::sqrt (tankSeconds * tankSeconds + diffusionSeconds * diffusionSeconds);
    return predelaySeconds + earlyPatternSeconds + lateSeconds;
}

ReverbEngine::Setter ReverbEngine::setterFor (const char* parameterId) noexcept
{
    struct Route
    {
        const char* id;
        Setter setter;
    };

    static constexpr Route routes[] = {
        { ParameterIds::dryLevel, &ReverbEngine::setDryLevel },
        { ParameterIds::earlyLevel, &ReverbEngine::setEarlyLevel },
        { ParameterIds::earlySendLevel, &ReverbEngine::setEarlySendLevel },
        { ParameterIds::lateLevel, &ReverbEngine::setLateLevel },
        { ParameterIds::stereoWidth, &ReverbEngine::setStereoWidth },
        { ParameterIds::earlyDamping, &ReverbEngine::setEarlyDamping },
        { ParameterIds::earlyRoomSize, &ReverbEngine::setEarlyRoomSize },
        { ParameterIds::lateDamping, &ReverbEngine::setLateDamping },
        { ParameterIds::lateDiffusion, &ReverbEngine::setLateDiffusion },
        { ParameterIds::latePredelay, &ReverbEngine::setLatePredelay },
        { ParameterIds::lateRoomSize, &ReverbEngine::setLateRoomSize },
        { ParameterIds::lateDecay, &ReverbEngine::setLateDecay },
        { ParameterIds::lateSpin, &ReverbEngine::setLateSpin },
        { ParameterIds::lateWander, &ReverbEngine::setLateWander },
    };
    for (const auto& route : routes)
        if (std::strcmp (route.id, parameterId) == 0)
            return route.setter;
    return nullptr;
}
