// Low memory: blocks below 2 GB that the 32-bit pointer fields of records can point to.
//
// Low memory: blocks below 2 GB, where the 32-bit pointer fields of records may point (the game block, every
// arena the game heap is given, and what tests, tools and benchmarks lay records in).
#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

// A new block of n bytes (whole pages), zeroed, wholly below 2 GB; null when no room is left there.
void* lowmem_Alloc(size_t nBytes);
// Returns a block lowmem_Alloc gave, with the size it was asked for; null is ignored.
void lowmem_Free(void* p, size_t nBytes);
// Stops the program: no low memory is left for n bytes.
[[noreturn]] void lowmem_Exhausted(size_t nBytes);

// An allocator of low memory for C++ containers in tools, tests and benchmarks.
template <typename T> struct LowAllocator
{
    using value_type = T;
    LowAllocator() = default;
    template <typename U> LowAllocator(const LowAllocator<U>&) {}
    // Room for n elements in low memory; running out ends the program through lowmem_Exhausted.
    T* allocate(size_t n)
    {
        void* p = lowmem_Alloc(n * sizeof(T));
        if (!p)
            lowmem_Exhausted(n * sizeof(T));
        return (T*)p;
    }
    // Gives back the room of n elements that allocate gave.
    void deallocate(T* p, size_t n)
    {
        lowmem_Free(p, n * sizeof(T));
    }
    template <typename U> bool operator==(const LowAllocator<U>&) const
    {
        return true;
    }
};

// A vector whose elements lie in low memory: an arena, or records that others point at.
template <typename T> using LowVector = std::vector<T, LowAllocator<T>>;

// One T in low memory, made and destroyed with its owner: a record that others point at, where the owner
// would otherwise keep it on the stack or the C heap.
template <typename T> class LowBox
{
  public:
    template <typename... A>
    explicit LowBox(A&&... args) : m_p(new (LowAllocator<T>().allocate(1)) T(std::forward<A>(args)...))
    {
    }
    ~LowBox()
    {
        m_p->~T();
        LowAllocator<T>().deallocate(m_p, 1);
    }
    LowBox(const LowBox&) = delete;
    LowBox& operator=(const LowBox&) = delete;

    // The boxed object.
    T* get() const
    {
        return m_p;
    }
    T* operator->() const
    {
        return m_p;
    }
    T& operator*() const
    {
        return *m_p;
    }

  private:
    T* m_p;
};

// A base for classes of tools, tests and benchmarks whose objects records point into: new puts them in low
// memory (a page or more each), delete gives it back.
struct LowAllocated
{
    static void* operator new(size_t nBytes)
    {
        return LowAllocator<unsigned char>().allocate(nBytes);
    }
    static void operator delete(void* p, size_t nBytes)
    {
        lowmem_Free(p, nBytes);
    }
};
