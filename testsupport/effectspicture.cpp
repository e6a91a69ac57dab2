// Pixel facts of pictures of 3D effects: brightness, pixels at world points, points along the marks.
#include "testsupport/effectspicture.h"

#include "testsupport/worldframe.h"
#include "vornt/base/linklist.h"
#include "vornt/engine3d/world.h"

namespace effectspicture
{
// Each channel is stretched to 0..255 before summing, so full red, 0xF800, gives 255 and white,
// 0xFFFF, gives 765.
int Light(int v)
{
    return (v >> 11) * 255 / 31 + ((v >> 5) & 63) * 255 / 63 + (v & 31) * 255 / 31;
}

int At(const std::vector<uint16_t>& picture, const std::array<float, 2>& s)
{
    const int x = (int)s[0], y = (int)s[1];
    // The sign is tested on the floats, because -0.5 cast to int would become column or row 0.
    if (s[0] < 0 || s[1] < 0 || x >= worldframe::kWidth || y >= worldframe::kHeight)
        return -1;
    return picture[(size_t)y * worldframe::kWidth + (size_t)x];
}

int Changed(const std::vector<Vec3_t>& points, const std::vector<uint16_t>& a, const std::vector<uint16_t>& b,
            int* shown)
{
    int changed = 0;
    *shown = 0;
    for (const Vec3_t& p : points)
    {
        const std::array<float, 2> at = worldframe::Scene::Screen(p);
        const int va = At(a, at), vb = At(b, at);
        // A point off either picture counts neither as shown nor as changed.
        if (va < 0 || vb < 0)
            continue;
        ++*shown;
        changed += va != vb;
    }
    return changed;
}

// Walks every sector's chains and each chain's segments, interpolating between a segment and the
// one before it.
std::vector<Spot> Marks()
{
    std::vector<Spot> all;
    for (uint32_t k = 0; k < World_nSectors; k++)
    {
        LinkRoot_t* chains = &World_pSectors[k].pSectorCache->SkidChainLinkRoot;
        for (void* c = linklist_GetHead(chains); c; c = linklist_GetNext(chains, c))
        {
            LinkRoot_t* segs = &((SkidChain_t*)c)->Segments;
            const SkidSegment_t* prev = nullptr;
            for (void* e = linklist_GetHead(segs); e; e = linklist_GetNext(segs, e))
            {
                const SkidSegment_t* s = (const SkidSegment_t*)e;
                // The distance is cut to whole feet: 4.6 gives 4, hence points at 1/4, 1/2 and 3/4
                // of the span. The segments' own positions are left out, and spans shorter than 2
                // give none.
                const int feet = prev ? (int)vec3_CalcDist(&prev->Pos, &s->Pos) : 0;
                for (int q = 1; q < feet; q++)
                {
                    // The type is that of the span's later segment.
                    Spot spot{{}, s->pSkidType};
                    const float f = (float)q / (float)feet;
                    for (int a = 0; a < 3; a++)
                        spot.pos.p[a] = prev->Pos.p[a] + (s->Pos.p[a] - prev->Pos.p[a]) * f;
                    all.push_back(spot);
                }
                prev = s;
            }
        }
    }
    return all;
}
} // namespace effectspicture
