// The sixteen trucks of the demo archive, loaded the way a racer loads them: each model in each paint with
// its low-detail companion and wreck, its animation data with the wheels the physics sets a car up on, its
// mud mapping and lamp glow cards, its sounds from the general engine bank, its shadow, tyre, mud and flame
// textures and flame frames, and its cameras; the arenas come back to their marks after each, and each may be
// a computer driver. A picture of four trucks shows them apart.
#include "gamecore/game/gameloop.h"
#include "testsupport/lowtest.h"
#include "platform/sys/lowmem.h"
#include "gamecore/physics/physics.h"
#include "gamecore/framework/racer.h"
#include "gamecore/track/tranim.h"
#include "gamecore/track/truckpup.h"
#include "testsupport/truckwheels.h"
#include "gamecore/track/trucks.h"
#include "platform/glide/glidesim.h"
#include "testsupport/buildpaths.h"
#include "testsupport/ds1bench.h"
#include "testsupport/enginerig.h"
#include "testsupport/temproot.h"
#include "vornt/sound/dsound.h"
#include "vornt/base/gameheap.h"
#include "vornt/base/gametag.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/init3dfx.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/sound/sample.h"
#include "vornt/sound/sound.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/engine3d/worldob.h"
#include "vornt/base/xfm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A truck camera as the test reads it: its name and two of its settings.
struct TruckCamera
{
    char szId[32];
    float fTetherLength, fHeight;
};

const GameTagTemplateField_t kTruckCameraTemplate[] = {
    {"CAMERA_ID", GAMETAG_TYPE_STRING, GAMETAG_STORE_U8, 32, offsetof(TruckCamera, szId)},
    {"TETHER_LENGTH", GAMETAG_TYPE_FLOAT, GAMETAG_STORE_F32, 0, offsetof(TruckCamera, fTetherLength)},
    {"HEIGHT", GAMETAG_TYPE_FLOAT, GAMETAG_STORE_F32, 0, offsetof(TruckCamera, fHeight)},
    {"", 0, 0, 0, 0},
};

TruckCamera TruckCameras[4];

void* NextTruckCamera(void* current)
{
    TruckCamera* c = (TruckCamera*)current + 1;
    return c < TruckCameras + 4 ? c : nullptr;
}

std::string WithChar(const char* name, int at, char c)
{
    std::string s = name;
    s[(size_t)at] = c;
    return s;
}

class DemoTrucks : public LowTest
{
  protected:
    void SetUp() override
    {
        std::filesystem::copy_file(buildpaths_Binary("cabinet/pz3.r2"), root.host("c", "pz3.r2"));
        ASSERT_TRUE(enginerig_Start(arena));
        worldob_ModuleInit();
        bench.reset(new Ds1Bench());
        ASSERT_EQ(0, dsound_InitDS(8192, 44100, 0));
        bench->Frames(11);
        ASSERT_EQ(0, r2file_OpenForRead("c:\\pz3.r2"));
        ASSERT_EQ(1, sample_ModuleInit());
        ASSERT_EQ(1, sound_ModuleInit());
        sound_Enable(1);
        ASSERT_EQ(1, physdata_ModuleInit());
        trucks_Reset();
    }
    void TearDown() override
    {
        r2file_Close();
        dsound_UnInitDS();
        bench.reset();
        obsys_Reset();
        init3dfx_Shutdown();
        glidesim_Reset();
    }
    TempRoot root;
    LowVector<unsigned char> arena = LowVector<unsigned char>(24u << 20);
    std::unique_ptr<Ds1Bench> bench;
};

// The wreck's last four collision spheres are its wheels, where the animation data puts them.
// A racing truck's model has no sphere reaching below a tyre (0.95 of its radius below the wheel's centre),
// even with the wheel pushed up as far as its travel goes: its wheels meet the ground through the physics'
// tyre spheres and the wheel spheres the game adds, which follow the suspension.
void ExpectClearOfTheTyres(const Mesh3d_t* mesh, const TruckWheelInfo_t& wheels, const std::string& name)
{
    ASSERT_TRUE(mesh->pCollSphereList) << name;
    const CollSphereList_t* list = mesh->pCollSphereList;
    ASSERT_GE(list->nCollSphereArrayCount, 1u) << name;
    for (uint32_t k = 0; k < list->nCollSphereArrayCount; k++)
        for (int w = 0; w < 4; w++)
        {
            const int axle = w < 2 ? 0 : 1;
            const float rise =
                std::max(std::fabs(wheels.afTravelLower[axle]), std::fabs(wheels.afTravelUpper[axle]));
            const float reach = wheels.aWheelPos[w].p[1] + rise - 0.95f * wheels.afRadius[axle];
            const CollSphere_t& s = list->pCollSphereArray[k];
            EXPECT_GT(s.Center.p[1] - s.fRadius, reach) << name << " sphere " << k << ", wheel " << w;
        }
}

void ExpectWheelSpheres(const Mesh3d_t* mesh, const TruckWheelInfo_t& wheels, const std::string& name)
{
    ASSERT_TRUE(mesh->pCollSphereList) << name;
    const CollSphereList_t* list = mesh->pCollSphereList;
    ASSERT_GE(list->nCollSphereArrayCount, 4u) << name;
    const CollSphere_t* s = list->pCollSphereArray + list->nCollSphereArrayCount - 4;
    for (int w = 0; w < 4; w++)
    {
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(wheels.aWheelPos[w].p[k], s[w].Center.p[k]) << name << " wheel " << w;
        EXPECT_EQ(wheels.afRadius[w < 2 ? 0 : 1], s[w].fRadius) << name << " wheel " << w;
    }
}

TEST_F(DemoTrucks, EveryTruckLoadsTheWayARacerLoadsItAndTheArenasComeBack)
{
    gameloop_LoadGeneralSoundBanks();
    const unsigned heapFree = gameheap_GetSize();
    for (int t = 0; t < TRUCKS_NUM_TRUCKS; t++)
    {
        const TruckData_s& info = Trucks_aInfo[t];
        SCOPED_TRACE(info.pszTruckName);
        const unsigned objects = obsys_StartFrame();
        void* system = sysmem_StartFrame();

        // Textures first, as the racers find them in texture memory: shadow, mud, tyre and its blurred
        // companion; then the flame frames in their three sets of twelve.
        std::vector<std::string> names = {
            info.pszShadowName, info.pszDirtName, info.pszTireSwapTex,
            WithChar(WithChar(info.pszTireSwapTex, 10, '1').c_str(), 9, (char)(info.pszTireSwapTex[9] + 10))};
        for (const std::string& name : names)
            EXPECT_TRUE(obsys_Load(name.c_str())) << name;
        const char* frames = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        ASSERT_EQ('Z', info.pszFlameName[10]);
        for (int f = 0; f < 36; f++)
        {
            const std::string name =
                WithChar(WithChar(info.pszFlameName, 9, (char)('0' + f / 12)).c_str(), 10, frames[f]);
            EXPECT_TRUE(obsys_Load(name.c_str())) << name;
        }
        // The power-up visuals find a flame set for each of the burning, locked-on and exhausted timers.
        Racer_t racer = {};
        racer.nWobId = (uint8_t)t;
        void* timers = nullptr;
        ASSERT_EQ(0, truckpup_InitGeneric(&racer, &timers));
        for (int kind = 2; kind <= 4; kind++)
        {
            const PupTimer_t* timer = truckpup_GetUBERPup(timers, kind, 0);
            ASSERT_TRUE(timer->pItems) << kind;
            EXPECT_EQ(12u, timer->pItems->nFrames) << kind;
            EXPECT_EQ(11.0f, timer->fEnd) << kind;
        }
        EXPECT_EQ(0.25f, truckpup_GetUBERPup(timers, 4, 0)->pItems->fLastEffects) << "the fade dims";

        TruckWheelInfo_t wheels[2];
        ASSERT_EQ(1, truckwheels_Load(WithChar(info.pszAnimName, 9, 'P').c_str(), &wheels[0]));
        ASSERT_EQ(1, truckwheels_Load(WithChar(info.pszAnimName, 9, 'H').c_str(), &wheels[1]));
        EXPECT_EQ(0, memcmp(&wheels[0], &wheels[1], sizeof wheels[0])) << "both levels pose the same wheels";
        for (int paint = 0; paint < info.nNumPaintSchemes; paint++)
        {
            WorldOb_t ob = {};
            trucks_Init(t, paint, &ob, 0);
            ASSERT_TRUE(ob.pMesh) << "paint " << paint;
            ASSERT_TRUE(ob.pMesh->pLowerLodMesh) << "paint " << paint;
            // The racer's animation record over the model: both levels, and the physics gets the same wheels.
            TruckAnim_t* anim = nullptr;
            tranim_LoadTruckAnimData(t, &anim, ob.pMesh);
            ASSERT_TRUE(anim) << "paint " << paint;
            ASSERT_TRUE(anim->pNext);
            EXPECT_EQ(ob.pMesh->pLowerLodMesh, anim->pNext->pMesh);
            EXPECT_NE(-1, anim->nBodyGroup);
            // Both levels carry the body's mud mapping and glow cards at the head and tail lamps.
            for (const TruckAnim_t* level = anim; level; level = level->pNext)
            {
                EXPECT_TRUE(level->pMudData && level->pMudTex && level->pMudLevels) << "paint " << paint;
                ASSERT_EQ(4u, level->pMesh->nGlowCardArrayCount) << "paint " << paint;
                int ahead = 0;
                for (uint32_t c = 0; c < 4; c++)
                    ahead += level->pMesh->pGlowCardArray[c].UnitDirection_MS.p[2] > 0;
                EXPECT_EQ(2, ahead) << "two head lamps, two tail lamps";
            }
            TruckWheelInfo_t posed;
            tranim_SetPhysicsInfo(anim, &posed, ob.pMesh);
            EXPECT_EQ(0, memcmp(&posed, &wheels[0], sizeof posed)) << "paint " << paint;
            EXPECT_LT(ob.pMesh->pLowerLodMesh->nTriCount, ob.pMesh->nTriCount);
            ExpectClearOfTheTyres(ob.pMesh, wheels[0], "full");
            // The tyres wear the tyre texture, which the truck drawing swaps for its blurred companion.
            int tyres = 0;
            for (uint32_t i = 0; i < ob.pMesh->nMtlCount; i++)
                tyres += ob.pMesh->pMtl[i].pTexDef != nullptr;
            EXPECT_EQ(1, tyres);
            ExpectClearOfTheTyres(ob.pMesh->pLowerLodMesh, wheels[0], "low detail");
            // Head and tail lights for the racer.
            int lamps[2] = {};
            for (uint32_t i = 0; i < ob.pMesh->nLtCount; i++)
                lamps[0] += ob.pMesh->pLt[i].nId == 100, lamps[1] += ob.pMesh->pLt[i].nId == 200;
            EXPECT_EQ(2, lamps[0]);
            EXPECT_EQ(2, lamps[1]);
            const Mesh3d_t* wreck = (const Mesh3d_t*)obsys_Load(
                WithChar(WithChar(info.pszTruckObName, 9, 'D').c_str(), 10, (char)('0' + paint)).c_str());
            ASSERT_TRUE(wreck) << "paint " << paint;
            ExpectWheelSpheres(wreck, wheels[0], "wreck");
            // The physics sets a car up on the model and its wheels.
            PhysicsCar_t car = {};
            ASSERT_EQ(1, physics_InitCar(&car, &ob, &wheels[0]));
            EXPECT_GT(car.fWheelbase, 10.0f);
        }

        ASSERT_EQ(1, trucks_LoadSounds(t));
        for (int c = 0; c < TRUCKS_NUM_CATEGORIES; c++)
        {
            const TruckSoundCategory_t& cat = info.aTruckSoundCategory[c];
            // The engine's four samples (one per band), the impacts' silence and three sounds, three of every
            // other kind.
            EXPECT_EQ(c == 0 || c == 3 ? 4u : 3u, cat.nNumEntries) << "category " << c;
            for (uint32_t e = c == 3 ? 1 : 0; e < cat.nNumEntries; e++)
                EXPECT_TRUE(sample_GetSampleById(cat.aTableEntry[e].nSampleId))
                    << "category " << c << " entry " << e << " sample " << std::hex
                    << cat.aTableEntry[e].nSampleId;
        }
        // The impacts rise from silence (sample 0) for the touches of driving to the hardest crash.
        const TruckSoundCategory_t& impacts = info.aTruckSoundCategory[3];
        EXPECT_EQ(0u, impacts.aTableEntry[0].nSampleId);
        for (uint32_t e = 1; e < impacts.nNumEntries; e++)
            EXPECT_LT(impacts.aTableEntry[e - 1].fArgument, impacts.aTableEntry[e].fArgument) << e;
        EXPECT_LT(info.aTruckSoundCategory[2].aTableEntry[0].fArgument,
                  info.aTruckSoundCategory[2].aTableEntry[2].fArgument)
            << "the shock table rises";

        // The truck cameras: the slam camera over the truck, the chase and the high chase, farther each.
        memset(TruckCameras, 0, sizeof TruckCameras);
        const std::string cameras = std::string("D_TRUKCAM_") + info.cIdChar;
        ASSERT_EQ(GAMETAG_OK, gametag_ReadGameTagFile(cameras.c_str(), kTruckCameraTemplate, TruckCameras,
                                                      NextTruckCamera));
        EXPECT_STREQ("SLAM", TruckCameras[0].szId);
        EXPECT_STREQ("CHASE", TruckCameras[1].szId);
        EXPECT_STREQ("HIGH_CHASE", TruckCameras[2].szId);
        EXPECT_LT(TruckCameras[0].fTetherLength, TruckCameras[1].fTetherLength);
        EXPECT_LT(TruckCameras[1].fTetherLength, TruckCameras[2].fTetherLength);
        EXPECT_EQ(0, TruckCameras[3].szId[0]) << "three cameras";

        sysmem_fReleaseFrame(system);
        obsys_ReleaseFrame(objects);
        trucks_Reset();
        EXPECT_EQ(heapFree, gameheap_GetSize()) << "the arenas are back at their marks";
        EXPECT_TRUE(info.bCanBeAI) << "its prediction data is there: it may be a computer driver";
    }
    // The flame trail's ten frames.
    for (char c = '0'; c <= '9'; c++)
        EXPECT_TRUE(obsys_Load(WithChar("TGFTRFLFX29", 10, c).c_str())) << c;
}

// The mean colour of the 5 x 5 pixels around a screen point.
std::array<int, 3> MeanAround(float sx, float sy)
{
    std::array<int, 3> sum{};
    for (int dy = -2; dy <= 2; dy++)
        for (int dx = -2; dx <= 2; dx++)
        {
            FxU16 v = glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, (int)sx + dx, (int)sy + dy);
            sum[0] += (v >> 11) * 255 / 31, sum[1] += ((v >> 5) & 63) * 255 / 63,
                sum[2] += (v & 31) * 255 / 31;
        }
    for (int& s : sum)
        s /= 25;
    return sum;
}

TEST_F(DemoTrucks, APictureOfFourTrucksShowsThemApart)
{
    // Hyena (yellow), Snake Eyes (blue), Thrasher (red, a buggy) and Stonejaw in its second paint (green).
    const struct
    {
        int truck, paint;
        int dominant; // the body colour's strongest part: 0 red, 1 green, 2 blue; -1 red and green
    } shown[4] = {{0, 0, -1}, {5, 0, 2}, {3, 0, 0}, {12, 1, 1}};
    ASSERT_TRUE(obsys_Load("TVVTIRMONB0"));
    ASSERT_TRUE(obsys_Load("TVV_TIRE_B0"));
    WorldOb_t obs[4] = {};
    for (int i = 0; i < 4; i++)
    {
        trucks_Init(shown[i].truck, shown[i].paint, &obs[i], 0);
        ASSERT_TRUE(obs[i].pMesh);
        obs[i].Orient.Pos = {{-27.0f + 18.0f * (float)i, 0, 0}};
    }
    viewport_InitToFullScreen(55000.0f, 0x38E3);
    glcount_Set(10);
    XfmCamera_t cam{};
    Vec3_t eye = {{0, 22, 52}}, target = {{0, 0, 0}}, up = {{0, 1, 0}};
    xfm_BuildLookat(&cam.Xfm, &eye, &target, &up);
    xfm_InitStack(&cam);
    glcount_Advance(1, 0);
    mesh3d_BeginXLucent();
    light_ResetVertexHeap();
    gutil_ClearFrameBuffer3(90, 140, 220);
    mesh3d_SetAmbientLight(0.85f, 0.85f, 0.85f, 1.0f);
    for (WorldOb_t& ob : obs)
        worldob_DrawObject(&ob);
    mesh3d_EndXLucent();
    grBufferSwap(0);
    const std::string dir = ::testing::TempDir() + "trelvane_trucks";
    std::filesystem::create_directories(dir);
    EXPECT_EQ(0, glidesim_WritePng((dir + "/four_trucks.png").c_str()));

    // On each truck's hood the body's colour shows; the four differ from each other and from the sky.
    std::array<std::array<int, 3>, 4> hood;
    for (int i = 0; i < 4; i++)
    {
        const Mesh3d_t* m = obs[i].pMesh;
        // The hood: ahead of the bound's centre, just under its top.
        Vec3_t p = {{obs[i].Orient.Pos.p[0], m->Bound.BoundCenter.p[1] + 0.2f,
                     m->Bound.BoundCenter.p[2] + 0.62f * m->Bound.fBoundRadius}};
        Vec3_t camera, screen;
        gutil_TransformWorldPointToCamera(&camera, &p);
        gutil_TransformCameraPointToScreen(&screen, &camera);
        hood[(size_t)i] = MeanAround(screen.p[0], screen.p[1]);
        const std::array<int, 3>& c = hood[(size_t)i];
        SCOPED_TRACE(Trucks_aInfo[shown[i].truck].pszTruckName);
        if (shown[i].dominant < 0)
        {
            EXPECT_TRUE(c[0] > c[2] + 60 && c[1] > c[2] + 60) << c[0] << " " << c[1] << " " << c[2];
        }
        else
            for (int k = 0; k < 3; k++)
            {
                if (k != shown[i].dominant)
                {
                    EXPECT_GT(c[(size_t)shown[i].dominant], c[(size_t)k] + 30)
                        << c[0] << " " << c[1] << " " << c[2];
                }
            }
    }
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < i; j++)
        {
            int d = 0;
            for (int k = 0; k < 3; k++)
                d += std::abs(hood[(size_t)i][(size_t)k] - hood[(size_t)j][(size_t)k]);
            EXPECT_GT(d, 90) << "trucks " << shown[j].truck << " and " << shown[i].truck;
        }
}
} // namespace
