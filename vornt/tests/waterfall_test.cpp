// Tests of waterfalls on a generated strip.
//
// Waterfalls on a generated strip: columns by width, the fall time, falls refused for want of a horizontal
// flow, too many rows or non-finite values, the table running out, one draw a frame from two sectors, and
// the sheet and its mist on the board (pictures in the test's root).
#include "world_fixture.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/waterfall.h"

#include <cmath>
#include <string>

namespace
{
class Waterfall : public WorldOn<MeshDrawTest>
{
  protected:
    void SetUp() override
    {
        WorldOn<MeshDrawTest>::SetUp();
        Waterfall_pfnPrint = PrintLog::Collect;
        ASSERT_EQ(1, waterfall_ModuleInit());
        w.loop = false;
        w.length = 100;
        w.sectors = 6;
        r2gen::Archive a;
        worldgen::Write(a, "HWORLD___00", w);
        AddTexture(a, "TFALLSHT_A0");
        AddTexture(a, "TFALLMST_A0");
        ASSERT_EQ(0, Open(a));
        block = (WorldBlock_t*)obsys_Load("HWORLD___00");
        ASSERT_NE(nullptr, block);
        ASSERT_EQ(1, world_Attach(block));
        TexDef_t* textures[4] = {(TexDef_t*)obsys_Load("TFALLSHT_A0"), nullptr, nullptr,
                                 (TexDef_t*)obsys_Load("TFALLMST_A0")};
        waterfall_SpecifyDefaultTextures(textures, 4);
    }
    void TearDown() override
    {
        waterfall_DeleteAll();
        Waterfall_pfnPrint = PrintLog::Ignore;
        WorldOn<MeshDrawTest>::TearDown();
    }
    // A fall at the lip (0, 30, 200) over the strip's middle, flowing along +z.
    Waterfall_t* Make(float width, float height, uint32_t flags = 0, Vec3_t dir = {{0, 0, 1}})
    {
        const Vec3_t pos = {{0.0f, 30.0f, 200.0f}};
        return waterfall_InitInstance(&pos, width, height, &dir, flags);
    }
    // The lit pixels of a frame that draws the falls through the world drawing's two calls.
    int DrawFrame(Waterfall_t* wf, const std::string& picture = "")
    {
        BeginFrame();
        xfm_InitStack(&cam);
        mesh3d_SetAmbientLight(1, 1, 1, 1);
        waterfall_SetWhiteSat(0.2f);
        waterfall_Draw(wf);
        waterfall_DrawWaterfallMist();
        EndFrame();
        if (!picture.empty())
        {
            EXPECT_EQ(0, glidesim_WritePng((root.path() + "/" + picture).c_str()));
        }
        int lit = 0;
        for (int y = 0; y < 400; y += 2)
            for (int x = 0; x < 512; x += 2)
            {
                const Rgb p = Pixel(x, y);
                lit += p[0] + p[1] + p[2] > 30;
            }
        return lit;
    }
    worldgen::World w;
};

TEST_F(Waterfall, ColumnsFollowTheWidthUpToTwenty)
{
    struct Case
    {
        float width;
        int columns;
        bool warned;
    };
    // clang-format off
    const Case cases[] = {
        // width  columns  warned
        {  100,    2,       false },
        {  250,    3,       false },
        {  2279,   19,      false },
        {  2400,   20,      true  },
        {  9000,   20,      true  },
        {  1e6f,   20,      true  },
    };
    // clang-format on
    for (const Case& c : cases)
    {
        Messages().clear();
        Waterfall_t* wf = Make(c.width, 30.0f);
        ASSERT_NE(nullptr, wf) << c.width;
        EXPECT_EQ(c.columns, wf->nColumns) << c.width;
        EXPECT_FLOAT_EQ(c.width / (float)c.columns, wf->fColumnWidth) << c.width;
        EXPECT_EQ(c.warned, Printed("WARNING: Waterfall too wide. Truncated.")) << c.width;
        waterfall_Delete(wf);
        EXPECT_EQ(0, wf->bInUse);
    }
}

TEST_F(Waterfall, AHorizontalFlowFallsItsHeightInTheBallisticTime)
{
    Waterfall_t* wf = Make(60.0f, 100.0f);
    ASSERT_NE(nullptr, wf);
    EXPECT_FLOAT_EQ(2.5f, wf->fFallTime); // 16 t^2 = 100
    EXPECT_FLOAT_EQ(40.0f, std::fabs(wf->LaunchVel.p[1]));
    EXPECT_FLOAT_EQ(0.375f, wf->fRowTime); // 15 ft of 40 ft/s
    EXPECT_EQ(8, wf->nRows);               // trunc(2.5 / 0.375) + 2
    // The bound reaches from the lip down past the foot.
    EXPECT_FLOAT_EQ(0.0f, wf->Bound.aBoundPoints[0].p[1]);
    EXPECT_LT(wf->Bound.aBoundPoints[2].p[1], -100.0f);
}

TEST_F(Waterfall, FallsThatCannotBeBuiltAreRefused)
{
    const float nan = std::nanf("");
    struct Case
    {
        const char* what;
        float width, height;
        Vec3_t dir;
        const char* message; // "" for none
    };
    // clang-format off
    const Case cases[] = {
        { "no width",             0,    30,   {{0, 0, 1}},     ""                                  },
        { "negative height",      30,   -5,   {{0, 0, 1}},     ""                                  },
        { "straight down",        30,   30,   {{0, -1, 0}},    "without a horizontal part"          },
        { "no direction",         30,   30,   {{0, 0, 0}},     "without a horizontal part"          },
        { "too high",             30,   1e6f, {{0, 0, 1}},     "more than"                          },
        { "not a number",         30,   30,   {{nan, 0, 1}},   "bad position"                       },
        { "endless width",        INFINITY, 30, {{0, 0, 1}},   "bad position"                       },
    };
    // clang-format on
    for (const Case& c : cases)
    {
        Messages().clear();
        EXPECT_EQ(nullptr, Make(c.width, c.height, 0, c.dir)) << c.what;
        if (*c.message)
        {
            EXPECT_TRUE(Printed(c.message)) << c.what;
        }
    }
    for (const Waterfall_t& wf : Waterfall_aTable)
        EXPECT_EQ(0, wf.bInUse);
}

TEST_F(Waterfall, TheTableHoldsFifteen)
{
    for (int i = 0; i < WATERFALL_MAX; i++)
        EXPECT_NE(nullptr, Make(30.0f, 30.0f)) << i;
    EXPECT_EQ(nullptr, Make(30.0f, 30.0f));
    waterfall_DeleteAll();
    EXPECT_NE(nullptr, Make(30.0f, 30.0f));
}

TEST_F(Waterfall, AWorldAttachedInPlaceOfOneNeverDetachedForgetsItsFalls)
{
    // The falls of the first attach lie in its intersection pool, which the second attach replaces.
    ASSERT_NE(nullptr, Make(30.0f, 30.0f));
    ASSERT_NE(nullptr, Make(20.0f, 30.0f));
    ASSERT_EQ(1, world_Attach(block));
    for (const Waterfall_t& wf : Waterfall_aTable)
        EXPECT_EQ(0, wf.bInUse);
    for (int s = 0; s < w.sectors; s++)
        EXPECT_EQ(0u, Sector(s)->pSectorCache->aIntersectList[TWS_TYPE_WATERFALL].nCount);
    // The new world's falls come and go as ever.
    Waterfall_t* wf = Make(30.0f, 30.0f);
    ASSERT_NE(nullptr, wf);
    waterfall_DeleteAll();
    EXPECT_EQ(0, wf->bInUse);
}

TEST_F(Waterfall, AFallInTwoSectorsIsDrawnOnceAFrame)
{
    Waterfall_t* wf = Make(30.0f, 30.0f);
    ASSERT_NE(nullptr, wf);
    int sectors = 0;
    for (int s = 0; s < w.sectors; s++)
        sectors += Sector(s)->pSectorCache->aIntersectList[TWS_TYPE_WATERFALL].nCount != 0;
    ASSERT_GE(sectors, 2);
    Look({{0, 15, 330}}, {{0, 15, 220}});
    glcount_Advance(1, 0);
    for (int s = 0; s < w.sectors; s++)
        world_DrawWaterfallsInSector(Sector(s));
    EXPECT_EQ(1, waterfall_GetMistCount());
    waterfall_DrawWaterfallMist();
    EXPECT_EQ(0, waterfall_GetMistCount());
}

TEST_F(Waterfall, TheSheetAndItsMistShowAndHiddenFallsDoNot)
{
    Look({{0, 15, 330}}, {{0, 15, 220}});
    Waterfall_t* wf = Make(40.0f, 30.0f);
    ASSERT_NE(nullptr, wf);
    const int withMist = DrawFrame(wf, "waterfall_sheet_and_mist.png");
    EXPECT_GT(withMist, 200);
    wf->nFlags = WATERFALL_FLAG_NO_MIST;
    const int sheetOnly = DrawFrame(wf, "waterfall_sheet.png");
    EXPECT_GT(sheetOnly, 100);
    EXPECT_GT(withMist, sheetOnly); // the puffs at its foot
    wf->nFlags = WATERFALL_FLAG_HIDDEN;
    EXPECT_EQ(0, DrawFrame(wf));
}

TEST_F(Waterfall, TheCurtainWidensTowardItsFoot)
{
    Look({{0, 15, 330}}, {{0, 15, 220}});
    Waterfall_t* plain = Make(40.0f, 30.0f, WATERFALL_FLAG_NO_MIST);
    const int narrow = DrawFrame(plain);
    waterfall_Delete(plain);
    Waterfall_t* curtain = Make(40.0f, 30.0f, WATERFALL_FLAG_NO_MIST | WATERFALL_FLAG_CURTAIN);
    EXPECT_FLOAT_EQ(35.0f, curtain->Bound.aBoundPoints[1].p[0]); // (40 + 30) / 2
    EXPECT_GT(DrawFrame(curtain, "waterfall_curtain.png"), narrow);
}
} // namespace
