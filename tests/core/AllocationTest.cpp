#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "ParameterIds.h"
#include "PluginProcessor.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <pthread.h>

// Counts every heap allocation, every free and every mutex lock made on the
// test thread while counting is on: global operator new and delete here, the
// malloc family, free and pthread_mutex_lock through the linker's --wrap (the
// DSP's aligned storage and JUCE's heap blocks call malloc directly, JUCE's
// critical sections and std::mutex lock through pthread).
namespace
{
thread_local bool counting = false;
thread_local long allocations = 0;
thread_local long frees = 0;
thread_local long locks = 0;

void noteAllocation() noexcept
{
    if (counting)
        ++allocations;
}

struct Counts
{
    long allocations = 0, frees = 0, locks = 0;

    Counts& operator+= (const Counts& other) noexcept
    {
        allocations += other.allocations;
        frees += other.frees;
        locks += other.locks;
        return *this;
    }
};

struct CountedScope
{
    CountedScope()
    {
        allocations = frees = locks = 0;
        counting = true;
    }
    ~CountedScope() { counting = false; }
    Counts counts() const { return { allocations, frees, locks }; }
};
}

extern "C"
{
    void* __real_malloc (std::size_t);
    void* __real_calloc (std::size_t, std::size_t);
    void* __real_realloc (void*, std::size_t);
    void* __real_aligned_alloc (std::size_t, std::size_t);
    int __real_posix_memalign (void**, std::size_t, std::size_t);
    void __real_free (void*);
    int __real_pthread_mutex_lock (pthread_mutex_t*);

    void* __wrap_malloc (std::size_t size)
    {
        noteAllocation();
        return __real_malloc (size);
    }
    void* __wrap_calloc (std::size_t n, std::size_t size)
    {
        noteAllocation();
        return __real_calloc (n, size);
    }
    void* __wrap_realloc (void* p, std::size_t size)
    {
        noteAllocation();
        return __real_realloc (p, size);
    }
    void* __wrap_aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __real_aligned_alloc (alignment, size);
    }
    int __wrap_posix_memalign (void** p, std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __real_posix_memalign (p, alignment, size);
    }
    void __wrap_free (void* p)
    {
        if (counting && p != nullptr)
            ++frees;
        __real_free (p);
    }
    int __wrap_pthread_mutex_lock (pthread_mutex_t* m)
    {
        if (counting)
            ++locks;
        return __real_pthread_mutex_lock (m);
    }
}

void* operator new (std::size_t size)
{
    noteAllocation();
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void* operator new (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    const auto a = (std::size_t) alignment;
    if (void* p = std::aligned_alloc (a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size, std::align_val_t alignment) { return operator new (size, alignment); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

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

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
