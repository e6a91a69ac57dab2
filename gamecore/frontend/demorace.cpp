// Attract mode's side of demo races: tracks, signals, slogans and the demo's end.
//
// Demo races, attract mode's side: the tracks and description, the signal queue, the slogans' maths and the
// demo's end.
#include "gamecore/frontend/demorace.h"

#include "gamecore/frontend/demscript.h"
#include "gamecore/track/tracks.h"
#include "vornt/base/obsys.h"

#include <cctype>
#include <cstring>

// Chooses which tracks can show a demo race, describes that race, holds the script's signals until
// their frame, places slogans and times the demo's end. The parts share plain globals, so call
// order matters: demorace_TrackToDemo answers -1 until demorace_FindDemoScripts has filled its
// list. demorace_ClearSignals must run before signals are queued, because a zeroed slot has code 0
// and counts as taken. The end is read from the keyframes that demscript holds.
const uint8_t Demorace_anDroneTruck[DEMORACE_CONTESTANTS] = {1, 3, 2, 0, 4, 5, 1, 3, 4, 2, 0, 4};
const uint32_t Demorace_anDemoSeed[8] = {0x10EAFB31, 0x95F9DED0, 0x211EF0D0, 0x800FE316,
                                         0x715BBB09, 0x1234EFDB, 0x876AEF94, 0xF0E6B832};
int Demorace_anDemoable[19];
int Demorace_nDemoable;
PendingDemoSignal_t Demorace_aPending[DEMORACE_MAX_SIGNALS];

int demorace_FindDemoScripts(void)
{
    Demorace_nDemoable = 0;
    for (int track = 0; track < 18 && track < RACE_NUM_TRACKS; track++)
    {
        // Track 8 is left out even if an object for it exists, and an empty name has no first
        // letter to replace.
        if (track == 8 || !Tracks_aInfo[track].pszTrackObName[0])
            continue;
        char name[TRACKS_NAME_LEN];
        memcpy(name, Tracks_aInfo[track].pszTrackObName, sizeof name);
        // The copy takes the whole buffer, so it is terminated here whatever the table held.
        name[TRACKS_NAME_LEN - 1] = 0;
        name[0] = 'O';
        if (obsys_ObjectExists(name))
            Demorace_anDemoable[Demorace_nDemoable++] = track;
    }
    return Demorace_nDemoable;
}

int demorace_TrackToDemo(int index)
{
    if (Demorace_nDemoable <= 0)
        return -1;
    // An index out of range falls back to the first demoable track; -1 is kept for an empty list.
    if (index < 0 || index >= Demorace_nDemoable)
        index = 0;
    return Demorace_anDemoable[index];
}

uint32_t demorace_Seed(int track)
{
    // The unsigned cast keeps the index in 0..7 for a negative track too: -1 gives 7.
    return Demorace_anDemoSeed[(unsigned)track % 8u];
}

void demorace_BuildDescription(RaceDescription_t* desc, int track, uint16_t selectFlags)
{
    memset(desc, 0, sizeof *desc);
    desc->nFlags = selectFlags;
    if (track >= 0 && track < RACE_NUM_TRACKS && (Tracks_aInfo[track].nFlags & TRACKS_FLAG_RACE_FLAG))
        desc->nFlags |= RACE_FLAG_TRACK;
    desc->nTrack = (uint8_t)track;
    desc->nLaps = DEMORACE_LAPS;
    desc->fDifficulty = 0.5f;
    desc->nNumContestants = DEMORACE_CONTESTANTS;
    desc->nNumShown = DEMORACE_CONTESTANTS;
    desc->nGameType = RACE_GAME_RACE;
    for (int i = 0; i < DEMORACE_CONTESTANTS; i++)
    {
        desc->aContestants[i].nTruck = Demorace_anDroneTruck[i];
        desc->aContestants[i].nGridSlot = (uint8_t)i;
    }
    desc->aContestants[0].nFlags = RACE_CONTESTANT_HUMAN | RACE_CONTESTANT_PLAYER;
}

void demorace_ClearSignals(void)
{
    for (PendingDemoSignal_t& s : Demorace_aPending)
        s = PendingDemoSignal_t{-1, 0, 0, 0, 0};
}

void demorace_QueueSignal(int code, int a, int b)
{
    // Sign-extends the low half: a = 0x0002FFF6 gives frame -10 and p1 = 2, due once the counter
    // reaches 10.
    const int32_t frame = (int16_t)(uint16_t)((uint32_t)a & 0xFFFF);
    if (frame == -1)
        return;
    for (PendingDemoSignal_t& s : Demorace_aPending)
        if (s.nCode == -1)
        {
            s = PendingDemoSignal_t{code, frame, (uint16_t)((uint32_t)a >> 16),
                                    (uint16_t)((uint32_t)b & 0xFFFF), (uint16_t)((uint32_t)b >> 16)};
            return;
        }
}

int demorace_TakeDueSignal(int counter, PendingDemoSignal_t* out)
{
    // Hands out one signal a call, so a caller wanting all that are due repeats until 0. The test
    // is >=, so a signal whose frame was passed over still comes out later.
    for (PendingDemoSignal_t& s : Demorace_aPending)
        if (s.nCode != -1 && counter >= (s.nFrame < 0 ? -s.nFrame : s.nFrame))
        {
            *out = s;
            s.nCode = -1;
            return 1;
        }
    return 0;
}

void demorace_InitShoutString(ShoutString_t* shout)
{
    // Bounds the scan below even when the text fills the buffer.
    shout->szText[DEMORACE_SHOUT_TEXT - 1] = 0;
    shout->bActive = 0;
    shout->nSpeed = 0;
    shout->nPosition = 0;
    shout->nLetters = 0;
    shout->nWords = 0;
    int inWord = 0;
    for (int i = 0; shout->szText[i]; i++)
    {
        char* c = &shout->szText[i];
        *c = (char)toupper((unsigned char)*c);
        if (*c == ' ')
        {
            inWord = 0;
            continue;
        }
        if (!inWord)
        {
            // A 33rd word ends the scan, so neither it nor its letters are counted. "GO TRUCKS"
            // gives starts 0 and 3, lengths 2 and 6, and 8 letters.
            if (shout->nWords == DEMORACE_SHOUT_WORDS)
                break;
            shout->anWordStart[shout->nWords] = (uint16_t)i;
            shout->anWordLength[shout->nWords] = 0;
            shout->nWords++;
            inWord = 1;
        }
        shout->anWordLength[shout->nWords - 1]++;
        shout->nLetters++;
    }
}

float demorace_ShoutScale(uint16_t p)
{
    return (p & 0x8000) ? 1.0f : (float)p / 1024.0f;
}

void demorace_Marquis(ShoutString_t* shout, int on, uint16_t speed, uint16_t scale)
{
    shout->bActive = on;
    if (!on)
        return;
    shout->nSpeed = (speed & 0x8000) ? 512 : speed > 8192 ? 8192 : speed;
    shout->nPosition = speed ? 0 : -1;
    shout->nMode = 0;
    shout->fScale = demorace_ShoutScale(scale);
}

void demorace_BurmaShave(ShoutString_t* shout, int on, uint16_t word, uint16_t scale)
{
    shout->bActive = on;
    if (!on)
        return;
    shout->nMode = 1;
    shout->fScale = demorace_ShoutScale(scale);
    // Checked against nWords, so demorace_InitShoutString must have split the text first.
    shout->nCurrentWord = (word & 0x8000) || word >= shout->nWords ? 0 : word;
}

float demorace_DistributedX(float w, int units, int below, float width, int centred, int p)
{
    // Three screens of 640 give W = 1920. A slogan 200 wide starts at -200 for p = 0, just off the
    // left edge, and at 860 for p = 32768, the same as centred; the screen with below = 1 draws
    // that at 220.
    const float W = (float)units * width;
    const float x = centred ? (W - w) * 0.5f : (W + w) * (float)p / 65536.0f - w;
    return x - (float)below * width;
}

int demorace_LastFrame(void)
{
    if (!demscript_Frames || demscript_numFrames <= 0)
        return DEMORACE_NO_SCRIPT_FRAMES;
    return demscript_Frames[demscript_numFrames - 1].nFrame;
}

int demorace_EndFadeStarts(int counter)
{
    // Equality holds for a single counter value: a script ending at frame 900 answers 1 at 870
    // only, so a caller must ask every frame.
    return demorace_LastFrame() - counter == DEMORACE_END_FRAMES;
}
