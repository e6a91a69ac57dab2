// Tests of the game thread's start-up and its cycle of menus, hardware check and game.
//
// The game thread: start-up order, the cycle of menus, hardware check and game, forced operator-menu mode,
// a failing hardware check and the start-up failures that keep the cabinet down.
#include "console/cpuspeed.h"
#include "testsupport/lowtest.h"
#include "console/exe_checksum.h"
#include "console/htwintap.h"
#include "console/main.h"
#include "console/nvram2.h"
#include "platform/clock/clock.h"
#include "platform/fs/fs.h"
#include "testsupport/temproot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Thrown by the fake menus to end the endless cycle.
struct StopCycle
{
};

// The calls main2 made to the fakes, in order and with their arguments. The tests compare the
// whole list, so a missing, extra or swapped call fails them.
std::vector<std::string> g_trace;
int g_n3dfxResult;
int g_nClIoResult;
int g_nGameInitResult;
unsigned char g_nDipSwitches;
unsigned short g_nWatchdogResets;
int g_nMenusLeft; // menu runs before the cycle is stopped
int g_bStreamRan;
int g_bGoToAudits;
int g_nGameRunsSettingAudits; // game runs that set the go-to-audits flag
HTWintapGuiSettings_t* g_pSettingsSeen;
bool g_bCrcFuncsSeen;

void _Log(const std::string& s)
{
    g_trace.push_back(s);
}

int _Init3dfxModuleInit(void)
{
    _Log("init3dfx_ModuleInit");
    return 1;
}
int _Init3dfxInit(int mode, void* hwConfig, int spare)
{
    _Log("init3dfx_Init(" + std::to_string(mode) + (hwConfig ? ",config," : ",null,") +
         std::to_string(spare) + ")");
    // Zero lets the start-up go on; the failure test returns 2 and expects init3dfx_Shutdown next.
    return g_n3dfxResult;
}
void _Init3dfxShutdown(void)
{
    _Log("init3dfx_Shutdown");
}
int _InitClIo(void)
{
    _Log("cl_io_comm_InitClIoAndCreateBackgroundThread");
    // Here zero is the failure, the reverse of init3dfx_Init: main2 then calls
    // cl_io_comm_EnableComm(0) and returns.
    return g_nClIoResult;
}
int _EnableComm(int flag)
{
    _Log("cl_io_comm_EnableComm(" + std::to_string(flag) + ")");
    return 0;
}
unsigned char _GetDip(void)
{
    _Log("cl_io_comm_GetCachedDIPSwitches");
    return g_nDipSwitches;
}
unsigned short _GetWatchdogResets(void)
{
    _Log("cl_io_comm_GetCachedWatchdogResets");
    return g_nWatchdogResets;
}
void _LedPanelClear(void)
{
    _Log("controls_LedPanelClear");
}
void _SetSteering(int value)
{
    _Log("controldriver_SetSteeringFeedbackRAW(" + std::to_string(value) + ")");
}
int _Nvram2Init(void)
{
    _Log("nvram2_ModuleInit");
    return 1;
}
int _AuditsInit(void)
{
    _Log("audits_ModuleInit");
    return 1;
}
int _AuditWatchdog(unsigned board)
{
    _Log("audits_CountWatchdogResets(" + std::to_string(board) + ")");
    return 0;
}
void _VersionSet(const char* text)
{
    _Log(std::string("menus_VersionSet(") + text + ")");
}
int _Menus(int boardButtons, int textConsole, int mode)
{
    _Log("menus(" + std::to_string(boardButtons) + "," + std::to_string(textConsole) + "," +
         std::to_string(mode) + ")");
    // The call is logged before the count is tested, so the stopped run is still in the trace.
    // With g_nMenusLeft at 2, two runs return and the third throws.
    if (--g_nMenusLeft < 0)
        throw StopCycle{};
    return 0;
}
int _SliderInit(void)
{
    _Log("slider_Init");
    return 0;
}
int _SliderResetAll(int active)
{
    _Log("slider_ResetAll(" + std::to_string(active) + ")");
    return 0;
}
void _GameslidInit(void)
{
    _Log("gameslid_Init");
}
void _StreamEntry(void*)
{
    // Sets a flag instead of logging: this runs on its own thread, so a trace entry would have no
    // fixed place among main2's calls.
    g_bStreamRan = 1;
}
int _WintapInit(HTWintapGuiSettings_t* settings)
{
    _Log("wintap_ModuleInit");
    g_pSettingsSeen = settings;
    return 1;
}
int _GameInit(void)
{
    _Log("GameInit");
    return g_nGameInitResult;
}
int _GameRun(void)
{
    _Log("GameRun");
    // Counts down so that only the first runs raise the flag. main2 sees it through the pointer at
    // the end of kModules.
    if (g_nGameRunsSettingAudits > 0)
    {
        g_nGameRunsSettingAudits--;
        g_bGoToAudits = 1;
    }
    return 0;
}
int _GameClose(void)
{
    _Log("GameClose");
    return 0;
}
void _SetCrcFuncs(unsigned (*partial)(const void*, unsigned, unsigned),
                  unsigned (*final)(const void*, unsigned, unsigned))
{
    _Log("racestat_SetCRCFuncs");
    g_bCrcFuncsSeen = partial == nvram2_CrcDataPartial && final == nvram2_CrcDataFinal;
}
int _InitStats(int checkOnly)
{
    _Log("racestat_InitStats(" + std::to_string(checkOnly) + ")");
    return 0;
}

CRITICAL_SECTION g_streamCs;
CRITICAL_SECTION g_coinsCs;

// The entries are matched to MainModules_t by position. Neighbours of the same signature, such as
// _Nvram2Init and _AuditsInit, could be swapped without a compile error, and the trace would then
// show the wrong order.
const MainModules_t kModules = {
    _Init3dfxModuleInit, _Init3dfxInit,  _Init3dfxShutdown, _InitClIo,       _EnableComm,   _GetDip,
    _GetWatchdogResets,  _LedPanelClear, _SetSteering,      _Nvram2Init,     _AuditsInit,   _AuditWatchdog,
    _VersionSet,         _Menus,         _SliderInit,       _SliderResetAll, _GameslidInit, &g_streamCs,
    _StreamEntry,        &g_coinsCs,     _WintapInit,       _GameInit,       _GameRun,      _GameClose,
    _SetCrcFuncs,        _InitStats,     &g_bGoToAudits,
};

// A processor whose family and clock the test chooses; it counts the hardware checks.
unsigned g_nFamily;
unsigned g_nMhz;
int g_nChecks;

unsigned _ProbeReadFlags(void)
{
    return 0x202;
}
unsigned _ProbeWriteFlags(unsigned value)
{
    // Hands back whatever was written, like a processor whose flag bits can all be changed; a
    // changeable ID bit is the known sign that CPUID exists.
    return value;
}
void _ProbeCpuid(unsigned leaf, unsigned regs[4])
{
    // Starts from the simulated processor's answer and replaces only what the tests vary. Leaf 0
    // stands for one hardware check, so g_nChecks holds only while a check reads that leaf exactly
    // once.
    CpuProbe_Simulated.pfnCpuid(leaf, regs);
    if (leaf == 0)
        g_nChecks++;
    if (leaf == 1)
        regs[0] = g_nFamily << 8;
}
int _ProbeDivideKeepsZeroFlag(void)
{
    return 0;
}
uint64_t _ProbeTimeStamp(void)
{
    // Turns nanoseconds into cycles: 1 ms is 1,000,000 ns, and at 400 MHz that gives 400,000
    // cycles. The clock speed main2 measures therefore follows g_nMhz.
    return plat_ClockNowNs() * g_nMhz / 1000;
}
const CpuProbe_t kProbe = {_ProbeReadFlags,           _ProbeWriteFlags, _ProbeCpuid,
                           _ProbeDivideKeepsZeroFlag, _ProbeTimeStamp,  nullptr};

// The steps before the first menus, which run once however many times the cycle repeats. The 7 is
// the board count that SetUp puts in g_nWatchdogResets.
const std::vector<std::string> kStartUp = {
    "init3dfx_ModuleInit",
    "init3dfx_Init(1,null,0)",
    "cl_io_comm_InitClIoAndCreateBackgroundThread",
    "cl_io_comm_EnableComm(1)",
    "controls_LedPanelClear",
    "nvram2_ModuleInit",
    "audits_ModuleInit",
    "cl_io_comm_GetCachedWatchdogResets",
    "audits_CountWatchdogResets(7)",
    "menus_VersionSet(Trelvane)",
};
// The first menus run in mode 3, and the DIP switches are read only after it. Later passes use
// mode 0 and do not read them again.
const std::vector<std::string> kFirstMenus = {"menus(1,1,3)", "cl_io_comm_GetCachedDIPSwitches"};
const std::vector<std::string> kLaterMenus = {"menus(1,1,0)"};
// One pass after the menus. The hardware check leaves no entry of its own; it falls between
// gameslid_Init and wintap_ModuleInit. After GameClose the panel is cleared and the steering force
// set to zero.
const std::vector<std::string> kAfterMenus = {
    "slider_Init",
    "slider_ResetAll(0)",
    "gameslid_Init",
    "wintap_ModuleInit",
    "GameInit",
    "racestat_SetCRCFuncs",
    "racestat_InitStats(0)",
    "GameRun",
    "GameClose",
    "controls_LedPanelClear",
    "controldriver_SetSteeringFeedbackRAW(0)",
};

// The left side is taken by value, so the shared constants stay unchanged when lists are chained.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Runs main2 against the fakes and the chosen processor. Everything the fakes read or record is
// global, so a test sets its values after SetUp and before Run.
class Main2 : public LowTest
{
  protected:
    // Tests with a table of cases call this again for each case, so every value a case can change
    // must be reset here. The defaults describe a cabinet that starts, passes its check and is
    // stopped at the third menus.
    void SetUp() override
    {
        g_trace.clear();
        g_n3dfxResult = 0;
        g_nClIoResult = 1;
        g_nGameInitResult = 1;
        g_nDipSwitches = 0;
        g_nWatchdogResets = 7;
        g_nMenusLeft = 2;
        g_bStreamRan = 0;
        g_bGoToAudits = 0;
        g_nGameRunsSettingAudits = 0;
        g_pSettingsSeen = nullptr;
        g_bCrcFuncsSeen = false;
        // Emptied so that a non-null pImpl after the run shows that main2 initialised the lock.
        g_streamCs = CRITICAL_SECTION{};
        g_coinsCs = CRITICAL_SECTION{};
        g_nFamily = 6;
        g_nMhz = 400;
        g_nChecks = 0;
        HardwareCaps_pProbe = &kProbe;
        HardwareCaps_Data = HardwareCaps_t{};
        // The start-up test looks for the stream thread at index 0 and expects one handle in
        // total, so handles from an earlier run must not count.
        main_numThreadHandles = 0;
        Main_nPasses = 0;
        Main_pszDownReason = nullptr;
    }
    void TearDown() override
    {
        // The probe pointer is global; left as it is, it would give later tests in this process
        // the fake processor.
        HardwareCaps_pProbe = &CpuProbe_Simulated;
        HardwareCaps_Data = HardwareCaps_t{};
    }

    // Runs main2 in simulated time until it returns or the fake menus stop it; true when it returned.
    static bool Run()
    {
        bool returned = false;
        // The lambda captures nothing, so it can pass as a plain function pointer, and the result
        // travels through the void pointer. StopCycle is caught inside it and never passes through
        // plat_SimRun; returned then stays false.
        plat_SimRun(
            [](void* p)
            {
                try
                {
                    main2((void*)&kModules);
                    *(bool*)p = true;
                }
                catch (const StopCycle&)
                {
                }
            },
            &returned);
        return returned;
    }

    TempRoot m_root;
};

TEST_F(Main2, StartsUpInOrderThenCycles)
{
    _chdrive(4);
    ASSERT_FALSE(Run());
    // Three menus but two games: the third menus run throws, and the unfinished pass is not
    // counted in Main_nPasses.
    std::vector<std::string> expected =
        kStartUp + kFirstMenus + kAfterMenus + kLaterMenus + kAfterMenus + kLaterMenus;
    EXPECT_EQ(expected, g_trace);
    EXPECT_EQ(2u, Main_nPasses);
    EXPECT_EQ(nullptr, Main_pszDownReason);

    EXPECT_NE(0xFFFFFFFFu, ExeChecksum_nChecksum);
    char cwd[PLAT_MAX_PATH];
    EXPECT_EQ(3, _getdrive());
    ASSERT_NE(nullptr, _getdcwd(0, cwd, sizeof cwd));
    EXPECT_STREQ("C:\\", cwd);
    EXPECT_EQ(&HTWintap_GuiSettings, g_pSettingsSeen);
    EXPECT_TRUE(g_bCrcFuncsSeen);
    EXPECT_NE(nullptr, g_streamCs.pImpl);
    EXPECT_NE(nullptr, g_coinsCs.pImpl);
    EXPECT_TRUE(g_bStreamRan);
    // The fake I/O start creates no thread, which leaves the stream thread as the only one.
    ASSERT_EQ(1, main_numThreadHandles);
    EXPECT_STREQ("stream_EntryPoint", plat_GetThreadName(main_threadHandles[0]));
    EXPECT_EQ(1, HardwareCaps_Data.bValid);
    EXPECT_EQ(400000000u, HardwareCaps_Data.nClock);
    EXPECT_EQ(2, g_nChecks) << "one hardware check per pass";
}

TEST_F(Main2, DipSwitchBit4ForcesTheOperatorMenuForever)
{
    for (unsigned char dip : {0x04, 0xFF})
    {
        SetUp();
        g_nDipSwitches = dip;
        g_nMenusLeft = 5;
        ASSERT_FALSE(Run());
        // Six menus runs with g_nMenusLeft at 5: the first in mode 3, then five in mode 1, the
        // last of which throws.
        std::vector<std::string> expected =
            kStartUp + kFirstMenus + std::vector<std::string>(5, "menus(1,1,1)");
        EXPECT_EQ(expected, g_trace) << (int)dip;
        EXPECT_EQ(0, g_nChecks) << "no hardware check, no game";
    }
    SetUp();
    // 0xFB is every switch on except 0x04.
    g_nDipSwitches = 0xFB;
    ASSERT_FALSE(Run());
    EXPECT_EQ(2u, Main_nPasses) << "every other switch leaves the cycle alone";
}

TEST_F(Main2, TheGoToAuditsFlagOpensTheAuditsOnceAndIsCleared)
{
    g_nGameRunsSettingAudits = 1;
    g_nMenusLeft = 3;
    ASSERT_FALSE(Run());
    // The first game run raises the flag, so the second menus open in mode 5 and the next ones are
    // back to mode 0. The fakes never lower the flag, so its final zero comes from main2.
    std::vector<std::string> expected = kStartUp + kFirstMenus + kAfterMenus +
                                        std::vector<std::string>{"menus(1,1,5)"} + kAfterMenus + kLaterMenus +
                                        kAfterMenus + kLaterMenus;
    EXPECT_EQ(expected, g_trace);
    EXPECT_EQ(0, g_bGoToAudits);
}

TEST_F(Main2, HardwareCheckGivesUpAfterTenTries)
{
    // Both limits must hold: family 5 or higher and at least 320 MHz. Family 4 fails even at 400
    // MHz, and family 6 fails at 319.
    struct Case
    {
        unsigned family, mhz;
        bool passes;
    } cases[] = {{4, 400, false}, {6, 300, false}, {6, 319, false}, {5, 320, true}, {6, 400, true}};
    for (const Case& c : cases)
    {
        SetUp();
        g_nFamily = c.family;
        g_nMhz = c.mhz;
        g_nMenusLeft = 1;
        bool returned = Run();
        std::string why = "family " + std::to_string(c.family) + " at " + std::to_string(c.mhz) + " MHz";
        // A passing case plays one game and is stopped at the second menus, so Run gives false
        // after one check and one pass.
        if (c.passes)
        {
            EXPECT_FALSE(returned) << why;
            EXPECT_EQ(1, g_nChecks) << why;
            EXPECT_EQ(1u, Main_nPasses) << why;
            continue;
        }
        EXPECT_TRUE(returned) << why;
        EXPECT_EQ(10, g_nChecks) << why;
        EXPECT_EQ("gameslid_Init", g_trace.back()) << why << ": no game after a failed check";
        EXPECT_NE(nullptr, Main_pszDownReason) << why;
    }
}

TEST_F(Main2, StartUpFailuresKeepTheCabinetDown)
{
    // Each trace ends at the last call before main2 gives up. Only the 3D failure shuts the 3D
    // module down, and when GameInit fails neither the racestat calls nor GameRun follow.
    struct Case
    {
        const char* what;
        int n3dfx, nClIo, nGameInit;
        std::vector<std::string> trace;
    } cases[] = {
        {"3D board fails", 2, 1, 1, {"init3dfx_ModuleInit", "init3dfx_Init(1,null,0)", "init3dfx_Shutdown"}},
        {"silent I/O board",
         0,
         0,
         1,
         {"init3dfx_ModuleInit", "init3dfx_Init(1,null,0)", "cl_io_comm_InitClIoAndCreateBackgroundThread",
          "cl_io_comm_EnableComm(0)"}},
        {"game does not start", 0, 1, 0,
         kStartUp + kFirstMenus +
             std::vector<std::string>{"slider_Init", "slider_ResetAll(0)", "gameslid_Init",
                                      "wintap_ModuleInit", "GameInit"}},
    };
    for (const Case& c : cases)
    {
        SetUp();
        g_n3dfxResult = c.n3dfx;
        g_nClIoResult = c.nClIo;
        g_nGameInitResult = c.nGameInit;
        EXPECT_TRUE(Run()) << c.what;
        EXPECT_EQ(c.trace, g_trace) << c.what;
        EXPECT_NE(nullptr, Main_pszDownReason) << c.what;
        // Even the case that got through the menus and the hardware check counts no pass, because
        // its game never ran.
        EXPECT_EQ(0u, Main_nPasses) << c.what;
    }
}
} // namespace
