#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "PluginProcessor.h"

#include <cstdlib>
#include <new>

// Counts every heap allocation made on the test thread while counting is on:
// global operator new here, and the malloc family through the linker's --wrap
// (the DSP's aligned storage and JUCE's heap blocks call malloc directly).
namespace
{
thread_local bool counting = false;
thread_local long allocations = 0;

void noteAllocation() noexcept
{
    if (counting)
        ++allocations;
}

struct CountedScope
{
    CountedScope()
    {
        allocations = 0;
        counting = true;
    }
    ~CountedScope() { counting = false; }
};
}

extern "C"
{
    void* __real_malloc (std::size_t);
    void* __real_calloc (std::size_t, std::size_t);
    void* __real_realloc (void*, std::size_t);
    void* __real_aligned_alloc (std::size_t, std::size_t);
    int __real_posix_memalign (void**, std::size_t, std::size_t);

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
    void SetUp() override
    {
        processor.prepareToPlay (48000.0, 512);
        process (512); // applies the deferred defaults and preset
    }

    // Allocations made inside processBlock for one block of n samples.
    long process (int n)
    {
        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);
        CountedScope scope;
        processor.processBlock (buffer, midi);
        return allocations;
    }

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
        total += process (block % 3 == 0 ? 1300 : (block % 3 == 1 ? 17 : 512));
    }
    EXPECT_EQ (total, 0);
    EXPECT_EQ (process (0), 0);
}

// The counter sees the reallocation a room-size change makes, so the zero above means something.
TEST_F (AllocationTest, RoomSizeChangesAreTheOnesThatAllocate)
{
    processor.parameterChanged ("lateRoomSize", 80.0f);
    EXPECT_GT (process (512), 0);
    EXPECT_EQ (process (512), 0);
    processor.parameterChanged ("latePredelay", 150.0f);
    EXPECT_GT (process (512), 0);
    EXPECT_EQ (process (512), 0);
}
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
