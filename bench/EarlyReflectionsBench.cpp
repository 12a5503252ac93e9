#include "dsp/earlyreflections_f.h"

#include "BenchSignals.h"

using velmora::dsp::earlyreflections_f;

namespace
{
// The engine's setting at 48 kHz; noise input so no path is trivially zero.
void earlyReflections (benchmark::State& state)
{
    const int slice = static_cast<int> (state.range (0));
    const int tapSet = static_cast<int> (state.range (1));

    earlyreflections_f er;
    er.setDry (0.0f);
    er.setWet (1.0f);
    er.loadTapSet (tapSet);
    er.setSampleRate (48000.0f);
    er.setWidth (1.0f);
    er.setOutputLowpass (16000.0f);
    er.setSizeFactor (1.2f);

    velmora::bench::runStereoSlices (state, er, slice);
}
}

// Slices of 512 are what the engine hands over; 1 and 13 exercise the tail path.
BENCHMARK (earlyReflections)->ArgNames ({ "slice", "set" })->Args ({ 512, 0 })->Args ({ 64, 0 })->Args ({ 13, 0 })->Args ({ 1, 0 })->Args ({ 512, 2 });
