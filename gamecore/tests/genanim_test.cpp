// Tests of frame-animated objects.
//
// Frame-animated objects: the animation data's parse and its refusals, frame advance, setters and tripwire
// commands with their ranges, posing, and loading, drawing and mirroring through the archive and the engine.
#include "gamecore/track/genanim.h"
#include "testsupport/lowtest.h"
#include "platform/sys/lowmem.h"
#include "gamecore/track/terrain.h"
#include "gamecore/track/tracks.h"

#include "platform/glide/glidesim.h"
#include "testsupport/enginerig.h"
#include "testsupport/temproot.h"
#include "tools/meshgen.h"
#include "tools/r2gen.h"
#include "vornt/base/dbgprint.h"
#include "vornt/base/gameheap.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/init3dfx.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/sound/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

namespace
{
// A key as the data holds it: frame span and six floats.
struct GaKey
{
    int16_t first, last;
    float f[6];
};

struct GaTrack
{
    uint32_t group;
    std::vector<GaKey> pos, rot;
};

struct GaEntry
{
    int16_t kind;
    int16_t size; // 0: the natural 8
    uint32_t group;
};

// One level's animation data.
r2gen::Bytes GaData(const std::vector<GaEntry>& entries, const std::vector<GaTrack>& tracks)
{
    r2gen::Bytes b;
    b.u32((uint32_t)entries.size());
    for (const GaEntry& e : entries)
    {
        const int16_t size = e.size ? e.size : 8;
        b.u16((uint16_t)e.kind).u16((uint16_t)size).u32(e.group);
        if (size > 8)
            b.zeros((size_t)size - 8);
    }
    b.u32((uint32_t)tracks.size());
    for (const GaTrack& t : tracks)
    {
        b.u32((uint32_t)t.pos.size()).u32((uint32_t)t.rot.size()).u32(t.group).u32(0).u32(0);
        for (const auto* keys : {&t.pos, &t.rot})
            for (const GaKey& k : *keys)
            {
                b.u16((uint16_t)k.first).u16((uint16_t)k.last);
                for (float f : k.f)
                    b.f32(f);
            }
    }
    return b;
}

// A mesh in memory with groups of these ids and glow cards of these ids.
struct GaMesh
{
    explicit GaMesh(const std::vector<uint16_t>& ids, const std::vector<uint32_t>& cards = {})
        : groups(ids.size()), glow(cards.size())
    {
        for (size_t i = 0; i < ids.size(); i++)
            groups[i].nID = ids[i];
        for (size_t i = 0; i < cards.size(); i++)
        {
            glow[i].nId = cards[i];
            glow[i].Position_MS = {{1.0f, 0.0f, 0.0f}};
            glow[i].UnitDirection_MS = {{0.0f, 0.0f, 1.0f}};
        }
        mesh.nGrpCount = (uint32_t)ids.size();
        mesh.pGrp = groups.data();
        mesh.nGlowCardArrayCount = (uint32_t)cards.size();
        mesh.pGlowCardArray = glow.data();
    }
    Mesh3d_t mesh{};
    LowVector<Mesh3dGrpDef_t> groups;
    LowVector<LightGlowCard_t> glow;
};

const GaKey kGaStill = {0, 199, {0, 0, 0, 0, 0, 0}};

class Genanim : public LowTest
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(1, gameheap_ModuleInit(arena.data(), (unsigned)arena.size(), 0));
        ASSERT_EQ(1, genanim_ModuleInit());
    }
    GenAnimInfo_t* Parse(const r2gen::Bytes& b, Mesh3d_t* mesh, WorldInstance_t* instance = nullptr)
    {
        return genanim_ParseLevel(b.v.data(), (unsigned)b.size(), mesh, instance);
    }
    // Lists a parsed record under an instance with this genanim id.
    GenAnimInfo_t* Listed(uint16_t id)
    {
        static GaMesh s_mesh({1});
        instances.push_back(WorldInstance_t{});
        WorldInstance_t& in = instances.back();
        in.args2 = id;
        GenAnimInfo_t* info = Parse(GaData({{0, 0, 1}}, {{1, {kGaStill}, {}}}), &s_mesh.mesh);
        genanim_GAList[genanim_numGAInfo++] = {&in, info};
        return info;
    }
    LowVector<unsigned char> arena = LowVector<unsigned char>(1u << 20);
    std::deque<WorldInstance_t> instances;
};

TEST_F(Genanim, AWellFormedLevelIsReadWithItsDefaults)
{
    GaMesh m({7, 9});
    GaTrack t{
        9, {{0, 10, {1, 2, 3, 0.5f, 0, 0}}}, {{0, 10, {0, 0, 0, 0, 0, 0}}, {10, 20, {0, 0, 0, 0, 0, 0}}}};
    GenAnimInfo_t* info = Parse(GaData({{0, 0, 9}, {8191, 0, 7}, {-1, 0, 7}, {3, 12, 7}}, {t}), &m.mesh);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(2u, info->nEntries) << "kinds outside 0..8190 do not count";
    EXPECT_EQ(12, info->aEntries[1].nSize);
    ASSERT_EQ(1u, info->nTracks);
    EXPECT_EQ(9u, info->pTracks[0].nGroupId);
    EXPECT_EQ(1u, info->pTracks[0].nPosKeys);
    EXPECT_EQ(2u, info->pTracks[0].nRotKeys);
    EXPECT_FLOAT_EQ(0.5f, info->pTracks[0].pPosKeys[0].af[3]);
    EXPECT_FLOAT_EQ(1.0f, info->pTracks[0].pRotKeys[1].af[3]) << "zero angles give the identity quaternion";
    EXPECT_EQ(1u, info->nDrawFlag);
    EXPECT_EQ(0xFFFFu, info->nLoops);
    EXPECT_FLOAT_EQ(1.0f, info->fRate);
    EXPECT_FLOAT_EQ(0.0f, info->fFrame);
    EXPECT_FLOAT_EQ(0.0f, info->fFirst);
    EXPECT_FLOAT_EQ(199.0f, info->fLast);
    EXPECT_EQ(&m.mesh, info->pMesh);
    EXPECT_EQ(nullptr, info->pLower);
}

TEST_F(Genanim, MalformedDataIsRefusedWithinTheObject)
{
    GaMesh m({1});
    struct Case
    {
        const char* name;
        r2gen::Bytes data;
        size_t cut; // bytes taken off the end
    };
    std::vector<GaEntry> many(26, GaEntry{0, 0, 1});
    r2gen::Bytes hugeEntries;
    hugeEntries.u32(0x7FFFFFFF).u16(0).u16(8).u32(1).u32(0);
    r2gen::Bytes hugeTracks = GaData({{0, 0, 1}}, {});
    hugeTracks.put32(12, 0x10000000);
    r2gen::Bytes hugeKeys = GaData({{0, 0, 1}}, {{1, {kGaStill}, {}}});
    hugeKeys.put32(16, 0x92492493); // 28 x this wraps to a small 32-bit number
    const std::vector<Case> cases = {
        {"an entry of size 0", GaData({{0, -8 + 8, 1}}, {}), 0},
        {"an entry shorter than its group id", GaData({{0, 4, 1}}, {}), 0},
        {"an entry beyond the object", GaData({{0, 400, 1}}, {}), 300},
        {"more entries than the object holds", hugeEntries, 0},
        {"26 counted entries", GaData(many, {}), 0},
        {"more tracks than the object holds", hugeTracks, 0},
        {"a key count that wraps", hugeKeys, 0},
        {"a key cut short", GaData({{0, 0, 1}}, {{1, {kGaStill}, {}}}), 4},
        {"no track count", GaData({{0, 0, 1}}, {}), 4},
        {"nothing at all", r2gen::Bytes(), 0},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = c.data.v;
        bytes.resize(bytes.size() - c.cut);
        if (std::string(c.name) == "an entry of size 0")
            bytes[6] = bytes[7] = 0;
        EXPECT_EQ(nullptr, genanim_ParseLevel(bytes.data(), (unsigned)bytes.size(), &m.mesh, nullptr))
            << c.name;
    }
    std::vector<GaEntry> fits(25, GaEntry{0, 0, 1});
    EXPECT_NE(nullptr, Parse(GaData(fits, {}), &m.mesh)) << "25 entries fit";
    std::vector<uint16_t> ids(26, 1);
    GaMesh wide(ids);
    EXPECT_EQ(nullptr, Parse(GaData({{0, 0, 1}}, {}), &wide.mesh)) << "a mesh of 26 groups";
}

TEST_F(Genanim, FrameAdvanceHoldsFreezesLoopsAndStops)
{
    struct Case
    {
        const char* name;
        float rate, first, last, frame;
        uint32_t loops;
        int steps;
        float expectFrame;
        uint32_t expectLoops;
    };
    // clang-format off
    const Case cases[] = {
        // name                            rate  first last  frame loops steps  frame  loops
        {"rate 0 holds the frame",         0.0f, 0,    10,   4,    3,    5,     4,     3},
        {"first above last freezes",       1.0f, 8,    5,    6,    3,    5,     6,     3},
        {"no loops left stops at last",    1.0f, 0,    10,   0,    0,    15,    10,    0},
        {"a loop carries the overshoot",   1.5f, 2,    10,   9,    2,    1,     2.5f,  1},
        {"the wrap never passes last",     20.f, 2,    10,   9,    5,    1,     10,    4},
        {"endless loops count down",       1.0f, 0,    199,  199,  0xFFFF, 1,   1,     0xFFFE},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        GenAnimInfo_t info{};
        info.fRate = c.rate, info.fFirst = c.first, info.fLast = c.last, info.fFrame = c.frame;
        info.nLoops = c.loops;
        for (int i = 0; i < c.steps; i++)
            genanim_Work(&info);
        EXPECT_FLOAT_EQ(c.expectFrame, info.fFrame) << c.name;
        EXPECT_EQ(c.expectLoops, info.nLoops) << c.name;
    }
}

TEST_F(Genanim, SettersRefuseFramesOutsideTheRange)
{
    struct Case
    {
        float first, last;
        int result;
    };
    const Case ranges[] = {{0, 199, 0}, {-1, 10, -1}, {11, 10, -2}, {10, 200, -3}, {199, 199, 0}};
    for (const Case& c : ranges)
    {
        GenAnimInfo_t info{};
        info.fFirst = 3, info.fLast = 4;
        EXPECT_EQ(c.result, genanim_SetFrameRange(&info, c.first, c.last)) << c.first << ".." << c.last;
        EXPECT_FLOAT_EQ(c.result ? 3 : c.first, info.fFirst);
        EXPECT_FLOAT_EQ(c.result ? 4 : c.last, info.fLast);
    }
    const std::pair<float, int> frames[] = {{0, 0}, {199, 0}, {199.5f, 0}, {200, -2}, {-0.5f, -1}};
    for (const auto& f : frames)
    {
        GenAnimInfo_t info{};
        info.fFrame = 7;
        EXPECT_EQ(f.second, genanim_SetFrame(&info, f.first)) << f.first;
        EXPECT_FLOAT_EQ(f.second ? 7 : f.first, info.fFrame);
    }
    GenAnimInfo_t info{};
    EXPECT_EQ(0, genanim_SetDrawFlag(&info, 5));
    EXPECT_EQ(1u, info.nDrawFlag);
    EXPECT_EQ(0, genanim_SetGAUserData(&info, 0xABCD));
    EXPECT_EQ(0xABCDu, genanim_GetGAUserData(&info));
}

TEST_F(Genanim, TripwireCommandsApplyInRangeValuesToTheAddressedObject)
{
    GenAnimInfo_t* other = Listed(3);
    GenAnimInfo_t* info = Listed(12);
    ASSERT_EQ(info, genanim_FindGACookie(12));
    EXPECT_EQ(nullptr, genanim_FindGACookie(13));
    struct Case
    {
        uint8_t sub;
        uint32_t id, value;
        int applied;
        float frame, rate, first, last;
        uint32_t loops, draw;
    };
    // clang-format off
    const Case cases[] = {
        // sub id  value  applied frame rate  first last loops  draw
        {0,   12,  199,   1,      199,  1,    0,    199, 0xFFFF, 1},
        {0,   12,  200,   0,      0,    1,    0,    199, 0xFFFF, 1},
        {1,   12,  19900, 1,      0,    199,  0,    199, 0xFFFF, 1},
        {1,   12,  19901, 0,      0,    1,    0,    199, 0xFFFF, 1},
        {2,   12,  3,     1,      0,    1,    0,    199, 3,      1},
        {3,   12,  40,    1,      0,    1,    40,   199, 0xFFFF, 1},
        {3,   12,  200,   0,      0,    1,    0,    199, 0xFFFF, 1},
        {4,   12,  50,    1,      0,    1,    0,    50,  0xFFFF, 1},
        {4,   12,  250,   0,      0,    1,    0,    199, 0xFFFF, 1},
        {5,   12,  0,     1,      0,    1,    0,    199, 0xFFFF, 0},
        {0,   99,  5,     0,      0,    1,    0,    199, 0xFFFF, 1},
        {6,   12,  5,     0,      0,    1,    0,    199, 0xFFFF, 1},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        genanim_SetFrame(info, 0), genanim_SetFrameRate(info, 1), genanim_SetFrameRange(info, 0, 199);
        genanim_SetLoopCount(info, 0xFFFF), genanim_SetDrawFlag(info, 1);
        WorldTripWire_t tw{};
        tw.function = 2, tw.subFunction = c.sub, tw.args1 = c.id, tw.args2 = c.value;
        EXPECT_EQ(c.applied, genanim_TW_EntryPoint(nullptr, &tw)) << (int)c.sub << " " << c.value;
        EXPECT_FLOAT_EQ(c.frame, info->fFrame) << (int)c.sub << " " << c.value;
        EXPECT_FLOAT_EQ(c.rate, info->fRate) << (int)c.sub << " " << c.value;
        EXPECT_FLOAT_EQ(c.first, info->fFirst) << (int)c.sub << " " << c.value;
        EXPECT_FLOAT_EQ(c.last, info->fLast) << (int)c.sub << " " << c.value;
        EXPECT_EQ(c.loops, info->nLoops) << (int)c.sub << " " << c.value;
        EXPECT_EQ(c.draw, info->nDrawFlag) << (int)c.sub << " " << c.value;
    }
    EXPECT_FLOAT_EQ(0.0f, other->fFrame) << "another id is untouched";
    EXPECT_FLOAT_EQ(1.0f, other->fRate);
}

TEST_F(Genanim, PosingTranslatesLinearlyAndBlendsRotationsHoldingTheLastKey)
{
    GaMesh m({4, 5});
    const float quarter = 16384.0f; // 90 degrees about Y
    GaTrack t{5,
              {{0, 9, {1, 2, 3, 0.5f, 0, -1}}, {10, 20, {0, 0, 0, 0, 0, 0}}},
              {{0, 10, {0, 0, 0, 0, 0, 0}},
               {10, 20, {0, quarter, 0, 0, 0, 0}},
               {20, 20, {0, quarter, 0, 0, 0, 0}}}};
    GaTrack held{4, {}, {{5, 5, {0, quarter, 0, 0, 0, 0}}}};
    GenAnimInfo_t* info = Parse(GaData({{0, 0, 5}, {0, 0, 4}}, {t, held}), &m.mesh);
    ASSERT_NE(nullptr, info);
    genanim_InitFrameAnim(info, &m.mesh);
    ASSERT_EQ(0, genanim_SetAnimInfo(info, 5, 4.0f, &m.mesh));
    const Mtx4_t& x = genanim_JOI[1].Xfm;
    EXPECT_FLOAT_EQ(1 + 4 * 0.5f, x.m[3][0]);
    EXPECT_FLOAT_EQ(2.0f, x.m[3][1]);
    EXPECT_FLOAT_EQ(3 - 4.0f, x.m[3][2]);
    genanim_InitFrameAnim(info, &m.mesh);
    ASSERT_EQ(0, genanim_SetAnimInfo(info, 5, 0.0f, &m.mesh));
    EXPECT_NEAR(1.0f, x.m[0][0], 1e-6f) << "the first key's own rotation is the identity";

    // Halfway into the second key: 45 degrees about Y.
    genanim_InitFrameAnim(info, &m.mesh);
    ASSERT_EQ(0, genanim_SetAnimInfo(info, ~0, 15.0f, &m.mesh));
    EXPECT_NEAR(std::sqrt(0.5f), x.m[0][0], 1e-3f);
    EXPECT_NEAR(std::sqrt(0.5f), std::fabs(x.m[0][2]), 1e-3f);
    EXPECT_NEAR(1.0f, x.m[1][1], 1e-5f);
    EXPECT_FLOAT_EQ(0.0f, x.m[3][0]) << "the second position key is at the origin";

    // The last key closes the loop with the first key's angles, and holds without a key after it.
    genanim_InitFrameAnim(info, &m.mesh);
    ASSERT_EQ(0, genanim_SetAnimInfo(info, ~0, 20.0f, &m.mesh));
    EXPECT_NEAR(1.0f, x.m[0][0], 1e-5f);
    // A single key of no span holds its own rotation, with nothing divided by zero.
    ASSERT_EQ(0, genanim_SetAnimInfo(info, 4, 5.0f, &m.mesh));
    const Mtx4_t& h = genanim_JOI[0].Xfm;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            EXPECT_TRUE(std::isfinite(h.m[r][c]));
}

TEST_F(Genanim, PosingReportsWhatIsMissing)
{
    GaMesh m({4, 5}), other({4});
    GenAnimInfo_t* info =
        Parse(GaData({{0, 0, 5}, {0, 0, 6}}, {{5, {kGaStill}, {}}, {4, {kGaStill}, {}}, {6, {kGaStill}, {}}}),
              &m.mesh);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(GENANIM_NO_LEVEL, genanim_SetAnimInfo(info, 5, 0, &other.mesh));
    EXPECT_EQ(GENANIM_NO_TRACK, genanim_SetAnimInfo(info, 8, 0, &m.mesh));
    EXPECT_EQ(GENANIM_NO_TRACK, genanim_SetAnimInfo(info, ~3, 0, &m.mesh));
    EXPECT_EQ(GENANIM_NO_ENTRY, genanim_SetAnimInfo(info, 4, 0, &m.mesh));
    EXPECT_EQ(GENANIM_NO_GROUP, genanim_SetAnimInfo(info, 6, 0, &m.mesh));
    EXPECT_EQ(0, genanim_SetAnimInfo(info, ~0, 0, &m.mesh));
}

TEST_F(Genanim, GlowCardsAndSoundEmittersBindToAnimatedGroups)
{
    GaMesh m({4, 5}, {5, 4, 9});
    SoundEmitter_t emitters[2] = {};
    emitters[0].nId = 5, emitters[1].nId = 4;
    emitters[0].Position_LS = {{0.0f, 2.0f, 0.0f}};
    ObjectSoundEmitters_t sounds = {2, 0, emitters};
    WorldInstance_t in{};
    in.pObjectSound = &sounds;
    GenAnimInfo_t* info = Parse(GaData({{0, 0, 5}}, {{5, {kGaStill}, {}}}), &m.mesh, &in);
    ASSERT_NE(nullptr, info);
    ASSERT_EQ(1u, info->nGlowBindings) << "only the card of the animated group";
    EXPECT_EQ(&m.glow[0], info->pGlow[0].pCard);
    EXPECT_EQ(1, info->pGlow[0].nGroup);
    ASSERT_EQ(1u, info->nSoundBindings);
    EXPECT_EQ(&emitters[0], info->pSound[0].pEmitter);
    EXPECT_FLOAT_EQ(2.0f, info->pSound[0].Pos.p[1]);
}

// ---- Through the archive and the engine ----

// An animated sign: a post (group 1) and a turning board (group 2), with a lower level of detail.
r2gen::Archive GaArchive(bool withLowerAnimation)
{
    r2gen::Archive a;
    meshgen::Mesh sign;
    sign.materials.push_back({});
    sign.groups.resize(2);
    sign.groups[0].id = 1, sign.groups[1].id = 2;
    meshgen::AddBox(sign.groups[0], 0, {-0.2f, 0, -0.2f}, {0.2f, 4, 0.2f});
    meshgen::AddBox(sign.groups[1], 0, {-2, 3, -0.1f}, {2, 5, 0.1f});
    sign.lowerDetail = "GSIGNANIML0";
    sign.switchDistance = 100;
    meshgen::Write(a, "GSIGNANIMP0", sign);
    meshgen::Write(a, "GSIGNANIML0", meshgen::LowDetailOf(sign));
    meshgen::Write(a, "GBOREMESHP0", meshgen::LowDetailOf(sign));
    GaTrack spin{
        2,
        {{0, 199, {4, 0, 0, 0, 0, 0}}},
        {{0, 100, {0, 0, 0, 0, 0, 0}}, {100, 198, {0, 32768, 0, 0, 0, 0}}, {198, 199, {0, 0, 0, 0, 0, 0}}}};
    a.object("XSAGNANIMP0", GaData({{0, 0, 2}}, {spin}));
    if (withLowerAnimation)
        a.object("XSAGNANIMH0", GaData({{0, 0, 2}}, {spin}));
    return a;
}

class GenanimOnTheBoard : public LowTest
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(enginerig_Start(arena));
        viewport_InitToFullScreen(55000.0f, 0x38E3);
        genanim_ModuleInit();
        Prints.clear();
        Dbgprint_pfnWatch = [](const char* text) { Prints.push_back(text); };
    }
    void TearDown() override
    {
        Dbgprint_pfnWatch = nullptr;
        Terrain_nCurrentTrack = -1;
        r2file_Close();
        obsys_Reset();
        init3dfx_Shutdown();
        glidesim_Reset();
    }
    void Open(const r2gen::Archive& a)
    {
        a.write(root.host("c", "GA.R2"));
        ASSERT_EQ(0, r2file_OpenForRead("c:\\ga.r2"));
    }
    // A world object of the animated sign, set up as object type 8, in front of the camera.
    WorldOb_t* Sign()
    {
        mesh = (Mesh3d_t*)obsys_Load("GSIGNANIMP0");
        EXPECT_NE(nullptr, mesh);
        instance.mesh = mesh;
        instance.args = 1 | (100 << 1); // one frame a draw
        instance.args2 = 77;
        instance.scale = 1;
        worldob_InitMesh(&ob, mesh);
        ob.fScale = 1;
        ob.Orient.Pos = {{0, 0, 20}};
        genanim_Init(&ob, &instance);
        return &ob;
    }
    void Camera()
    {
        xfm_InitCameraLook(&cam, 0, 3, 0, 0, 3, 20);
        xfm_BuildLookat(&cam.Xfm, &cam.Eye, &cam.Target, &cam.Up);
        xfm_InitStack(&cam);
    }
    static std::vector<std::string> Prints;
    TempRoot root;
    LowVector<unsigned char> arena = LowVector<unsigned char>(8u << 20);
    Mesh3d_t* mesh = nullptr;
    WorldInstance_t instance{};
    WorldOb_t ob{};
    XfmCamera_t cam{};
};
std::vector<std::string> GenanimOnTheBoard::Prints;

TEST_F(GenanimOnTheBoard, TheObjectIsListedWithItsRateAndPosedEachDraw)
{
    Open(GaArchive(true));
    Sign();
    GenAnimInfo_t* info = (GenAnimInfo_t*)ob.pUserObject;
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(info, genanim_FindGACookie(77));
    EXPECT_FLOAT_EQ(1.0f, info->fRate);
    ASSERT_NE(nullptr, info->pLower) << "the lower level has its own record";
    EXPECT_EQ(mesh->pLowerLodMesh, info->pLower->pMesh);
    Camera();
    const int depth = Xfm_nStackElements;
    for (int i = 0; i < 50; i++)
        genanim_Draw(&ob);
    EXPECT_EQ(depth, Xfm_nStackElements);
    EXPECT_FLOAT_EQ(50.0f, info->fFrame);
    // At frame 50 the board has turned a quarter about Y and moved 4 along x.
    EXPECT_NEAR(0.0f, genanim_JOI[1].Xfm.m[0][0], 1e-3f);
    EXPECT_NEAR(1.0f, std::fabs(genanim_JOI[1].Xfm.m[0][2]), 1e-3f);
    EXPECT_FLOAT_EQ(4.0f, genanim_JOI[1].Xfm.m[3][0]);
    EXPECT_FLOAT_EQ(1.0f, genanim_JOI[0].Xfm.m[0][0]) << "the post has no track";
}

TEST_F(GenanimOnTheBoard, AMirroredTrackNegatesTheXColumnOfEveryGroup)
{
    Open(GaArchive(true));
    Sign();
    GenAnimInfo_t* info = (GenAnimInfo_t*)ob.pUserObject;
    ASSERT_NE(nullptr, info);
    Camera();
    int mirrored = -1, plain = -1;
    for (int t = 0; t < RACE_NUM_TRACKS && (mirrored < 0 || plain < 0); t++)
        (Tracks_aInfo[t].nFlags & TRACKS_FLAG_MIRRORED ? mirrored : plain) = t;
    ASSERT_GE(plain, 0);
    Terrain_nCurrentTrack = plain;
    genanim_SetFrameRate(info, 0), genanim_SetFrame(info, 50);
    genanim_Draw(&ob);
    const Mtx4_t straight = genanim_JOI[1].Xfm;
    // The flag is the track table's; the test sets it on a track of its own choosing when none has it.
    const int track = mirrored >= 0 ? mirrored : plain;
    const uint32_t saved = Tracks_aInfo[track].nFlags;
    Tracks_aInfo[track].nFlags |= TRACKS_FLAG_MIRRORED;
    Terrain_nCurrentTrack = track;
    genanim_Draw(&ob);
    Tracks_aInfo[track].nFlags = saved;
    for (int r = 0; r < 4; r++)
    {
        EXPECT_FLOAT_EQ(-straight.m[r][0], genanim_JOI[1].Xfm.m[r][0]) << r;
        EXPECT_FLOAT_EQ(straight.m[r][1], genanim_JOI[1].Xfm.m[r][1]) << r;
        EXPECT_FLOAT_EQ(straight.m[r][2], genanim_JOI[1].Xfm.m[r][2]) << r;
    }
    EXPECT_FLOAT_EQ(-4.0f, genanim_JOI[1].Xfm.m[3][0]);
}

TEST_F(GenanimOnTheBoard, AMissingLowerLevelDisablesItAndAMissingTopLevelLeavesTheObjectUndrawn)
{
    Open(GaArchive(false));
    Sign();
    GenAnimInfo_t* info = (GenAnimInfo_t*)ob.pUserObject;
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(nullptr, info->pLower);
    EXPECT_EQ(nullptr, mesh->pLowerLodMesh) << "the lower level is never chosen";
    EXPECT_NE(Prints.end(),
              std::find(Prints.begin(), Prints.end(),
                        "\nWarning: GenAnim mesh GSIGNANIMP0 is missing lower LOD 'H' XGA file!\n"));

    WorldInstance_t bare{};
    bare.mesh = (Mesh3d_t*)obsys_Load("GBOREMESHP0");
    ASSERT_NE(nullptr, bare.mesh);
    WorldOb_t plain{};
    worldob_InitMesh(&plain, bare.mesh);
    genanim_Init(&plain, &bare);
    EXPECT_EQ(nullptr, plain.pUserObject);
    Camera();
    genanim_Draw(&plain); // nothing to draw, nothing read
    EXPECT_EQ(1, genanim_numGAInfo);
}

TEST_F(GenanimOnTheBoard, AnInstanceKeepsOneRecordAndListEntryAcrossConversions)
{
    Open(GaArchive(true));
    mesh = (Mesh3d_t*)obsys_Load("GSIGNANIMP0");
    WorldInstance_t in{};
    in.mesh = mesh, in.id = 8, in.args = 1 | (50 << 1), in.args2 = 5, in.scale = 1;
    ASSERT_TRUE(actsys_ModuleInit(1, nullptr, 0));
    worldob_InitSystem();
    GenAnimInfo_t* first = nullptr;
    for (int i = 0; i < 60; i++)
    {
        ActsysImmd_t* immd = genanim_instToImmdFunc(&in);
        ASSERT_NE(nullptr, immd) << i;
        GenAnimInfo_t* info = ((GenAnimImmd_t*)immd)->pInfo;
        if (!first)
            first = info;
        EXPECT_EQ(first, info) << i;
        EXPECT_FLOAT_EQ(0.5f, info->fRate) << "the rate comes from args on this path too";
        ActsysDynamic_t* d = genanim_ImmdToDynamic(immd);
        ASSERT_NE(nullptr, d);
        EXPECT_EQ(first, d->Wob.pUserObject);
        ActsysImmd_t* back = genanim_DynamicToImmd(d);
        ASSERT_NE(nullptr, back);
        EXPECT_EQ(first, ((GenAnimImmd_t*)back)->pInfo);
        actsys_DynamicFreeIMMD(back);
    }
    EXPECT_EQ(1, genanim_numGAInfo);
    EXPECT_EQ(first, genanim_FindGACookie(5));
}
} // namespace
