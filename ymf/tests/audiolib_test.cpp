// The audio driver table: its power-on state, the forwarders and opening the DS-1 driver.
#include "ymf/audiolib.h"

#include <gtest/gtest.h>

#include <cstring>

// The table as the program starts, before any driver is opened.
static const audiolib_jumptable_t kPowerOnTable = Audiolib_jump_table;

TEST(Audiolib, BeforeAnyDriverIsOpenedInitFailsWithItsMessageAndTheOtherCallsFailSafely)
{
    Audiolib_jump_table = kPowerOnTable;
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, audiolib_Init());
    EXPECT_EQ("Audiolib_jump default init func\n", testing::internal::GetCapturedStderr());

    audiolib_Attr_t attr = {};
    EXPECT_EQ(1, audiolib_UnInit());
    EXPECT_EQ(0, audiolib_GetNumAllocatedSounds());
    EXPECT_EQ(-1, audiolib_AllocateSound(&attr));
    EXPECT_EQ(1, audiolib_DeAllocateSound(0));
    EXPECT_EQ(1, audiolib_GetSampleAttr(0, &attr));
    EXPECT_EQ(1, audiolib_SetSampleAttr(0, &attr, AUDIOLIB_ATTR_PLAYING));
    EXPECT_EQ(1, audiolib_MasterVolumeSet(1, 1));
}

TEST(Audiolib, OpeningTheDs1DriverInstallsItsWholeTable)
{
    Audiolib_jump_table = kPowerOnTable;
    audiolib_ymf_ModuleOpen();
    EXPECT_EQ(0, memcmp(&Audiolib_jump_table, &Audiolib_ymf_JumpTable, sizeof Audiolib_jump_table));
    // The slots without forwarders are reached through the table.
    int left = 0, right = 0;
    EXPECT_EQ(0, Audiolib_jump_table.MasterVolumeGet(&left, &right));
    EXPECT_EQ(0, Audiolib_jump_table.Spare());
}
