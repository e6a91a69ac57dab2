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
void hud_DrawPlaceInfo(void);
void hud_DrawClockGauge(void);
void hud_DrawBombClockGauge(void);
void hud_DrawFlagIcon(void);
