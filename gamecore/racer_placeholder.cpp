// Stand-in for the racers' camera choice until the racer module exists.
#include "gamecore/racer.h"

// PLACEHOLDER: the racer module owns the chosen view and changes it with the view buttons.
unsigned short Racer_nCurrentCamera = 1;
