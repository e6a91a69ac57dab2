// Stand-in for the race HUD and its flashers until their module exists.
#include "gamecore/hud/hud_placeholder.h"

#include "gamecore/framework/clock.h"
#include "vornt/base/trace_placeholder.h"

// PLACEHOLDER: the HUD's init replaces this; it hands the clock the flashers' step and reports the call.
int hud_ModuleInit(void)
{
    Clock_Hooks.pfnFlasherUpdate = flasher_Update;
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

void flasher_Init(void)
{
    placeholder_Trace("flasher_Init");
}

// PLACEHOLDER: the HUD's flashers replace this.
void flasher_Update(int ticks)
{
    (void)ticks;
}
