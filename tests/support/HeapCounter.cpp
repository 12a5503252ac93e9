/*
 * Counts heap calls and mutex locks by standing in for the C functions that make them. A call
 * passes through a replacement or wrapper, which notes it and hands it on to the real allocator.
 * One atomic total covers all threads, while the thread-local figures move only while a
 * CountedScope is open on that thread. With VELMORA_HEAP_BYTES set, held and released also keep
 * the bytes in use and their peak, and each block has to pass through both for the balance to
 * hold.
 */
#include "HeapCounter.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <pthread.h>

namespace
{
std::atomic<std::size_t> calls { 0 };

// Initial-exec: read inside malloc, where a lazily allocated thread-local
// block would call malloc again.
__attribute__ ((tls_model ("initial-exec"))) thread_local bool counting = false;
__attribute__ ((tls_model ("initial-exec"))) thread_local long scopeAllocations = 0;
__attribute__ ((tls_model ("initial-exec"))) thread_local long scopeFrees = 0;
__attribute__ ((tls_model ("initial-exec"))) thread_local long scopeLocks = 0;

// Runs before the allocator is called, so a request that fails is counted too.
void noteAllocation() noexcept
{
    calls.fetch_add (1, std::memory_order_relaxed);
    if (counting)
        ++scopeAllocations;
}

void noteFree (void* block) noexcept
{
    // free (nullptr) does nothing and isn't counted.
    if (counting && block != nullptr)
        ++scopeFrees;
}

#if VELMORA_HEAP_BYTES
std::atomic<std::size_t> inUse { 0 };
std::atomic<std::size_t> highest { 0 };

void* held (void* block) noexcept
{
    if (block != nullptr)
    {
        // The usable size is what can be read back from the pointer alone at free, so both sides
        // of the balance agree. It may exceed the request: 64-bit glibc gives 104 for 100.
        const auto size = malloc_usable_size (block);
        const auto now = inUse.fetch_add (size) + size;
        auto seen = highest.load();
        // A failed exchange loads the current peak into seen. The loop ends when this thread's
        // value is stored or another thread has set one at least as high.
        while (now > seen && ! highest.compare_exchange_weak (seen, now))
        {
        }
    }
    return block;
}

// Must run while the block is still allocated, because its size is read from the block itself.
void released (void* block) noexcept
{
    if (block != nullptr)
        inUse.fetch_sub (malloc_usable_size (block));
}
#endif
} // namespace

namespace velmora::test::heap
{
std::size_t allocations() noexcept { return calls.load (std::memory_order_relaxed); }

CountedScope::CountedScope() noexcept
{
    // The figures belong to the thread and not to the object. A second scope on the same thread
    // would clear the first one's counts, and its end would stop the counting for both.
    scopeAllocations = scopeFrees = scopeLocks = 0;
    counting = true;
}

CountedScope::~CountedScope() { counting = false; }

// Has to be read on the thread that opened the scope, since another thread would see its own
// figures.
Counts CountedScope::counts() const noexcept { return { scopeAllocations, scopeFrees, scopeLocks }; }

#if VELMORA_HEAP_BYTES
std::size_t bytesInUse() noexcept
{
    return inUse.load();
}
std::size_t peakBytes() noexcept { return highest.load(); }
void resetPeak() noexcept { highest.store (inUse.load()); }
#else
std::size_t bytesInUse() noexcept
{
    return 0;
}
std::size_t peakBytes() noexcept { return 0; }
void resetPeak() noexcept {}
#endif
} // namespace velmora::test::heap

extern "C"
{
#if VELMORA_HEAP_BYTES
    // malloc and its relatives replaced for the whole process, on glibc's own.
    void* __libc_malloc (std::size_t);
    // These glibc entry points lie beneath the public names. Calling malloc from its own
    // replacement would recurse without end.
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size) noexcept
    {
        noteAllocation();
        return held (__libc_malloc (size));
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        noteAllocation();
        return held (__libc_calloc (count, size));
    }

    void* realloc (void* block, std::size_t size) noexcept
    {
        noteAllocation();
        // Taken off first, because the block may be gone after the call. A null block takes off
        // nothing, so realloc (nullptr, n) balances like malloc.
        released (block);
        auto* moved = __libc_realloc (block, size);
        // With size 0 glibc frees the block and returns null, so only a null result for a larger
        // size means the old block is still held.
        if (moved == nullptr && size > 0)
            held (block); // a failed realloc keeps the old block
        return held (moved);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return held (__libc_memalign (alignment, size));
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return held (__libc_memalign (alignment, size));
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        *result = held (__libc_memalign (alignment, size));
        // posix_memalign reports failure through its return value and not through errno.
        return *result != nullptr ? 0 : 12; // ENOMEM
    }

    void free (void* block) noexcept
    {
        noteFree (block);
        // Comes before __libc_free, after which the size could no longer be read.
        released (block);
        __libc_free (block);
    }
#else
    // The calls the linker's --wrap sends here (the library's link options).
    void* __real_malloc (std::size_t);
    void* __real_calloc (std::size_t, std::size_t);
    void* __real_realloc (void*, std::size_t);
    void* __real_aligned_alloc (std::size_t, std::size_t);
    int __real_posix_memalign (void**, std::size_t, std::size_t);
    void __real_free (void*);

    // With --wrap, a linked reference to malloc resolves to __wrap_malloc, and __real_malloc to
    // the allocator that would have been used. The other pairs work the same way.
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
        // A realloc counts as one allocation and no free, even if the block moves.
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
        noteFree (p);
        __real_free (p);
    }
#endif

    int __real_pthread_mutex_lock (pthread_mutex_t*);

    int __wrap_pthread_mutex_lock (pthread_mutex_t* m)
    {
        // Counted before waiting, whether or not the mutex is contended.
        if (counting)
            ++scopeLocks;
        return __real_pthread_mutex_lock (m);
    }
}

// operator new counts nothing itself: it reaches the counted malloc family.
void* operator new (std::size_t size)
{
    // malloc (0) may return null, which would look like a failure here, while operator new must
    // return a valid pointer even for size 0.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void* operator new (std::size_t size, std::align_val_t alignment)
{
    const auto a = (std::size_t) alignment;
    // Rounds the size up to a multiple of the alignment, as C11 asks of aligned_alloc: 100 bytes
    // at 64 become 163 / 64 * 64 = 128, and 64 stay 64.
    if (void* p = std::aligned_alloc (a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size, std::align_val_t alignment) { return operator new (size, alignment); }
// Every form of new above takes its block from the malloc family, and free accepts aligned blocks
// as well, so the size and alignment arguments below can be ignored.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
