/*
 * Replaces the C allocation functions with ones that add to a per-thread counter and pass the call
 * on to glibc; an instance remembers the counter at its start and reports the difference.
 */
#include "AllocationCounter.h"

#include <cstddef>
#include <cstdlib>

namespace
{
// Being per thread, it needs no lock or atomic.
thread_local long allocationsOnThisThread = 0;
} // namespace

// glibc's own allocator under its internal names.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void __libc_free (void*);

extern "C" void* malloc (std::size_t size) noexcept
{
    ++allocationsOnThisThread;
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size) noexcept
{
    ++allocationsOnThisThread;
    return __libc_calloc (count, size);
}

// Counts even when the block is resized in place.
extern "C" void* realloc (void* pointer, std::size_t size) noexcept
{
    ++allocationsOnThisThread;
    return __libc_realloc (pointer, size);
}

// Frees are not counted, so an allocation released again still shows.
extern "C" void free (void* pointer) noexcept
{
    __libc_free (pointer);
}

ScopedAllocationCount::ScopedAllocationCount() : countAtStart (allocationsOnThisThread)
{
}

ScopedAllocationCount::~ScopedAllocationCount() = default;

long ScopedAllocationCount::get() const
{
    return allocationsOnThisThread - countAtStart;
}
