// Fibers for the simulated clock: mapped stacks with a guard page and a user-space context switch.
#include "platform/clock/fiber.h"
#include "platform/sys/lowmem.h"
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
extern "C" void fiber_SwapContext(void** saveSp, void* newSp);

// The saved context a switch pops, in words from the stack pointer up (FIBER_FRAME_WORDS in all, the last
// one "returned" into at the first switch): where the control words and the entry point go.
// clang-format off
#if defined(__x86_64__)
// The control words (MXCSR, x87), six registers, the return address and the entry's own return address 0.
#define FIBER_FRAME_WORDS 9
#define FIBER_ENTRY_WORD 7
asm(R"(
    .text
    .globl fiber_SwapContext
    .hidden fiber_SwapContext
    .type fiber_SwapContext, @function
fiber_SwapContext:
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $8, %rsp
    stmxcsr (%rsp)
    fnstcw 4(%rsp)
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    ldmxcsr (%rsp)
    fldcw 4(%rsp)
    addq $8, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .size fiber_SwapContext, .-fiber_SwapContext
)");
#elif defined(__i386__)
// The control words (MXCSR, x87), four registers, the return address and the entry's own return address 0.
#define FIBER_FRAME_WORDS 8
#define FIBER_ENTRY_WORD 6
asm(R"(
    .text
    .globl fiber_SwapContext
    .hidden fiber_SwapContext
    .type fiber_SwapContext, @function
fiber_SwapContext:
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
    .size fiber_SwapContext, .-fiber_SwapContext
)");
#elif defined(__aarch64__)
// x19-x28, the frame register, the link register (the entry at the first switch), d8-d15, FPCR, a spare word.
#define FIBER_FRAME_WORDS 22
#define FIBER_ENTRY_WORD 11
#define FIBER_FPCR_WORD 20
asm(R"(
    .text
    .globl fiber_SwapContext
    .hidden fiber_SwapContext
    .type fiber_SwapContext, %function
fiber_SwapContext:
    sub sp, sp, #176
    stp x19, x20, [sp, #0]
    stp x21, x22, [sp, #16]
    stp x23, x24, [sp, #32]
    stp x25, x26, [sp, #48]
    stp x27, x28, [sp, #64]
    stp x29, x30, [sp, #80]
    stp d8, d9, [sp, #96]
    stp d10, d11, [sp, #112]
    stp d12, d13, [sp, #128]
    stp d14, d15, [sp, #144]
    mrs x9, fpcr
    str x9, [sp, #160]
    mov x9, sp
    str x9, [x0]
    mov sp, x1
    ldr x9, [sp, #160]
    msr fpcr, x9
    ldp x19, x20, [sp, #0]
    ldp x21, x22, [sp, #16]
    ldp x23, x24, [sp, #32]
    ldp x25, x26, [sp, #48]
    ldp x27, x28, [sp, #64]
    ldp x29, x30, [sp, #80]
    ldp d8, d9, [sp, #96]
    ldp d10, d11, [sp, #112]
    ldp d12, d13, [sp, #128]
    ldp d14, d15, [sp, #144]
    add sp, sp, #176
    ret
    .size fiber_SwapContext, .-fiber_SwapContext
)");
#else
#error "the fibers' context switch is written for x86-64, x86 and AArch64"
#endif
// clang-format on

// The first context of a fiber: zero registers, the caller's floating-point control words, entry.
static void _FillFirstFrame(uintptr_t* frame, void (*entry)(void))
{
    for (int i = 0; i < FIBER_FRAME_WORDS; i++)
        frame[i] = 0;
#if defined(__aarch64__)
    uint64_t fpcr;
    __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
    frame[FIBER_FPCR_WORD] = fpcr;
#else
    uint32_t mxcsr;
    uint16_t fpucw;
    __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
    __asm__ volatile("fnstcw %0" : "=m"(fpucw));
    uint32_t words[2] = {mxcsr, fpucw};
    __builtin_memcpy(frame, words, sizeof words);
#endif
    frame[FIBER_ENTRY_WORD] = (uintptr_t)entry;
}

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

// Sets f up on a stack of at least stackBytes below a guard page, mapped anywhere or in low memory.
static int _Make(Fiber_t* f, size_t stackBytes, void (*entry)(void), bool low)
{
    size_t page = (size_t)sysconf(_SC_PAGESIZE);
    size_t size = (stackBytes + page - 1) / page * page;
    void* map = low ? lowmem_Alloc(size + page)
                    : mmap(nullptr, size + page, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (!map || map == MAP_FAILED)
        return -1;
    mprotect(map, page, PROT_NONE); // an overflow faults instead of running into other memory
    *f = {};
    f->pStack = map;
    f->nMapBytes = size + page;
    f->pAsanLow = (char*)map + page;
    f->nAsanBytes = size;

    // The first switch to the fiber pops the caller's control words and zero registers and "returns" into
    // entry, whose own return is nowhere (it never returns); the stack is aligned as after a call.
    uintptr_t top = ((uintptr_t)map + size + page) & ~(uintptr_t)15;
    uintptr_t* sp = (uintptr_t*)(top - FIBER_FRAME_WORDS * sizeof(uintptr_t));
    _FillFirstFrame(sp, entry);
    f->pSp = sp;
    return 0;
}

int fiber_Make(Fiber_t* f, size_t stackBytes, void (*entry)(void))
{
    return _Make(f, stackBytes, entry, false);
}

int fiber_MakeLow(Fiber_t* f, size_t stackBytes, void (*entry)(void))
{
    return _Make(f, stackBytes, entry, true);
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
    fiber_SwapContext(from ? &from->pSp : &lost, to->pSp);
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
