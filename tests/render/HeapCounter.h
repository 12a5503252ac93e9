#pragma once

#include <cstddef>

// Bytes the process holds on the heap, counted at the allocator: this test
// binary replaces malloc and its relatives, so operator new, JUCE's HeapBlock
// and the codec libraries are all seen. Not built under the sanitizers, which
// bring allocators of their own.
namespace heapcounter
{
std::size_t current() noexcept;
std::size_t peak() noexcept;
void resetPeak() noexcept; // the peak starts again from the current amount
}
