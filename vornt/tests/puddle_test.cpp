// Tests of puddles on a generated strip.
//
// Puddles on a generated strip: texture frames by the name's last digit, the argument words, the sectors'
// puddle lists and the tires' point queries on the waves, the frame animation, and the shimmer drawn from a
// copy of the mapping that is put back (pictures in the test's root).
#include "world_fixture.h"
#include "vornt/base/dbgprint.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/puddle.h"
#include "vornt/engine3d/worldob.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Makes puddles from generated water meshes and checks their settings, their surface and their
// drawn pictures. SetUp writes a strip, striped textures and three meshes to an archive and
// attaches the world; Make then turns one mesh and a pair of argument words into a puddle. The
// tests read its fields, query it through a tire, or animate and draw it with the frame counter
// set by glcount_Set. Wave, instance and object belong to the fixture and are reused by each Make,
// so changes to the wave's intensity must come before it. Debug text is gathered through a global
// hook that TearDown clears.
std::vector<std::string> PuddleLines;

void _WatchPuddle(const char* text)
{
    PuddleLines.push_back(text);
}

// Holds the wave generator, instance and world object as members, because the puddle keeps a
// pointer to the generator and the object points to the puddle. They must live as long as the test
// uses it.
class Puddle : public WorldOn<MeshDrawTest>
{
  protected:
    void SetUp() override
    {
        WorldOn<MeshDrawTest>::SetUp();
        worldob_ModuleInit();
        worldlt_ModuleInit();
        PuddleLines.clear();
        Dbgprint_pfnWatch = _WatchPuddle;
        w.loop = false;
        w.length = 100;
        w.sectors = 4;
        r2gen::Archive a;
        worldgen::Write(a, "HWORLD___00", w);
        // Striped frames, a mesh named for four of them, one for two (its '1' is missing), one for none.
        for (const char* name : {"TPUDDLEA__0", "TPUDDLEA__1", "TPUDDLEA__2", "TPUDDLEA__3", "TPUDDLEB__0",
                                 "TPUDDLEB__2", "TPUDDLEC__0"})
            Stripes(a, name);
        Water(a, "GPUDDLEA_00", "TPUDDLEA__3");
        Water(a, "GPUDDLEB_00", "TPUDDLEB__2");
        Water(a, "GPUDDLEC_00", "TPUDDLEC__0");
        ASSERT_EQ(0, Open(a));
        block = (WorldBlock_t*)obsys_Load("HWORLD___00");
        ASSERT_NE(nullptr, block);
        // Attached before any puddle is made, since puddles are entered in the lists of the
        // world's sectors.
        ASSERT_EQ(1, world_Attach(block));
        wave = WaveGen_t{};
        wave.nMode = 0;
        wave.fUnitIntensity = 0.05f;
        wave.fPeriod = 300.0f;
        wave.fScrollRate = 900.0f;
    }
    void TearDown() override
    {
        Dbgprint_pfnWatch = nullptr;
        WorldOn<MeshDrawTest>::TearDown();
    }
    static void Stripes(r2gen::Archive& a, const std::string& name)
    {
        std::vector<uint8_t> texels(64 * 32 * 2);
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 64; x++)
            {
                // Squares of 4 texels alternate between white and blue. At (4, 0) the sum is 1, so
                // white; at (4, 4) it is 2, so blue. Each 16-bit texel is stored low byte first.
                const uint16_t c = ((x / 4 + y / 4) & 1) ? 0xFFFF : 0x001F;
                texels[(size_t)(y * 64 + x) * 2] = (uint8_t)c,
                                              texels[(size_t)(y * 64 + x) * 2 + 1] = (uint8_t)(c >> 8);
            }
        a.texture(name, 64, 32, GR_TEXFMT_RGB_565, texels);
    }
    // A 40 x 40 ft sheet of water facing up, full bright, of the texture.
    static void Water(r2gen::Archive& a, const std::string& name, const std::string& texture)
    {
        meshgen::Mesh m;
        m.materials.push_back(
            {(uint16_t)(meshgen::kTextured | meshgen::kFullBright), texture, 1, 1, 1, 1, 0, 0, 0, 1});
        m.groups.resize(1);
        m.groups[0].id = 1;
        meshgen::AddBox(m.groups[0], 0, {-20, 0, -20}, {20, 0, 20}, meshgen::kPlusY, 2);
        meshgen::Write(a, name, m);
    }
    // A puddle of the mesh at world (0, 1, z) from an instance with the argument words.
    Puddle_t* Make(const char* mesh, float z = 150.0f, uint32_t args = 0, uint16_t args2 = 0)
    {
        // The object is initialised and placed before puddle_Add receives it, and the puddle is
        // then read back from pUserObject. Calling this again resets the same object and instance,
        // so they describe the latest puddle.
        Mesh3d_t* m = (Mesh3d_t*)obsys_Load(mesh);
        EXPECT_NE(nullptr, m);
        instance = WorldInstance_t{};
        instance.args = args, instance.args2 = args2;
        instance.pWaveGen = &wave;
        worldob_InitMesh(&ob, m);
        ob.Orient.Pos = Vec3_t{{0.0f, 1.0f, z}};
        puddle_Add(&ob, &instance);
        return (Puddle_t*)ob.pUserObject;
    }
    bool Watched(const std::string& text)
    {
        for (const std::string& l : PuddleLines)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
    worldgen::World w;
    WaveGen_t wave{};
    WorldInstance_t instance{};
    WorldOb_t ob{};
};

TEST_F(Puddle, FramesComeFromTheTexturesLastDigit)
{
    struct Case
    {
        const char* mesh;
        uint32_t frames;
        const char* first;
    };
    // clang-format off
    const Case cases[] = {
        // mesh           frames  first
        { "GPUDDLEA_00",  4,      "TPUDDLEA__0" },  // '3': 0, 1, 2 and its own
        { "GPUDDLEB_00",  2,      "TPUDDLEB__0" },  // '2': 0, then 1 is missing: 0 and its own
        { "GPUDDLEC_00",  0,      "TPUDDLEC__0" },  // '0': no animation
    };
    // clang-format on
    for (const Case& c : cases)
    {
        Puddle_t* p = Make(c.mesh);
        ASSERT_NE(nullptr, p) << c.mesh;
        EXPECT_EQ(c.frames, p->nFrames) << c.mesh;
        // A mesh without animation has 0 frames, so its frame table is not touched here.
        for (uint32_t i = 0; i < p->nFrames; i++)
            EXPECT_NE(nullptr, p->ppFrames[i]) << c.mesh << " frame " << i;
        // The mesh was written with its highest digit, yet must now show frame 0. Eleven
        // characters are compared, the full length of these names.
        EXPECT_STREQ(c.first, std::string(ob.pMesh->pMtl[0].pTexDef->szObName, 11).c_str()) << c.mesh;
    }
}

TEST_F(Puddle, TheArgumentWordsSetTheAnimation)
{
    // Each field gets a different value, so a misread shift shows up. The delay of 5 is stored as
    // it is, while 3 and 7 come out one higher in sixteenths, as 4/16 and 8/16.
    const uint32_t args = 5u | 3u << 6 | 7u << 12 | 9u << 18 | 20u << 24 | 1u << 31;
    // The low nine bits hold an angle in degrees: 90 becomes a quarter of 65536, or 16384, with 1
    // allowed for rounding. The 6 above them gives a drift speed of 3.
    const uint16_t args2 = (uint16_t)(90u | 6u << 9);
    Puddle_t* p = Make("GPUDDLEA_00", 150.0f, args, args2);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(5, p->nFrameDelay);
    EXPECT_FLOAT_EQ(4.0f / 16.0f, p->fFactorA);
    EXPECT_FLOAT_EQ(8.0f / 16.0f, p->fFactorB);
    EXPECT_FLOAT_EQ(80.0f, p->fShimmerSpeed);
    EXPECT_FLOAT_EQ(10.0f, p->fShimmerAmplitude);
    EXPECT_EQ(PUDDLE_ANIM_PINGPONG, p->nAnimFlags);
    EXPECT_NEAR(16384, p->nDriftAngle, 1);
    EXPECT_FLOAT_EQ(3.0f, p->fDriftSpeed);
    // The generator moved to the puddle; the object is drawn from the sectors' lists.
    EXPECT_EQ(&wave, p->pWaveGen);
    EXPECT_EQ(nullptr, instance.pWaveGen);
    EXPECT_TRUE(ob.nFlags & WORLDOB_FLAG_NO_DRAW);
    EXPECT_FALSE(Watched("0 intensity"));
}

TEST_F(Puddle, AGeneratorWithoutIntensityIsReported)
{
    // Must be cleared before Make, because the message comes while the puddle is being added. The
    // puddle is still created.
    wave.fUnitIntensity = 0.0f;
    ASSERT_NE(nullptr, Make("GPUDDLEA_00"));
    EXPECT_TRUE(Watched("Puddle: wavegen has 0 intensity!"));
}

TEST_F(Puddle, ATireOnThePuddleSinksToItsMovingSurfaceAndOneBesideItDoesNot)
{
    Puddle_t* p = Make("GPUDDLEA_00", 150.0f);
    ASSERT_NE(nullptr, p);
    int listed = 0;
    for (int s = 0; s < w.sectors; s++)
        listed += (int)Sector(s)->pSectorCache->PuddleLinkRoot.nCount;
    // The sheet is 40 ft long and may reach into more than one sector, so the total is a minimum.
    EXPECT_GE(listed, 1);

    Tws_t tire{};
    tws_Init(&tire, nullptr, TWS_TYPE_OBJECT);
    // Places the tire, rebuilds its intersect list for that place and then asks for the puddle.
    // The query writes the surface height into its point, so a copy is passed and returned beside
    // the puddle found.
    auto query = [&](Vec3_t at)
    {
        tire.CurrentWorldPos = at;
        tire.fCurrentRadius = 2.0f;
        world_BuildTwsIntersectList(&tire);
        Vec3_t q = at;
        Puddle_t* found = puddle_PointIntersectFromTws(&q, &tire);
        return std::make_pair(found, q);
    };
    glcount_Set(200);
    auto on = query(Vec3_t{{5.0f, 1.5f, 155.0f}});
    EXPECT_EQ(p, on.first);
    EXPECT_NE(1.5f, on.second.p[1]);
    // The water lies at y = 1 and the allowance is 0.05 * 48 = 2.4 ft either way, plus a little
    // for rounding.
    EXPECT_NEAR(1.0f, on.second.p[1], 0.05f * 48.0f + 1e-3f); // within the waves' reach of the water's level
    glcount_Set(217);
    auto later = query(Vec3_t{{5.0f, 1.5f, 155.0f}});
    EXPECT_NE(on.second.p[1], later.second.p[1]); // the waves moved on
    // The first point is 10 ft past the sheet's edge at x = 20, well beyond the tire's radius of
    // 2. The second is over the sheet but 39 ft above it. Both must keep the height they came
    // with.
    for (Vec3_t beside : {Vec3_t{{30.0f, 1.5f, 155.0f}}, Vec3_t{{5.0f, 40.0f, 155.0f}}})
    {
        auto off = query(beside);
        EXPECT_EQ(nullptr, off.first);
        EXPECT_EQ(beside.p[1], off.second.p[1]);
    }
    // The list was built for a local tire, so it is released before that tire goes out of scope.
    tws_DeleteIntersectListFromTws(&tire);
}

TEST_F(Puddle, TheDrawnSurfaceIsTheOneTheTiresFind)
{
    Puddle_t* p = Make("GPUDDLEA_00", 150.0f);
    ASSERT_NE(nullptr, p);
    // One fixed count serves both the animation and the point queries; with different counts the
    // waves would have moved between them.
    glcount_Set(321);
    Mesh3d_t* mesh = ob.pMesh;
    // The mesh's own mapping pointer has to be saved now, since puddle_Animate replaces it until
    // the restore below.
    Mesh3dTcDef_t* own = mesh->pTc;
    ASSERT_EQ(1, puddle_Animate(p, mesh));
    EXPECT_NE(own, mesh->pTc); // drawn from a copy
    for (uint32_t i = 0; i < mesh->nVtxCount; i++)
    {
        const Vec3_t& v = mesh->pVtx[i].Point;
        // The height is given as 0 because the query fills it in. The result must equal the
        // animated vertex's own height plus the object's.
        Vec3_t world = {{v.p[0] + ob.Orient.Pos.p[0], 0.0f, v.p[2] + ob.Orient.Pos.p[2]}};
        puddle_PointIntersect(p, &world);
        EXPECT_NEAR(v.p[1] + ob.Orient.Pos.p[1], world.p[1], 1e-3f) << i;
    }
    const Mesh3dTcDef_t first = own[0];
    puddle_RestoreMappingCoords(p, mesh);
    EXPECT_EQ(own, mesh->pTc);
    EXPECT_EQ(first.s, mesh->pTc[0].s);
}

TEST_F(Puddle, FramesRunBackAndForthWithPingPong)
{
    Puddle_t* p = Make("GPUDDLEA_00", 150.0f, 1u << 31);
    ASSERT_NE(nullptr, p);
    Look({{0, 60, 100}}, {{0, 0, 150}});
    std::vector<int> frames;
    for (int i = 0; i < 8; i++)
    {
        BeginFrame();
        xfm_InitStack(&cam);
        puddle_Draw(p);
        puddle_Draw(p); // from a second sector: once a frame
        EndFrame();
        frames.push_back(p->nFrame);
    }
    // With a delay of 0 the puddle moves one of its four frames per picture, turning at 3 and at 0
    // without repeating either. If the second draw also advanced it, the first entry would be 2.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 2, 1, 0, 1, 2}), frames);
}

TEST_F(Puddle, TheShimmerChangesThePictureFromFrameToFrame)
{
    wave.fUnitIntensity = 0.0f; // the shimmer alone
    // This mesh has no animation frames and the waves are flat, so a difference between the
    // pictures has to come from the shimmer fields set here.
    Puddle_t* p = Make("GPUDDLEC_00", 150.0f, 12u << 24 | 4u << 18);
    ASSERT_NE(nullptr, p);
    Look({{0, 60, 100}}, {{0, 0, 150}});
    std::vector<Rgb> pictures[2];
    for (int k = 0; k < 2; k++)
    {
        BeginFrame();
        xfm_InitStack(&cam);
        // The two pictures are taken at counts 500 and 507.
        glcount_Set(500u + 7u * (unsigned)k);
        puddle_Draw(p);
        EndFrame();
        EXPECT_EQ(0,
                  glidesim_WritePng((root.path() + "/puddle_shimmer_" + std::to_string(k) + ".png").c_str()));
        // Every third pixel is sampled, 50 rows of 70, so 3500 in each picture.
        for (int y = 150; y < 300; y += 3)
            for (int x = 150; x < 360; x += 3)
                pictures[k].push_back(Pixel(x, y));
    }
    int lit = 0, changed = 0;
    for (size_t i = 0; i < pictures[0].size(); i++)
    {
        lit += pictures[0][i][0] + pictures[0][i][1] + pictures[0][i][2] > 0;
        changed += pictures[0][i] != pictures[1][i];
    }
    // More than 875 samples must be lit, so that two black pictures cannot pass, and more than 175
    // must differ.
    EXPECT_GT(lit, (int)pictures[0].size() / 4);
    EXPECT_GT(changed, (int)pictures[0].size() / 20);
}
} // namespace
