// The code checksum over the program's own read-only segments.
#include "console/exe_checksum.h"

#include <link.h>

#define EXE_CHECKSUM_MAX_RANGES 8

typedef uint32_t __attribute__((may_alias)) ExeWord_t;

uint32_t ExeChecksum_nChecksum = 0xFFFFFFFFu;

// Reads whole segments and constant data, which the sanitizers may have marked between their objects.
__attribute__((no_sanitize("address"))) uint32_t exe_checksum_Sum(const ExeChecksumRange_t* ranges)
{
    uint32_t sum = 0;
    for (const ExeChecksumRange_t* r = ranges; r->nEnd != 0; r++)
    {
        uintptr_t p = (r->nStart + 3) & ~(uintptr_t)3;
        uintptr_t last = r->nEnd & ~(uintptr_t)7;
        // A range that ends before its first word counts nothing (its word count would wrap around).
        if (last + 4 <= p)
            continue;
        for (const ExeWord_t* w = (const ExeWord_t*)p; (uintptr_t)w <= last; w++)
            sum += *w;
    }
    return sum;
}

// Collects the main program's non-writable loadable segments; the program is the first object listed.
static int _AddProgramSegments(struct dl_phdr_info* info, size_t size, void* data)
{
    (void)size;
    ExeChecksumRange_t* ranges = (ExeChecksumRange_t*)data;
    int n = 0;
    for (int i = 0; i < info->dlpi_phnum && n < EXE_CHECKSUM_MAX_RANGES; i++)
    {
        const ElfW(Phdr)* ph = &info->dlpi_phdr[i];
        if (ph->p_type != PT_LOAD || (ph->p_flags & PF_W) || ph->p_filesz < 4)
            continue;
        uintptr_t start = info->dlpi_addr + ph->p_vaddr;
        // The end names the segment's last whole word, so the sum never reads past the segment.
        ranges[n].nStart = start;
        ranges[n].nEnd = start + ph->p_filesz - 4;
        n++;
    }
    return 1; // the program alone, not the shared libraries after it
}

uint32_t exe_checksum_Generate(void)
{
    ExeChecksumRange_t ranges[EXE_CHECKSUM_MAX_RANGES + 1] = {};
    dl_iterate_phdr(_AddProgramSegments, ranges);
    ExeChecksum_nChecksum = exe_checksum_Sum(ranges);
    return ExeChecksum_nChecksum;
}
