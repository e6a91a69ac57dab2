// Stand-in for the game-side controls until they exist.
#include "gamecore/controls.h"

// PLACEHOLDER: the controls module clears the LED panel through the panel driver.
void controls_LedPanelClear(void)
{
}

// PLACEHOLDER: the controls module scales the force and hands it to the control driver.
void controls_SetSteeringFeedback(float force)
{
    (void)force;
}

// PLACEHOLDER: the controls module turns the lamps off through the control driver.
void controls_TurnAllLightsOff(void)
{
}
