// Fuzz target for frame-animation data parsed for a small mesh and posed at every kind of frame.
//
// Fuzz target: one level of frame-animation data parsed for a small mesh with glow cards and object sound
// emitters, then every track posed at frames inside, between and beyond its keys. Byte 0 picks the mesh's
// group count (1..25); the rest is the data.
#include "fuzz/fuzz_support.h"
#include "gamecore/track/genanim.h"
#include "tools/r2gen.h"
#include "vornt/base/gameheap.h"
#include "vornt/sound/sound.h"

#include <cmath>
#include <cstring>

static unsigned char _Arena[1u << 20];

// Appends a track: group id, position keys then rotation keys {first, last, six floats}.
static void _Track(r2gen::Bytes& b, uint32_t group, int positions, int rotations)
{
    b.u32((uint32_t)positions).u32((uint32_t)rotations).u32(group).u32(0).u32(0);
    for (int k = 0; k < positions + rotations; k++)
    {
        b.u16((uint16_t)(k * 50)).u16((uint16_t)(k * 50 + 50));
        for (int f = 0; f < 6; f++)
            b.f32((float)(f * 4096 + k));
    }
}

void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    for (int groups : {1, 3, 25})
    {
        r2gen::Bytes b;
        b.u8((uint32_t)groups);
        b.u32(3).u16(0).u16(8).u32(1).u16(8191).u16(12).u32(2).u32(0).u16(5).u16(8).u32(3);
        b.u32(3);
        _Track(b, 1, 2, 3);
        _Track(b, 2, 0, 1);
        _Track(b, 3, 1, 0);
        seeds->push_back({"level" + std::to_string(groups), b.v});
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    gameheap_ModuleInit(_Arena, sizeof _Arena, 0);
    genanim_Reset();
    const uint32_t groups = 1 + data[0] % GENANIM_MAX_GROUPS;
    static Mesh3dGrpDef_t s_groups[GENANIM_MAX_GROUPS];
    static LightGlowCard_t s_cards[3];
    static SoundEmitter_t s_emitters[2];
    for (uint32_t g = 0; g < GENANIM_MAX_GROUPS; g++)
        s_groups[g].nID = (uint16_t)(g + 1);
    for (uint32_t c = 0; c < 3; c++)
        s_cards[c].nId = c + 1;
    s_emitters[0].nId = 2, s_emitters[1].nId = 7;
    ObjectSoundEmitters_t sounds = {2, 0, s_emitters};
    WorldInstance_t instance{};
    instance.pObjectSound = &sounds;
    Mesh3d_t mesh{};
    mesh.nGrpCount = groups;
    mesh.pGrp = s_groups;
    mesh.nGlowCardArrayCount = 3;
    mesh.pGlowCardArray = s_cards;
    // The data on its own in a buffer of its size, so that reading past it is seen.
    std::vector<uint8_t> copy(data + 1, data + size);
    GenAnimInfo_t* info = genanim_ParseLevel(copy.data(), (unsigned)copy.size(), &mesh, &instance);
    if (!info)
        return 0;
    FUZZ_CHECK(info->nEntries <= GENANIM_MAX_ENTRIES);
    FUZZ_CHECK(info->nGlowBindings <= 3 && info->nSoundBindings <= 2);
    for (uint32_t b = 0; b < info->nGlowBindings; b++)
        FUZZ_CHECK(info->pGlow[b].nGroup >= 0 && (uint32_t)info->pGlow[b].nGroup < groups);
    for (float frame : {0.0f, 25.0f, 50.0f, 199.0f, 250.0f, -3.0f})
    {
        genanim_InitFrameAnim(info, &mesh);
        for (uint32_t t = 0; t < info->nTracks && t < 64; t++)
        {
            const int r = genanim_SetAnimInfo(info, ~(int)t, frame, &mesh);
            FUZZ_CHECK(r == 0 || r == GENANIM_NO_ENTRY || r == GENANIM_NO_GROUP);
        }
        for (uint32_t i = 0; i < 10; i++)
            genanim_Work(info);
    }
    return 0;
}
