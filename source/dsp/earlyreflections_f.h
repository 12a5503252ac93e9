#pragma once

#include "biquadfilter_f.h"
#include "fifodelay_f.h"
#include "onepole_f.h"
#include "reverbbase_f.h"
#include "silence_f.h"
#include "tapdelay_f.h"

#include <array>
#include <cstdint>
#include <memory>

namespace velmora::dsp
{
struct tapRow;

// Early-reflection generator: a table of taps read from one line per channel,
// a short cross-feed between the sides, all-pass diffusion and output damping.
// The engine owns one and runs it on the audio thread.
class earlyreflections_f : public reverbbase_f
{
public:
    earlyreflections_f();
    ~earlyreflections_f() override;

    void rebuildForRate() override;
    void reserveForRate() override;
    void clear() override;
    void process (const float* inL, const float* inR, float* outL, float* outR, int count) override;

    // 1 or 2 select those sets, anything else the 18-tap set 0.
    void loadTapSet (int set);
    // Delays in seconds; the right side is given as offsets from the left.
    // tapSet is kept, so the next rebuild returns to the built-in set.
    void loadCustomTaps (const float* delaysS, const float* gains, const float* delayOffsetsS, const float* gainOffsets, int count);
    void setOutputLowpass (float cutoffHz);
    void setOutputHighpass (float cutoffHz);
    void setCrossAllpass (float centreHz, float bandwidthOctaves);
    void setOutputAllpass (float centreHz, float bandwidthOctaves);
    // Not remembered: every rebuild returns the cross-feed to 0.3 ms.
    void setCrossDelayMs (float delayMs);

    tapdelay_f lineL;
    tapdelay_f lineR;
    fifodelay_f crossDelayLR;
    fifodelay_f crossDelayRL;
    biquadfilter_f crossAllpassRL;
    biquadfilter_f outAllpassL;
    biquadfilter_f crossAllpassLR;
    biquadfilter_f outAllpassR;
    onepole_f lowpassL;
    onepole_f lowpassR;
    onepole_f highpassL;
    onepole_f highpassR;
    int tapSet = 0;
    int tapCount = 0;
    int tapCapacity = 0; // length of the four tap arrays
    int crossDelaySamples = 0;
    float crossAllpassHz = 750.0f;
    float crossAllpassBw = 4.0f;
    float outAllpassHz = 150.0f;
    float outAllpassBw = 4.0f;
    float lowpassHz = 20000.0f;
    float highpassHz = 4.0f;
    std::unique_ptr<float[]> tapGainL;
    std::unique_ptr<float[]> tapGainR;
    // In samples, not rounded; the reads truncate them.
    std::unique_ptr<float[]> tapDelayL;
    std::unique_ptr<float[]> tapDelayR;

    // Tap sums are formed this many samples at a time; must stay at or below the
    // 10-sample margin of the lines so no write lands on a sample still to be read.
    static constexpr int tapBlock = 8;
    // The longest run processSamples takes stage by stage.
    static constexpr int spanLength = 64;

    // As in the late reverberator: samples in a row of exact +0 input and
    // output below the floor, then the scan of the lines a little per sample;
    // once everything lies below the floor the state counts as +0.
    bool resting = false;
    int restsBegun = 0;
    // While set, the generator plays on at the floor instead of resting. Its
    // owner holds it while a reverberator its output feeds still sounds: what
    // a rest drops could tip a rounding there, far above the floor.
    bool holdRest = false;
    std::uintptr_t restingShape = 0;
    silence::quietWatch watch;
    // The cross delays and the predelays.
    static constexpr int numRestLines = 6;
    // The tap lines, then restLines.
    static constexpr int numRings = 2 + numRestLines;
    // Per ring: the positions still to be zeroed as the resting writes reach
    // them (silence::writeZeros).
    int restingStale[numRings] = {};

private:
    // Rows of the built-in set `set`; count receives their number.
    static const tapRow* builtInRows (int set, int& count) noexcept;
    void clearAllButTapLines();
    void loadTaps (const float* delaysS, const float* gains, const float* delayOffsetsS, const float* gainOffsets, int count);
    void resetCrossDelay();
    void processSamples (const float* inL, const float* inR, float* outL, float* outR, int count);
    void processSpan (const float* inL, const float* inR, float* outL, float* outR, int count);
    void rest (float* outL, float* outR, int count);
    std::array<fifodelay_f*, numRestLines> restLines() noexcept { return { &crossDelayLR, &crossDelayRL, &dryDelayL, &dryDelayR, &wetDelayL, &wetDelayR }; }
    std::array<const fifodelay_f*, numRestLines> restLines() const noexcept { return { &crossDelayLR, &crossDelayRL, &dryDelayL, &dryDelayR, &wetDelayL, &wetDelayR }; }
    void noteQuiet (const float* inL, const float* inR, const float* outL, const float* outR, int count);
    void beginRest() noexcept;
    bool statesBelowFloor() const noexcept;
    silence::ring ringAt (int k) const noexcept;
    std::uintptr_t lineShape() const noexcept;
};
}
