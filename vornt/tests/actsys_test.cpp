// Tests of object activation on a generated loop.
//
// Object activation on a generated loop: instances made live as the viewer's sectors reach them and put back
// as they drop out, sector changes of live objects, class masks, and conversions that keep failing.
#include "world_fixture.h"
#include "vornt/engine3d/actsys.h"

#include <string>
#include <vector>

namespace
{
int ImmdToDwobCalls, ReleaseCalls;

ActsysDynamic_t* _NeverDynamic(ActsysImmd_t*)
{
    ImmdToDwobCalls++;
    return nullptr;
}

int _NeverRelease(ActsysDynamic_t*, int arg)
{
    EXPECT_EQ(0, arg);
    ReleaseCalls++;
    return 0;
}

// clang-format off
const WobTableEntry_t Table[] = {
    // flags work     draw     init     inst -> immd            immd -> dynamic         dynamic -> immd         release
    { 0,    nullptr, nullptr, nullptr, actsys_instToImmdFunc, actsys_immdToDWOBFunc, actsys_dwobToImmdFunc, nullptr },
    { 0,    nullptr, nullptr, nullptr, actsys_instToImmdFunc, _NeverDynamic,         actsys_dwobToImmdFunc, nullptr },
    { 0,    nullptr, nullptr, nullptr, actsys_instToImmdFunc, actsys_immdToDWOBFunc, actsys_dwobToImmdFunc, _NeverRelease },
};
// clang-format on

class Actsys : public WorldFixture
{
  protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        worldob_ModuleInit();
        worldlt_ModuleInit();
        Actsys_pfnPrint = PrintLog::Collect;
        Attach(w);
        ASSERT_NE(nullptr, block);
        ASSERT_EQ(1, actsys_ModuleInit((int)World_nSectors, Table, 3));
        crate.Bound.fBoundRadius = 1.0f;
        ImmdToDwobCalls = ReleaseCalls = 0;
        Messages().clear();
    }
    void TearDown() override
    {
        worldob_Free();
        Actsys_pfnPrint = PrintLog::Ignore;
        WorldFixture::TearDown();
    }
    // An activation-managed instance of type row, class cls, on the centre line at s sectors; its immediate
    // record filed in its sector.
    ActsysImmd_t* Instance(WorldInstance_t* in, float s, int row = 0, uint16_t cls = 1)
    {
        *in = WorldInstance_t{};
        auto p = worldgen::CentrePoint(w, s);
        in->pos = Vec3_t{{p[0], 0.5f, p[1]}};
        in->angle_y = 0x4000;
        in->flags = 0x400 | 0x1;
        in->id = (uint16_t)row;
        in->args2 = (uint16_t)(cls << 13);
        in->scale = 1.0f;
        in->mesh = &crate;
        ActsysImmd_t* immd = actsys_instToImmdFunc(in);
        EXPECT_NE(nullptr, immd);
        actsys_Add(immd, (int)s % (int)World_nSectors);
        return immd;
    }
    // The instance's live record, made with the viewer in its sector.
    ActsysDynamic_t* Live(WorldInstance_t* in, float s)
    {
        Instance(in, s);
        Frame((int)s);
        EXPECT_EQ(1u, Worldob_List.nCount);
        return (ActsysDynamic_t*)linklist_GetHead(&State((int)s).DynamicList);
    }
    // One frame with the viewer in sector k.
    void Frame(int k, uint16_t bits = 1)
    {
        actsys_PerFrameStart();
        actsys_ViewerInSector(Sector(k), bits);
        actsys_Work();
    }
    ActsysSector_t& State(int k)
    {
        return actsys_SectList[k];
    }
    worldgen::World w;
    Mesh3d_t crate{};
};

TEST_F(Actsys, TheCrateBecomesLiveAsTheViewerComesNearAndIsPutBackAsTheViewerLeaves)
{
    WorldInstance_t in;
    Instance(&in, 4.5f);
    Frame(0); // sectors 6, 7, 0, 1, 2 are in range
    EXPECT_EQ(1u, State(4).InstanceList.nCount);
    EXPECT_EQ(0u, Worldob_List.nCount);

    Frame(2); // now 4 is
    ASSERT_EQ(1u, Worldob_List.nCount);
    ASSERT_EQ(1u, State(4).DynamicList.nCount);
    EXPECT_EQ(0u, State(4).InstanceList.nCount);
    auto* d = (ActsysDynamic_t*)linklist_GetHead(&State(4).DynamicList);
    EXPECT_EQ(&d->Wob, linklist_GetHead(&Worldob_List));
    EXPECT_EQ(ACTSYS_STATE_DYNAMIC, d->Head.nState);
    EXPECT_EQ(4, d->Head.nSector);
    EXPECT_EQ((uint32_t)(WORLDOB_FLAG_NO_BODY | WORLDOB_FLAG_NO_DRAW | WORLDOB_FLAG_ACTIVATION),
              d->Wob.nFlags);
    EXPECT_EQ(in.pos.p[0], d->Wob.Orient.Pos.p[0]);
    EXPECT_EQ(Sector(4), d->Wob.Tws.pCenterSector);
    EXPECT_NEAR(1.0f, d->Wob.Orient.Rot.m[0][2] * d->Wob.Orient.Rot.m[0][2], 1e-6f) << "a quarter turn";

    // Staying in range keeps it live, whatever its countdown.
    d->nCountdown = 0;
    Frame(3);
    Frame(2);
    EXPECT_EQ(1u, Worldob_List.nCount);

    // The object rolls on into sector 5 (still in range), then the viewer walks back.
    auto p = worldgen::CentrePoint(w, 5.5f);
    d->Wob.Orient.Pos = Vec3_t{{p[0], 0.5f, p[1]}};
    worldob_UpdateTrackingWorldSphere(&d->Wob, 0);
    EXPECT_EQ(5, d->Head.nSector);
    EXPECT_EQ(1u, State(5).DynamicList.nCount);
    Frame(3);
    EXPECT_EQ(1u, Worldob_List.nCount);
    Frame(0); // 5 dropped out: put back at once
    EXPECT_EQ(0u, Worldob_List.nCount);
    EXPECT_EQ(0u, State(5).DynamicList.nCount);
    ASSERT_EQ(1u, State(5).InstanceList.nCount);
    EXPECT_EQ(p[0], in.pos.p[0]) << "the instance keeps where the object went";
    EXPECT_EQ(0, Tws_nIntersectsInUse);

    Frame(4); // and live again when the viewer returns
    EXPECT_EQ(1u, Worldob_List.nCount);
    EXPECT_EQ(p[1], ((WorldOb_t*)linklist_GetHead(&Worldob_List))->Orient.Pos.p[2]);
}

TEST_F(Actsys, ALiveObjectThatLeavesForASectorOutOfRangeIsPutBackWithItsCountdown)
{
    WorldInstance_t in;
    ActsysDynamic_t* d = Live(&in, 1.5f);
    d->nCountdown = 2;
    auto p = worldgen::CentrePoint(w, 4.5f); // out of the viewer's range
    d->Wob.Orient.Pos = Vec3_t{{p[0], 0.5f, p[1]}};
    worldob_UpdateTrackingWorldSphere(&d->Wob, 0);
    EXPECT_TRUE(d->Head.nState & ACTSYS_ON_CONVERSION_LIST);
    Frame(0);
    Frame(0);
    EXPECT_EQ(1u, Worldob_List.nCount) << "two passes waited";
    Frame(0);
    EXPECT_EQ(0u, Worldob_List.nCount);
    EXPECT_EQ(1u, State(4).InstanceList.nCount);
}

TEST_F(Actsys, AnObjectOutsideEverySectorWaitsUntilItIsInsideOne)
{
    WorldInstance_t in;
    ActsysDynamic_t* d = Live(&in, 1.5f);
    d->Wob.Orient.Pos = Vec3_t{{0.0f, 0.5f, 0.0f}}; // the middle of the loop
    worldob_UpdateTrackingWorldSphere(&d->Wob, 0);
    EXPECT_EQ(-1, d->Head.nSector);
    Frame(0);
    EXPECT_EQ(1u, Worldob_List.nCount);
    EXPECT_EQ(
        std::vector<std::string>{
            "actsys_Work: No sector to put intermediate object into!  Postponing conversion...\r\n"},
        Messages());
    auto p = worldgen::CentrePoint(w, 4.5f);
    d->Wob.Orient.Pos = Vec3_t{{p[0], 0.5f, p[1]}};
    worldob_UpdateTrackingWorldSphere(&d->Wob, 0);
    Frame(0);
    EXPECT_EQ(0u, Worldob_List.nCount);
    EXPECT_EQ(1u, State(4).InstanceList.nCount);
}

TEST_F(Actsys, TheClassMaskIsShiftedAsASignedWord)
{
    struct Case
    {
        uint16_t cls, bits;
        bool live;
    };
    // clang-format off
    const Case cases[] = {
        // class  bits    live
        {  1,     0x1,    true  },
        {  1,     0x2,    false },
        {  2,     0x1,    false },
        {  3,     0x2,    true  },
        {  4,     0x8,    true  }, // 4 reaches every bit above bit 2
        {  4,     0x3,    false },
        {  5,     0x100,  true  },
        {  7,     0x8000, true  },
        {  0,     0xFFFF, false },
    };
    // clang-format on
    for (const Case& c : cases)
    {
        ASSERT_EQ(1, actsys_ModuleInit((int)World_nSectors, Table, 3));
        WorldInstance_t in;
        Instance(&in, 0.5f, 0, c.cls);
        Frame(0, c.bits);
        EXPECT_EQ(c.live ? 1u : 0u, Worldob_List.nCount) << c.cls << " " << c.bits;
        worldob_Free();
        worldob_InitSystem();
    }
}

TEST_F(Actsys, ConversionsThatKeepFailingArePostponedAndThePassEnds)
{
    WorldInstance_t a, b, c;
    Instance(&a, 2.5f, 1);
    Instance(&b, 2.6f, 1);
    Instance(&c, 2.7f, 0);
    Frame(2);
    EXPECT_EQ(2, ImmdToDwobCalls) << "each failing record tried once a pass";
    EXPECT_EQ(2u, Messages().size());
    EXPECT_EQ("actsys_Work: immdToDwobFunc returned NULL!  Postponing conversion...\r\n", Messages()[0]);
    EXPECT_EQ(2u, State(2).InstanceList.nCount);
    EXPECT_EQ(1u, Worldob_List.nCount);
    Frame(2);
    EXPECT_EQ(4, ImmdToDwobCalls) << "and again on later frames";
}

TEST_F(Actsys, AReleaseThatKeepsFailingWaitsForTheNextPass)
{
    WorldInstance_t a, b;
    Instance(&a, 2.5f, 2, 1)->Head.nActivation |= ACTSYS_RELEASE_PATH;
    Instance(&b, 2.6f, 2, 1)->Head.nActivation |= ACTSYS_RELEASE_PATH;
    Frame(2);
    ASSERT_EQ(2u, Worldob_List.nCount);
    Frame(6); // out of range
    EXPECT_EQ(2, ReleaseCalls);
    EXPECT_EQ(2u, State(2).DynamicList.nCount);
    Frame(6);
    EXPECT_EQ(4, ReleaseCalls);

    // A table without a release function puts such an object back the ordinary way.
    ASSERT_EQ(1, actsys_ModuleInit((int)World_nSectors, Table, 3));
    worldob_Free();
    worldob_InitSystem();
    WorldInstance_t c;
    Instance(&c, 2.5f, 0, 1)->Head.nActivation |= ACTSYS_RELEASE_PATH;
    Frame(2);
    ASSERT_EQ(1u, Worldob_List.nCount);
    Frame(6);
    EXPECT_EQ(0u, Worldob_List.nCount);
    EXPECT_EQ(1u, State(2).InstanceList.nCount);
}

TEST_F(Actsys, RemovingAWaitingRecordTakesItOffTheConversionList)
{
    WorldInstance_t in;
    ActsysDynamic_t* d = Live(&in, 2.5f);
    d->nCountdown = 5;
    Frame(6);
    ASSERT_TRUE(d->Head.nState & ACTSYS_ON_CONVERSION_LIST);
    actsys_Remove(d);
    EXPECT_EQ(0u, State(2).DynamicList.nCount);
    worldob_Delete(&d->Wob);
    for (int i = 0; i < 8; i++)
        Frame(6); // nothing left to convert
    EXPECT_EQ(0u, State(2).InstanceList.nCount);
}

TEST(ActsysFlags, InstanceFlagsMapToWorldObjectFlags)
{
    // clang-format off
    const struct { uint32_t in, out; } cases[] = {
        { 0x0000, 0x2000 },
        { 0x0001, 0x2002 },
        { 0x0002, 0x2020 },
        { 0x0004, 0x2000 },
        { 0x0020, 0x2040 },
        { 0x0800, 0x6000 },
        { 0x1800, 0x6000 },
        { 0x2000, 0xA000 },
        { 0x0400, 0x2400 },
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(c.out, actsys_ConvertInstanceFlagsToWorldobFlags(c.in)) << std::hex << c.in;
}
} // namespace
