// Tests of the I/O thread running on its own timer against the simulated board.
//
// The I/O thread on its 16 ms timer against the simulated board in simulated time: start-up, the critical
// audits across a host restart, a game that stops petting, the board's own watchdog and the coins lock.
#include "console/tests/cl_io_fixture.h"

#include <string>

namespace
{
int Callbacks;
void _CountCallback()
{
    Callbacks++;
}

int ResetPulls; // the host's reset line, pulled by the board
void _PullReset()
{
    ResetPulls++;
}

class IoThread : public IoThreadTest
{
  protected:
    void StartHost()
    {
        ASSERT_EQ(1, cl_io_comm_InitClIoAndCreateBackgroundThread());
        cl_io_comm_EnableComm(1);
    }
    // The game's frames: a pet, then 33 ms.
    static void Play(int frames)
    {
        for (int i = 0; i < frames; i++)
        {
            cl_io_comm_WatchDogPet();
            Sleep(33);
        }
    }
};

TEST_F(IoThread, TheCriticalAuditsReachTheEepromAndComeBackAfterAHostRestart)
{
    iob_SetDip(1, 0x04);
    StartHost();
    EXPECT_EQ(0x04, cl_io_comm_GetCachedDIPSwitches());
    EXPECT_EQ("_ClIoTimerCallback", std::string(plat_GetThreadName(main_threadHandles[0])));

    // A blank EEPROM fails its check: the game gets the defaults and they are written back.
    audits_ReadCritical();
    ASSERT_NE(nullptr, audits_GetCriticalData(1, 3.0f));
    EXPECT_EQ((Image{0, 0, 0, 0}), Critical());
    Play(15);
    EXPECT_EQ(kDefaultImage, EepromImage());

    // The coins module stores the credits under its lock.
    EnterCriticalSection(&Coins_CriticalSection);
    audits_SetCriticalData(3, 1, 2, 1);
    LeaveCriticalSection(&Coins_CriticalSection);
    Play(15);
    const Image stored = {0xD1, 0x48, 0x02, 0x77, 3, 1, 2, 1};
    EXPECT_EQ(stored, EepromImage());
    unsigned char byte = 0;
    EXPECT_EQ(1, cl_io_comm_eeprom_Read(CL_IO_COMM_EEPROM_CRITICAL + 4, &byte, 100));
    EXPECT_EQ(3, byte);
    EXPECT_EQ(1, cl_io_comm_eeprom_Read(CL_IO_COMM_EEPROM_DIP, &byte, 100));
    EXPECT_EQ(0xFB, byte);

    // The host restarts while the board stays powered; the credits come back within the main loop's 3 s.
    RestartHost();
    StartHost();
    audits_ReadCritical();
    EXPECT_EQ(Image{}, Critical());
    double start = Seconds();
    ASSERT_NE(nullptr, audits_GetCriticalData(1, 3.0f));
    EXPECT_LT(Seconds() - start, 0.3);
    EXPECT_EQ((Image{3, 1, 2, 1}), Critical());
    Play(15);
    EXPECT_EQ(stored, EepromImage()) << "nothing is written back after a good read";
    EXPECT_EQ(0xFB, iob_ReadEeprom(CL_IO_COMM_EEPROM_DIP));

    // A longer tick period takes effect from the next arming on.
    cl_io_comm_SetCallbackPeriodInMilliseconds(32);
    Play(1);
    IobStats_t before, after;
    iob_GetStats(&before);
    Play(20);
    iob_GetStats(&after);
    EXPECT_NEAR(20 * 33 / 32, after.nFramesIn - before.nFramesIn, 1);
}

TEST_F(IoThread, AGameThatStopsPettingIsCutOffAndTheBoardsWatchdogTakesOver)
{
    m_config.pfnResetHost = _PullReset; // wired as in the cabinet
    ASSERT_EQ(0, iob_Start(&m_config));
    ResetPulls = 0;
    iob_WriteEeprom(CL_IO_COMM_EEPROM_WD_RESETS, 0xFF); // 255: the count carries into the high byte
    StartHost();
    EXPECT_EQ(255, cl_io_comm_GetCachedWatchdogResets());
    cl_io_comm_SetCallbackFunction(_CountCallback);
    cl_write_dac(0, 0xC0); // a force on the wheel
    Callbacks = 0;
    Play(30);
    EXPECT_NEAR(62, Callbacks, 1);
    EXPECT_EQ(0xC0, iob_GetDac(0));
    EXPECT_NE(0.0f, iob_GetForce());

    // A stall of 200 ms after a pet: the callback stops after 4 or 5 ticks, frames go on.
    Callbacks = 0;
    IobStats_t before, after;
    iob_GetStats(&before);
    cl_io_comm_WatchDogPet();
    Sleep(200);
    iob_GetStats(&after);
    EXPECT_GE(Callbacks, 4);
    EXPECT_LE(Callbacks, 5);
    EXPECT_NEAR(12.5, after.nFramesIn - before.nFramesIn, 1);

    // No pet for 24 s: the thread stops, dumps the threads and sends nothing more; the board keeps its
    // outputs until its own watchdog resets it a second later, takes the force away and resets the host,
    // which would otherwise run on with dead coins and buttons.
    ::testing::internal::CaptureStdout();
    uint32_t lastPet = cl_io_comm_nLastWDPet;
    Sleep(1501 * CL_IO_COMM_TICK_MS);
    iob_GetStats(&before);
    EXPECT_EQ(0xC0, iob_GetDac(0));
    Sleep(100);
    iob_GetStats(&after);
    EXPECT_EQ(before.nFramesIn, after.nFramesIn);
    EXPECT_EQ(0u, after.nWatchdogResets);
    EXPECT_EQ(0, ResetPulls);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(main_threadHandles[0], 0)) << "the dumped thread ended";
    Sleep(1000);
    iob_GetStats(&after);
    EXPECT_EQ(1u, after.nWatchdogResets);
    EXPECT_EQ(1, ResetPulls) << "the host was reset with the board";
    EXPECT_EQ(0, iob_GetDac(0));
    EXPECT_EQ(0.0f, iob_GetForce());
    std::string console = CapturedConsole();
    char kill[64];
    snprintf(kill, sizeof kill, "WD Kill: Last %x Run %x", (unsigned)lastPet, (unsigned)lastPet + 1501);
    EXPECT_NE(std::string::npos, console.find(kill)) << console;
    EXPECT_NE(std::string::npos, console.find("\r\n00000000 _ClIoTimerCallback: running")) << console;

    // The next start sees the board's count grown.
    RestartHost();
    StartHost();
    EXPECT_EQ(256, cl_io_comm_GetCachedWatchdogResets());
}

// The game changes the critical audits in two steps inside the coins lock while the thread would start
// its copy for the EEPROM: the copy waits and stores the whole change.
TEST_F(IoThread, TheCoinsLockKeepsTheEepromCopyWhole)
{
    StartHost();
    audits_SetCriticalData(5, 2, 1, 0);
    Play(10);
    ASSERT_EQ((Image{0x01, 0xCA, 0x05, 0x0C, 5, 2, 1, 0}), EepromImage());

    EnterCriticalSection(&Coins_CriticalSection);
    CriticalAudits.nNumCredits = 8;
    critauditsio_Write();
    Sleep(100); // six ticks go by
    CriticalAudits.nNumPartialCredits = 8;
    CriticalAudits.nNumBonusCredits = 8;
    CriticalAudits.bGameInProgress = 1;
    LeaveCriticalSection(&Coins_CriticalSection);
    Play(10);
    EXPECT_EQ((Image{0xD5, 0x1C, 0x3D, 0x55, 8, 8, 8, 1}), EepromImage());
}
} // namespace
