// Stand-in for the developer slider facility until it exists.
#include "menus/slider.h"

// PLACEHOLDER: the slider facility keeps its sliders, message and active flag.
static int Placeholder_bActive;

int slider_Init(void)
{
    return 0;
}

int slider_ResetAll(int active)
{
    Placeholder_bActive = active;
    return 0;
}

int slider_UnInit(void)
{
    return 0;
}
