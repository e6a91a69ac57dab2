// Path-network generator: plans path 0 of a loop (the main chain, a split into two lanes and their join)
// and writes its sectors, edges and choice lists after the rest of the world block, field by field.
#include "tools/pathgen.h"

#include "platform/sys/le.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

namespace pathgen
{
namespace
{
constexpr uint32_t kNextChoices = 0x1, kPrevChoices = 0x2, kBranchStart = 0x8;
constexpr uint8_t kEdge3D = 0x80;
constexpr int kBranchSectors = 2;
constexpr float kGuideStart = 0.2f, kGuideLength = 0.6f; // of the edge's length
constexpr float kFlowLeft = 0.1f, kFlowRight = 0.9f;
constexpr std::array<float, 2> kFull = {-0.5f, 0.5f}, kLeftLane = {-0.5f, 0.0f}, kRightLane = {0.0f, 0.5f};

// An edge: its position along the loop and its span across the road.
using EdgeKey = std::pair<float, std::array<float, 2>>;

// Appends records whose pointers are offsets into the block's data, recorded as internal references.
struct Writer
{
    r2gen::Object* block;
    uint32_t base;
    r2gen::Bytes b;
    std::vector<uint32_t> pointers;
    void ptr(uint32_t target)
    {
        pointers.push_back(base + (uint32_t)b.size());
        b.u32(target);
    }
    void ptrOrNull(int32_t target)
    {
        if (target < 0)
            b.u32(0);
        else
            ptr((uint32_t)target);
    }
    void finish()
    {
        block->data.insert(block->data.end(), b.v.begin(), b.v.end());
        for (uint32_t at : pointers)
            block->internal(at);
    }
};

void PutWord(r2gen::Object& block, uint32_t at, uint32_t v)
{
    le_Put32(block.data.data() + at, v);
}
} // namespace

Shape Plan(const worldgen::World& w)
{
    Shape s;
    const int n = w.sectors;
    if (!w.loop || n < 2)
        return s;
    s.sectors = n;
    for (int k = 0; k < n; k++)
    {
        s.at.push_back((float)k);
        s.lane.push_back(kFull);
    }
    if (n < 6)
        return s;
    // The split: branch 0 takes the left lane in the main chain's places, branch 1 the right lane after it.
    s.fork = std::max(1, n / 4);
    s.join = s.fork + kBranchSectors + 1;
    for (int k = 0; k < kBranchSectors; k++)
    {
        int world = s.fork + 1 + k;
        s.lane[world] = kLeftLane;
        s.branch[0].push_back(world);
        s.branch[1].push_back(s.sectors++);
        s.at.push_back((float)world);
        s.lane.push_back(kRightLane);
    }
    return s;
}

uint32_t RacerWord(const Shape& shape, int sector, int truck)
{
    // Lane by truck (none: 0.5; 0x2: 0.2; 0x1: 0.8), a slip index by sector, nitro after the join.
    static const uint32_t kLanes[3] = {0, 0x2, 0x1};
    uint32_t word = kLanes[truck % 3] | ((uint32_t)(sector % 4) << 3);
    if (shape.join >= 0 && sector == shape.join + 1)
        word |= 0x4000;
    return word;
}

Layout Write(r2gen::Object& block, const worldgen::World& w)
{
    Layout l;
    const Shape shape = Plan(w);
    if (!shape.sectors)
        return l;
    // Edges in order of first use, each sector's front then back.
    std::map<EdgeKey, int> index;
    std::vector<EdgeKey> edges;
    std::vector<std::array<int, 2>> sectorEdges; // front, back
    for (int i = 0; i < shape.sectors; i++)
    {
        std::array<int, 2> pair{};
        for (int e = 0; e < 2; e++)
        {
            EdgeKey key{shape.at[i] + (float)e, shape.lane[i]};
            auto [it, added] = index.emplace(key, (int)edges.size());
            if (added)
                edges.push_back(key);
            pair[e] = it->second;
        }
        sectorEdges.push_back(pair);
    }
    block.data.resize((block.data.size() + 3) & ~size_t(3));
    l.sectorCount = (uint32_t)shape.sectors;
    l.edgeCount = (uint32_t)edges.size();
    l.sectors = (uint32_t)block.data.size();
    l.edges = l.sectors + l.sectorCount * kSectorSize;
    l.choices = l.edges + l.edgeCount * kEdgeSize;
    const bool split = shape.fork >= 0;
    // A choice list is followed by its flags (4 bytes), extra flags and sector pointers (8 bytes each).
    const uint32_t forkList = l.choices, joinList = l.choices + kChoicesSize + 20;
    auto sectorAt = [&](int i) { return (int32_t)(l.sectors + (uint32_t)i * kSectorSize); };

    Writer out{&block, l.sectors, {}, {}};
    for (int i = 0; i < shape.sectors; i++)
    {
        // The chain: the sector before and after, with the branches wired between fork and join.
        int prev = i - 1, next = i + 1 < w.sectors ? i + 1 : -1;
        uint32_t flags = 0;
        for (const std::vector<int>& br : shape.branch)
            for (size_t k = 0; k < br.size(); k++)
                if (br[k] == i)
                {
                    prev = k == 0 ? shape.fork : br[k - 1];
                    next = k + 1 == br.size() ? shape.join : br[k + 1];
                    flags |= k == 0 ? kBranchStart : 0;
                }
        out.b.u32(flags | (i == shape.fork ? kNextChoices : 0) | (i == shape.join ? kPrevChoices : 0));
        for (uint32_t t = 0; t < kRacers; t++)
            out.b.u32(RacerWord(shape, i, (int)t));
        out.b.u32(0); // search key
        out.ptr(l.edges + (uint32_t)sectorEdges[i][1] * kEdgeSize);
        out.ptr(l.edges + (uint32_t)sectorEdges[i][0] * kEdgeSize);
        if (i == shape.join)
            out.ptr(joinList);
        else
            out.ptrOrNull(prev >= 0 ? sectorAt(prev) : -1);
        if (i == shape.fork)
            out.ptr(forkList);
        else
            out.ptrOrNull(next >= 0 ? sectorAt(next) : -1);
    }
    for (const EdgeKey& e : edges)
    {
        auto left = worldgen::CentrePoint(w, e.first, e.second[0]);
        auto right = worldgen::CentrePoint(w, e.first, e.second[1]);
        float dx = right[0] - left[0], dz = right[1] - left[1], length = std::sqrt(dx * dx + dz * dz);
        out.b.f32(left[0]).f32(left[1]).f32(dx / length).f32(dz / length).f32(length).f32(0);
        out.b.f32(kGuideStart * length).f32(kGuideLength * length);
        out.b.f32(kFlowLeft * length).f32(kFlowRight * length);
        out.b.u8(0).u8(kEdge3D).u16(0);
        bool lap = std::fmod(e.first, (float)w.sectors) == 0.0f;
        out.b.u16(lap ? w.lapTripwire : 0).u16(0);
        out.b.f32(0).f32(dx / length).f32(0).f32(dz / length).f32(1);
    }
    if (split)
    {
        // Fork: the branches' first sectors; join: their last.
        for (int end = 0; end < 2; end++)
        {
            uint32_t list = end ? joinList : forkList;
            out.b.u32(2);
            out.ptr(list + kChoicesSize);
            out.ptr(list + kChoicesSize + 4);
            out.ptr(list + kChoicesSize + 12);
            out.b.u8(0).u8(0).u16(0);
            out.b.u32(0).u32(0);
            for (int b = 0; b < 2; b++)
                out.ptr((uint32_t)sectorAt(end ? shape.branch[b].back() : shape.branch[b].front()));
        }
    }
    out.finish();
    PutWord(block, kCountWord, l.sectorCount);
    PutWord(block, kEdgeCountWord, l.edgeCount);
    PutWord(block, kSectorsWord, l.sectors);
    block.internal(kSectorsWord);
    PutWord(block, kEdgesWord, l.edges);
    block.internal(kEdgesWord);
    return l;
}
} // namespace pathgen
