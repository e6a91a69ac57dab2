// Stand-in for race control until its module exists.
#include "gamecore/race/race_placeholder.h"

#include "gamecore/link/gamenet.h"
#include "gamecore/track/terrain.h"
#include "gamecore/track/tripwire.h"
#include "vornt/base/trace_placeholder.h"

// PLACEHOLDER: the race launch replaces these.
int Race_bDrones = 1;
int Race_nNumDrones = 11;
RaceDescription_t* Race_pCurrentRace;

static RaceDescription_t* _CurrentRace(void)
{
    return Race_pCurrentRace;
}

// A world without a path network has no computer trucks.
static void _NoPath(void)
{
    Race_bDrones = 0;
}

// PLACEHOLDER: race control's init replaces this; it hands the modules below race control's calls and
// reports the call.
int race_ModuleInit(void)
{
    Gamenet_Hooks.pfnCurrentRace = _CurrentRace;
    Gamenet_Hooks.pfnSetRaceState = race_SetState;
    Terrain_Hooks.pfnLoadCheckPoints = race_LoadTrackCheckPoints;
    Terrain_Hooks.pfnNoPath = _NoPath;
    tripwire_FunctionTable[TRIPWIRE_FN_CHECKPOINT] = race_TW_EntryPoint;
    return placeholder_Trace("race_ModuleInit");
}

int race_Launch(RaceDescription_t* pDesc)
{
    Race_pCurrentRace = pDesc;
    return placeholder_Trace("race_Launch");
}

// PLACEHOLDER: the checkpoint handling replaces this; it reports the tripwire's id and the direction.
int race_TW_EntryPoint(WorldOb_t* ob, WorldTripWire_t* tripwire, int direction)
{
    (void)ob;
    return placeholder_Trace("race_TW_EntryPoint(%u,%d)", (unsigned)tripwire->id, direction);
}

// PLACEHOLDER: reports the track letter and loads nothing.
void race_LoadTrackCheckPoints(char letter)
{
    placeholder_Trace("race_LoadTrackCheckPoints(%c)", letter);
}

// PLACEHOLDER: sets the bits in the running race's state word.
void race_SetState(uint32_t bits)
{
    if (Race_pCurrentRace)
        Race_pCurrentRace->nState |= (uint16_t)bits;
    placeholder_Trace("race_SetState(0x%x)", bits);
}

// PLACEHOLDER: race control owns these; attract mode sets them for the race it starts.
RacePlayerInfo_t Race_PlayerInfo;
int Race_nAbortAndLaunchAttract = -1;
int Race_nLaunchAttractArg;
int Race_bHUDEnabled = 1;

// PLACEHOLDER: clears the player's information.
void race_ClearPlayerInfo(void)
{
    Race_PlayerInfo.nFlags = 0;
    Race_PlayerInfo.nContinues = 0;
}
