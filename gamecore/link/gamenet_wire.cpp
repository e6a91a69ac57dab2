// Readers of the game link's datagrams: each checks a received message whole before anything acts on it.
#include "gamecore/link/gamenet_wire.h"

#include "gamecore/framework/highscore.h"

#include <cmath>
#include <cstring>

#define MAX_TIME_HUNDREDTHS 360000u // an hour
#define MAX_SCORE 1000000u

// The common part: the length is the kind's, the datagram a game one of that kind, and it is copied out.
static int _Take(const uint8_t* bytes, int length, int kind, int size, void* out)
{
    if (!bytes || length != size || bytes[4] != NETMSG_GAME || bytes[12] != kind)
        return 0;
    memcpy(out, bytes, size);
    return 1;
}

static int _InRange(int value, int count)
{
    return value >= -1 && value < count;
}

int gamenet_ParseSignal(const uint8_t* bytes, int length, GamenetSignal_t* out)
{
    if (!_Take(bytes, length, GAMENET_MSG_SIGNAL, sizeof *out, out))
        return 0;
    // The masks of the older codes are taken bit by bit for units 0-3 only; the units named by the drop
    // codes index tables.
    switch (out->nCode)
    {
        case GAMENET_SIG_DROP_VOTE:
            return out->nArg1 < NET_MAX_UNITS && out->nFlag <= 1;
        case GAMENET_SIG_RELAY_REQUEST:
            return out->nArg1 < NET_MAX_UNITS;
        default:
            return 1;
    }
}

int gamenet_ParseStartData(const uint8_t* bytes, int length, GamenetStartDataMsg_t* out)
{
    if (!_Take(bytes, length, GAMENET_MSG_STARTDATA, sizeof *out, out))
        return 0;
    const GamenetStartData_t* d = &out->Data;
    if ((d->nJoinList | d->nReadyList) & ~NET_ALL_UNITS || d->nHintBits & ~7u)
        return 0;
    if (!_InRange(d->nTruck, GAMENET_NUM_TRUCKS) || !_InRange(d->nTrack, RACE_NUM_TRACKS) ||
        !_InRange(d->nTranny, GAMENET_NUM_TRANNIES) || !_InRange(d->nGame, GAMENET_NUM_GAMES))
        return 0;
    for (int i = 0; i < 4; i++)
    {
        float f;
        memcpy(&f, d->aAIData + 4 * i, sizeof f);
        if (!std::isfinite(f))
            return 0;
    }
    return 1;
}

int gamenet_ParseControls(const uint8_t* bytes, int length, GamenetControlsMsg_t* out)
{
    if (length == (int)sizeof *out && bytes && bytes[12] == GAMENET_MSG_RELAYED_CONTROLS)
        return _Take(bytes, length, GAMENET_MSG_RELAYED_CONTROLS, sizeof *out, out) &&
               out->nFlag < NET_MAX_UNITS;
    return _Take(bytes, length, GAMENET_MSG_CONTROLS, sizeof *out, out) && out->nFlag == 1;
}

int gamenet_ParseReliable(const uint8_t* bytes, int length, GamenetReliableMsg_t* out)
{
    return _Take(bytes, length, GAMENET_MSG_RELIABLE, sizeof *out, out) && out->nChannel == 0 &&
           out->nLength <= GAMENET_USER_PAYLOAD;
}

int gamenet_HighScoreEntryValid(const GamenetHighScoreEntry_t* entry, int index, int bLap)
{
    int bScore = !bLap && index >= GAMENET_FIRST_SCORE_TABLE;
    uint32_t limit = bScore ? MAX_SCORE : MAX_TIME_HUNDREDTHS;
    if (entry->nValue == 0 || entry->nValue >= limit || entry->nTruck >= GAMENET_NUM_TRUCKS)
        return 0;
    for (char c : entry->aInitials)
        if (!highscore_InitialIsSane(c))
            return 0;
    return 1;
}

// A table with a single bad entry is refused whole: merging the others would still spread a damaged table.
int gamenet_ParseHighScores(const uint8_t* bytes, int length, GamenetHighScoreMsg_t* out)
{
    if (!_Take(bytes, length, GAMENET_MSG_HIGHSCORES, sizeof *out, out))
        return 0;
    int tables = out->bLap ? GAMENET_NUM_LAP_TABLES : GAMENET_NUM_RACE_TABLES;
    if (out->bLap > 1 || out->nIndex >= tables || out->bNoAnswer > 1)
        return 0;
    for (const GamenetHighScoreEntry_t& e : out->aEntries)
        if (!gamenet_HighScoreEntryValid(&e, out->nIndex, out->bLap))
            return 0;
    return 1;
}
