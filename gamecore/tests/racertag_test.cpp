// Tests of racer tags.
//
// Racer tags: the cell each truck shows by game type, its texture place, the nitro blink, the edge tag's
// place, size and arrow for a truck out of view, and the refusal of an unknown game type.
#include "gamecore/framework/race.h"
#include "gamecore/link/gamenet_local.h"
#include "gamecore/race/racer_local.h"
#include "vornt/engine3d/viewport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Checks how a truck's tag is chosen, placed and refused. racer_TagCell picks a cell from flags,
// game type, slot and frame number, racer_NumToST turns a cell into texture coordinates, and
// racer_OffscreenTagPlace finds place, size and arrow for a truck out of view. The tests feed them
// tables of inputs with zeroed racers, so a test sets just the fields its rule reads. The global
// contestant map and viewport are the shared state: the first is put back, the second is set
// before use.
TEST(RacerTagCell, EachTruckShowsItsCellByGameType)
{
    uint8_t saved[16];
    memcpy(saved, Gamenet_anContestantMap, sizeof saved);
    Gamenet_anContestantMap[5] = 2; // slot 5 is unit 2
    struct Case
    {
        uint32_t nFlags;
        int nGameType;
        int nCell;
    } cases[] = {
        {0, RACE_GAME_RACE, RACERTAG_CELL_COMPUTER},
        {0, RACE_GAME_SNAG_THE_FLAG, RACERTAG_CELL_COMPUTER},
        {RACER_FLAG_HUMAN, RACE_GAME_RACE, 2},
        {RACER_FLAG_HUMAN_LIKE, RACE_GAME_DERBY, 2},
        {RACER_FLAG_HUMAN | RACER_FLAG_TEAM, RACE_GAME_TEAM, 2},
        {RACER_FLAG_HUMAN, RACE_GAME_TEAM, 6}, // the second team colour
        {RACER_FLAG_HUMAN | RACER_FLAG_FLAG_HOLDER, RACE_GAME_SNAG_THE_FLAG, RACERTAG_CELL_FLAG},
        {RACER_FLAG_HUMAN | RACER_FLAG_FLAG_HOLDER, RACE_GAME_RACE, 2},
        {RACER_FLAG_HUMAN | RACER_FLAG_BOMB_HOLDER, RACE_GAME_BOMBS_AWAY, RACERTAG_CELL_BOMB},
        {RACER_FLAG_HUMAN, RACE_GAME_BOMBS_AWAY, 2},
    };
    // Frame 0 and a zero nitro state keep the blink out of these cases, so flags and game type
    // alone decide. The mapped unit 2 differs from slot 5, which shows that the cell comes from
    // the map and not from the slot.
    for (const Case& c : cases)
    {
        Racer_t r{};
        r.nSlot = 5;
        r.nFlags = c.nFlags;
        EXPECT_EQ(c.nCell, racer_TagCell(&r, c.nGameType, 0))
            << std::hex << c.nFlags << " type " << c.nGameType;
    }
    // EXPECT_EQ carries on after a failure, so this restore is reached; an ASSERT in the loop
    // could leave slot 5 mapped to 2 for later tests.
    memcpy(Gamenet_anContestantMap, saved, sizeof saved);
}

TEST(RacerTagCell, ABurningNitroBlinksOnFramesWithBitEightSet)
{
    Racer_t computer{}, human{};
    computer.nSlot = human.nSlot = 0;
    human.nFlags = RACER_FLAG_HUMAN;
    computer.Nitro.nState = human.Nitro.nState = RACER_PUP_BURNING;
    EXPECT_EQ(RACERTAG_CELL_COMPUTER, racer_TagCell(&computer, RACE_GAME_RACE, 0xFF));
    EXPECT_EQ(RACERTAG_CELL_COMPUTER_BLINK, racer_TagCell(&computer, RACE_GAME_RACE, 0x100));
    EXPECT_EQ(RACERTAG_CELL_HUMAN_BLINK, racer_TagCell(&human, RACE_GAME_RACE, 0x100));
    computer.nSlot = 1; // three frames on per slot
    // Slot 1 shifts the frame by three: 0xFD + 3 = 0x100, which sets bit eight, while slot 0 would
    // still be dark at 0xFD.
    EXPECT_EQ(RACERTAG_CELL_COMPUTER_BLINK, racer_TagCell(&computer, RACE_GAME_RACE, 0xFD));
    computer.Nitro.nState = 0;
    EXPECT_EQ(RACERTAG_CELL_COMPUTER, racer_TagCell(&computer, RACE_GAME_RACE, 0x100));
}

TEST(RacerTagCell, CellsSitFourToARowFromTheTop)
{
    struct Case
    {
        int nCell;
        float fS, fT;
    } cases[] = {{0, 0, 256}, {3, 192, 256}, {4, 0, 192}, {9, 64, 128}, {15, 192, 64}};
    // Cell 9 is in column 9 % 4 = 1 and row 9 / 4 = 2, so s = 64 and t = 256 - 2 * 64 = 128.
    // Multiples of 64 are exact in a float, hence EXPECT_EQ.
    for (const Case& c : cases)
    {
        float s, t;
        racer_NumToST(c.nCell, &s, &t);
        EXPECT_EQ(c.fS, s) << c.nCell;
        EXPECT_EQ(c.fT, t) << c.nCell;
    }
}

TEST(RacerTagEdge, ATruckOutOfViewIsShownAtTheNearestEdgeWithItsArrow)
{
    viewport_InitToFullScreen(3000.0f, 0x3000);
    const float cx = Viewport_half_hres_f, cy = Viewport_half_vres_f;
    struct Case
    {
        // The last case lies behind the camera (negative z), where dividing by depth would turn
        // the direction round; the arrow must still point down.
        Vec3_t Cam;
        int nArrow;
    } cases[] = {
        {{{500.0f, 0.0f, 100.0f}}, RACERTAG_CELL_ARROW_RIGHT},
        {{{-500.0f, 10.0f, 100.0f}}, RACERTAG_CELL_ARROW_LEFT},
        {{{0.0f, 400.0f, 100.0f}}, RACERTAG_CELL_ARROW_TOP},
        {{{5.0f, -400.0f, -300.0f}}, RACERTAG_CELL_ARROW_BOTTOM},
    };
    for (const Case& c : cases)
    {
        RacerTagPlace_t p{};
        // Frame 4 has bit 2 set, so the blink cannot hide a tag. ASSERT stops here because the
        // checks below need a filled place.
        ASSERT_EQ(1, racer_OffscreenTagPlace(&c.Cam, 64.0f, 0.5f, 50.0f, 4, &p)) << c.nArrow;
        EXPECT_EQ(c.nArrow, p.nArrow);
        // On the screen, inside the margin, the arrow nearer the edge than the tag.
        EXPECT_GE(p.fX, 49.9f);
        EXPECT_LE(p.fX, 2 * cx - 49.9f);
        EXPECT_GE(p.fY, 49.9f);
        EXPECT_LE(p.fY, 2 * cy - 49.9f);
        EXPECT_GT(fabsf(p.fArrowX - cx) + fabsf(p.fArrowY - cy), fabsf(p.fX - cx) + fabsf(p.fY - cy));
    }
    // The size shrinks with the distance; beyond 1,000 feet no tag; close behind it blinks on bit 2.
    RacerTagPlace_t nearTag{}, farTag{};
    const Vec3_t nearCam = {{500.0f, 0.0f, 0.0f}}, farCam = {{900.0f, 0.0f, 0.0f}}, gone = {{1001.0f, 0, 0}};
    ASSERT_EQ(1, racer_OffscreenTagPlace(&nearCam, 64.0f, 0.5f, 50.0f, 0, &nearTag));
    ASSERT_EQ(1, racer_OffscreenTagPlace(&farCam, 64.0f, 0.5f, 50.0f, 0, &farTag));
    // At 500 of 1,000 feet half of the distance part is left: 32 * (0.25 + 0.375) = 20.
    EXPECT_FLOAT_EQ(32.0f * (0.25f + 0.75f * 0.5f), nearTag.fSize);
    EXPECT_LT(farTag.fSize, nearTag.fSize);
    // Frame 4 again, so the refusal comes from the distance and not from the blink.
    EXPECT_EQ(0, racer_OffscreenTagPlace(&gone, 64.0f, 0.5f, 50.0f, 4, &farTag));
    const Vec3_t behind = {{0.0f, 0.0f, -50.0f}}, wellBehind = {{0.0f, 0.0f, -80.0f}};
    // At 50 behind, frame 3 (bit 2 clear) hides the tag and frame 4 shows it; at 80 behind, frame
    // 3 shows it too.
    EXPECT_EQ(0, racer_OffscreenTagPlace(&behind, 64.0f, 0.5f, 50.0f, 3, &farTag));
    EXPECT_EQ(1, racer_OffscreenTagPlace(&behind, 64.0f, 0.5f, 50.0f, 4, &farTag));
    EXPECT_EQ(1, racer_OffscreenTagPlace(&wellBehind, 64.0f, 0.5f, 50.0f, 3, &farTag));
}

TEST(RacerTagLoad, AGameTypeOutsideZeroToFourLoadsNoTagsAndDrawsNone)
{
    // 5 is the first type past the range. The load goes first because the checks after it look at
    // the state it leaves.
    EXPECT_EQ(0, racer_LoadRacerTags(5));
    EXPECT_EQ(nullptr, racer_TagTexture());
    Racer_t r{};
    EXPECT_EQ(0, racer_ShowRacerTag(&r));
}
} // namespace
