// Allocates low memory from the kernel, where 32-bit record pointers can reach it.
//
// Low memory from the kernel: on x86-64 its 32-bit mapping window, elsewhere the first free addresses at or
// above 1 GB; a 32-bit program's whole address space fits a record's word already.
#include "platform/sys/lowmem.h"
#include "platform/sys/ref32.h"
#include "platform/sys/sanitizer.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

#if PLAT_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

#define LOWMEM_LIMIT 0x80000000u // blocks end at or below 2 GB: a sanitizer's shadow memory starts there
#define LOWMEM_FIRST 0x40000000u // where the search for free addresses starts without a 32-bit window

static size_t _PageRound(size_t n)
{
    size_t page = (size_t)sysconf(_SC_PAGESIZE);
    return (n + page - 1) / page * page;
}

#if UINTPTR_MAX > 0xFFFFFFFFu && !defined(MAP_32BIT)
// The next address to try; blocks are handed out upward and freed blocks' addresses are found again by the
// kernel's refusal of taken ones.
static std::atomic<uintptr_t> Lowmem_nHint{LOWMEM_FIRST};
#endif

void* lowmem_Alloc(size_t nBytes)
{
    size_t size = _PageRound(nBytes ? nBytes : 1);
    int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
#if UINTPTR_MAX <= 0xFFFFFFFFu
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, flags, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
#elif defined(MAP_32BIT)
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, flags | MAP_32BIT, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    if ((uintptr_t)p + size > LOWMEM_LIMIT)
    {
        munmap(p, size);
        return nullptr;
    }
    return p;
#else
    for (int pass = 0; pass < 2; pass++)
    {
        uintptr_t a = pass ? LOWMEM_FIRST : Lowmem_nHint.load();
        while (a + size <= LOWMEM_LIMIT)
        {
            void* p = mmap((void*)a, size, PROT_READ | PROT_WRITE, flags | MAP_FIXED_NOREPLACE, -1, 0);
            if (p == (void*)a)
            {
                Lowmem_nHint.store(a + size);
                return p;
            }
            if (p != MAP_FAILED)
                munmap(p, size); // an old kernel took the address as a hint only
            else if (errno != EEXIST)
                return nullptr;
            a += _PageRound(1) * 16;
        }
    }
    return nullptr;
#endif
}

void lowmem_Free(void* p, size_t nBytes)
{
    if (p)
        munmap(p, _PageRound(nBytes ? nBytes : 1));
}

void lowmem_Exhausted(size_t nBytes)
{
    fprintf(stderr, "lowmem: no room below 2 GB for %zu bytes\n", nBytes);
    abort();
}

void ref32_Refuse(const void* p)
{
    fprintf(stderr,
            "ref32: address %p does not fit a record's 32-bit pointer field; records point only into "
            "the program's own data and low memory\n",
            p);
#if PLAT_ASAN
    __sanitizer_print_stack_trace(); // where the address came from
#endif
    abort();
}
