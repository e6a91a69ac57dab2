// Stand-in for the developer slider pages until they exist.
#include "gamecore/gameslid.h"

// PLACEHOLDER: the slider pages reset the sliders and build page 0.
void gameslid_Init(void) {}
