/*
 * Replaces the C allocation functions and keeps two totals, the bytes held now and the most held
 * so far. Each replacement hands the request to glibc's __libc_ function and counts the block by
 * its usable size, so a block is subtracted with the same amount it was added with.
 */
#include "HeapCounter.h"

#include <atomic>
#include <malloc.h>

extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}

namespace
{
std::atomic<std::size_t> inUse { 0 };
std::atomic<std::size_t> highest { 0 };

void* counted (void* block) noexcept
{
    if (block != nullptr)
    {
        // fetch_add returns the total before the addition, so the size is added again to get the
        // new one.
        const auto now = inUse.fetch_add (malloc_usable_size (block)) + malloc_usable_size (block);
        auto seen = highest.load();
        // A failed exchange reloads seen, so the loop ends once another thread has stored a higher
        // peak.
        while (now > seen && ! highest.compare_exchange_weak (seen, now))
        {
        }
    }
    return block;
}

void released (void* block) noexcept
{
    if (block != nullptr)
        inUse.fetch_sub (malloc_usable_size (block));
}
}

namespace heapcounter
{
std::size_t current() noexcept { return inUse.load(); }
std::size_t peak() noexcept { return highest.load(); }
void resetPeak() noexcept { highest.store (inUse.load()); }
}

extern "C"
{
    void* malloc (std::size_t size) noexcept { return counted (__libc_malloc (size)); }
    void* calloc (std::size_t count, std::size_t size) noexcept { return counted (__libc_calloc (count, size)); }
    void free (void* block) noexcept
    {
        // Measured before the block is freed, since its size cannot be asked for afterwards.
        released (block);
        __libc_free (block);
    }

    void* realloc (void* block, std::size_t size) noexcept
    {
        // The old block may be gone after the call, so it is subtracted first and added back if
        // the call fails.
        released (block);
        auto* moved = __libc_realloc (block, size);
        if (moved == nullptr && size > 0)
            counted (block); // a failed realloc keeps the old block
        return counted (moved);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept { return counted (__libc_memalign (alignment, size)); }
    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept { return counted (__libc_memalign (alignment, size)); }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        *result = counted (__libc_memalign (alignment, size));
        return *result != nullptr ? 0 : 12; // ENOMEM
    }
}
