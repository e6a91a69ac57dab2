// Stand-in for the computer trucks' explosion emitters (smoke and flames) until they are built.
#pragma once

typedef struct Racer_s Racer_t;

// PLACEHOLDER: the racer's smoke and flame emitters set up; nothing meanwhile.
void aixplode_emittersInit(Racer_t* racer);
