#pragma once

#include "dsp/earlyreflections_f.h"
#include "dsp/latereverb_f.h"

#include <atomic>
#include <cmath>

// Any thread may post; only the audio thread takes. Last write wins.
struct SettingSlot
{
    std::atomic<float> value { 0.0f };
    std::atomic<bool> pending { false };

    void post (float v) noexcept
    {
        value.store (v, std::memory_order_relaxed);
        pending.store (true, std::memory_order_release);
    }

    bool take (float& v) noexcept
    {
        // A plain load first: most blocks find nothing posted, and the
        // exchange costs a locked instruction.
        if (! pending.load (std::memory_order_relaxed) || ! pending.exchange (false, std::memory_order_acquire))
            return false;
        v = value.load (std::memory_order_relaxed);
        return true;
    }

    // The last value posted, for readers that only report it.
    float latest() const noexcept { return value.load (std::memory_order_relaxed); }
};
static_assert (std::atomic<float>::is_always_lock_free);
static_assert (std::atomic<bool>::is_always_lock_free);

// The signal path: early reflections, late reverberation fed with the input plus
// a share of the early reflections, and the dry/early/late mix. Owned by the
// processor. The setters may run on any thread; they only post the parameter
// value. process() runs on the audio thread, takes every posted value and is the
// only place that writes the reverberators, the levels and the pending slots.
class ReverbEngine
{
public:
    static constexpr int maxSliceSamples = 512;
    // The parameters' upper ends: setSampleRate reserves the delay memory they
    // need, so room-size and predelay changes up to them allocate nothing.
    static constexpr float maxRoomSizePercent = 100.0f;
    static constexpr float maxPredelayMs = 200.0f;
    static constexpr int numWorkChannels = 8;

    // The setter behind a parameter ID (exact, case-sensitive); null for an
    // unknown ID. Plain comparisons: callable from any thread.
    using Setter = void (ReverbEngine::*) (float) noexcept;
    static Setter setterFor (const char* parameterId) noexcept;

    // Work channels, one slice each.
    enum WorkChannel
    {
        inputL,
        inputR,
        earlyOutL,
        earlyOutR,
        lateInL,
        lateInR,
        lateOutL,
        lateOutR
    };

    ReverbEngine();

    // The inputs may alias each other and the outputs.
    void process (const float* inL, const float* inR, float* outL, float* outR, int count);

    // Not concurrent with process (prepare and release); allocates.
    void setSampleRate (float hz);
    void clear();

    // Values in the parameter's own unit; safe from any thread.
    void setDryLevel (float percent) noexcept { post (Setting::dryLevel, percent); }
    void setEarlyLevel (float percent) noexcept { post (Setting::earlyLevel, percent); }
    void setEarlySendLevel (float percent) noexcept { post (Setting::earlySendLevel, percent); }
    void setLateLevel (float percent) noexcept { post (Setting::lateLevel, percent); }
    void setStereoWidth (float percent) noexcept { post (Setting::stereoWidth, percent); }
    void setEarlyDamping (float hz) noexcept { post (Setting::earlyDamping, hz); }
    void setEarlyRoomSize (float percent) noexcept { post (Setting::earlyRoomSize, percent); }
    void setLateDamping (float hz) noexcept { post (Setting::lateDamping, hz); }
    void setLateDiffusion (float percent) noexcept { post (Setting::lateDiffusion, percent); }
    void setLatePredelay (float ms) noexcept { post (Setting::latePredelay, ms); }
    void setLateRoomSize (float percent) noexcept { post (Setting::lateRoomSize, percent); }
    void setLateDecay (float seconds) noexcept { post (Setting::lateDecay, seconds); }
    void setLateSpin (float hz) noexcept { post (Setting::lateSpin, hz); }
    void setLateWander (float percent) noexcept { post (Setting::lateWander, percent); }

    // How long the output keeps sounding after the input stops, from the values
    // last set; safe from any thread.
    double getTailLengthSeconds() const noexcept;

    // Room-size percent to size factor: 0 % gives 0.4, 25 % gives 1.2, 100 % gives 3.6.
    static float roomSizeFactor (float percent) noexcept { return percent / 31.25f + 0.4f; }

    // The late reverberator's fixed configuration, and the conversions of the late
    // settings into it, for the tests and tools that run it alone as the engine does.
    static void configureLate (velmora::dsp::latereverb_f& late);
    static void applyLateDamping (velmora::dsp::latereverb_f& late, float hz) noexcept;
    static void applyLateDiffusion (velmora::dsp::latereverb_f& late, float percent) noexcept;
    static void applyLateSpin (velmora::dsp::latereverb_f& late, float hz) noexcept;
    static void applyLateWander (velmora::dsp::latereverb_f& late, float percent) noexcept;

    // Audio-thread state from here on; read it from elsewhere only while no block runs.
    float dryLevel = 0.0f;
    float earlyLevel = 0.0f;
    float earlySendLevel = 0.0f;
    float lateLevel = 0.0f;
    bool earlySizePending = false;
    float earlySizeFactor = 1.0f;
    bool lateSizePending = false;
    float lateSizeFactor = 1.0f;
    bool predelayPending = false;
    float predelayMs = 0.0f;
    alignas (16) float work[numWorkChannels][maxSliceSamples] = {};
    velmora::dsp::earlyreflections_f early;
    velmora::dsp::latereverb_f late;

private:
    enum class Setting
    {
        dryLevel,
        earlyLevel,
        earlySendLevel,
        lateLevel,
        stereoWidth,
        earlyDamping,
        earlyRoomSize,
        lateDamping,
        lateDiffusion,
        latePredelay,
        lateRoomSize,
        lateDecay,
        lateSpin,
        lateWander,
        count
    };

    // A host may send NaN or infinity; the DSP keeps the last finite value.
    void post (Setting s, float v) noexcept
    {
        if (std::isfinite (v))
            slots[(int) s].post (v);
    }
    float latest (Setting s) const noexcept { return slots[(int) s].latest(); }
    void takePostedSettings() noexcept;
    void apply (Setting s, float v) noexcept;
    void applyDeferred();

    SettingSlot slots[(int) Setting::count];
};
