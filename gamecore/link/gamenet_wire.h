// Readers of the game link's datagrams: each takes the bytes as received and refuses anything malformed.
#pragma once

#include "gamecore/link/gamenet.h"

#include <cstdint>

// Each reader takes a whole datagram (transport header first) of length bytes, copies it into *out and
// checks its length, type, kind and every field a receiver acts on: 1 sound, 0 malformed (then *out is
// not to be used). None reads past length.

// Signal (kind 1): a unit named by a drop vote or a relay request is 0..3, a vote's flag 0 or 1.
int gamenet_ParseSignal(const uint8_t* bytes, int length, GamenetSignal_t* out);
// Start data (kind 0): lists and hints within their bits, every selection in range, AI figures finite.
int gamenet_ParseStartData(const uint8_t* bytes, int length, GamenetStartDataMsg_t* out);
// Controls (kind 2, flag 1) or relayed controls (kind 6, naming a unit 0..3).
int gamenet_ParseControls(const uint8_t* bytes, int length, GamenetControlsMsg_t* out);
// Reliable message (kind 5): channel 0 and a payload length within the message.
int gamenet_ParseReliable(const uint8_t* bytes, int length, GamenetReliableMsg_t* out);
// High-score table (kind 3): an existing table, an answer flag 0 or 1 and ten plausible entries.
int gamenet_ParseHighScores(const uint8_t* bytes, int length, GamenetHighScoreMsg_t* out);

// Ranges of the choices in start data (-1 is "none" for each).
#define GAMENET_NUM_TRUCKS 16
#define GAMENET_NUM_TRANNIES 2 // 0 manual, 1 automatic
#define GAMENET_NUM_GAMES 5    // 0 team, 1 derby, 2 race, 3 snag the flag, 4 bombs away
#define GAMENET_NUM_RACE_TABLES 21
#define GAMENET_NUM_LAP_TABLES 18
#define GAMENET_FIRST_SCORE_TABLE 18

// 1 when a high-score entry could stand in table index (lap table with bLap): a truck 0..15, initials of
// the initials wheel's characters (or blank), and a value that is not 0 and, for times, under an hour.
int gamenet_HighScoreEntryValid(const GamenetHighScoreEntry_t* entry, int index, int bLap);
