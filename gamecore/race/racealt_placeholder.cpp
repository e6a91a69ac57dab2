// Stand-in for the race's alternate game types and its HUD feed, player messages and start banner.
#include "gamecore/race/racealt_placeholder.h"

#include "vornt/base/trace_placeholder.h"

// PLACEHOLDER: the alternate game types' work (scores, holders, end watchers); nothing meanwhile.
void race_AltGameWork(void) {}

// PLACEHOLDER: the race messages go to the linked cabinets; meanwhile each reports the call.
void race_SendShortcutMessage(void)
{
    placeholder_Trace("race_SendShortcutMessage");
}

void race_SendFlagMessage(void)
{
    placeholder_Trace("race_SendFlagMessage");
}

void race_SendBombMessage(void)
{
    placeholder_Trace("race_SendBombMessage");
}

// PLACEHOLDER: the HUD's score takes the points; reports the call.
void race_AddCTFPoints(int points)
{
    placeholder_Trace("race_AddCTFPoints(%d)", points);
}

// PLACEHOLDER: the player message on the HUD; reports the kind.
void race_SendPlayerMessage(int kind)
{
    placeholder_Trace("race_SendPlayerMessage(%d)", kind);
}

// PLACEHOLDER: no player messages are kept meanwhile.
void race_ClearPlayerMessages(void) {}

// PLACEHOLDER: the HUD's gauges; reports the call.
void race_InitHud(void)
{
    placeholder_Trace("race_InitHud");
}

// PLACEHOLDER: the HUD's gauges follow the race; nothing meanwhile.
void race_UpdateHud(void) {}

// PLACEHOLDER: the start banner; nothing meanwhile.
void race_WorkAndDrawStartMarquis(void) {}
