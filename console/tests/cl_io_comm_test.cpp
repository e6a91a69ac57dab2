// Tests of the I/O-board module, stepped one tick at a time against the simulated board.
//
// The I/O-board module stepped tick by tick against the simulated board: start-up reads, the heartbeat,
// the callback window, the watchdog count and the EEPROM transfers of the critical audits, also under
// faults on the board's answers.
#include "console/tests/cl_io_fixture.h"
#include "platform/hw/hwsched.h"

#include <string>

namespace
{
int Callbacks;
void _CountCallback()
{
    Callbacks++;
}

int HostResets; // the host's reset line, pulled by the board
void _ResetHost()
{
    HostResets++;
}

class IoTick : public IoThreadTest
{
  protected:
    void StartHost()
    {
        ASSERT_EQ(cl_io_comm_StartLink(), 1);
        cl_io_comm_EnableComm(1);
    }
    // Runs n ticks as the thread does, each followed by its 16 ms; returns the ticks run before one
    // stopped the thread (n when none did).
    static int Tick(int n = 1)
    {
        for (int i = 0; i < n; i++)
        {
            if (!cl_io_comm_Tick())
                return i;
            Sleep(CL_IO_COMM_TICK_MS);
        }
        return n;
    }
    // The four data bytes the EEPROM holds.
    static Image StoredCritical()
    {
        Image image = EepromImage();
        return Image(image.begin() + 4, image.end());
    }
};

TEST_F(IoTick, StartUpCachesTheDipSwitchesAndTheBoardsResetCount)
{
    struct Case
    {
        int bank1;       // switches that are on
        int low, high;   // EEPROM bytes 12 and 13
        int dip, resets; // cached
    } cases[] = {
        {0x04, 0x00, 0x00, 0x04, 0}, // stored as 0xFB: forced operator-menu mode
        {0xFF, 0xFF, 0xFF, 0xFF, 0}, // an erased count is no count
        {0x00, 0xFF, 0xFE, 0x00, 0xFEFF},
        {0x00, 0x02, 0x01, 0x00, 0x0102}, // the count is little-endian
    };
    for (const Case& c : cases)
    {
        iob_SetDip(1, c.bank1);
        iob_WriteEeprom(CL_IO_COMM_EEPROM_WD_RESETS, c.low);
        iob_WriteEeprom(CL_IO_COMM_EEPROM_WD_RESETS + 1, c.high);
        StartHost();
        EXPECT_EQ(c.dip, cl_io_comm_GetCachedDIPSwitches()) << c.bank1;
        EXPECT_EQ(c.resets, cl_io_comm_GetCachedWatchdogResets()) << c.bank1;
        RestartHost();
    }
    EXPECT_EQ(0xFF, iob_ReadEeprom(CL_IO_COMM_EEPROM_DIP)) << "no restart wrote the DIP byte";
}

TEST_F(IoTick, ASilentBoardFailsStartUpAfterOneSecondAndNoThreadStarts)
{
    iob_InjectFault(IOBFAULT_SILENCE, -1);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    double start = Seconds();
    EXPECT_EQ(0, cl_io_comm_InitClIoAndCreateBackgroundThread());
    double took = Seconds() - start;
    EXPECT_EQ("cl_io_comm: _eeprom_Read: Failed to read to eeprom from the Corvlink. Timed out.\n",
              ::testing::internal::GetCapturedStderr())
        << "said in every build: the cabinet stays down";
    EXPECT_EQ("Thread Kill?!?: Last 708 Run 0\n", CapturedConsole());
    EXPECT_GE(took, 1.0 + 0.1); // ten frames, then the DIP read's full second
    EXPECT_LT(took, 1.2);
    EXPECT_EQ(0, main_numThreadHandles);

    // Once the board answers, start-up goes through.
    iob_InjectFault(IOBFAULT_SILENCE, 0);
    RestartHost();
    EXPECT_EQ(1, cl_io_comm_InitClIoAndCreateBackgroundThread());
    EXPECT_EQ(1, main_numThreadHandles);
    EXPECT_EQ(1, cl_io_comm_InitClIoAndCreateBackgroundThread()) << "a running thread is kept";
    EXPECT_EQ(1, main_numThreadHandles);
}

// The board's answers come on the device pump's thread. A host that does not schedule that thread (a busy
// machine) holds the answers back, yet start-up waits for the board to have had its second: once the pump
// runs, the start goes through and the I/O thread runs. Only a pump held ten times that long ends the wait.
unsigned _LetThePumpGo(void* ms)
{
    Sleep((DWORD)(uintptr_t)ms);
    hw_HoldPump(0);
    return 0;
}

TEST_F(IoTick, AStartWaitsForTheBoardsSecondWhileTheHostHoldsItsPumpBack)
{
    struct Case
    {
        int heldMs; // -1: never let go
        int started;
        double minSeconds, maxSeconds;
    } cases[] = {
        {1500, 1, 1.5, 1.7},
        {-1, 0, 10.0, 10.2},
    };
    for (const Case& c : cases)
    {
        iob_SetDip(1, 0x04);
        hw_HoldPump(1);
        HANDLE letGo = nullptr;
        if (c.heldMs >= 0)
        {
            unsigned id;
            letGo = (HANDLE)_beginthreadex(nullptr, 0, _LetThePumpGo, (void*)(uintptr_t)c.heldMs, 0, &id);
        }
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        double start = Seconds();
        EXPECT_EQ(c.started, cl_io_comm_InitClIoAndCreateBackgroundThread()) << c.heldMs;
        double took = Seconds() - start;
        const std::string said = ::testing::internal::GetCapturedStderr();
        CapturedConsole();
        EXPECT_EQ(c.started
                      ? ""
                      : "cl_io_comm: _eeprom_Read: Failed to read to eeprom from the Corvlink. Timed out.\n",
                  said)
            << c.heldMs;
        EXPECT_GE(took, c.minSeconds) << c.heldMs;
        EXPECT_LT(took, c.maxSeconds) << c.heldMs;
        EXPECT_EQ(c.started, main_numThreadHandles) << c.heldMs;
        if (c.started)
        {
            EXPECT_EQ(0x04, cl_io_comm_GetCachedDIPSwitches());
        }
        if (letGo)
        {
            WaitForSingleObject(letGo, INFINITE);
            CloseHandle(letGo);
        }
        hw_HoldPump(0);
        RestartHost();
    }
}

// A start that fails on a board that heard the host (its answers came too late for the start's reads) is
// not left down: a second after the host's last frame the board's watchdog resets the host, as it is wired,
// and the start that follows goes through.
TEST_F(IoTick, AStartThatFailsOnABoardThatHeardTheHostIsResetByTheBoardsWatchdog)
{
    m_config.nLateMs = 1500;
    m_config.pfnResetHost = _ResetHost;
    ASSERT_EQ(0, iob_Start(&m_config));
    HostResets = 0;
    iob_InjectFault(IOBFAULT_LATE, -1);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(0, cl_io_comm_InitClIoAndCreateBackgroundThread());
    CapturedConsole();
    EXPECT_EQ(0, HostResets);
    Sleep(1100);
    EXPECT_EQ(1, HostResets) << "the board reset the host";
    IobStats_t stats;
    iob_GetStats(&stats);
    EXPECT_EQ(1u, stats.nWatchdogResets);

    iob_InjectFault(IOBFAULT_LATE, 0);
    RestartHost();
    EXPECT_EQ(1, cl_io_comm_InitClIoAndCreateBackgroundThread());
    EXPECT_EQ(1, cl_io_comm_GetCachedWatchdogResets()) << "and the start finds the reset counted";
}

TEST_F(IoTick, TheHeartbeatWalksLed0TwoTicksAStep)
{
    StartHost();
    std::vector<int> leds;
    for (int i = 0; i < 15; i++)
    {
        Tick();
        leds.push_back(iob_GetLed(0));
    }
    EXPECT_EQ((std::vector<int>{1, 2, 2, 4, 4, 8, 8, 4, 4, 2, 2, 1, 1, 2, 2}), leds);
}

TEST_F(IoTick, TheCallbackRunsOnlyWithinFourTicksOfAPet)
{
    StartHost();
    cl_io_comm_SetCallbackFunction(_CountCallback);
    Callbacks = 0;
    Tick(10);
    EXPECT_EQ(10, Callbacks) << "before the first pet the start value of the last pet counts";

    // A game at 30 frames a second pets every other tick: the callback runs on every tick.
    Callbacks = 0;
    for (int i = 0; i < 60; i++)
    {
        if (i % 2 == 0)
            cl_io_comm_WatchDogPet();
        Tick();
    }
    EXPECT_EQ(60, Callbacks);

    // A stall of 13 ticks after a pet: 5 ticks still run the callback, 8 do not; frames go on.
    cl_io_comm_WatchDogPet();
    Callbacks = 0;
    IobStats_t before, after;
    iob_GetStats(&before);
    Tick(13);
    iob_GetStats(&after);
    EXPECT_EQ(5, Callbacks);
    EXPECT_EQ(13u, after.nFramesIn - before.nFramesIn);

    // Without comm nothing goes out and nothing is called, but the ticks are counted.
    cl_io_comm_WatchDogPet();
    Callbacks = 0;
    cl_io_comm_EnableComm(0);
    uint32_t ticks = cl_io_comm_nRunTicks;
    iob_GetStats(&before);
    Tick(5);
    iob_GetStats(&after);
    EXPECT_EQ(0, Callbacks);
    EXPECT_EQ(0u, after.nFramesIn - before.nFramesIn);
    EXPECT_EQ(ticks + 5, cl_io_comm_nRunTicks);
    EXPECT_EQ(0, cl_io_comm_EnableComm(1));

    cl_io_comm_SetCallbackFunction(nullptr);
    cl_io_comm_WatchDogPet();
    Tick(3);
    EXPECT_EQ(0, Callbacks);
}

TEST_F(IoTick, TheWatchdogStopsTheThreadAfter1500TicksWithoutAPet)
{
    // Without any pet the start value 1800 gives the game 3300 ticks.
    StartHost();
    cl_io_comm_EnableComm(0); // the count is the same with frames; without them it is quicker
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(3301, Tick(4000));
    EXPECT_EQ("WD Kill: Last 708 Run ce5WD Dying: Last 708 Run ce5", CapturedConsole());

    // After a pet the 1502nd tick finds 1501 ticks without one and stops.
    RestartHost();
    StartHost();
    cl_io_comm_EnableComm(0);
    Tick(100);
    cl_io_comm_WatchDogPet();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(1501, Tick(2000));
    EXPECT_EQ("WD Kill: Last 64 Run 641WD Dying: Last 64 Run 641", CapturedConsole());
    EXPECT_EQ(0, cl_io_comm_Tick()) << "stopped for good";
}

TEST_F(IoTick, TwoWriteRequestsBeforeATickMakeOneWriteOfTheLatestValuesOneByteATick)
{
    StartHost();
    const Image want = {0xB0, 0x1D, 0xB0, 0x89, 4, 5, 6, 1};
    Image seed;
    for (int b : want)
        seed.push_back(b ^ 0xFF);
    SeedImage(seed);

    audits_SetCriticalData(1, 2, 3, 0);
    audits_SetCriticalData(4, 5, 6, 1);
    EXPECT_EQ(2, nvtrans_pending_writes);
    int stored = 0, ticks = 0;
    while (stored < CL_IO_COMM_CRITICAL_IMAGE && ticks < 30)
    {
        Tick();
        ticks++;
        Image now = EepromImage();
        int count = 0;
        for (int i = 0; i < CL_IO_COMM_CRITICAL_IMAGE; i++)
            count += now[i] == want[i];
        ASSERT_LE(count, stored + 1) << "at most one byte a tick";
        stored = count;
    }
    EXPECT_EQ(want, EepromImage());
    EXPECT_GE(ticks, 9); // the request is taken on one tick, the bytes go on the next eight
    EXPECT_EQ(0, nvtrans_pending_writes);

    // No second write follows: a change made without a request stays out of the EEPROM.
    CriticalAudits.nNumCredits = 9;
    Tick(20);
    EXPECT_EQ(want, EepromImage());
}

TEST_F(IoTick, AReadTakesAGoodImageAndRestoresTheDefaultsForABadOne)
{
    const Image good = {0x2B, 0x58, 0xC9, 0xD0, 7, 3, 1, 1};
    struct Case
    {
        const char* what;
        Image seed;
        Image critical; // what the game gets
        Image stored;   // what the EEPROM holds afterwards
    } cases[] = {
        {"good", good, {7, 3, 1, 1}, good},
        {"blank", {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}, kDefaultImage},
        {"data byte damaged", {0x2B, 0x58, 0xC9, 0xD0, 7, 3, 0, 1}, {0, 0, 0, 0}, kDefaultImage},
        {"CRC byte damaged", {0x2B, 0x58, 0xC9, 0xD1, 7, 3, 1, 1}, {0, 0, 0, 0}, kDefaultImage},
        // An erased chip: its CRC matches its data, yet it holds no credits.
        {"erased", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0}, kDefaultImage},
        {"erased data, CRC written",
         {0x2B, 0x58, 0xC9, 0xD0, 0xFF, 0xFF, 0xFF, 0xFF},
         {0, 0, 0, 0},
         kDefaultImage},
    };
    StartHost();
    for (const Case& c : cases)
    {
        SeedImage(c.seed);
        memset(&CriticalAudits, 0x55, sizeof CriticalAudits);
        audits_ForgetCriticalData(); // a host that holds none yet, as after its start
        audits_ReadCritical();
        EXPECT_EQ(Image{}, Critical()) << c.what;
        Tick(10); // the request, eight bytes, the check
        EXPECT_EQ(c.critical, Critical()) << c.what;
        Tick(10); // a write of the defaults, when one was asked for
        EXPECT_EQ(c.stored, EepromImage()) << c.what;
        Tick(10);
        EXPECT_EQ(c.stored, EepromImage()) << c.what;
    }
}

TEST_F(IoTick, AReadRequestedDuringAWriteReadsBackWhatWasWritten)
{
    StartHost();
    audits_SetCriticalData(4, 5, 6, 1);
    Tick(3); // two bytes are out
    memset(&CriticalAudits, 9, sizeof CriticalAudits);
    audits_ForgetCriticalData(); // the read's bytes, not the host's, are what is looked at
    audits_ReadCritical();
    Tick(8);
    EXPECT_EQ(Image{}, Critical()) << "the read waits for the write";
    Tick(10);
    EXPECT_EQ((Image{4, 5, 6, 1}), Critical());
    EXPECT_EQ((Image{0xB0, 0x1D, 0xB0, 0x89, 4, 5, 6, 1}), EepromImage());

    // Asked for in the same tick, the write goes first.
    SeedImage({0x2B, 0x58, 0xC9, 0xD0, 7, 3, 1, 1});
    audits_SetCriticalData(4, 5, 6, 1);
    audits_ForgetCriticalData();
    audits_ReadCritical();
    Tick(20);
    EXPECT_EQ((Image{4, 5, 6, 1}), Critical());
    EXPECT_EQ((Image{0xB0, 0x1D, 0xB0, 0x89, 4, 5, 6, 1}), EepromImage());
}

TEST_F(IoTick, TransfersGoThroughLateAndMissingAcknowledgements)
{
    struct Case
    {
        IobFault_e fault;
        int frames;
    } cases[] = {
        {IOBFAULT_LATE, 4},   {IOBFAULT_LATE, 30},    {IOBFAULT_DROP, 3},    {IOBFAULT_DROP, 20},
        {IOBFAULT_CHECK, 5},  {IOBFAULT_PARITY, 5},   {IOBFAULT_SILENCE, 5}, {IOBFAULT_DUPLICATE, 8},
        {IOBFAULT_LENGTH, 3}, {IOBFAULT_OVERLONG, 3},
    };
    StartHost();
    int credits = 1;
    for (const Case& c : cases)
    {
        std::string what = std::to_string(c.fault) + " x" + std::to_string(c.frames);
        audits_SetCriticalData(credits, 2, 3, 1);
        Tick(); // the request is taken
        iob_InjectFault(c.fault, c.frames);
        int ticks = 0;
        Image critical = {credits, 2, 3, 1};
        while (ticks < 80 && StoredCritical() != critical)
        {
            Tick();
            ticks++;
        }
        ASSERT_LT(ticks, 80) << what;
        Tick(4); // the last acknowledgement, then idle
        iob_InjectFault(c.fault, 0);

        // Read back under the same fault: the image checks out.
        memset(&CriticalAudits, 0, sizeof CriticalAudits);
        audits_ForgetCriticalData(); // the bytes come from the board
        audits_ReadCritical();
        Tick();
        iob_InjectFault(c.fault, c.frames);
        for (ticks = 0; ticks < 80 && Critical().empty(); ticks++)
            Tick();
        EXPECT_EQ(critical, Critical()) << what;
        iob_InjectFault(c.fault, 0);
        Tick(3);
        EXPECT_EQ(critical, StoredCritical()) << what << ": no defaults were written";
        credits++;
    }
}

TEST_F(IoTick, ABlockingReadFailsWhileTheLinkIsBusyOrTheBoardIsSilent)
{
    StartHost();
    unsigned char byte = 0x5A;

    // Nothing sends frames here, so a request that is already out keeps the link busy: 10 tries 1 ms apart.
    ASSERT_EQ(0, cl_read_eeprom(1));
    double start = Seconds();
    EXPECT_EQ(0, cl_io_comm_eeprom_Read(0, &byte, 100));
    EXPECT_LT(Seconds() - start, 0.011);
    EXPECT_EQ(0x5A, byte);
    Tick(2); // the outstanding read is answered

    // A board that does not answer: the wait ends after the time-out.
    iob_InjectFault(IOBFAULT_SILENCE, -1);
    start = Seconds();
    EXPECT_EQ(0, cl_io_comm_eeprom_Read(0, &byte, 100));
    EXPECT_GE(Seconds() - start, 0.1);
    EXPECT_LT(Seconds() - start, 0.12);
    EXPECT_EQ(0x5A, byte);
}
} // namespace
