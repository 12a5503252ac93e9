#include "dsp/latereverb_f.h"

#include "BenchSignals.h"

using velmora::dsp::latereverb_f;

namespace
{
// Wet only at 48 kHz with a medium room and a long tail, fed with noise so the
// whole network is busy. Type 2 is what the engine runs; 30 is the plain tank.
void lateReverb (benchmark::State& state)
{
    const int slice = static_cast<int> (state.range (0));
    const int type = static_cast<int> (state.range (1));

    latereverb_f late;
    late.setDry (0.0f);
    late.setWet (1.0f);
    late.setReverbType (type);
    late.setSampleRate (48000.0f);
    late.setSizeFactor (1.2f);
    late.setDecayTime (2.0f);
    late.setLoopLowpass (14000.0f);
    late.setOutputLowpass (14000.0f);
    late.setModulationDepth (0.25f);
    late.setCombModDepth (0.25f);

    velmora::bench::runStereoSlices (state, late, slice);
}
}

// Slices of 512 are what the engine hands over; the noise table refill every
// 32768 samples is included in the average.
BENCHMARK (lateReverb)->ArgNames ({ "slice", "type" })->Args ({ 512, 2 })->Args ({ 64, 2 })->Args ({ 1, 2 })->Args ({ 512, 30 });
