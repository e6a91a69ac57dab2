// Game start, reset and close tables, the game-settings record and the floating-point mode.
#include "gamecore/game/gameinit.h"
#include "gamecore/framework/timer.h"
#include "gamecore/framework/clock.h"
#include "gamecore/framework/coins.h"
#include "gamecore/framework/money.h"

#include "gamecore/framework/audits.h"
#include "gamecore/frontend/camera.h"
#include "gamecore/game/game.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/framework/controls.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/framework/flasher.h"
#include "gamecore/framework/highscore.h"
#include "gamecore/framework/racer.h"
#include "gamecore/frontend/announce.h"
#include "gamecore/frontend/attract.h"
#include "gamecore/frontend/credits.h"
#include "gamecore/frontend/marquis.h"
#include "gamecore/frontend/initials.h"
#include "gamecore/frontend/democam.h"
#include "gamecore/frontend/mvplayer.h"
#include "gamecore/track/destruct.h"
#include "gamecore/track/tvision.h"
#include "gamecore/frontend/democam.h"
#include "gamecore/frontend/mvplayer.h"
#include "gamecore/frontend/wrapper.h"
#include "gamecore/hud/hud.h"
#include "gamecore/physics/physcoll.h"
#include "gamecore/race/carai.h"
#include "gamecore/race/race.h"
#include "gamecore/race/racecam.h"
#include "gamecore/track/gamecoll.h"
#include "gamecore/race/ffbnew.h"
#include "gamecore/race/rsound.h"
#include "gamecore/track/cardanim.h"
#include "gamecore/track/genanim.h"
#include "gamecore/track/strobe.h"
#include "gamecore/track/kinai.h"
#include "gamecore/track/destruct.h"
#include "gamecore/track/powerup.h"
#include "gamecore/track/tranim.h"
#include "gamecore/track/flame.h"
#include "gamecore/track/tvision.h"
#include "gamecore/track/weather.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/track/nusky.h"
#include "gamecore/framework/operator.h"
#include "gamecore/physics/physdata.h"
#include "gamecore/physics/physics.h"
#include "gamecore/framework/stringtab.h"
#include "gamecore/physics/surface.h"
#include "gamecore/track/terrain.h"
#include "gamecore/text/text.h"
#include "gamecore/track/tracks.h"
#include "gamecore/track/tripwire.h"
#include "gamecore/track/trucks.h"

#include "console/cpuspeed.h"
#include "console/nvram2.h"
#include "vornt/engine3d/collide.h"
#include "vornt/engine3d/shadow.h"
#include "vornt/base/dbgprint.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/base/obsys.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/base/xclib.h"
#include "vornt/base/gameheap.h"
#include "vornt/base/r2file.h"
#include "vornt/base/xfm.h"
#include "vornt/engine3d/fog.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/init3dfx.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/plantsys.h"
#include "platform/glide/glidesim.h"
#include "platform/win32/win32.h"

#include <cfenv>
#include <cstddef>

// Starts, resets and closes the game's modules by walking tables that end in a null function, and
// keeps the sound settings and floating-point mode. gameinit_StartEngine prepares the heap, the
// graphics and the engine; gameinit_ModuleInit then loads the settings into sound_SysInfo and
// starts the modules in table order. That order matters: GAME fills the hooks of RACE, PHYSCOLL
// and ATTRACT before those three start, so their inits must leave the hooks alone. Race control
// and attract mode reach gameinit_ResetSystems through such hooks.
const GameinitModule_t gameinit_ModuleTable[GAMEINIT_NUM_MODULES + 1] = {
    {timer_ModuleInit, "TIMER"},
    {clock_ModuleInit, "CLOCK"},
    {text_ModuleInit, "TEXT"},
    {controls_ModuleInit, "CONTROLS"},
    {mproc_ModuleInit, "MPROC"},
    {stringtab_ModuleInit, "STRINGTAB"},
    {operator_ModuleInit, "OPERATOR"},
    {audits_ModuleInit, "AUDITS"},
    {coins_ModuleInit, "COINS"},
    {money_ModuleInit, "MONEY"},
    {shadow_ModuleInit, "SHADOW"},
    {cardanim_CardInit, "CARDANIM"},
    {gamenet_ModuleInit, "GAMENET"},
    {game_ModuleInit, "GAME"},
    {race_ModuleInit, "RACE"},
    {racer_ModuleInit, "RACER"},
    {trucks_ModuleInit, "TRUCKS"},
    {physdata_ModuleInit, "PHYSDATA"},
    {physics_ModuleInit, "PHYSICS"},
    {physcoll_ModuleInit, "PHYSCOLL"},
    {gameloop_ModuleInit, "GAMELOOP"},
    {tracks_ModuleInit, "TRACKS"},
    {weather_ModuleInit, "WEATHER"},
    {terrain_ModuleInit, "TERRAIN"},
    {racecam_ModuleInit, "RACECAM"},
    {democam_ModuleInit, "DEMOCAM"},
    {highscore_ModuleInit, "HIGHSCORE"},
    {camera_ModuleInit, "CAMERA"},
    {nusky_ModuleInit, "SKY"},
    {surface_ModuleInit, "SURFACE"},
    {marquis_ModuleInit, "MARQUIS"},
    {tripwire_ModuleInit, "TRIPWIRE"},
    {destruct_ModuleInit, "DESTRUCT"},
    {gamecoll_ModuleInit, "GAMECOLL"},
    {hud_ModuleInit, "HUD"},
    {rsound_ModuleInit, "RSOUND"},
    {genanim_ModuleInit, "GEN ANIM"},
    {strobe_ModuleInit, "STROBE"},
    {tranim_ModuleInit, "TRUCK ANIM"},
    {carAI_ModuleInit, "CAR AI"},
    {powerup_ModuleInit, "POWERUP"},
    {feedback_ModuleInit, "FEEDBACK"},
    {flame_ModuleInit, "FLAME"},
    {attract_ModuleInit, "ATTRACT"},
    {initials_ModuleInit, "INITIALS"},
    {wrapper_ModuleInit, "WRAPPER"},
    {announce_ModuleInit, "ANNOUNCE"},
    {mvplayer_ModuleInit, "MVPLAYER"},
    {credits_ModuleInit, "CREDTIS"},
    {tvision_ModuleInit, "TUNNEL VISION"},
    {nullptr, nullptr},
};

// Resets whose result the list ignores.
static void _CardanimReset(void)
{
    // The same function is the module's start in gameinit_ModuleTable, so it runs again at every
    // reset and must stand being repeated.
    cardanim_CardInit();
}

static void _CarAIReset(void)
{
    carAI_Reset();
}

static void _TextReset(void)
{
    text_ResetSystem();
}

// The resets run in this order, left to right and row by row. The array size is fixed by
// GAMEINIT_NUM_RESETS: a new entry without a higher count does not compile, while a count that is
// too high only leaves extra nulls at the end.
const GameinitFunc_t gameinit_ResetList[GAMEINIT_NUM_RESETS + 1] = {
    collide_Reset,  obsys_Reset,    mesh3d_Reset,   particle_Reset, shadow_Reset,   camera_Reset,
    _CarAIReset,    _CardanimReset, clock_Reset,    controls_Reset, destruct_Reset, feedback_Reset,
    flasher_Init,   gamecoll_Reset, hud_Reset,      money_Reset,    nusky_Reset,    physics_Reset,
    physcoll_Reset, powerup_Reset,  weather_Reset,  racecam_Reset,  marquis_Reset,  democam_Reset,
    racer_Reset,    rsound_Reset,   strobe_Reset,   surface_Reset,  terrain_Reset,  _TextReset,
    genanim_Reset,  tranim_Reset,   tracks_Reset,   tripwire_Reset, trucks_Reset,   flame_Reset,
    wrapper_Reset,  announce_Reset, mvplayer_Reset, tvision_Reset,  nullptr,
};

// Only these modules have something to close. They run after gameinit_ModuleClose has written its
// records.
const GameinitFunc_t gameinit_CloseList[] = {controls_ModuleClose, gamenet_ModuleClose, nullptr};

// Each row ties a name in the record to a type, a storage size and an offset in GameInitData_t.
// The volumes are stored as single bytes and the microphone values as floats. The aVolume index
// must be the one sound_SysInfo uses, because _ReadGamedataFile copies index to index:
// MUSIC_VOLUME, for example, lands in aVolume[4] of both.
const GameTagTemplateField_t gameinit_SettingsReadWriteTemplate[] = {
    {"MAIN_VOLUME", GAMETAG_TYPE_INT, GAMETAG_STORE_U8, 0, offsetof(GameInitData_t, aVolume[0])},
    {"ENGINES_VOLUME", GAMETAG_TYPE_INT, GAMETAG_STORE_U8, 0, offsetof(GameInitData_t, aVolume[1])},
    {"TIRES_VOLUME", GAMETAG_TYPE_INT, GAMETAG_STORE_U8, 0, offsetof(GameInitData_t, aVolume[2])},
    {"COLLISION_VOLUME", GAMETAG_TYPE_INT, GAMETAG_STORE_U8, 0, offsetof(GameInitData_t, aVolume[3])},
    {"MUSIC_VOLUME", GAMETAG_TYPE_INT, GAMETAG_STORE_U8, 0, offsetof(GameInitData_t, aVolume[4])},
    {"AMBIENT_VOLUME", GAMETAG_TYPE_INT, GAMETAG_STORE_U8, 0, offsetof(GameInitData_t, aVolume[5])},
    {"VOICE_VOLUME", GAMETAG_TYPE_INT, GAMETAG_STORE_U8, 0, offsetof(GameInitData_t, aVolume[6])},
    {"FX_VOLUME", GAMETAG_TYPE_INT, GAMETAG_STORE_U8, 0, offsetof(GameInitData_t, aVolume[7])},
    {"MIC_RADIUS", GAMETAG_TYPE_FLOAT, GAMETAG_STORE_F32, 0, offsetof(GameInitData_t, fMicRadius)},
    {"MIC_FWD_BIAS", GAMETAG_TYPE_FLOAT, GAMETAG_STORE_F32, 0, offsetof(GameInitData_t, fMicFwdBias)},
    {"MIC_REAR_BIAS", GAMETAG_TYPE_FLOAT, GAMETAG_STORE_F32, 0, offsetof(GameInitData_t, fMicRearBias)},
    {"", 0, 0, 0, 0},
};

// This is a staging copy: it is filled from sound_SysInfo, overwritten by the record's fields, and
// copied back only after a successful read.
GameInitData_t GameInitData;

// Reads "D_GAME_DATA" and, when the record was read, copies its volumes and microphone values into the sound
// system's settings.
static void _ReadGamedataFile(void)
{
    // The record may leave fields out: start from what the sound system has.
    for (int i = 0; i < 8; i++)
        GameInitData.aVolume[i] = sound_SysInfo.aVolume[i];
    // Without these three presets, a record lacking a microphone field would later copy a stale or
    // zero value into the sound system.
    GameInitData.fMicRadius = sound_SysInfo.fMicRadius;
    GameInitData.fMicFwdBias = sound_SysInfo.fMicFwdBias;
    GameInitData.fMicRearBias = sound_SysInfo.fMicRearBias;

    // Any result other than 1 counts as a failed read. The return comes before the copy back, so
    // sound_SysInfo keeps its values even if GameInitData was partly filled.
    if (gametag_ReadGameTagFile("D_GAME_DATA", gameinit_SettingsReadWriteTemplate, &GameInitData, nullptr) !=
        1)
    {
        dbgprint_Printf("Gameinit: Unable to load game settings data\n");
        return;
    }
    // Everything is copied back, not just what the record named. With a record that holds only
    // MUSIC_VOLUME, the other seven volumes get back the values they had.
    for (int i = 0; i < 8; i++)
        sound_SysInfo.aVolume[i] = GameInitData.aVolume[i];
    sound_SysInfo.fMicRadius = GameInitData.fMicRadius;
    sound_SysInfo.fMicFwdBias = GameInitData.fMicFwdBias;
    sound_SysInfo.fMicRearBias = GameInitData.fMicRearBias;
}

// Runs the inits in table order and stops at the first that returns 0. Modules after it are not
// started, and those before it stay started, since nothing is undone here.
int gameinit_StartModules(const GameinitModule_t* pTable)
{
    for (const GameinitModule_t* p = pTable; p->pInit; p++)
    {
        if (!p->pInit())
        {
            // The name in the table serves only this message; nothing looks a module up by it.
            plat_DebugPrintf("Game module init failure in module %s!\n", p->pszName); // shown in every build
            return 0;
        }
    }
    return 1;
}

// Takes the memory block the game heap will manage, so base must stay valid as long as the heap is
// in use. Returns 0 when the graphics cannot be opened, otherwise 1.
int gameinit_StartEngine(void* base, unsigned size)
{
    // The heap comes first, so every module started below can already allocate from it.
    gameheap_ModuleInit(base, size, 0);
    obsys_ModuleInit();
    r2file_ModuleInit();
    glidesim_Reset();
    init3dfx_ModuleInit();
    // Here 0 means success, the reverse of the module inits. On failure the texture memory, mesh,
    // light and other modules below are left unstarted, so the caller must not go on.
    if (init3dfx_Init(1, nullptr, 0) != 0)
        return 0;
    tmem_ModuleInit();
    tmem_Init();
    xfm_ModuleInit();
    gutil_ModuleInit();
    fog_ModuleInit();
    mesh3d_ModuleInit();
    light_ModuleInit();
    plantsys_ModuleInit();
    return 1;
}

// Returns 0 as soon as a module fails, and the processor's clock is then not looked at. A clock
// that cannot be measured is no failure: the result is still 1.
int gameinit_ModuleInit(void)
{
    tmem_Init();
    nvram2_ModuleInit();
    // The settings are read before the modules start, so an init that looks at sound_SysInfo finds
    // the loaded values. A failed read does not stop the start.
    _ReadGamedataFile();
    if (!gameinit_StartModules(gameinit_ModuleTable))
        return 0;

    // A processor whose clock could not be measured keeps the cycle time in use, so the frame lock still
    // sees time pass.
    HardwareCaps_t caps = {};
    hardware_caps_driver_QueryHardwareCaps(&caps);
    // caps starts zeroed, so a query that fills in nothing fails both tests. The value is the
    // length of one cycle: a 500 MHz clock gives 0.000000002 seconds.
    if (caps.nClock != 0 && caps.fSecsPerClock > 0.0f)
        xclib_SetSecsPerCycle(caps.fSecsPerClock);
    return 1;
}

// Nothing reports back from a reset, so a module that cannot reset has no way to stop the ones
// after it.
void gameinit_ResetSystems(void)
{
    for (const GameinitFunc_t* p = gameinit_ResetList; *p; p++)
        (*p)();
}

void gameinit_ModuleClose(void)
{
    // The operator, audit and high score records are written while every module is still open; the
    // close list runs only afterwards.
    operator_Write();
    audits_Write();
    highscore_Write();
    for (const GameinitFunc_t* p = gameinit_CloseList; *p; p++)
        (*p)();
}

// SSE has no precision control: the precision chosen is kept here, the rounding is the unit's own.
static int Gameinit_nFPUPrecision = 2;

// Returns the number kept by gameinit_SetFPUMode, not a state read from the processor. Before the
// first change it is 2.
int gameinit_ReadFPUMode(void)
{
    return Gameinit_nFPUPrecision;
}

// Returns the mode in force before the call, so a caller can hand it back later. That restores the
// number only: each accepted call, a restoring one too, leaves rounding toward zero.
int gameinit_SetFPUMode(int mode)
{
    int previous = gameinit_ReadFPUMode();
    // Modes run from 0 to 2. Anything else changes neither the number nor the rounding, so a call
    // with -1 merely reads the mode.
    if (mode < 0 || mode > 2)
        return previous;

    // This must come before fesetround, because the default environment also brings back rounding
    // to nearest and would undo it.
    fesetenv(FE_DFL_ENV); // every exception masked, default state
    Gameinit_nFPUPrecision = mode;
    // A result that falls between two representable values now takes the one closer to zero, for
    // negative numbers as well as positive ones.
    fesetround(FE_TOWARDZERO);
    // A rounding mode that was not accepted is only reported in the debug output; the caller gets
    // the previous mode either way and cannot tell from the result.
    if (gameinit_ReadFPUMode() != mode || fegetround() != FE_TOWARDZERO)
    {
        dbgprint_Printf("!#!#!#!#!#!#!#!#!#!#!#!#!#!#!#!#!#!#!#!#\n");
        dbgprint_Printf("##### FPU Mode Change DID NOT STICK !!!!!\n");
        dbgprint_Printf("!#!#!#!#!#!#!#!#!#!#!#!#!#!#!#!#!#!#!#!#\n");
    }
    return previous;
}
