// Stand-ins for the game modules not built yet. Each later module deletes its own stubs here.
#include "gamecore/gamemodules_placeholder.h"

#include "gamecore/mproc.h"
#include "vornt/sound.h"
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

int trucks_ModuleInit(void)
{
    return placeholder_Trace("trucks_ModuleInit");
}

int physcoll_ModuleInit(void)
{
    return placeholder_Trace("physcoll_ModuleInit");
}

int tracks_ModuleInit(void)
{
    return placeholder_Trace("tracks_ModuleInit");
}

int weather_ModuleInit(void)
{
    return placeholder_Trace("weather_ModuleInit");
}

int terrain_ModuleInit(void)
{
    return placeholder_Trace("terrain_ModuleInit");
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

void terrain_Reset(void)
{
    placeholder_Trace("terrain_Reset");
}

void genanim_Reset(void)
{
    placeholder_Trace("genanim_Reset");
}

void tranim_Reset(void)
{
    placeholder_Trace("tranim_Reset");
}

void tracks_Reset(void)
{
    placeholder_Trace("tracks_Reset");
}

void trucks_Reset(void)
{
    placeholder_Trace("trucks_Reset");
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

// PLACEHOLDER: the track and truck tables replace these; tracks have 3 laps, none raced with flag 4; the
// names and the hidden tracks (the operator menus leave them out) are those of the real table.
// clang-format off
struct _TrackInfo_s Tracks_aInfo[TRACKS_NUM_TRACKS] = {
    // name                   difficulty init  laps world loading letter flags
    {"Tunnel Vision",          0.5f, nullptr, 3, "", "", 'M', 0},
    {"Over 'N' Under",         0.5f, nullptr, 3, "", "", 'O', 0},
    {"Airtime",                0.5f, nullptr, 3, "", "", 'I', 0},
    {"High Octane",            0.5f, nullptr, 3, "", "", 'D', 0},
    {"Carnie o' Chaos",        0.5f, nullptr, 3, "", "", 'F', 0},
    {"Cliffhanger",            0.5f, nullptr, 3, "", "", 'A', 0},
    {"Double Barrel",          0.5f, nullptr, 3, "", "", 'E', 0},
    {"Alpine Air",             0.5f, nullptr, 3, "", "", 'J', 0},
    {"Eight Bowl",             0.5f, nullptr, 3, "", "", 'L', TRACKS_FLAG_HIDDEN},
    {"Tunnel Vision Mirror",   0.5f, nullptr, 3, "", "", 'M', 0},
    {"Over 'N' Under Mirror",  0.5f, nullptr, 3, "", "", 'O', 0},
    {"Airtime Mirror",         0.5f, nullptr, 3, "", "", 'I', 0},
    {"High Octane Mirror",     0.5f, nullptr, 3, "", "", 'D', 0},
    {"Carnie o' Chaos Mirror", 0.5f, nullptr, 3, "", "", 'F', 0},
    {"Cliffhanger Mirror",     0.5f, nullptr, 3, "", "", 'A', 0},
    {"Double Barrel Mirror",   0.5f, nullptr, 3, "", "", 'E', 0},
    {"Alpine Air Mirror",      0.5f, nullptr, 3, "", "", 'J', 0},
    {"Eight Bowl Mirror",      0.5f, nullptr, 3, "", "", 'L', TRACKS_FLAG_HIDDEN},
    {"AI Test",                0.5f, nullptr, 3, "", "", '_', TRACKS_FLAG_HIDDEN},
};
// clang-format on

// PLACEHOLDER: the truck table replaces this; only the display names of the real table.
struct TruckData_s Trucks_aInfo[TRUCKS_NUM_TRUCKS] = {
    {"Hyena"},     {"Outlaw"},   {"General"},     {"Thrasher"}, {"Silver Streak"}, {"Snake Eyes"},
    {"Chieftain"}, {"Bad Omen"}, {"Nitro Ninja"}, {"Wildcat"},  {"Dust Devil"},    {"Stinger"},
    {"Stonejaw"},  {"Ironmark"}, {"Cragmoor"},    {"Rally"},
};

// Any truck becomes truck 0; the paints stay 0.
void trucks_GenerateDroneList(int16_t* pWished, int16_t* pPaints, int count)
{
    for (int i = 0; i < count; i++)
    {
        if (pWished[i] < 0)
            pWished[i] = 0;
        pPaints[i] = 0;
    }
}
