// The HUD's calls between its gauges and its read-outs.
#pragma once

#include "gamecore/hud/hud.h"

extern float Hud_fRPMGaugeScale, Hud_fNitroGaugeScale, Hud_fNitroShockGaugeScale, Hud_fDamageGaugeScale,
    Hud_fPlaceGaugeScale, Hud_fClockGaugeScale, Hud_fBombClockGaugeScale, Hud_fFlagIconScale,
    Hud_fFlag3dScale, Hud_fWinnerBannerScale;
extern int Hud_bDisplayFlag;

// The read-outs forgotten (the text system's reset takes their objects).
void hud_ResetReadouts(void);
// The read-outs' text objects made where missing.
void hud_InitReadouts(void);
// The lap lines' movements and the flag's turnover, a step each.
void hud_WorkReadouts(void);
// Every read-out's text object hidden until its piece draws it this frame.
void hud_HideReadouts(void);
// Shows the place, racers ahead and lap lines at the place read-out's position and scale; nothing without
// their texts.
void hud_DrawPlaceInfo(void);
// Shows the race clock's seconds at its position and scale, in the colour and blink of the time left.
void hud_DrawClockGauge(void);
// Shows the bomb clock's seconds at its position and scale, in the colour and blink of the time left.
void hud_DrawBombClockGauge(void);
// Draws the carried flag's next frame at its position, with its holder's label beside it; nothing without
// frames.
void hud_DrawFlagIcon(void);
