// Path-network generator: plans a loop's path 0 and writes it into the world block.
//
// Path-network generator: plans path 0 of a loop (the main chain, a split into two lanes and their join)
// and writes its sectors, edges and choice lists after the rest of the world block, field by field.
#include "tools/pathgen.h"

#include "platform/sys/le.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace pathgen
{
namespace
{
constexpr uint32_t kNextChoices = 0x1, kPrevChoices = 0x2, kBranchStart = 0x8;
constexpr uint8_t kEdge3D = 0x80;
constexpr int kBranchSectors = 2;
constexpr std::array<float, 2> kFull = {-0.5f, 0.5f}, kLeftLane = {-0.5f, 0.0f}, kRightLane = {0.0f, 0.5f};

// An edge: its position along the loop and its span across the road.
using EdgeKey = std::pair<float, std::array<float, 2>>;

// Appends records whose pointers are offsets into the block's data, recorded as internal references.
struct Writer
{
    r2gen::Object* block;
    // Must be the size of the block's data when finish appends b: ptr adds b's current length to
    // it to get the offset of the pointer word itself. Nothing else may grow the data in between.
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

// Overwrites four bytes in place, so at + 4 must lie within the data. The last word set, at 460,
// needs a block of at least 464 bytes.
void PutWord(r2gen::Object& block, uint32_t at, uint32_t v)
{
    le_Put32(block.data.data() + at, v);
}
} // namespace

// On a loop of 12 the fork is 3, the join 6, branch 0 sectors 4 and 5, and branch 1 the added
// sectors 12 and 13, which lie at positions 4 and 5 again. The first n path sectors thus keep
// their world sectors' numbers.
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
    // Sector 6 and truck 4 give 0x2 | 2 << 3 = 0x12. The test for join >= 0 is needed because
    // without a split join + 1 is 0, and sector 0 would match it.
    uint32_t word = kLanes[truck % 3] | ((uint32_t)(sector % 4) << 3);
    if (shape.join >= 0 && sector == shape.join + 1)
        word |= 0x4000;
    return word;
}

Layout WriteNetwork(r2gen::Object& block, const Network& net)
{
    Layout l;
    if (net.sectors.empty())
        return l;
    const int n = (int)net.sectors.size(), ne = (int)net.edges.size();
    auto check = [&](bool ok, const char* what)
    {
        if (!ok)
            throw std::invalid_argument(std::string("a path network's ") + what);
    };
    // Links and list lengths are checked before the block is touched, so a bad index throws with
    // the block unchanged.
    for (const Sector& s : net.sectors)
    {
        check(s.front >= 0 && s.front < ne && s.back >= 0 && s.back < ne, "sector names an edge it lacks");
        check(s.prev >= -1 && s.prev < n && s.next >= -1 && s.next < n, "sector links a sector it lacks");
        check(s.forks.size() <= 16 && s.joins.size() <= 16, "choice list has more than 16 branches");
        for (const std::vector<int>* list : {&s.forks, &s.joins})
            for (int b : *list)
                check(b >= 0 && b < n, "choice names a sector it lacks");
    }
    // Records start on a 4-byte boundary. The padding must come before the offsets below, which
    // are taken from the data's size.
    block.data.resize((block.data.size() + 3) & ~size_t(3));
    l.sectorCount = (uint32_t)n;
    l.edgeCount = (uint32_t)ne;
    l.sectors = (uint32_t)block.data.size();
    l.edges = l.sectors + l.sectorCount * kSectorSize;
    l.choices = l.edges + l.edgeCount * kEdgeSize;
    // A choice list is followed by its flags (a byte each, to a whole word), extra flags and sector pointers.
    auto listSize = [](size_t count)
    { return kChoicesSize + (uint32_t)((count + 3) & ~size_t(3)) + 8 * (uint32_t)count; };
    // Lists get their offsets in the order in which the last loop writes them, sector by sector
    // and forks before joins; changing one order alone would point sectors at the wrong list. A
    // list of 2 takes 16 + 4 + 16 = 36 bytes.
    std::vector<uint32_t> forkList(n, 0), joinList(n, 0);
    uint32_t at = l.choices;
    for (int i = 0; i < n; i++)
    {
        const Sector& s = net.sectors[i];
        if (!s.forks.empty())
            forkList[i] = at, at += listSize(s.forks.size());
        if (!s.joins.empty())
            joinList[i] = at, at += listSize(s.joins.size());
    }
    auto sectorAt = [&](int i) { return (int32_t)(l.sectors + (uint32_t)i * kSectorSize); };

    Writer out{&block, l.sectors, {}, {}};
    for (int i = 0; i < n; i++)
    {
        const Sector& s = net.sectors[i];
        // A sector is 22 words, which is kSectorSize: flags, 16 racer words, the key and four
        // pointers.
        out.b.u32((s.forks.empty() ? 0 : kNextChoices) | (s.joins.empty() ? 0 : kPrevChoices) |
                  (s.branchStart ? kBranchStart : 0) | s.flags);
        for (uint32_t word : s.racer)
            out.b.u32(word);
        out.b.u32(0); // search key
        out.ptr(l.edges + (uint32_t)s.back * kEdgeSize);
        out.ptr(l.edges + (uint32_t)s.front * kEdgeSize);
        // The flag and the pointer go together: with kPrevChoices set this word leads to a choice
        // list and prev is ignored. The next word works the same way with kNextChoices.
        if (!s.joins.empty())
            out.ptr(joinList[i]);
        else
            out.ptrOrNull(s.prev >= 0 ? sectorAt(s.prev) : -1);
        if (!s.forks.empty())
            out.ptr(forkList[i]);
        else
            out.ptrOrNull(s.next >= 0 ? sectorAt(s.next) : -1);
    }
    for (const Edge& e : net.edges)
    {
        // length is measured in x and z alone, length3 includes y. For ends 3 apart in x and 4 in
        // y they are 3 and 5, and the last field is 5 / 3. An edge that only rises has length 0
        // and is refused, which also keeps the divisions defined.
        float dx = e.right[0] - e.left[0], dy = e.right[1] - e.left[1], dz = e.right[2] - e.left[2];
        float length = std::sqrt(dx * dx + dz * dz), length3 = std::sqrt(dx * dx + dy * dy + dz * dz);
        check(length > 0, "edge has no length");
        out.b.f32(e.left[0]).f32(e.left[2]).f32(dx / length).f32(dz / length).f32(length).f32(0);
        out.b.f32(e.guideStart * length).f32(e.guideLength * length);
        out.b.f32(e.flowLeft * length).f32(e.flowRight * length);
        out.b.u8(0).u8(kEdge3D).u16(0);
        out.b.u16(e.tripwire).u16(0);
        out.b.f32(e.left[1]).f32(dx / length3).f32(dy / length3).f32(dz / length3).f32(length3 / length);
    }
    for (int i = 0; i < n; i++)
        for (const auto& [list, branches] :
             {std::pair{forkList[i], &net.sectors[i].forks}, std::pair{joinList[i], &net.sectors[i].joins}})
        {
            if (branches->empty())
                continue;
            // Flag bytes are rounded up to whole words so that what follows stays aligned: 5
            // branches take 8. The three pointers lead to the flag bytes, the extra flags and the
            // sector pointers behind this header.
            const uint32_t count = (uint32_t)branches->size(), flagBytes = (count + 3) & ~3u;
            out.b.u32(count);
            out.ptr(list + kChoicesSize);
            out.ptr(list + kChoicesSize + flagBytes);
            out.ptr(list + kChoicesSize + flagBytes + 4 * count);
            out.b.zeros(flagBytes + 4 * count);
            for (int b : *branches)
                out.ptr((uint32_t)sectorAt(b));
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

Layout Write(r2gen::Object& block, const worldgen::World& w)
{
    const Shape shape = Plan(w);
    Network net;
    // Edges in order of first use, each sector's front then back.
    std::map<EdgeKey, int> index;
    for (int i = 0; i < shape.sectors; i++)
    {
        Sector s;
        for (int e = 0; e < 2; e++)
        {
            // Neighbours in the same lane share an edge, since one's back has the same key as the
            // other's front. Positions are small whole numbers, so floats compare exactly here.
            // Where the lane changes, and between the loop's end and position 0, the edges stay
            // separate.
            EdgeKey key{shape.at[i] + (float)e, shape.lane[i]};
            auto [it, added] = index.emplace(key, (int)net.edges.size());
            if (added)
            {
                auto left = worldgen::CentrePoint(w, key.first, key.second[0]);
                auto right = worldgen::CentrePoint(w, key.first, key.second[1]);
                Edge edge;
                edge.left = {left[0], 0, left[1]};
                edge.right = {right[0], 0, right[1]};
                // The remainder is 0 at position 0 and at w.sectors, so both ends of the chain
                // carry the lap tripwire.
                edge.tripwire = std::fmod(key.first, (float)w.sectors) == 0.0f ? (uint16_t)w.lapTripwire : 0;
                net.edges.push_back(edge);
            }
            (e ? s.back : s.front) = it->second;
        }
        // The chain: the sector before and after, with the branches wired between fork and join.
        s.prev = i - 1;
        s.next = i + 1 < w.sectors ? i + 1 : -1;
        // Replaces the chain's links for branch sectors. With 12 world sectors, sector 12 gets
        // prev 3 and next 13, and sector 13 gets prev 12 and next 6.
        for (const std::vector<int>& br : shape.branch)
            for (size_t k = 0; k < br.size(); k++)
                if (br[k] == i)
                {
                    s.prev = k == 0 ? shape.fork : br[k - 1];
                    s.next = k + 1 == br.size() ? shape.join : br[k + 1];
                    s.branchStart = k == 0;
                }
        for (uint32_t t = 0; t < kRacers; t++)
            s.racer[t] = RacerWord(shape, i, (int)t);
        net.sectors.push_back(s);
    }
    // Branch 0 goes first into both lists. WriteNetwork then uses the lists in place of the fork's
    // next and the join's prev.
    if (shape.fork >= 0)
        for (int b = 0; b < 2; b++)
        {
            net.sectors[shape.fork].forks.push_back(shape.branch[b].front());
            net.sectors[shape.join].joins.push_back(shape.branch[b].back());
        }
    return WriteNetwork(block, net);
}
} // namespace pathgen
