// One NaN or infinity in the input: no block lets a non-finite value out once the
// sample has left its memory, and every block still passes signal afterwards.
#include "dsp/allpassdelay_f.h"
#include "dsp/biquadfilter_f.h"
#include "dsp/dampedcomb_f.h"
#include "dsp/dcblocker_f.h"
#include "dsp/fifodelay_f.h"
#include "dsp/modallpass_f.h"
#include "dsp/nestedallpass2_f.h"
#include "dsp/nestedallpass3_f.h"
#include "dsp/onepole_f.h"
#include "dsp/tapdelay_f.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmora::dsp;

namespace
{
// settle: samples after the bad one (which is sample 0) before every output is finite.
template <typename Process>
void checkRecovery (const char* name, int settle, Process&& process)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    // The block is not reset between bad values, so each run starts from the state the previous
    // one left behind.
    for (float b : bad)
    {
        auto signal = [] (int n)
        { return static_cast<float> (std::sin (0.05 * n)); };
        // Fills the block's memory with ordinary signal first, so the bad sample meets a running
        // state rather than an empty one.
        for (int n = -300; n < 0; ++n)
            process (signal (n));

        double lateEnergy = 0.0;
        for (int n = 0; n < 6000; ++n)
        {
            const float y = process (n == 0 ? b : signal (n));
            // A failed ASSERT returns from this helper only: the block's remaining bad values are
            // skipped, but the test goes on to the next block.
            if (n >= settle)
                ASSERT_TRUE (std::isfinite (y)) << name << ", input " << b << ", sample " << n;
            // Only the last 1000 samples count, long after the bad one. A block that went silent
            // would pass the finite check, so its energy has to be tested as well; a unit sine
            // would give about 500 here.
            if (n >= 5000)
                lateEnergy += static_cast<double> (y) * y;
        }
        EXPECT_GT (lateEnergy, 1.0) << name << ", input " << b << ": still passes signal";
    }
}
}

TEST (NonFiniteInput, NoBlockLetsItOutOnceItsMemoryIsClear)
{
    onepole_f lowpass;
    lowpass.setLowpass (3000.0f, 48000.0f);
    // A settle of 0 means that even the output for the bad sample itself must be finite.
    checkRecovery ("onepole_f", 0, [&] (float x)
                   { return lowpass.process (x); });

    biquadfilter_f biquad;
    biquad.setLowpassBandwidth (3000.0f, 1.0f, 48000.0f);
    checkRecovery ("biquadfilter_f", 0, [&] (float x)
                   { return biquad.process (x); });

    dcblocker_f blocker;
    blocker.setCutoff (10.0f, 48000.0f);
    checkRecovery ("dcblocker_f", 0, [&] (float x)
                   { return blocker.process (x); });

    fifodelay_f fifo;
    fifo.resize (13);
    // The delay is 13 long, so samples 0 to 13 are exempt and the checks start at 14, once the bad
    // value has had time to leave.
    checkRecovery ("fifodelay_f", 14, [&] (float x)
                   { return fifo.process (x); });

    tapdelay_f taps;
    taps.resize (17);
    // Same rule as for the 13-sample delay: 17 + 1.
    checkRecovery ("tapdelay_f", 18, [&] (float x)
                   { return taps.process (x); });

    allpassdelay_f allpass;
    allpass.setGain (0.6f);
    allpass.resize (29);
    checkRecovery ("allpassdelay_f", 0, [&] (float x)
                   { return allpass.process (x); });

    modallpass_f mod;
    mod.setGain (0.6f);
    mod.resize (40, 9);
    // Only the bad sample's own output is exempt. The shift of 0.3 * 9 = 2.7 samples is
    // fractional, so the interpolation takes part too.
    checkRecovery ("modallpass_f", 1, [&] (float x)
                   { return mod.process (x, 0.3f); });

    nestedallpass2_f n2;
    n2.setG1 (0.5f);
    n2.setG2 (0.6f);
    n2.resize (13, 19);
    checkRecovery ("nestedallpass2_f", 0, [&] (float x)
                   { return n2.process (x); });

    nestedallpass3_f n3;
    n3.setG1 (0.5f);
    n3.setG2 (0.4f);
    n3.setG3 (0.6f);
    n3.resize (13, 4, 19, 23);
    // -0.2 * 4 = -0.8 of a sample, again a fractional read.
    checkRecovery ("nestedallpass3_f", 0, [&] (float x)
                   { return n3.process (x, -0.2f); });

    dampedcomb_f comb;
    comb.setFeedback (0.8f);
    comb.setDamp (0.4f);
    comb.resize (31);
    checkRecovery ("dampedcomb_f", 0, [&] (float x)
                   { return comb.process (x); });

    // A second instance, so the feed-forward path starts without the state or damping of the comb
    // above.
    dampedcomb_f ff;
    ff.setFeedback (0.5f);
    ff.resize (31);
    checkRecovery ("dampedcomb_f feed-forward", 0, [&] (float x)
                   { return ff.processFeedForward (x); });
}
