// Control driver: analog inputs, steering force, lamps, LEDs, coin slots and counters.
#pragma once

// Writes the steering force value (low 8 bits) to the force output unchanged.
void controldriver_SetSteeringFeedbackRAW(int value);
// Removes the per-tick hook and the 60 Hz callback.
void controldriver_ModuleClose(void);
