// Stand-in for the racer calls race control makes, until the racer module has them.
#include "gamecore/race/racerside_placeholder.h"

#include "vornt/base/sysmem.h"
#include "vornt/base/trace_placeholder.h"

// PLACEHOLDER: the racer module owns the field of view pair; the race view's 80 degrees, no breathing.
float Racer_fBaseFOV = 80.0f;
float Racer_fDeltaFOV = 0.0f;

// PLACEHOLDER: the racer module builds the truck, its physics car and parts; meanwhile a zeroed record from
// system memory with the contestant's flags, no truck, lap byte 255; null when memory is short.
Racer_t* racer_Init(const RaceContestant_t* contestant)
{
    Racer_t* racer = (Racer_t*)sysmem_fSafeAllocAndZero(sizeof(Racer_t));
    if (!racer)
        return nullptr;
    if (contestant->nFlags & 0x8000)
        racer->nFlags |= RACER_FLAG_HUMAN;
    if (contestant->nFlags & 0x4000)
    {
        racer->nFlags |= RACER_FLAG_PLAYER;
        Racer_pPlayer = racer;
    }
    if (contestant->nFlags & 0x1000)
        racer->nFlags |= 0x4;
    if (contestant->nFlags & 0x0200)
        racer->nFlags |= 0x80;
    racer->nSlot = contestant->nGridSlot;
    racer->nLap = 255;
    placeholder_Trace("racer_Init(%u)", (unsigned)contestant->nGridSlot);
    return racer;
}

// PLACEHOLDER: the racer module drops the truck on its start and sets its drivers; nothing meanwhile.
void racer_FinalSetup(Racer_t* racer)
{
    (void)racer;
}

// PLACEHOLDER: headlights; nothing meanwhile.
void racer_LightsOn(Racer_t* racer, int on)
{
    (void)racer;
    (void)on;
}

// PLACEHOLDER: the track's chrome textures; reports the call.
void racer_LoadTrackInfo(uint8_t track)
{
    placeholder_Trace("racer_LoadTrackInfo(%u)", (unsigned)track);
}

// PLACEHOLDER: the racer tags; reports the call and loads nothing.
int racer_LoadRacerTags(uint8_t gameType)
{
    return placeholder_Trace("racer_LoadRacerTags(%u)", (unsigned)gameType);
}

// PLACEHOLDER: the racer's tripwires; nothing meanwhile (tests cross the lap line themselves).
void racer_UpdateTripwires(Racer_t* racer)
{
    (void)racer;
}

// PLACEHOLDER: controls and physics; nothing meanwhile (tests move the racers' progress themselves).
void racer_UpdateDynamics(Racer_t* racer)
{
    (void)racer;
}

// PLACEHOLDER: the starter's go; the started flag.
void racer_StartRacer(Racer_t* racer)
{
    racer->nFlags |= 0x40000;
}

// PLACEHOLDER: the finish; the finished flag.
void racer_SetFinishState(Racer_t* racer)
{
    racer->nFlags |= 0x8;
}

// PLACEHOLDER: the lap byte after a crossing: one more forward, one less backward but never below 255.
uint8_t racer_UpdateLap(Racer_t* racer, int forward)
{
    if (forward)
        racer->nLap++;
    else if (racer->nLap != 255)
        racer->nLap--;
    return racer->nLap;
}

// PLACEHOLDER: the wheel's force leaves the car; nothing meanwhile.
void racer_CleanUpAfterRace(Racer_t* racer)
{
    (void)racer;
}

// PLACEHOLDER: the player's controls to the link; nothing meanwhile.
void racer_SendLocalControls(void* process)
{
    (void)process;
}

// PLACEHOLDER: the racer tags; nothing meanwhile.
void racer_DrawAllRacerTags(void* process)
{
    (void)process;
}

// PLACEHOLDER: the rating: 0.5 and no suggestion.
float racer_GetPerformance(Racer_t* racer, int* list, int size)
{
    (void)racer;
    if (list && size > 0)
        list[0] = -1;
    return 0.5f;
}
