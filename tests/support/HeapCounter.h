#pragma once

#include <cstddef>

// The heap and the locks as the test programs that link velmora_heap_counter
// see them. It replaces the global operator new and delete (every form, all
// through the malloc family) and counts at the malloc family: without the
// sanitizers malloc itself is replaced, so every caller and every shared
// library is seen and the bytes held are known; under the sanitizers, which
// bring allocators of their own, the linker wraps the calls made by everything
// linked in statically (the DSP, the framework, the test), and only the calls
// are counted. pthread_mutex_lock is always wrapped.
namespace velmora::test::heap
{
// Calls of operator new and of the malloc family on every thread since the
// start. Compare two readings around the code under test.
std::size_t allocations() noexcept;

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

// Counts what the calling thread allocates, frees and locks while it is open
// (one at a time): the framework's own threads stay out of the figures.
class CountedScope
{
public:
    CountedScope() noexcept;
    ~CountedScope();
    CountedScope (const CountedScope&) = delete;
    CountedScope& operator= (const CountedScope&) = delete;

    Counts counts() const noexcept;
};

// Bytes the process holds on the heap and the most it held: only where malloc
// is replaced (VELMORA_HEAP_BYTES is 1), else always 0.
std::size_t bytesInUse() noexcept;
std::size_t peakBytes() noexcept;
void resetPeak() noexcept; // the peak starts again from the bytes in use
}
