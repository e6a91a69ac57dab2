// Fibers, which run the simulated clock's threads on one host thread and switch between them cheaply.
//
// Fibers: platform threads of the simulated clock as stacks of their own, switched in user space on one
// host thread, so that passing the scheduler's baton costs no kernel wake-up.
#pragma once

#include <cstddef>

// A context that can be switched out and resumed: a fiber's own stack, or a host thread's (pStack null).
typedef struct Fiber_s
{
    void* pSp;            // stack pointer saved while switched out
    void* pStack;         // the mapping: a guard page, then the stack (null: a host thread's stack)
    size_t nMapBytes;     // size of the mapping
    void* pAsanFake;      // AddressSanitizer's fake stack while switched out
    const void* pAsanLow; // lowest address of the stack and its size, for AddressSanitizer
    size_t nAsanBytes;
} Fiber_t;

// Gives f a stack of at least stackBytes that starts entry() when first switched to, with the floating-point
// control words (MXCSR, x87) of the caller, as a new host thread inherits them; 0, or -1 without memory.
int fiber_Make(Fiber_t* f, size_t stackBytes, void (*entry)(void));
// As fiber_Make with the stack in low memory (lowmem.h), for code whose locals records point at.
int fiber_MakeLow(Fiber_t* f, size_t stackBytes, void (*entry)(void));
// Frees f's stack; never call it for the stack that runs.
void fiber_Free(Fiber_t* f);
// Saves the running context in from (null: it never runs again) and resumes to; returns when another
// fiber switches back to from. The floating-point control words and errno go with each context.
void fiber_Switch(Fiber_t* from, Fiber_t* to);
// The first thing entry() does: finishes the switch that started the fiber.
void fiber_Begin(void);
