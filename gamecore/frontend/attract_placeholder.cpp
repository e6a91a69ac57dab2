// Stand-ins for the attract mode's hint entry and linked-state channel until attract mode exists.
#include "gamecore/frontend/attract_placeholder.h"

#include "gamecore/framework/mproc.h"
#include "gamecore/link/gamenet.h"
#include "vornt/base/trace_placeholder.h"
#include "vornt/sound/sound.h"

// PLACEHOLDER: attract mode (its hint entry, which does nothing) replaces this file and its header.
void attract_Hint(int kind, int arg1, int arg2, int arg3)
{
    (void)kind;
    (void)arg1;
    (void)arg2;
    (void)arg3;
}

// PLACEHOLDER: attract mode takes the linked attract state here; the stand-in reports the unit, the length
// and the payload's first byte.
void attract_StateCallback(int unit, int length, const void* payload)
{
    placeholder_Trace("attract_StateCallback(%d,%d,%d)", unit, length,
                      length > 0 ? *(const unsigned char*)payload : -1);
}

// PLACEHOLDER: attract mode's init replaces this; it hands the game link the hint entry and the state
// channel and reports the call.
int attract_ModuleInit(void)
{
    Gamenet_Hooks.pfnAttractHint = attract_Hint;
    Gamenet_Hooks.pfnAttractState = attract_StateCallback;
    return placeholder_Trace("attract_ModuleInit");
}

int marquis_ModuleInit(void)
{
    return placeholder_Trace("marquis_ModuleInit");
}

int credits_ModuleInit(void)
{
    return placeholder_Trace("credits_ModuleInit");
}

void marquis_Reset(void)
{
    placeholder_Trace("marquis_Reset");
}

// PLACEHOLDER: attract mode replaces this. Meanwhile it starts only what attract mode's processes do for the
// sound manager: the manager's frame step as a game-list process of the attract class (the one before it
// killed), so that a sound played in the running cabinet, the coin's, gets a channel and is heard.
void attract_Launch(int screen, int arg)
{
    placeholder_Trace("attract_Launch(%d,%d)", screen, arg);
    mproc_KillAll(MPROC_CLASS_ATTRACT, MPROC_CLASS_ATTRACT);
    mproc_Create(&Mproc_pGameList, sound_Work, MPROC_CLASS_ATTRACT);
}
