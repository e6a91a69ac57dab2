// The program's entry, its thread list, and the game thread main2 with the start-up cycle it runs.
#pragma once

#include "platform/win32/win32.h"
#include "vornt/base/wintap.h"

#define MAIN_MAX_THREADS 8

// Menu modes of the start-up cycle.
#define MAIN_MENUS_OPERATOR 0  // the operator menu
#define MAIN_MENUS_FORCED 1    // the operator menu in forced operator-menu mode
#define MAIN_MENUS_SELF_TEST 3 // the power-on self test
#define MAIN_MENUS_AUDITS 5    // the audits menu

#define MAIN_DIP_FORCED_MENUS 0x04   // DIP-switch bit: the menus run forever, the game never starts
#define MAIN_HARDWARE_TRIES 10       // hardware checks before the cabinet gives up
#define MAIN_MIN_FAMILY 5            // processor family of the Pentium class or later
#define MAIN_MIN_CLOCK 320000000u    // Hz
#define MAIN_VERSION_TEXT "Trelvane" // the version text the menus show

// The modules the start-up cycle drives, in one table: the program fills it with the real modules (most of
// them live above the console), tests with their own.
typedef struct
{
    // 3D board.
    int (*pfnInit3dfxModuleInit)(void);
    int (*pfnInit3dfxInit)(int mode, void* hwConfig, int spare);
    void (*pfnInit3dfxShutdown)(void);
    // I/O-board link and thread.
    int (*pfnInitClIoAndCreateBackgroundThread)(void);
    int (*pfnEnableComm)(int flag);
    unsigned char (*pfnGetCachedDIPSwitches)(void);
    unsigned short (*pfnGetCachedWatchdogResets)(void);
    // LED panel and steering force.
    void (*pfnLedPanelClear)(void);
    void (*pfnSetSteeringFeedbackRAW)(int value);
    // Record database, audits and the watchdog-reset audit against the board's count.
    int (*pfnNvram2ModuleInit)(void);
    int (*pfnAuditsModuleInit)(void);
    int (*pfnAuditsCountWatchdogResets)(unsigned boardResets);
    // Operator menus and the developer sliders.
    void (*pfnMenusVersionSet)(const char* text);
    int (*pfnMenus)(int boardButtons, int textConsole, int mode);
    int (*pfnSliderInit)(void);
    int (*pfnSliderResetAll)(int active);
    void (*pfnGameslidInit)(void);
    // The streaming thread with its lock, and the coins lock.
    CRITICAL_SECTION* pStreamCritSection;
    void (*pfnStreamEntryPoint)(void* arg);
    CRITICAL_SECTION* pCoinsCritSection;
    // The engine's host settings, the three game phases and the race history.
    int (*pfnWintapModuleInit)(HTWintapGuiSettings_t* settings);
    int (*pfnGameInit)(void);
    int (*pfnGameRun)(void);
    int (*pfnGameClose)(void);
    void (*pfnRacestatSetCRCFuncs)(unsigned (*partial)(const void* data, unsigned length, unsigned crc),
                                   unsigned (*final)(const void* data, unsigned length, unsigned crc));
    int (*pfnRacestatInitStats)(int checkOnly);
    // The game's go-to-audits flag: when set, the next menus open on the audits, and the flag is cleared.
    int* pbGoToAudits;
} MainModules_t;

extern HANDLE main_threadHandles[MAIN_MAX_THREADS];
extern int main_numThreadHandles;
// Passes of the cycle completed (menus, hardware check, game) since power-on.
extern unsigned Main_nPasses;
// Frames the main loop counted with main_CountFrame since power-on.
extern unsigned Main_nFrames;
// Why main2 ended ("the I/O board did not answer", ...); null while it runs.
extern const char* Main_pszDownReason;

// The entry: starts the game thread main2 on the modules with a 512 KB stack, records and names it, and
// sleeps until power-off. Returns 0, or 1 when main2 had ended (the cabinet stayed down).
int main_Start(const MainModules_t* modules);
// Appends a started thread to main_threadHandles (ignored when the list is full).
void main_AddThreadHandle(HANDLE thread);
// The game thread (arg: the MainModules_t): start-up, then the endless cycle of menus, hardware check and
// game. Returns only when the cabinet cannot run.
void main2(void* arg);
// Powers the cabinet off once the main loop has counted frames frames (0: never).
void main_SetFrameLimit(unsigned frames);
// The main loop counts each frame here.
void main_CountFrame(void);
