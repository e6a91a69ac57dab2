// The game thread: brings the cabinet up, then cycles through menus, hardware check and game forever.
#include "console/cpuspeed.h"
#include "console/exe_checksum.h"
#include "console/htwintap.h"
#include "console/main.h"
#include "console/nvram2.h"
#include "platform/fs/fs.h"

#include <cstddef>

#define DRIVE_C 3

unsigned Main_nPasses;
const char* Main_pszDownReason;

// Start-up in its fixed order; returns null, or why the cabinet cannot run.
static const char* _StartUp(const MainModules_t* m)
{
    exe_checksum_Generate();
    // The cabinet's disk is IDE device 0; here the drives are folders and need no device selection.
    _chdrive(DRIVE_C);
    _chdir("C:\\");

    m->pfnInit3dfxModuleInit();
    if (m->pfnInit3dfxInit(1, NULL, 0) != 0)
    {
        m->pfnInit3dfxShutdown();
        return "the 3D board did not start";
    }
    if (!m->pfnInitClIoAndCreateBackgroundThread())
    {
        m->pfnEnableComm(0);
        return "the I/O board did not answer";
    }
    m->pfnEnableComm(1);
    m->pfnLedPanelClear();
    m->pfnNvram2ModuleInit();
    m->pfnAuditsModuleInit();
    m->pfnAuditsCountWatchdogResets(m->pfnGetCachedWatchdogResets());
    m->pfnMenusVersionSet(MAIN_VERSION_TEXT);

    InitializeCriticalSection(m->pStreamCritSection);
    uintptr_t stream = _beginthread(m->pfnStreamEntryPoint, 0, NULL);
    if (stream != (uintptr_t)-1)
    {
        main_AddThreadHandle((HANDLE)stream);
        plat_SetThreadName((HANDLE)stream, "stream_EntryPoint");
    }
    InitializeCriticalSection(m->pCoinsCritSection);
    return NULL;
}

// A processor of the Pentium class or later at 320 MHz or more, within ten tries.
static int _HardwareCheck(void)
{
    for (int i = 0; i < MAIN_HARDWARE_TRIES; i++)
        if (hardware_caps_driver_QueryHardwareCaps(&HardwareCaps_Data) &&
            HardwareCaps_Data.nFamily >= MAIN_MIN_FAMILY && HardwareCaps_Data.nClock >= MAIN_MIN_CLOCK)
            return 1;
    return 0;
}

// The endless cycle; returns why it ended.
static const char* _Cycle(const MainModules_t* m)
{
    int firstPassDone = 0;
    for (;;)
    {
        if (!firstPassDone)
        {
            m->pfnMenus(1, 1, MAIN_MENUS_SELF_TEST);
            if (m->pfnGetCachedDIPSwitches() & MAIN_DIP_FORCED_MENUS)
                for (;;)
                    m->pfnMenus(1, 1, MAIN_MENUS_FORCED);
            firstPassDone = 1;
        }
        else if (m->pbGoToAudits && *m->pbGoToAudits)
        {
            m->pfnMenus(1, 1, MAIN_MENUS_AUDITS);
            *m->pbGoToAudits = 0;
        }
        else
            m->pfnMenus(1, 1, MAIN_MENUS_OPERATOR);
        m->pfnSliderInit();
        m->pfnSliderResetAll(0);
        m->pfnGameslidInit();

        if (!_HardwareCheck())
            return "the processor failed the hardware check";
        cpuspeed_Init();
        m->pfnWintapModuleInit(&HTWintap_GuiSettings);
        if (!m->pfnGameInit())
            return "the game did not start";
        m->pfnRacestatSetCRCFuncs(nvram2_CrcDataPartial, nvram2_CrcDataFinal);
        m->pfnRacestatInitStats(0);
        m->pfnGameRun();
        m->pfnGameClose();
        m->pfnLedPanelClear();
        m->pfnSetSteeringFeedbackRAW(0);
        Main_nPasses++;
    }
}

void main2(void* arg)
{
    const MainModules_t* m = (const MainModules_t*)arg;
    const char* why = _StartUp(m);
    if (!why)
        why = _Cycle(m);
    Main_pszDownReason = why;
    plat_DebugPrintf("main2: %s; the cabinet stays down\n", why);
}
