// Tests of texture memory.
//
// Texture memory: placement on the texture units, the split of mip chains, release to a mark, selection
// through the shadow copies, and textures the board cannot take or has no room for.
#include "vornt/engine3d/tmem.h"

#include "board_fixture.h"

#include <cstring>

namespace
{
// Each unit's memory ends at this address, so the cases write a nearly full unit as kMax minus the
// bytes left on it.
constexpr uint32_t kMax = 0x400000; // the default board: 4 MB per unit
constexpr uint32_t k256Bytes = 256 * 256 * 2;

class Tmem : public BoardTest
{
  protected:
    // Empty table, free pointers where a case wants them.
    static void Place(uint32_t free0, uint32_t free1)
    {
        // The pointers are set after the release because a release puts free pointers back itself;
        // in the other order the chosen values would be lost.
        tmem_ReleaseAll();
        tmem_anFreePtr[0] = free0;
        tmem_anFreePtr[1] = free1;
    }
};

TEST_F(Tmem, ASingleTextureGoesWhereItWastesLeastThenWhereMostRoomIsLeft)
{
    struct Case
    {
        const char* name;
        uint32_t free0, free1;
        // -1 lets the loader choose the unit. A unit asked for by number is binding: with unit 1
        // full the load fails although unit 0 is empty.
        int tmu;
        int unit;       // -1: not loaded
        uint32_t start; // on that unit
    };
    // The texture takes 0x20000 bytes and must not straddle 0x200000. From 0x1F0000 it would end
    // at 0x210000, so it would have to move up to 0x200000 and waste 0x10000 bytes; unit 1 at
    // 0x100000 wastes none and wins. With equal waste the unit with the lower free pointer wins,
    // and a full tie goes to unit 0.
    const Case cases[] = {
        {"both empty: unit 0", 0, 0, -1, 0, 0},
        {"unit 0 would cross 2 MB", 0x1F0000, 0x100000, -1, 1, 0x100000},
        {"equal waste, equal room: unit 0 at the boundary", 0x1F0000, 0x1F0000, -1, 0, 0x200000},
        {"more room on unit 1", 0x300000, 0x280000, -1, 1, 0x280000},
        {"only unit 1 fits", kMax - 1000, 0x390000, -1, 1, 0x390000},
        {"neither fits", kMax - 1000, kMax - 8, -1, -1, 0},
        {"unit 1 asked for and full", 0, kMax - 8, 1, -1, 0},
        {"unit 1 asked for", 0, 0x10000, 1, 1, 0x10000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Place(c.free0, c.free1);
        TexDef_t* def = tmem_LoadTexture("TBIG_____A0", 256, 256, GR_TEXFMT_RGB_565, nullptr, c.tmu, nullptr);
        if (c.unit < 0)
        {
            EXPECT_EQ(nullptr, def);
            EXPECT_EQ(0, tmem_obsys_GetBlock()); // the entry was given back
            // A refused load must leave both pointers alone, or each failure would use up texture
            // memory.
            EXPECT_EQ(c.free0, tmem_anFreePtr[0]);
            EXPECT_EQ(c.free1, tmem_anFreePtr[1]);
            continue;
        }
        ASSERT_NE(nullptr, def);
        EXPECT_EQ(c.unit, def->nTmuLoadIndex);
        EXPECT_EQ(c.start, def->aTMUTexInfo[c.unit].nTmemStartAddress);
        EXPECT_EQ(k256Bytes, def->aTMUTexInfo[c.unit].nTextureBytes);
        EXPECT_EQ(0u, def->aTMUTexInfo[c.unit ^ 1].nTextureBytes);
        // Bytes skipped to reach the boundary lie before the start address, so they are not part
        // of the texture's size: a start at 0x200000 leaves the pointer at 0x220000.
        EXPECT_EQ(c.start + k256Bytes, tmem_anFreePtr[c.unit]);
    }
}

TEST_F(Tmem, AMipChainIsSplitByLevelParityOverTheUnits)
{
    // 256x256 565: even levels 256, 64, 16, 4, 1 and odd levels 128, 32, 8, 2.
    const uint32_t even = (131072 + 8192 + 512 + 32 + 2 + 7) & ~7u, odd = 32768 + 2048 + 128 + 8;
    struct Case
    {
        const char* name;
        uint32_t free0, free1;
        // -1 means that the load must fail.
        int evenUnit;
    };
    // The even levels need 139816 bytes and the odd ones 34952. With 50000 bytes left, unit 0 can
    // take only the odd levels, so the halves swap. With 1000 left on unit 1 neither half fits
    // there, and the load fails even though unit 0 is empty. From 0x1F0000 the even levels would
    // cross 2 MB but the odd ones end at 0x1F8888, so swapping avoids the waste.
    const Case cases[] = {
        {"equal: even levels on unit 0", 0, 0, 0},
        {"unit 0 cannot take the even levels", kMax - 50000, 0, 1},
        {"unit 1 cannot take the odd levels", 0, kMax - 1000, -1},
        {"less waste with the even levels on unit 1", 0x1F0000, 0x100000, 1},
        {"equal waste, more room for the even levels on unit 1", 0x100000, 0x80000, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Place(c.free0, c.free1);
        TexDef_t* def = tmem_LoadMipmap("MCHAIN___A0", 256, 256, GR_TEXFMT_RGB_565, nullptr, nullptr);
        if (c.evenUnit < 0)
        {
            EXPECT_EQ(nullptr, def);
            continue;
        }
        ASSERT_NE(nullptr, def);
        EXPECT_EQ(TMEM_SPLIT, def->nTmuLoadIndex);
        EXPECT_EQ(c.evenUnit == 1, def->bOddLODsOnTMU0);
        EXPECT_EQ(GR_LOD_256, def->TexInfo.largeLod);
        EXPECT_EQ(GR_LOD_1, def->TexInfo.smallLod);
        EXPECT_EQ(GR_MIPMAPLEVELMASK_EVEN, def->aTMUTexInfo[c.evenUnit].nEvenOdd);
        EXPECT_EQ(even, def->aTMUTexInfo[c.evenUnit].nTextureBytes);
        EXPECT_EQ(GR_MIPMAPLEVELMASK_ODD, def->aTMUTexInfo[c.evenUnit ^ 1].nEvenOdd);
        EXPECT_EQ(odd, def->aTMUTexInfo[c.evenUnit ^ 1].nTextureBytes);
    }
}

TEST_F(Tmem, OnAOneUnitBoardAMipChainLoadsItsLargestLevelOnly)
{
    // The board is closed first so that Open can start it again with the changed configuration,
    // which reports one texture unit.
    init3dfx_Shutdown();
    GrHwConfiguration hw;
    glidesim_DefaultHardware(&hw);
    hw.SSTs[0].sstBoard.VoodooConfig.nTexelfx = 1;
    Open(&hw);
    EXPECT_EQ(1, Tmem_nTMUCount);
    EXPECT_EQ(0, Init3dfx_anTMUMaxAddress[1]);
    TexDef_t* def = tmem_LoadMipmap("MCHAIN___A0", 64, 32, GR_TEXFMT_RGB_565, nullptr, nullptr);
    ASSERT_NE(nullptr, def);
    EXPECT_EQ(0, def->nTmuLoadIndex);
    // Equal largest and smallest levels mean that the chain was cut to one level; its size is 64 *
    // 32 texels of 2 bytes, 4096 in all.
    EXPECT_EQ(def->TexInfo.largeLod, def->TexInfo.smallLod);
    EXPECT_EQ(64u * 32 * 2, def->aTMUTexInfo[0].nTextureBytes);
}

TEST_F(Tmem, ReleasingToAMarkRestoresTheFreePointersOfThatMoment)
{
    tmem_LoadTexture("TA_______A0", 64, 64, GR_TEXFMT_RGB_565, nullptr, 0, nullptr);
    tmem_LoadTexture("TB_______K0", 32, 32, GR_TEXFMT_P_8, nullptr, 1, nullptr);
    // The mark is the number of table entries in use, so a release to it drops the entries loaded
    // later. The free pointers are noted here because the release must bring them back to these
    // values.
    const int mark = tmem_obsys_GetBlock();
    const uint32_t free0 = tmem_anFreePtr[0], free1 = tmem_anFreePtr[1];
    TexDef_t* c = tmem_LoadTexture("TC_______A0", 128, 128, GR_TEXFMT_RGB_565, nullptr, -1, nullptr);
    tmem_LoadMipmap("MD_______A0", 64, 64, GR_TEXFMT_RGB_565, nullptr, nullptr);
    // The texture about to be released is made current, so that the release has a stale current
    // texture to clear.
    tmem_Select(c);
    tmem_obsys_ReleaseBlock(mark, nullptr);
    EXPECT_EQ(mark, tmem_obsys_GetBlock());
    EXPECT_EQ(free0, tmem_anFreePtr[0]);
    EXPECT_EQ(free1, tmem_anFreePtr[1]);
    EXPECT_EQ(nullptr, tmem_GetCurrentTexdef());
    // Names are looked up without regard to case. The next check finds a kept texture by its
    // lower-case name, which shows that this null comes from the release and not from the
    // spelling.
    EXPECT_EQ(nullptr, tmem_FindTexture("tc_______a0"));
    EXPECT_NE(nullptr, tmem_FindTexture("tb_______k0"));
    tmem_obsys_ReleaseBlock(0, nullptr);
    EXPECT_EQ(0u, tmem_anFreePtr[0]);
    EXPECT_EQ(0u, tmem_anFreePtr[1]);
}

TEST_F(Tmem, SelectingTheCurrentTextureAgainMakesNoBoardCall)
{
    TexDef_t* a = tmem_LoadTexture("TA_______K0", 8, 8, GR_TEXFMT_RGB_565, nullptr, 1, nullptr);
    // Calls() hands over the recorded board calls and empties the record, so what follows sees
    // only calls made after this point.
    Calls();
    EXPECT_EQ(1, tmem_Select(a));
    EXPECT_EQ((std::vector<std::string>{"grTexMipMapMode(0, 0, 0)", "grTexMipMapMode(1, 0, 0)",
                                        "grTexSource(1, 0x0, 3)", "grTexCombine(0, 3, 8, 3, 8, 0, 0)"}),
              Calls());
    EXPECT_EQ(1, tmem_Select(a));
    EXPECT_TRUE(Calls().empty());
    // Zero is also the number of a unit, so the result alone does not tell a null texture from one
    // on unit 0.
    EXPECT_EQ(0, tmem_Select(nullptr));
}

TEST_F(Tmem, APaletteChangedInPlaceIsDownloadedAgainAtTheNextSelection)
{
    static uint32_t palette[256];
    static const uint8_t texels[4] = {0, 1, 2, 3};
    // Both textures share one palette address, and its contents stay the same throughout. The
    // second download below therefore comes from tmem_PaletteChange and not from a comparison of
    // colours.
    TexDef_t* a = tmem_LoadTexture("TPAL_____A0", 2, 2, GR_TEXFMT_P_8, texels, 0, palette);
    TexDef_t* b = tmem_LoadTexture("TPAL2____A0", 2, 2, GR_TEXFMT_P_8, texels, 0, palette);
    tmem_Select(a);
    EXPECT_EQ(2, glidesim_TraceCount("grTexDownloadTable")); // both units
    Calls();
    tmem_Select(b); // the same palette: not sent again
    EXPECT_EQ(0, glidesim_TraceCount("grTexDownloadTable"));
    tmem_PaletteChange(a, palette);
    tmem_Select(a);
    EXPECT_EQ(2, glidesim_TraceCount("grTexDownloadTable"));
}

// A palette kept in object memory that a release gives back may be overwritten there: the next texture whose
// palette lies at that address has its table sent again. A release above it keeps it known.
TEST_F(Tmem, APaletteInReleasedArenaMemoryIsSentAgain)
{
    static uint32_t arena[3 * 256];
    // The palette fills the middle third, which leaves arena memory both below and above it for
    // the two releases.
    uint32_t* palette = arena + 256;
    static const uint8_t texels[4] = {0, 1, 2, 3};
    const int mark = tmem_obsys_GetBlock();
    tmem_Select(tmem_LoadTexture("TPAL_____A0", 2, 2, GR_TEXFMT_P_8, texels, 0, palette));
    const int kept = tmem_obsys_GetBlock();
    // The released memory begins exactly where the palette ends, the closest a release can come
    // without touching it.
    tmem_obsys_ReleaseBlock(kept, arena + 512); // object memory above the palette
    Calls();
    TexDef_t* same = tmem_LoadTexture("TPAL2____A0", 2, 2, GR_TEXFMT_P_8, texels, 0, palette);
    tmem_Select(same);
    EXPECT_EQ(0, glidesim_TraceCount("grTexDownloadTable")) << "the palette's memory was kept";

    // This release starts below the palette and so covers it. The address passed to the next load
    // is the same as before, but what lies there can no longer be taken as already sent.
    tmem_obsys_ReleaseBlock(mark, arena); // object memory from below the palette
    Calls();
    tmem_Select(tmem_LoadTexture("TPAL3____A0", 2, 2, GR_TEXFMT_P_8, texels, 0, palette));
    EXPECT_EQ(2, glidesim_TraceCount("grTexDownloadTable"));
}

TEST_F(Tmem, TileModesOfATwinsTextureAreSetOnBothUnits)
{
    TexDef_t* twins = tmem_LoadTextureTwins("TTWIN____A0", 16, 16, GR_TEXFMT_RGB_565, nullptr, nullptr);
    ASSERT_NE(nullptr, twins);
    Calls();
    // The tile flags run opposite to Glide's clamp modes: 0 for s becomes clamp (1), and 1 for t
    // becomes wrap (0). Twins lie on both units, so each unit gets the call.
    tmem_SetTileMode(twins, 0, 1);
    EXPECT_EQ((std::vector<std::string>{"grTexClampMode(0, 1, 0)", "grTexClampMode(1, 1, 0)"}), Calls());
    tmem_SetTileMode(twins, 0, 1);
    EXPECT_TRUE(Calls().empty());
    int s, t;
    tmem_GetTileMode(twins, &s, &t);
    EXPECT_EQ(0, s);
    EXPECT_EQ(1, t);
}

TEST_F(Tmem, AfterATwinsSelectionTheFormerCurrentTextureIsSourcedAgain)
{
    TexDef_t* a = tmem_LoadTexture("TA_______A0", 8, 8, GR_TEXFMT_RGB_565, nullptr, 0, nullptr);
    TexDef_t* twins = tmem_LoadTextureTwins("TTWIN____A0", 16, 16, GR_TEXFMT_RGB_565, nullptr, nullptr);
    tmem_Select(a);
    tmem_SelectTextureTwins(twins);
    EXPECT_EQ(TMEM_TWINS, twins->nTmuSelIndex);
    Calls();
    // The twins selection has pointed the units at other memory. If the first texture still
    // counted as current, this call would be skipped and the twins' texels drawn in its place.
    tmem_Select(a);
    EXPECT_EQ(1, glidesim_TraceCount("grTexSource"));
}

TEST_F(Tmem, WithoutMipMappingASplitChainIsDrawnFromTheUnitHoldingItsLargestLevel)
{
    for (unsigned side : {128u, 64u}) // largest level odd (128) and even (64)
    {
        SCOPED_TRACE(side);
        tmem_ReleaseAll();
        // From here neither half of either chain reaches 2 MB, so the waste is equal and the
        // greater room on unit 1 draws the even levels there.
        tmem_anFreePtr[0] = 0x1F0000; // the even levels go to unit 1, so unit 0 holds the odd ones
        TexDef_t* def = tmem_LoadMipmap("MCHAIN___A0", side, side, GR_TEXFMT_RGB_565, nullptr, nullptr);
        ASSERT_NE(nullptr, def);
        ASSERT_TRUE(def->bOddLODsOnTMU0);
        // The switch is global, so it is put back straight after the selection, before any check,
        // and cannot leak into the next pass or another test.
        Tmem_bDisableMipmapping = 1;
        int unit = tmem_Select(def);
        Tmem_bDisableMipmapping = 0;
        EXPECT_EQ(side == 128 ? 0 : 1, unit);
        // The unit used must hold the largest level. For 128 that is unit 0 with the odd levels,
        // which leaves the even mask as the remainder; for 64 it is the other way round.
        EXPECT_EQ(GR_MIPMAPLEVELMASK_BOTH & ~def->aTMUTexInfo[unit].nEvenOdd,
                  side == 128 ? GR_MIPMAPLEVELMASK_EVEN : GR_MIPMAPLEVELMASK_ODD);
    }
}

TEST_F(Tmem, TexturesTheBoardCannotTakeAreRefusedWithADiagnostic)
{
    struct Case
    {
        unsigned width, height;
        int format;
        const char* diagnostic;
    };
    // The sizes fail in different ways: 3 is no power of two, 512 is over the 256 limit, 16 to 1
    // is narrower than the 8 to 1 limit, and 0 is empty.
    const Case cases[] = {
        {3, 2, GR_TEXFMT_RGB_565, "a size the board cannot take"},
        {512, 256, GR_TEXFMT_RGB_565, "a size the board cannot take"},
        {16, 1, GR_TEXFMT_RGB_565, "a size the board cannot take"},
        {0, 4, GR_TEXFMT_RGB_565, "a size the board cannot take"},
        {8, 8, GR_TEXFMT_YIQ_422, "texel format 1"},
        {8, 8, 6, "texel format 6"},
        {8, 8, GR_TEXFMT_AYIQ_8422, "texel format 9"},
        {8, 8, 15, "texel format 15"},
        {8, 8, 16, "texel format 16"},
    };
    const int mark = tmem_obsys_GetBlock();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.diagnostic);
        // Several cases expect the same text, so without this a line printed for an earlier case
        // would satisfy a later one.
        Lines().clear();
        EXPECT_EQ(nullptr,
                  tmem_LoadTexture("TBAD_____A0", c.width, c.height, c.format, nullptr, -1, nullptr));
        EXPECT_EQ(nullptr, tmem_LoadMipmap("MBAD_____A0", c.width, c.height, c.format, nullptr, nullptr));
        EXPECT_EQ(nullptr,
                  tmem_LoadTextureTwins("TBAD_____A0", c.width, c.height, c.format, nullptr, nullptr));
        EXPECT_TRUE(Printed(c.diagnostic));
        EXPECT_EQ(mark, tmem_obsys_GetBlock());
    }
    EXPECT_EQ(0, glidesim_TraceCount("grTexDownloadMipMap"));
}

TEST_F(Tmem, AFullTableOrAFullUnitRefusesTheTextureAndKeepsTheOthers)
{
    // The fallback texture holds entry 0.
    for (int i = 1; i < TMEM_MAX_TEXDEFS; i++)
        ASSERT_NE(nullptr, tmem_LoadTexture("TSMALL___A0", 1, 1, GR_TEXFMT_RGB_565, nullptr, -1, nullptr))
            << i;
    // The table is full but the units are not, so the refusal below can only come from the table.
    // The pointer must stay put even though there was room for the texels.
    const uint32_t free0 = tmem_anFreePtr[0];
    EXPECT_EQ(nullptr, tmem_LoadTexture("TONEMORE_A0", 1, 1, GR_TEXFMT_RGB_565, nullptr, -1, nullptr));
    EXPECT_TRUE(Printed("all 350 texture definitions in use; TONEMORE_A0 not loaded"));
    EXPECT_EQ(TMEM_MAX_TEXDEFS, tmem_obsys_GetBlock());
    EXPECT_EQ(free0, tmem_anFreePtr[0]);

    tmem_ReleaseAll();
    // With 64 bytes left, the 8x8 texture needs 128 and is refused, while the 4x4 one needs 32 and
    // still fits. The tie puts it on unit 0, leaving 32.
    tmem_anFreePtr[0] = tmem_anFreePtr[1] = kMax - 64;
    EXPECT_EQ(nullptr, tmem_LoadTexture("TNOROOM__A0", 8, 8, GR_TEXFMT_RGB_565, nullptr, -1, nullptr));
    EXPECT_TRUE(Printed("Couldn't load a texture!  No memory! TNOROOM__A0"));
    EXPECT_NE(nullptr, tmem_LoadTexture("TFITS____A0", 4, 4, GR_TEXFMT_RGB_565, nullptr, -1, nullptr));
    EXPECT_EQ(32, tmem_GetFreeMem(0));
}

TEST_F(Tmem, TheGameStartSetsTheUnitsUpAndLoadsARedFallbackTexture)
{
    tmem_Init();
    // The calls are taken before anything is selected or drawn, so the list holds start-up calls.
    // The loop checks that each one is present, not their order.
    std::vector<std::string> calls = Calls();
    for (const char* call : {"grTexCombine(0, 1, 0, 1, 0, 0, 0)", "grTexMipMapMode(1, 1, 1)",
                             "grTexFilterMode(0, 1, 1)", "grTexLodBiasValue(1, -0.8)", "grTexNCCTable(1, 0)"})
        EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), call)) << call;
    TexDef_t* fallback = tmem_FindTexture("TDUMMYTEX10");
    ASSERT_EQ(&Tmem_aTexDef[0], fallback);
    tmem_Select(fallback);
    DrawSquare(0, 0, 8, 8);
    // Red at full strength in 565 is 31 in the top five bits: 31 << 11 = 0xF800.
    EXPECT_EQ(0xF800, glidesim_ReadPixel(GR_BUFFER_BACKBUFFER, 4, 4));
}
} // namespace
