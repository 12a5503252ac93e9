#include "dsp/Utilities.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace velmora::dsp
{
void* alignedAlloc (std::size_t bytes) noexcept
{
    // 40 spare bytes hold the 32-byte alignment step and the raw address; a
    // request that would wrap around with them is refused like any other.
    if (bytes > SIZE_MAX - 40)
        return nullptr;
    void* raw = std::malloc (bytes + 40);
    if (raw == nullptr)
        return nullptr;

    const auto rawAddress = reinterpret_cast<std::uintptr_t> (raw);
    const auto aligned = ((rawAddress + 8) & ~static_cast<std::uintptr_t> (31)) + 32;
    auto* result = reinterpret_cast<void*> (aligned);
    std::memcpy (static_cast<char*> (result) - sizeof (void*), &raw, sizeof (void*));
    return result;
}

void alignedFree (void* p) noexcept
{
    if (p == nullptr)
        return;

    void* raw = nullptr;
    std::memcpy (&raw, static_cast<char*> (p) - sizeof (void*), sizeof (void*));
    std::free (raw);
}

void zeroFloats (float* dest, int count) noexcept
{
    if (dest != nullptr && count > 0)
        std::memset (dest, 0, static_cast<std::size_t> (count) * sizeof (float));
}

float* reserveFloats (float* storage, int& capacity, int samples, int used)
{
    if (samples <= capacity)
        return storage;

    auto* fresh = new float[static_cast<std::size_t> (samples)]();
    if (storage != nullptr && used > 0)
        std::memcpy (fresh, storage, static_cast<std::size_t> (used) * sizeof (float));
    delete[] storage;
    capacity = samples;
    return fresh;
}

float* reserveRing (float* ring, int& capacity, int& pos, int size, int n)
{
    if (n <= capacity)
        return ring;
    if (n > (1 << 30))
        throw std::bad_alloc();

    int length = 1;
    while (length < n)
        length *= 2;
    auto* fresh = new float[static_cast<std::size_t> (length)]();
    for (int i = 0; i < size; ++i)
        fresh[i] = ring[(pos - size + i) & (capacity - 1)];
    delete[] ring;
    capacity = length;
    pos = size & (length - 1);
    return fresh;
}

void zeroStaleReadsOf (float* line, int size, int written, int low, int high, int count) noexcept
{
    const auto zeroStale = [line, size, written] (int from, int to)
    {
        from = from > written ? from : written;
        to = to < size ? to : size;
        if (from < to)
            zeroFloats (line + from, to - from);
    };
    const int from = written + low;
    const int to = written + high + count; // exclusive
    if (from < 0)
        zeroStale (from + size, (to < 0 ? to : 0) + size);
    zeroStale (from > 0 ? from : 0, to);
    if (to > size)
        zeroStale ((from > size ? from : size) - size, to - size);
}

void zeroCircular (float* line, int size, int start, int from, int to) noexcept
{
    if (from >= to)
        return;
    int p = start + from;
    if (p >= size)
        p -= size;
    const int run = to - from;
    const int first = run < size - p ? run : size - p;
    zeroFloats (line + p, first);
    zeroFloats (line, run - first);
}

int zeroPendingReads (float* line, int ring, int size, int readPos, int pending, int count, tapAges taps) noexcept
{
    if (pending <= 0 || count <= 0)
        return pending > 0 ? pending : 0;

    // Offsets in read order from readPos; the pending zeros are [0, pending).
    const auto zeroOffsets = [line, ring, readPos, pending] (int from, int to)
    { zeroCircular (line, ring, readPos, from > 0 ? from : 0, to < pending ? to : pending); };
    zeroOffsets (0, count);
    // After sample i's write, age t sits at offset size + i + 1 - t.
    for (int t : taps)
        zeroOffsets (size + 1 - t, size + count + 1 - t);
    return pending > count ? pending - count : 0;
}

namespace
{
    // The odd primes below 1024 for the divisor test below, each with its
    // inverse modulo 2^32 and the largest quotient: a non-negative n is a
    // multiple of d exactly when n * inverse (mod 2^32) is at most that
    // quotient, a multiplication instead of a division.
    struct oddPrimes
    {
        std::uint32_t values[171] = {};
        std::uint32_t inverses[171] = {};
        std::uint32_t quotients[171] = {};
        int count = 0;

        constexpr oddPrimes()
        {
            for (std::uint32_t n = 3; n < 1024; n += 2)
            {
                bool prime = true;
                for (std::uint32_t d = 3; d * d <= n; d += 2)
                    if (n % d == 0)
                        prime = false;
                if (! prime)
                    continue;
                std::uint32_t x = n; // Newton's iteration doubles the good bits: 3, 6, ... 48
                for (int i = 0; i < 4; ++i)
                    x *= 2u - n * x;
                values[count] = n;
                inverses[count] = x;
                quotients[count] = UINT32_MAX / n;
                ++count;
            }
        }
    };
    constexpr oddPrimes smallPrimes;
    static_assert (smallPrimes.count == 171);
    static_assert (smallPrimes.inverses[0] * 3u == 1u && smallPrimes.inverses[170] * 1021u == 1u);

    // Odd divisors 3 <= d < trunc(sqrt(n)) + 1. For negative n the square root is
    // NaN and the compare fails at once, so the range is empty. An odd divisor
    // exists exactly when an odd prime one does, so below 1024 only the primes
    // are tried; beyond, every odd number.
    bool hasOddDivisor (int n) noexcept
    {
        const double limit = std::trunc (std::sqrt (static_cast<double> (n))) + 1.0;
        for (int k = 0; k < smallPrimes.count; ++k)
        {
            if (! (static_cast<double> (smallPrimes.values[k]) < limit))
                return false;
            if (static_cast<std::uint32_t> (n) * smallPrimes.inverses[k] <= smallPrimes.quotients[k])
                return true;
        }
        for (int d = 1025; static_cast<double> (d) < limit; d += 2)
            if (n % d == 0)
                return true;
        return false;
    }
}

bool isPrime (int n) noexcept
{
    if (n == 2)
        return true;
    if (n % 2 == 0)
        return false;
    return ! hasOddDivisor (n);
}

int nextPrime (int n) noexcept
{
    int i = n;
    for (;;)
    {
        if (i == 2)
            return i;
        if (i % 2 == 0 || hasOddDivisor (i))
        {
            ++i;
            continue;
        }
        return i;
    }
}

void primetable_f::fill (int limit)
{
    if (limit <= size)
        return;

    const auto words = static_cast<std::size_t> (limit / 64 + 1);
    bits = std::make_unique<std::uint64_t[]> (words);
    // Odd numbers from 1 up, then the odd multiples of each odd prime struck out.
    for (int n = 1; n < limit; n += 2)
        bits[static_cast<std::size_t> (n / 64)] |= std::uint64_t { 1 } << (n % 64);
    if (limit > 2)
        bits[0] |= std::uint64_t { 1 } << 2;
    for (long long p = 3; p * p < limit; p += 2)
    {
        if ((bits[static_cast<std::size_t> (p / 64)] >> (p % 64) & 1u) == 0)
            continue;
        for (long long m = p * p; m < limit; m += 2 * p)
            bits[static_cast<std::size_t> (m / 64)] &= ~(std::uint64_t { 1 } << (m % 64));
    }
    size = limit;
}

// A word at a time: a resize looks up dozens of lengths, gaps run to a few hundred.
int primetable_f::nextPrime (int n) const noexcept
{
    if (n >= 0 && n < size)
    {
        auto w = static_cast<std::size_t> (n / 64);
        const auto last = static_cast<std::size_t> ((size - 1) / 64);
        std::uint64_t word = bits[w] & (~std::uint64_t { 0 } << (n % 64));
        for (;;)
        {
            if (word != 0)
            {
                const int i = static_cast<int> (w * 64) + __builtin_ctzll (word);
                if (i < size)
                    return i;
                break;
            }
            if (++w > last)
                break;
            word = bits[w];
        }
    }
    return velmora::dsp::nextPrime (n);
}

float linearToDb (float gain) noexcept
{
    return static_cast<float> (static_cast<double> (std::log (gain)) * 20.0 / static_cast<double> (std::log (10.0f)));
}

float dbToLinear (float db) noexcept
{
    return static_cast<float> (std::pow (10.0, static_cast<double> (db) / 20.0));
}
}
