// Stand-in for the control driver until it exists.
#include "console/controldriver.h"

// PLACEHOLDER: the control driver writes the force to the I/O board's output frame.
void controldriver_SetSteeringFeedbackRAW(int value)
{
    (void)value;
}

// PLACEHOLDER: the control driver removes its hooks from the I/O thread.
void controldriver_ModuleClose(void) {}
