// Stand-in for the race HUD until its module exists.
#include "gamecore/hud/hud_placeholder.h"

#include "vornt/base/trace_placeholder.h"

// PLACEHOLDER: the HUD's init, reset and drawing replace these; each reports the call.
int hud_ModuleInit(void)
{
    return placeholder_Trace("hud_ModuleInit");
}

void hud_Reset(void)
{
    placeholder_Trace("hud_Reset");
}

void hud_Draw(void)
{
    placeholder_Trace("hud_Draw");
}
