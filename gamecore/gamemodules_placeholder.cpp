// Stand-ins for the game modules not built yet. Each later module deletes its own stubs here.
#include "gamecore/gamemodules_placeholder.h"

#include "gamecore/mproc.h"
#include "vornt/sound.h"
#include "vornt/mesh3d.h"
#include "vornt/trace_placeholder.h"

// PLACEHOLDER: each module's own init replaces its row; a stub reports the call and starts nothing.
int shadow_ModuleInit(void)
{
    return placeholder_Trace("shadow_ModuleInit");
}

int cardanim_CardInit(void)
{
    return placeholder_Trace("cardanim_CardInit");
}

int race_ModuleInit(void)
{
    return placeholder_Trace("race_ModuleInit");
}

int racer_ModuleInit(void)
{
    return placeholder_Trace("racer_ModuleInit");
}

int physcoll_ModuleInit(void)
{
    return placeholder_Trace("physcoll_ModuleInit");
}

int weather_ModuleInit(void)
{
    return placeholder_Trace("weather_ModuleInit");
}

int racecam_ModuleInit(void)
{
    return placeholder_Trace("racecam_ModuleInit");
}

int democam_ModuleInit(void)
{
    return placeholder_Trace("democam_ModuleInit");
}

int highscore_ModuleInit(void)
{
    return placeholder_Trace("highscore_ModuleInit");
}

int marquis_ModuleInit(void)
{
    return placeholder_Trace("marquis_ModuleInit");
}

int destruct_ModuleInit(void)
{
    return placeholder_Trace("destruct_ModuleInit");
}

int hud_ModuleInit(void)
{
    return placeholder_Trace("hud_ModuleInit");
}

int rsound_ModuleInit(void)
{
    return placeholder_Trace("rsound_ModuleInit");
}

int genanim_ModuleInit(void)
{
    return placeholder_Trace("genanim_ModuleInit");
}

int strobe_ModuleInit(void)
{
    return placeholder_Trace("strobe_ModuleInit");
}

int tranim_ModuleInit(void)
{
    return placeholder_Trace("tranim_ModuleInit");
}

int carAI_ModuleInit(void)
{
    return placeholder_Trace("carAI_ModuleInit");
}

int powerup_ModuleInit(void)
{
    return placeholder_Trace("powerup_ModuleInit");
}

int feedback_ModuleInit(void)
{
    return placeholder_Trace("feedback_ModuleInit");
}

int flame_ModuleInit(void)
{
    return placeholder_Trace("flame_ModuleInit");
}

int attract_ModuleInit(void)
{
    return placeholder_Trace("attract_ModuleInit");
}

int initials_ModuleInit(void)
{
    return placeholder_Trace("initials_ModuleInit");
}

int wrapper_ModuleInit(void)
{
    return placeholder_Trace("wrapper_ModuleInit");
}

int announce_ModuleInit(void)
{
    return placeholder_Trace("announce_ModuleInit");
}

int mvplayer_ModuleInit(void)
{
    return placeholder_Trace("mvplayer_ModuleInit");
}

int credits_ModuleInit(void)
{
    return placeholder_Trace("credits_ModuleInit");
}

int tvision_ModuleInit(void)
{
    return placeholder_Trace("tvision_ModuleInit");
}

// PLACEHOLDER: each module's own reset replaces its row.
void particle_Reset(void)
{
    placeholder_Trace("particle_Reset");
}

void shadow_Reset(void)
{
    placeholder_Trace("shadow_Reset");
}

void destruct_Reset(void)
{
    placeholder_Trace("destruct_Reset");
}

void feedback_Reset(void)
{
    placeholder_Trace("feedback_Reset");
}

// PLACEHOLDER: the steering force-feedback effects replace this; silent, as it runs on the I/O thread.
void ffbnew_DoFFB(void) {}

void flasher_Init(void)
{
    placeholder_Trace("flasher_Init");
}

// PLACEHOLDER: the HUD's flashers replace this.
void flasher_Update(int ticks)
{
    (void)ticks;
}

void hud_Reset(void)
{
    placeholder_Trace("hud_Reset");
}

void physcoll_Reset(void)
{
    placeholder_Trace("physcoll_Reset");
}

void powerup_Reset(void)
{
    placeholder_Trace("powerup_Reset");
}

void weather_Reset(void)
{
    placeholder_Trace("weather_Reset");
}

void racecam_Reset(void)
{
    placeholder_Trace("racecam_Reset");
}

void marquis_Reset(void)
{
    placeholder_Trace("marquis_Reset");
}

void democam_Reset(void)
{
    placeholder_Trace("democam_Reset");
}

void racer_Reset(void)
{
    placeholder_Trace("racer_Reset");
}

void rsound_Reset(void)
{
    placeholder_Trace("rsound_Reset");
}

void strobe_Reset(void)
{
    placeholder_Trace("strobe_Reset");
}

void genanim_Reset(void)
{
    placeholder_Trace("genanim_Reset");
}

void tranim_Reset(void)
{
    placeholder_Trace("tranim_Reset");
}

void flame_Reset(void)
{
    placeholder_Trace("flame_Reset");
}

void wrapper_Reset(void)
{
    placeholder_Trace("wrapper_Reset");
}

void announce_Reset(void)
{
    placeholder_Trace("announce_Reset");
}

void mvplayer_Reset(void)
{
    placeholder_Trace("mvplayer_Reset");
}

void tvision_Reset(void)
{
    placeholder_Trace("tvision_Reset");
}

int carAI_Reset(void)
{
    placeholder_Trace("carAI_Reset");
    return 1;
}

// PLACEHOLDER: the high scores replace this.
int highscore_Write(void)
{
    return placeholder_Trace("highscore_Write");
}

// PLACEHOLDER: the high scores replace this; there are no tables to reset yet.
void highscore_RestoreDefaults(void)
{
    placeholder_Trace("highscore_RestoreDefaults");
}

// PLACEHOLDER: the HUD and race cameras replace these.
void hud_Draw(void)
{
    placeholder_Trace("hud_Draw");
}

void racecam_PostWork(void)
{
    placeholder_Trace("racecam_PostWork");
}

// PLACEHOLDER: the demo camera owns it; no demo race meanwhile.
int democam_demoMode;

// PLACEHOLDER: attract mode replaces this. Meanwhile it starts only what attract mode's processes do for the
// sound manager: the manager's frame step as a game-list process of the attract class (the one before it
// killed), so that a sound played in the running cabinet, the coin's, gets a channel and is heard.
void attract_Launch(int screen, int arg)
{
    placeholder_Trace("attract_Launch(%d,%d)", screen, arg);
    mproc_KillAll(MPROC_CLASS_ATTRACT, MPROC_CLASS_ATTRACT);
    mproc_Create(&Mproc_pGameList, sound_Work, MPROC_CLASS_ATTRACT);
}

// PLACEHOLDER: the race launch replaces these.
int Race_bDrones = 1;
int Race_nNumDrones = 11;
RaceDescription_t* Race_pCurrentRace;

int race_Launch(RaceDescription_t* pDesc)
{
    Race_pCurrentRace = pDesc;
    return placeholder_Trace("race_Launch");
}

// PLACEHOLDER: the checkpoint handling, the track animations and the race cameras replace these; each
// reports the tripwire's id and the direction.
int race_TW_EntryPoint(WorldOb_t* ob, WorldTripWire_t* tripwire, int direction)
{
    (void)ob;
    return placeholder_Trace("race_TW_EntryPoint(%u,%d)", (unsigned)tripwire->id, direction);
}

int genanim_TW_EntryPoint(WorldOb_t* ob, WorldTripWire_t* tripwire)
{
    (void)ob;
    return placeholder_Trace("genanim_TW_EntryPoint(%u)", (unsigned)tripwire->id);
}

int racecam_TW_CameraTag(WorldOb_t* ob, WorldTripWire_t* tripwire, int direction)
{
    (void)ob;
    return placeholder_Trace("racecam_TW_CameraTag(%u,%d)", (unsigned)tripwire->id, direction);
}

// PLACEHOLDER: what the track attach calls in modules not built yet; each reports its call (with the track
// letter where it names one) and loads nothing.
int destruct_TrackInit(char letter)
{
    return placeholder_Trace("destruct_TrackInit(%c)", letter);
}

void cardanim_AllocBaseAnims(void)
{
    placeholder_Trace("cardanim_AllocBaseAnims");
}

int plant_Init(void* plantList)
{
    return plantList ? placeholder_Trace("plant_Init") : 0;
}

void race_LoadTrackCheckPoints(char letter)
{
    placeholder_Trace("race_LoadTrackCheckPoints(%c)", letter);
}

void racecam_LoadCameras(int kind, char letter)
{
    placeholder_Trace("racecam_LoadCameras(%d,%c)", kind, letter);
}

// PLACEHOLDER: the object types of placed objects. Until each type's module exists its objects are plain
// scenery: the set-up reports its call and does nothing more, work does nothing, drawing draws the mesh as
// the engine draws an object without a draw function, and the activation conversions are the engine's
// standard ones.
static void _DrawPlain(WorldOb_t* ob)
{
    if (ob->pMesh)
        mesh3d_DrawWithLod(ob->pMesh, MESH3D_ALL_PLANES, 1, (int)(ob->nFlags & WORLDOB_FLAG_LOD_RECEIVER));
}

#define _PLACEHOLDER_INIT(name)                                                                              \
    void name(WorldOb_t* ob, WorldInstance_t* instance)                                                      \
    {                                                                                                        \
        (void)ob, (void)instance;                                                                            \
        placeholder_Trace(#name);                                                                            \
    }
#define _PLACEHOLDER_WORK(name)                                                                              \
    void name(WorldOb_t* ob)                                                                                 \
    {                                                                                                        \
        (void)ob;                                                                                            \
    }
#define _PLACEHOLDER_DRAW(name)                                                                              \
    void name(WorldOb_t* ob)                                                                                 \
    {                                                                                                        \
        _DrawPlain(ob);                                                                                      \
    }
#define _PLACEHOLDER_CONVERSIONS(toImmd, toDynamic, backToImmd)                                              \
    ActsysImmd_t* toImmd(WorldInstance_t* instance)                                                          \
    {                                                                                                        \
        placeholder_Trace(#toImmd);                                                                          \
        return actsys_instToImmdFunc(instance);                                                              \
    }                                                                                                        \
    ActsysDynamic_t* toDynamic(ActsysImmd_t* immediate)                                                      \
    {                                                                                                        \
        return actsys_immdToDWOBFunc(immediate);                                                             \
    }                                                                                                        \
    ActsysImmd_t* backToImmd(ActsysDynamic_t* dynamic)                                                       \
    {                                                                                                        \
        return actsys_dwobToImmdFunc(dynamic);                                                               \
    }

_PLACEHOLDER_INIT(kinai_alloc_ai_instance)
_PLACEHOLDER_INIT(powerup_Init)
_PLACEHOLDER_INIT(cardanim_AllocInstance)
_PLACEHOLDER_INIT(obstruct_Init)
_PLACEHOLDER_INIT(strobe_Init)
_PLACEHOLDER_INIT(destruct_Init)
_PLACEHOLDER_INIT(genanim_Init)
_PLACEHOLDER_INIT(weather_InitCloud)
_PLACEHOLDER_WORK(powerup_Work)
_PLACEHOLDER_WORK(obstruct_Work)
_PLACEHOLDER_WORK(strobe_Work)
_PLACEHOLDER_WORK(destruct_Work)
_PLACEHOLDER_WORK(weather_WorkCloud)
_PLACEHOLDER_DRAW(powerup_Draw)
_PLACEHOLDER_DRAW(cardanim_Draw)
_PLACEHOLDER_DRAW(strobe_Draw)
_PLACEHOLDER_DRAW(destruct_Draw)
_PLACEHOLDER_DRAW(genanim_Draw)
_PLACEHOLDER_DRAW(weather_DrawCloud)
_PLACEHOLDER_CONVERSIONS(destruct_instToImmdFunc, destruct_ImmdToDynamic, destruct_DynamicToImmd)
_PLACEHOLDER_CONVERSIONS(genanim_instToImmdFunc, genanim_ImmdToDynamic, genanim_DynamicToImmd)

// The kinematic type's conversions between the immediate record and the live object.
ActsysDynamic_t* kinai_AllocDynamicFromImmd(ActsysImmd_t* immediate)
{
    return actsys_immdToDWOBFunc(immediate);
}

ActsysImmd_t* kinai_AllocImmdFromDynamic(ActsysDynamic_t* dynamic)
{
    return actsys_dwobToImmdFunc(dynamic);
}

#undef _PLACEHOLDER_INIT
#undef _PLACEHOLDER_WORK
#undef _PLACEHOLDER_DRAW
#undef _PLACEHOLDER_CONVERSIONS
