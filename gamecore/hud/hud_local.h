// The HUD's calls between its gauges and its read-outs.
#pragma once

#include "gamecore/hud/hud.h"

extern float _hud_fRPMGaugeScale, _hud_fNitroGaugeScale, _hud_fNitroShockGaugeScale, _hud_fDamageGaugeScale,
    _hud_fPlaceGaugeScale, _hud_fClockGaugeScale, _hud_fBombClockGaugeScale, _hud_fFlagIconScale,
    _hud_fFlag3dScale, _hud_fWinnerBannerScale;
extern int _hud_bDisplayFlag;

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
