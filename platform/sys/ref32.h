// The 32-bit pointer field of laid-out records, which keeps their layout the same in every build.
//
// Pointer fields of laid-out records: a 32-bit word that converts to and from its pointer, so that the
// records the archive's bytes are laid over, files and datagrams carry and checksums sum keep one layout in
// every build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Stops the program with a message naming p: a record field was given an address above 4 GB (the stack or the
// C heap of a 64-bit program, where records may not point; see HACKING.md).
[[noreturn]] void ref32_Refuse(const void* p);

// The 32-bit word of address p, refusing one that needs more bits.
static inline uint32_t ref32_Word(const void* p)
{
    uintptr_t a = (uintptr_t)p;
#if UINTPTR_MAX > 0xFFFFFFFFu
    if (__builtin_expect(a > 0xFFFFFFFFu, 0))
        ref32_Refuse(p);
#endif
    return (uint32_t)a;
}

// The address a record's 32-bit word holds.
static inline void* ref32_Ptr(uint32_t word)
{
    return (void*)(uintptr_t)word;
}

// A pointer to T stored in 32 bits. It reads and writes as a T*; null is the word 0. It stays trivial, so
// that records holding it are still copied, zeroed and laid over bytes as plain memory.
template <typename T> struct ref32_t
{
    uint32_t nWord;

    ref32_t() = default;
    ref32_t(T* p) : nWord(ref32_Word((const void*)p)) {}
    ref32_t& operator=(T* p)
    {
        nWord = ref32_Word((const void*)p);
        return *this;
    }

    operator T*() const
    {
        return (T*)ref32_Ptr(nWord);
    }
    T* operator->() const
    {
        return (T*)ref32_Ptr(nWord);
    }
    // An explicit cast to another pointer type reads as a cast of the T* (a C-style cast of the field); never
    // to a pointer to pointers, which would read a list of 32-bit words as host pointers.
    template <typename U>
    requires(!std::is_pointer_v<U>) explicit operator U*() const
    {
        return (U*)ref32_Ptr(nWord);
    }

    // A walking pointer steps by whole elements, as a T* does.
    ref32_t& operator+=(ptrdiff_t n)
    {
        return *this = (T*)*this + n;
    }
    ref32_t& operator-=(ptrdiff_t n)
    {
        return *this = (T*)*this - n;
    }
    ref32_t& operator++()
    {
        return *this += 1;
    }
    ref32_t& operator--()
    {
        return *this -= 1;
    }
    T* operator++(int)
    {
        T* p = *this;
        *this += 1;
        return p;
    }
    T* operator--(int)
    {
        T* p = *this;
        *this -= 1;
        return p;
    }
};

// A function pointer of type F (a pointer type) stored in 32 bits; the program's code lies low.
template <typename F> using ref32fn_t = ref32_t<std::remove_pointer_t<F>>;
