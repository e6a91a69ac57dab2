// The PC speaker model, programmed through the legacy timer's ports.
//
// The PC speaker: counter 2 of the legacy interval timer (ports 0x42 and 0x43) feeding the speaker through
// the gate and enable bits of port 0x61. The model records every change of the tone with its time, and
// the tone sounds in whatever goes to the sound output.
#pragma once

#include <cstdint>
#include <vector>

#define PLAT_PIT_HZ 1193180 // the interval timer's input clock

// One change of what the speaker sounds: from nAtNs (platform time) on, nHertz (0: silent).
typedef struct
{
    uint64_t nAtNs;
    int nHertz;
} PlatSpeakerChange_t;

// Puts the speaker on the port bus, silent, with an empty record, and mixes its tone into the sound output.
void plat_SpeakerStart(void);
// Takes it off the bus and out of the sound output.
void plat_SpeakerStop(void);
// What the speaker sounds now, in Hz (0: silent).
int plat_SpeakerHertz(void);
// Every change since the start (or the last clear), oldest first.
std::vector<PlatSpeakerChange_t> plat_SpeakerChanges(void);
// Forgets the changes recorded so far.
void plat_SpeakerClearChanges(void);
