// The scripted player: the cabinet's latched controls from the truck's place on the path.
#include "testsupport/scriptplayer.h"

#include "gamecore/framework/controls.h"
#include "gamecore/race/carai.h"

static void _Write(float wheel, float throttle, float brake)
{
    Controls_InputState.fWheel = wheel;
    Controls_InputState.fThrottle = throttle;
    Controls_InputState.fBrake = brake;
    Controls_InputState.nButtons = 0;
}

void scriptplayer_Latch(const Racer_t* racer, ScriptPlayerMode_e mode)
{
    if (!racer || mode == SCRIPTPLAYER_STOP)
        _Write(0.0f, 0.0f, 1.0f);
    else if (mode == SCRIPTPLAYER_COAST)
        _Write(0.0f, 0.0f, 0.0f);
    else
    {
        // The computer drivers' plain guide driver is what a steady player does: the same wheel, throttle
        // and brake, written where the cabinet's controls are latched.
        RacerControls_t c = racer->Controls;
        carai_GuideControls((Racer_t*)racer, &c);
        _Write(c.fWheel, c.fThrottle, c.fBrake);
    }
}
