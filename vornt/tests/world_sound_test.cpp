// Tests of a generated world block's sound emitters.
//
// Sound emitters of a generated world block: loaded and checked through the object loader, worked while the
// world draws their sector, let go of when their sector drops out of view, refused with a damaged count.
#include "vornt/tests/mesh3d_draw_fixture.h"
#include "platform/sys/lowmem.h"
#include "vornt/tests/sound_fixture.h"

#include "tools/worldgen_sound.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

namespace
{
struct WorldSound : MeshDrawTest, SoundRig
{
    LowVector<int16_t> hum = LowVector<int16_t>(4000, 6000);
    worldgen::World w;
    WorldBlock_t* block = nullptr;

    void SetUp() override
    {
        MeshDrawTest::SetUp();
        world_ModuleInit();
        World_pfnPrint = PrintLog::Collect;
        Start();
        AddSample(kLongTone, hum, 22050);
        // A straight strip of 100-ft sectors, each seeing itself and one neighbour on each side.
        w.loop = false;
        w.sectors = 8;
        w.displayReach = 1;
    }
    void TearDown() override
    {
        world_Deattach();
        World_pfnPrint = PrintLog::Ignore;
        Stop();
        xfm_Reset();
        MeshDrawTest::TearDown();
    }
    // Writes the world with emitters, opens it with the pokes and loads the block (null: refused).
    WorldBlock_t* Load(const std::vector<worldgen::SoundEmitter>& emitters,
                       const r2gen::WriteOptions& options = {})
    {
        r2gen::Archive a;
        worldgen::AddSoundEmitters(a, "HWORLD___00", w, worldgen::Write(a, "HWORLD___00", w), emitters);
        EXPECT_EQ(0, Open(a, options));
        return (WorldBlock_t*)obsys_Load("HWORLD___00");
    }
    // A frame of the world drawn from the sector at s sectors along the strip, looking along it, then the
    // manager's step (the default microphone follows the camera).
    void DrawFrom(float s)
    {
        auto eye = worldgen::WorldPoint(w, s, 0, 3);
        Look({{eye[0], eye[1], eye[2]}}, {{eye[0], eye[1], eye[2] + 10}});
        BeginFrame();
        world_DrawSectorViewDir(world_FindSectorContainingPoint(nullptr, eye[0], eye[2]), 0);
        sound_Work();
        EndFrame();
    }
    static SoundEmitter_t* SectorEmitters(int k)
    {
        return (SoundEmitter_t*)World_pSectors[k].pSoundEmitterArray;
    }
};

TEST_F(WorldSound, ASectorsEmitterSoundsWhileItsSectorIsDrawnAndLetsGoWhenItDrops)
{
    worldgen::SoundEmitter hum;
    hum.sector = 1;
    hum.sounds[0].sampleId = kLongTone;
    hum.sounds[0].loops = 0;
    worldgen::SoundEmitter quiet = hum;
    quiet.sector = 6;
    block = Load({hum, quiet});
    ASSERT_NE(nullptr, block);
    ASSERT_EQ(1, world_Attach(block));
    ASSERT_EQ(2u, World_nSoundEmitters);
    ASSERT_EQ(1u, World_pSectors[1].nSoundEmitters);
    SoundEmitter_t* e = SectorEmitters(1);
    EXPECT_EQ((SoundEmitter_t*)World_pSoundEmitters, e) << "the sector's run of the block's array";
    EXPECT_EQ(kLongTone, e->aSound[0].nSampleId);
    EXPECT_FLOAT_EQ(150.0f, e->Position_WS.p[2]) << "halfway along sector 1";

    // Sector 0 sees sectors 0 and 1: the emitter's sector is drawn and the listener is in range.
    DrawFrom(0.5f);
    Sound_t* s = sound_GetEmitterSound(e);
    ASSERT_NE(nullptr, s);
    EXPECT_TRUE(s->nInternalFlags & SOUND_INT_HAS_VOICE);
    EXPECT_EQ(0u, e->nInternalFlags & SOUND_EMITTER_INT_CAME_INTO_VIEW)
        << "set on entering, cleared by the work";
    EXPECT_EQ(nullptr, sound_GetEmitterSound(SectorEmitters(6))) << "sector 6 is not drawn";
    DrawFrom(0.5f);
    EXPECT_GT(Loudest(4), 1000) << "the chip plays the hum";

    // From sector 4 (seeing 3 to 5) sector 1 drops out: its emitter lets go and the hum fades out.
    DrawFrom(4.5f);
    EXPECT_EQ(nullptr, e->pCurrentSound);
    EXPECT_FALSE(e->nInternalFlags & SOUND_EMITTER_INT_IN_RANGE);
    EXPECT_EQ(s, sound_GetListed(0)) << "still fading";
    for (int i = 0; i < 100 && sound_GetListed(0); i++)
        DrawFrom(4.5f);
    EXPECT_EQ(nullptr, sound_GetListed(0)) << "faded out and stopped";
    bench->Frames(3); // the chip takes the stop
    EXPECT_LT(Loudest(4), 100);

    // Back in view and in range: it sounds again.
    DrawFrom(0.5f);
    Sound_t* again = sound_GetEmitterSound(e);
    ASSERT_NE(nullptr, again);

    // Detaching the world lets go of its emitters' sounds: none calls back into the world's memory.
    world_Deattach();
    EXPECT_EQ(nullptr, again->pUserData);
    EXPECT_EQ(nullptr, e->pCurrentSound);
}

TEST_F(WorldSound, ABlockWithAnEmitterOfTooManySoundsIsRefusedAtLoad)
{
    worldgen::SoundEmitter good;
    good.sounds[0].sampleId = kLongTone;
    r2gen::Archive probe;
    const std::vector<uint32_t> at = worldgen::AddSoundEmitters(
        probe, "HWORLD___00", w, worldgen::Write(probe, "HWORLD___00", w), {good, good});

    // The second emitter's count (its word at 12) says 11.
    r2gen::WriteOptions options;
    r2gen::Poke poke;
    poke.object = "HWORLD___00";
    poke.offset = 4 + at[1] + 12;
    poke.bytes = {11, 0};
    options.pokes.push_back(poke);
    Messages().clear();
    EXPECT_EQ(nullptr, Load({good, good}, options));
    EXPECT_TRUE(Printed("emitter 1 names 11 sounds")) << "refused as damaged";
}
} // namespace
