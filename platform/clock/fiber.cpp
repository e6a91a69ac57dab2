// Fibers for the simulated clock: mapped stacks with a guard page and a user-space context switch.
#include "platform/clock/fiber.h"
#include "platform/sys/sanitizer.h"

#include <cerrno>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

#if PLAT_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

// Saves the callee-saved registers and the floating-point control words on the running stack, stores the
// stack pointer in *saveSp, and resumes the context whose stack pointer is newSp the same way round.
extern "C" void _FiberSwap(void** saveSp, void* newSp);

// clang-format off
#if !defined(__i386__)
#error "the cabinet is a 32-bit x86 program: the fibers' context switch is written for it"
#endif
asm(R"(
    .text
    .globl _FiberSwap
    .hidden _FiberSwap
    .type _FiberSwap, @function
_FiberSwap:
    movl 4(%esp), %eax
    movl 8(%esp), %edx
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    subl $8, %esp
    stmxcsr (%esp)
    fnstcw 4(%esp)
    movl %esp, (%eax)
    movl %edx, %esp
    ldmxcsr (%esp)
    fldcw 4(%esp)
    addl $8, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
    .size _FiberSwap, .-_FiberSwap
)");
// clang-format on

// What _FiberSwap pops, from the lowest address: the control words, four registers, the return address.
#define FIBER_SAVED_WORDS 7

#if PLAT_ASAN
// The context that switched to the one now arriving: a host thread's stack learns its bounds from it.
static thread_local Fiber_t* Fiber_pFrom;

static void _Arrived(Fiber_t* self)
{
    const void* low = nullptr;
    size_t size = 0;
    __sanitizer_finish_switch_fiber(self ? self->pAsanFake : nullptr, &low, &size);
    if (Fiber_pFrom && !Fiber_pFrom->pStack)
    {
        Fiber_pFrom->pAsanLow = low;
        Fiber_pFrom->nAsanBytes = size;
    }
}
#endif

int fiber_Make(Fiber_t* f, size_t stackBytes, void (*entry)(void))
{
    size_t page = (size_t)sysconf(_SC_PAGESIZE);
    size_t size = (stackBytes + page - 1) / page * page;
    void* map = mmap(nullptr, size + page, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (map == MAP_FAILED)
        return -1;
    mprotect(map, page, PROT_NONE); // an overflow faults instead of running into other memory
    *f = {};
    f->pStack = map;
    f->nMapBytes = size + page;
    f->pAsanLow = (char*)map + page;
    f->nAsanBytes = size;

    // The first switch to the fiber pops the caller's control words, four zero registers and "returns"
    // into entry, whose own return address is 0 (it never returns); the stack is aligned as after a call.
    uintptr_t top = ((uintptr_t)map + size + page) & ~(uintptr_t)15;
    uintptr_t* sp = (uintptr_t*)(top - (FIBER_SAVED_WORDS + 1) * sizeof(uintptr_t));
    for (int i = 0; i <= FIBER_SAVED_WORDS; i++)
        sp[i] = 0;
    uint32_t mxcsr;
    uint16_t fpucw;
    __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
    __asm__ volatile("fnstcw %0" : "=m"(fpucw));
    uint32_t words[2] = {mxcsr, fpucw};
    __builtin_memcpy(sp, words, sizeof words);
    sp[FIBER_SAVED_WORDS - 1] = (uintptr_t)entry;
    f->pSp = sp;
    return 0;
}

void fiber_Free(Fiber_t* f)
{
    if (!f->pStack)
        return;
#if PLAT_ASAN
    // The stack's redzones would otherwise stay poisoned for whatever is mapped there next.
    __asan_unpoison_memory_region(f->pAsanLow, f->nAsanBytes);
#endif
    munmap(f->pStack, f->nMapBytes);
    f->pStack = nullptr;
}

void fiber_Switch(Fiber_t* from, Fiber_t* to)
{
    void* lost;
    int savedErrno = errno;
#if PLAT_ASAN
    __sanitizer_start_switch_fiber(from ? &from->pAsanFake : nullptr, to->pAsanLow, to->nAsanBytes);
    Fiber_pFrom = from;
#endif
    _FiberSwap(from ? &from->pSp : &lost, to->pSp);
#if PLAT_ASAN
    _Arrived(from);
#endif
    errno = savedErrno;
}

void fiber_Begin(void)
{
#if PLAT_ASAN
    _Arrived(nullptr);
#endif
    errno = 0;
}
