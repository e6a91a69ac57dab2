// Fuzz target for the path network's check, and the queries on a network it accepts.
//
// Fuzz target: the path network's check. The input is an object image holding a network, whose pointers
// are offsets into the image as in the archive; they are turned into addresses the way the object loader
// does, the network is checked, and a network the check accepts must register and answer queries, ending
// without harm.
//
// Input: u32 sector count, u32 edge count, u32 offset of the sectors, u32 offset of the edges, then the rest
// of the image (all offsets count from the start of the input).
#include "fuzz/fuzz_support.h"
#include "tools/pathgen.h"
#include "tools/trackgen.h"
#include "tools/worldgen.h"
#include "vornt/base/gameheap.h"
#include "vornt/engine3d/paths.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
constexpr size_t kMaxInput = 1u << 16;
constexpr unsigned kArenaSize = 2u << 20;
alignas(16) unsigned char g_arena[kArenaSize];
alignas(16) unsigned char g_object[kMaxInput];

// The image being relocated: which of its words have become addresses already.
struct Image
{
    unsigned char* base;
    size_t size;
    std::vector<bool> done; // per word

    uint32_t Word(size_t at) const
    {
        uint32_t w;
        std::memcpy(&w, base + at, 4);
        return w;
    }
    // 1 when n bytes at offset at lie inside the image, word-aligned.
    bool Holds(uint64_t at, uint64_t n) const
    {
        return at % 4 == 0 && at <= size && n <= size - at;
    }
    // The word at offset at, an offset into the image, becomes the address it names; other values stay.
    void Relocate(size_t at)
    {
        if (!Holds(at, 4) || done[at / 4])
            return;
        done[at / 4] = true;
        uint32_t v = Word(at);
        if (v == 0 || v >= size)
            return;
        const uint32_t address = ref32_Word(base + v);
        std::memcpy(base + at, &address, sizeof address);
    }
    // The offset a relocated pointer word names, or SIZE_MAX.
    size_t Target(size_t at) const
    {
        const uintptr_t p = Word(at);
        return p >= (uintptr_t)base && p - (uintptr_t)base < size ? (size_t)(p - (uintptr_t)base) : SIZE_MAX;
    }
};

// A choice list at a pointer word: its three arrays and its branch pointers.
void RelocateChoices(Image& image, size_t linkAt)
{
    size_t list = image.Target(linkAt);
    if (list == SIZE_MAX || !image.Holds(list, sizeof(PathSectorChoices_t)))
        return;
    for (size_t field = 4; field < 16; field += 4)
        image.Relocate(list + field);
    uint32_t count = image.Word(list);
    size_t branches = image.Target(list + 12);
    for (uint32_t i = 0; branches != SIZE_MAX && i < count && i < PATHS_MAX_CHOICES; i++)
        image.Relocate(branches + 4 * i);
}

int ChooseLast(PathSectorChoices_t* choices, PathSector_t*)
{
    return (int)choices->nCount; // one past the end: taken as branch 0
}

// The path network of a world block in the input's form (its lists: one fork and one join of two
// branches); flags are or-ed into sector flagged's flags.
FuzzBytes_t NetworkOf(const r2gen::Object& o, int flagged, uint32_t flags)
{
    auto word = [&](uint32_t at)
    { return (uint32_t)(o.data[at] | o.data[at + 1] << 8 | o.data[at + 2] << 16 | o.data[at + 3] << 24); };
    const uint32_t first = word(pathgen::kSectorsWord), edges = word(pathgen::kEdgesWord);
    const uint32_t end = edges + word(pathgen::kEdgeCountWord) * pathgen::kEdgeSize + 2 * 36; // and the lists
    FuzzBytes_t b;
    fuzz_Put32(&b, word(pathgen::kCountWord));
    fuzz_Put32(&b, word(pathgen::kEdgeCountWord));
    fuzz_Put32(&b, 16);
    fuzz_Put32(&b, edges - first + 16);
    b.insert(b.end(), o.data.begin() + first, o.data.begin() + std::min<size_t>(end, o.data.size()));
    for (const r2gen::Ref& r : o.refs)
        if (r.name.empty() && r.offset >= first && r.offset < end)
        {
            uint32_t v = word(r.offset) - first + 16, at = r.offset - first + 16;
            for (int i = 0; i < 4; i++)
                b[at + i] = (uint8_t)(v >> (8 * i));
        }
    b[16 + (uint32_t)flagged * pathgen::kSectorSize] |= (uint8_t)flags;
    return b;
}

// The path network of a generated loop in the input's form.
FuzzBytes_t LoopNetwork(int sectors, int flagged, uint32_t flags)
{
    r2gen::Archive a;
    worldgen::World w;
    w.sectors = sectors;
    worldgen::Write(a, "HFUZZ____00", w);
    return NetworkOf(*a.find("HFUZZ____00"), flagged, flags);
}

// The path network of a generated track: a square loop with a shortcut across it.
FuzzBytes_t TrackNetwork()
{
    trackgen::Track t;
    for (auto [x, z] : {std::array<float, 2>{0, 0},
                        {0, 300},
                        {-50, 550},
                        {-300, 600},
                        {-550, 550},
                        {-600, 300},
                        {-600, 0},
                        {-550, -250},
                        {-300, -300},
                        {-50, -250}})
        t.points.push_back({x, z});
    t.shortcuts.push_back({{1.5f, 5.5f}, true, 30, {{-150, 520}, {-450, 520}}});
    r2gen::Object o;
    o.data.resize(worldgen::kHeaderSize);
    pathgen::WriteNetwork(o, trackgen::Path(trackgen::Lay(t)));
    return NetworkOf(o, 0, 0);
}
} // namespace

void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    seeds->push_back({"loop8", LoopNetwork(8, 0, 0)});
    seeds->push_back({"loop6", LoopNetwork(6, 0, 0)});
    seeds->push_back({"loop5_without_split", LoopNetwork(5, 0, 0)});
    seeds->push_back({"loop8_substitute", LoopNetwork(8, 5, PATH_SECTOR_SUBSTITUTE)});
    seeds->push_back({"track_shortcut", TrackNetwork()});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 16 || size > kMaxInput)
        return 0;
    std::memcpy(g_object, data, size);
    Image image{g_object, size, std::vector<bool>(size / 4 + 1)};
    const uint32_t count = image.Word(0), edgeCount = image.Word(4);
    image.Relocate(8);
    image.Relocate(12);
    const size_t sectors = image.Target(8);
    for (uint64_t i = 0; sectors != SIZE_MAX && i < count; i++)
    {
        uint64_t at = sectors + i * sizeof(PathSector_t);
        if (!image.Holds(at, sizeof(PathSector_t)))
            break;
        uint32_t flags = image.Word((size_t)at);
        for (size_t field : {offsetof(PathSector_t, pBackEdge), offsetof(PathSector_t, pFrontEdge),
                             offsetof(PathSector_t, pPrev), offsetof(PathSector_t, pNext)})
            image.Relocate((size_t)at + field);
        if (flags & PATH_SECTOR_PREV_CHOICES)
            RelocateChoices(image, (size_t)at + offsetof(PathSector_t, pPrev));
        if (flags & PATH_SECTOR_NEXT_CHOICES)
            RelocateChoices(image, (size_t)at + offsetof(PathSector_t, pNext));
    }
    void* sectorPointer = ref32_Ptr(image.Word(8));
    void* edgePointer = ref32_Ptr(image.Word(12));
    gameheap_ModuleInit(g_arena, kArenaSize, 0);
    if (!paths_ValidateNetwork(g_object, (unsigned)size, "FUZZ", sectorPointer, count, edgePointer,
                               edgeCount))
        return 0;
    paths_Reset();
    if (!count)
        return 0;
    PathSector_t* first = (PathSector_t*)sectorPointer;
    paths_CalcEdgeAngles((PathEdge_t*)edgePointer, (int)edgeCount);
    paths_FixWrongNullPointers(first, (int)count);
    paths_TrackPathSet(first, (int)count, 0);
    // A network the check accepts registers: it ends, and its walks and memory fit.
    FUZZ_CHECK(paths_GetPathSector(0) == first);
    Vec2_t mid = paths_GetPathEdgePoint(first->pFrontEdge, 0.5f);
    PathSector_t* out = NULL;
    paths_GetPathSectorFromWorldPos(&out, mid.p, NULL, 0);
    paths_GetPathSectorFromWorldPos(&out, mid.p, first, 0);
    paths_SetSectorChoicesNextCB(ChooseLast);
    PathSector_t* s = first;
    paths_GetTravelPointFromDistance(&s, 0.25f, 500.0f, 0.5f);
    s = first;
    float narrowest;
    paths_GetCurveEstimate(&narrowest, &s, 0.0f, 100.0f, 300.0f);
    paths_SetSectorChoicesNextCB(NULL);
    Vec3_t p = {{mid.p[0], 5.0f, mid.p[1]}};
    paths_GetClosest3DPathSectorFromWorldPos(&out, &p, first, 0, -1, NULL, NULL, NULL);
    paths_GetClosest3DPathSectorFromWorldPos(&out, &p, NULL, 0, 3, NULL, NULL, NULL);
    paths_GetDistAbovePath(0, first, &p);
    paths_Reset();
    return 0;
}
