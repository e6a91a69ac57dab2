// Game-side controls: the latched inputs, and the lights, LED panel and steering force forwarded to the
// control driver.
#pragma once

// Clears the LED panel's digits and arc.
void controls_LedPanelClear(void);
// Sets the steering force scaled by the operator's tension.
void controls_SetSteeringFeedback(float force);
// Turns every lamp off.
void controls_TurnAllLightsOff(void);
