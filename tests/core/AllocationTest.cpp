#include <gtest/gtest.h>

#include "ParameterIds.h"
#include "PluginProcessor.h"

#include "HeapCounter.h"

#include <mutex>

using velmora::test::heap::CountedScope;
using velmora::test::heap::Counts;

namespace
{
class AllocationTest : public ::testing::Test
{
protected:
    void SetUp() override { prepare (48000.0); }

    void prepare (double rate)
    {
        processor.prepareToPlay (rate, 512);
        process (512); // applies the deferred defaults and preset
    }

    // What processBlock does for one block of n samples, after `changes` ran
    // in the same counted scope (as a host thread delivers automation).
    template <typename Changes>
    Counts process (int n, Changes&& changes)
    {
        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);
        CountedScope scope;
        changes();
        processor.processBlock (buffer, midi);
        return scope.counts();
    }

    Counts process (int n)
    {
        return process (n, [] {});
    }

    static int blockSize (int block) { return block % 3 == 0 ? 1300 : (block % 3 == 1 ? 17 : 512); }

    // As the framework passes them to the listener: made once, outside the counting.
    const juce::StringArray ids { ParameterIds::all, ParameterIds::count };
    const juce::StringArray sizeIds { ParameterIds::earlyRoomSize, ParameterIds::lateRoomSize, ParameterIds::latePredelay };
    ReverbAudioProcessor processor;
    juce::AudioBuffer<float> buffer { 2, 1300 };
    juce::MidiBuffer midi;
    juce::Random random { 3 };
};

// Every setting that takes effect at once, moved between blocks; long enough
// for the noise table to be refilled inside a block several times.
TEST_F (AllocationTest, BlocksWithoutSizeOrPredelayChangesAllocateNothing)
{
    const char* immediate[] = { "dryLevel", "earlyLevel", "earlySendLevel", "lateLevel", "stereoWidth", "earlyDamping", "lateDamping", "lateDiffusion", "lateDecay", "lateSpin", "lateWander" };
    long total = 0;
    for (int block = 0; block < 400; ++block)
    {
        const auto* id = immediate[block % (int) std::size (immediate)];
        auto* p = processor.getParameterState().getParameter (id);
        p->setValueNotifyingHost (random.nextFloat());
        total += process (blockSize (block)).allocations;
    }
    EXPECT_EQ (total, 0);
    EXPECT_EQ (process (0).allocations, 0);
}

// Every parameter moves between blocks through the processor's listener, the
// room sizes and predelay every block across their whole ranges; long enough
// for the noise table to be refilled inside a block several times. At the
// lowest and the highest rate the capacity is reserved for.
TEST_F (AllocationTest, EveryParameterMovingAllocatesFreesAndLocksNothing)
{
    for (double rate : { 44100.0, 192000.0 })
    {
        prepare (rate);
        Counts total;
        for (int block = 0; block < 300; ++block)
        {
            const auto counts = process (blockSize (block),
                                         [&]
                                         {
                                             for (int k = 0; k < 2; ++k)
                                             {
                                                 const auto& id = ids[random.nextInt (ParameterIds::count)];
                                                 auto* p = processor.getParameterState().getParameter (id);
                                                 processor.parameterChanged (id, p->convertFrom0to1 (random.nextFloat()));
                                             }
                                             for (const auto& id : sizeIds)
                                             {
                                                 // The ends of the ranges now and then: the largest lines must fit.
                                                 const float u = block % 7 == 0 ? 1.0f : (block % 11 == 0 ? 0.0f : random.nextFloat());
                                                 processor.parameterChanged (id, processor.getParameterState().getParameter (id)->convertFrom0to1 (u));
                                             }
                                         });
            total += counts;
        }
        EXPECT_EQ (total.allocations, 0) << rate;
        EXPECT_EQ (total.frees, 0) << rate;
        EXPECT_EQ (total.locks, 0) << rate;
        EXPECT_EQ (process (0).allocations, 0) << rate;
    }
}

// The host's road: the parameter's own notification, on the audio thread. The
// framework takes up to two locks per changed parameter (the parameter's
// listener lock, and the value-tree state adapter's listener lock unless the
// value is unchanged), both uncontended unless a listener is being added or
// removed; nothing is allocated or freed. Also shows that the lock counter sees
// locks.
TEST_F (AllocationTest, HostAutomationTakesOnlyTheFrameworksListenerLocks)
{
    long changes = 0;
    Counts total;
    for (int block = 0; block < 100; ++block)
    {
        const auto counts = process (blockSize (block),
                                     [&]
                                     {
                                         for (const auto* id : ParameterIds::all)
                                         {
                                             processor.getParameterState().getParameter (id)->setValueNotifyingHost (random.nextFloat());
                                             ++changes;
                                         }
                                     });
        total += counts;
    }
    EXPECT_EQ (total.allocations, 0);
    EXPECT_EQ (total.frees, 0);
    EXPECT_GE (total.locks, changes);
    EXPECT_LE (total.locks, 2 * changes);
    RecordProperty ("changes", (int) changes);
    RecordProperty ("locks", (int) total.locks);
}

// Preparing is where the memory is reserved, and the counters see it; after
// it, the largest room sizes and predelay re-length the lines in place.
TEST_F (AllocationTest, PrepareReservesAndTheLargestSizesFitInIt)
{
    Counts prepared;
    {
        CountedScope scope;
        processor.prepareToPlay (192000.0, 64);
        prepared = scope.counts();
    }
    EXPECT_GT (prepared.allocations, 0);
    EXPECT_GT (prepared.frees, 0);

    for (const auto& id : sizeIds)
        processor.parameterChanged (id, processor.getParameterState().getParameter (id)->convertFrom0to1 (1.0f));
    const auto counts = process (64);
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.frees, 0);

    {
        std::mutex m;
        CountedScope scope;
        const std::lock_guard<std::mutex> guard (m);
        EXPECT_EQ (scope.counts().locks, 1);
    }
}
}
