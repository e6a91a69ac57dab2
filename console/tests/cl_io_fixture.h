// A test fixture that runs the I/O-board thread against the simulated board in simulated time.
//
// Test fixture for the I/O-board thread: the simulated board behind COM1 in simulated time, a fresh host
// link, the coins lock, and the critical audits' eight bytes in the board's EEPROM. The thread is tested with
// the real audits above it, which fill its hooks.
#pragma once

#include "testsupport/lowtest.h"
#include "console/cl_io_comm.h"
#include "console/main.h"
#include "corvlink/corvlink.h"
#include "gamecore/framework/audits.h"
#include "gamecore/framework/coins.h"
#include "platform/clock/clock.h"
#include "platform/ets/ets.h"
#include "platform/hw/iob.h"
#include "platform/sys/sys.h"
#include "platform/win32/win32.h"
#include "testsupport/temproot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

// EEPROM bytes 0x30-0x37: CRC-32 (little-endian), credits, partial, bonus, game in progress.
typedef std::vector<int> Image;

// The defaults, four zero bytes, with their CRC.
inline const Image kDefaultImage = {0x1C, 0xDF, 0x44, 0x21, 0, 0, 0, 0};

// The board powered on behind COM1 with a fresh host link, on the clock already chosen; 0, or -1 when the
// board could not be started. Also for tests of the game at the board.
inline int iothreadtest_StartBoard(IobConfig_t* config)
{
    plat_SetHaltThrows(1); // a stopped I/O thread ends after its dump instead of waiting for power-off
    plat_IrqReset();
    plat_IrqSetManualDelivery(0);
    InitializeCriticalSection(&Coins_CriticalSection);
    memset(&CriticalAudits, 0, sizeof CriticalAudits);
    audits_ForgetCriticalData();
    audits_HookIoThread();
    main_numThreadHandles = 0;
    iob_DefaultConfig(config);
    if (iob_Start(config) != 0)
        return -1;
    cl_reset_shadow();
    return 0;
}

// The host link closed and the board taken off the bus.
inline void iothreadtest_StopBoard(void)
{
    cl_io_comm_ClosedownClIoAndDestroyBackgroundThread();
    iob_Stop();
    plat_IrqReset();
    DeleteCriticalSection(&Coins_CriticalSection);
    ClIoComm_Hooks = ClIoCommHooks_t{};
    plat_SetHaltThrows(0);
}

class IoThreadTest : public LowTest
{
  protected:
    TempRoot m_root;
    IobConfig_t m_config;

    void SetUp() override
    {
        plat_ClockInit(PLATCLOCK_SIMULATED);
        ASSERT_EQ(iothreadtest_StartBoard(&m_config), 0);
    }
    void TearDown() override
    {
        iothreadtest_StopBoard();
    }

    // The host program starts again (its link with a fresh shadow image) while the board stays powered.
    static void RestartHost()
    {
        cl_io_comm_ClosedownClIoAndDestroyBackgroundThread();
        memset(&CriticalAudits, 0, sizeof CriticalAudits);
        audits_ForgetCriticalData();
        main_numThreadHandles = 0;
        cl_reset_shadow();
    }

    static Image EepromImage()
    {
        Image image;
        for (int i = 0; i < CL_IO_COMM_CRITICAL_IMAGE; i++)
            image.push_back(iob_ReadEeprom(CL_IO_COMM_EEPROM_CRITICAL + i));
        return image;
    }
    static void SeedImage(const Image& image)
    {
        for (int i = 0; i < CL_IO_COMM_CRITICAL_IMAGE; i++)
            iob_WriteEeprom(CL_IO_COMM_EEPROM_CRITICAL + i, image[i]);
    }
    // The critical audits as the game sees them; empty while they are not valid.
    static Image Critical()
    {
        const AuditsCritical_t* c = audits_GetCriticalData(0, 0.0f);
        if (!c)
            return {};
        return {c->nNumCredits, c->nNumPartialCredits, c->nNumBonusCredits, c->bGameInProgress};
    }
    static double Seconds()
    {
        return (double)plat_ClockNowNs() / 1e9;
    }
    static std::string CapturedConsole()
    {
        fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    }
};
