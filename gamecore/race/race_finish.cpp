// The finish of a race: places, times and the player's results.
//
// The finish: places, the winner and the race times, and the player's results: the high-score table and
// slots, the best lap, the free race, the announcer's ending speech, the finish message and the stinger.
#include "gamecore/framework/highscore.h"
#include "gamecore/framework/operator.h"
#include "gamecore/framework/stringtab.h"
#include "gamecore/race/race_local.h"
#include "gamecore/text/text.h"
#include "gamecore/track/tracks.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/viewport.h"

#include <cstdio>
#include <cstring>

Racer_t*& Race_pWinner = Race_Run.pWinner;
ClockTime_t& Race_WinningTime = Race_Run.WinningTime;
ClockTime_t& Race_Time = Race_Run.Time;
int& Race_nPlayerRank = Race_Run.nPlayerRank;
int& Race_nHighScoreTable = Race_Run.nHighScoreTable;
int& Race_nRaceSlot = Race_Run.nRaceSlot;
int& Race_nLapSlot = Race_Run.nLapSlot;
int& Race_nRaceScore = Race_Run.nRaceScore;
int& Race_nLapScore = Race_Run.nLapScore;
uint32_t& Race_nStinger = Race_Run.nStinger;
float& Race_fStingerSecs = Race_Run.fStingerSecs;

static int& Race_nPlaceCounter = Race_Run.nPlaceCounter;
static int& Race_nHumanPlaceCounter = Race_Run.nHumanPlaceCounter;
static int& Race_nFinishCounter = Race_Run.nFinishCounter;
static int& Race_nPlayerFinishOrder = Race_Run.nPlayerFinishOrder;
static uint32_t& Race_nFreeRaceMarker = Race_Run.nFreeRaceMarker;

#define RACE_STINGER_WIN 0xADC2EB2Cu
#define RACE_STINGER_LOSE 0xEE41F433u

// The finish message: its lines and their text objects.
static char (&Race_aszFinishLine)[RACE_FINISH_LINES][96] = Race_Run.aszFinishLine;
static GameText_t* (&Race_apFinishText)[RACE_FINISH_LINES] = Race_Run.apFinishText;

void race_ClearFreeRaceMarker(void)
{
    Race_nFreeRaceMarker = 0;
}

void race_ClearResults(void)
{
    Race_pWinner = nullptr;
    memset(&Race_WinningTime, 0, sizeof Race_WinningTime);
    memset(&Race_Time, 0, sizeof Race_Time);
    Race_nPlayerRank = -1;
    Race_nHighScoreTable = -1;
    Race_nRaceSlot = -1;
    Race_nLapSlot = -1;
    Race_nRaceScore = 0;
    Race_nLapScore = 0;
    Race_nPlaceCounter = 0;
    Race_nHumanPlaceCounter = 0;
    Race_nFinishCounter = 0;
    Race_nPlayerFinishOrder = -1;
    Race_nStinger = RACE_STINGER_LOSE;
    Race_fStingerSecs = 3.5f;
    for (int i = 0; i < RACE_FINISH_LINES; i++)
    {
        Race_aszFinishLine[i][0] = '\0';
        Race_apFinishText[i] = nullptr;
    }
}

int race_HumanPlacesGiven(void)
{
    return Race_nHumanPlaceCounter;
}

int race_PlayerFinishOrder(void)
{
    return Race_nPlayerFinishOrder;
}

static int _Alternate(const RaceDescription_t* d)
{
    return (d->nFlags & RACE_FLAG_GAME_TYPE) &&
           (d->nGameType == RACE_GAME_DERBY || d->nGameType == RACE_GAME_SNAG_THE_FLAG ||
            d->nGameType == RACE_GAME_BOMBS_AWAY);
}

#define RACE_TRACKS_WITH_TABLES (2 * TRACKS_NUM_NORMAL) // tracks 0-8 and their mirrors

// Results
// ------------------------------------------------------------------------------------------------------

int race_OkayToHaveHighScore(int gameType, int contestants, int minimum, int track)
{
    switch (gameType)
    {
        case RACE_GAME_DERBY:
            return 20;
        case RACE_GAME_SNAG_THE_FLAG:
            return 18;
        case RACE_GAME_BOMBS_AWAY:
            return 19;
        case RACE_GAME_RACE:
            // Tracks 0-17 have race tables; the test track has none (table 18 is snag the flag's).
            return contestants >= minimum && track >= 0 && track < RACE_TRACKS_WITH_TABLES ? track : -1;
        default:
            return -1;
    }
}

int race_OkayToHaveBestLap(void)
{
    const RaceDescription_t* d = Race_pCurrentRace;
    return d && d->nGameType == RACE_GAME_RACE && Race_pBestLap && d->nNumHumans == 1 &&
           d->nTrack < RACE_TRACKS_WITH_TABLES;
}

// A race's time is compared with the times of races of the track's own laps only: a development start with
// other laps (--laps) enters no race table.
static int _RaceOfOwnLaps(const RaceDescription_t* d)
{
    return d->nTrack < RACE_NUM_TRACKS && d->nLaps == Tracks_aInfo[d->nTrack].nLapCount;
}

int race_FreeRaceOn(int place)
{
    const RaceDescription_t* d = Race_pCurrentRace;
    if (!d || d->nGameType != RACE_GAME_RACE)
        return 0;
    if (OperatorSettings.bFreeRaceForFirstPlace && place <= 0 && d->nNumContestants >= Race_nNumDrones + 1)
        return 1;
    // A linked race counts the other cabinets only: its winner may cross behind computer trucks.
    unsigned need = OperatorSettings.nLinkFreeRaceForFirstPlace;
    return need != 0 && d->nNumLinkedUnits >= need;
}

void race_AwardFreeRace(void)
{
    Race_nFreeRaceMarker = RACE_FREE_RACE_GUARD;
    Race_PlayerInfo.nFlags |= RACE_PLAYER_FREE_RACE;
}

int race_CheckForFreeRace(void)
{
    return Race_nFreeRaceMarker == RACE_FREE_RACE_GUARD;
}

int race_GetRacerRank(Racer_t* racer)
{
    const RaceDescription_t* d = Race_pCurrentRace;
    if (!racer || !d)
        return -1;
    int human = (racer->nFlags & RACE_RACER_HUMAN_CLASS) != 0;
    if (human && (racer->nFlags & RACE_RACER_FINISHED) && race_IsAltGame())
        return race_AltGameRank(racer);
    if (d->nNumRanked < 2)
    {
        if (!human || (racer->nFlags & RACE_RACER_FINISHED))
            return racer->nPlace;
        int ahead = 0;
        for (int i = 0; i < RACE_MAX_CONTESTANTS && Race_pRacerByRank[i] && Race_pRacerByRank[i] != racer;
             i++)
            ahead += !(Race_pRacerByRank[i]->nFlags & RACE_RACER_NOT_COUNTED);
        return ahead;
    }
    return human ? racer->nRaceByte : racer->nPlace;
}

static void _Announce(uint32_t phrase, int replace, int deadline)
{
    if (Race_Hooks.pfnAnnounce)
        Race_Hooks.pfnAnnounce(phrase, 1, replace, 0, deadline);
}

static const uint32_t Race_anPlacePhrases[12] = {
    0x472FAF4Eu, 0x41F7D5A9u, 0x7CEC6AD6u, 0x0B008735u, 0xF37EB925u, 0x465EFB35u,
    0x74B5210Eu, 0x6E7674BBu, 0x817035C5u, 0x1E358C07u, 0x8CCF5731u, 0x73C6E1CEu,
};

void race_DoEndingAnnounce(int won)
{
    int next;
    if (won)
    {
        _Announce(0x7B81083Fu, 1, 60);
        next = 120;
    }
    else
    {
        _Announce(0xF405FD39u, 1, 60);
        if (Race_nPlayerRank >= 0 && Race_nPlayerRank < 12)
            _Announce(Race_anPlacePhrases[Race_nPlayerRank], 0, 120);
        next = 180;
    }
    if (race_CheckForFreeRace())
    {
        _Announce(0x45E0EE06u, 0, next);
        next += 60;
    }
    if (Race_nHighScoreTable > 17)
    {
        if (Race_nRaceSlot == 0)
            _Announce(0xDD6540C6u, 0, next);
        else if (Race_nRaceSlot > 0)
            _Announce(0x945C576Du, 0, next);
    }
    else if (Race_nHighScoreTable >= 0)
    {
        if (Race_nRaceSlot == 0)
            _Announce(0x41A8E484u, 0, next);
        else if (Race_nRaceSlot > 0)
            _Announce(0x9B2E9B9Fu, 0, next);
        else if (Race_nLapSlot == 0)
            _Announce(0xC2D1FC24u, 0, next);
        else if (Race_nLapSlot > 0)
            _Announce(0x1E56964Du, 0, next);
    }
}

// The finish message
// -----------------------------------------------------------------------------------------

// Built-in texts for phrases the phrase table lacks: the place names by rank, then the suggestions.
static const char* const Race_apszPlaces[RACE_MAX_CONTESTANTS] = {
    "1st", "2nd",  "3rd",  "4th",  "5th",  "6th",  "7th",  "8th",
    "9th", "10th", "11th", "12th", "13th", "14th", "15th", "16th",
};

static const char* const Race_apszSuggestions[8] = {
    "Take tighter turns", "Increase speed",         "Use short cuts",
    "Hit fewer vehicles", "Collect and use nitros", "Watch when you shift gears",
    "Dont oversteer",     "Stay off the walls",
};

// The phrase-table numbers of the finish message's texts.
#define RACE_PHRASE_FREE_RACE 10
#define RACE_PHRASE_PLACED 11
#define RACE_PHRASE_WERE_IN 12
#define RACE_PHRASE_RACE_AGAIN 13
#define RACE_PHRASE_SUGGESTION 15 // + the suggestion's number
#define RACE_PHRASE_SUGGESTIONS 23
#define RACE_PHRASE_RATING 24
#define RACE_PHRASE_PLACE 28 // + the rank, for ranks 0..11
#define RACE_PHRASE_PLACES 12

// The current language's phrase, or the built-in text when the table has none.
static const char* _FinishPhrase(unsigned index, const char* builtIn)
{
    const char* const* p = stringtab_GetPhrase(index);
    return p && *p && **p ? *p : builtIn;
}

// The name of a 0-based rank: its phrase for the first twelve, the built-in name beyond (the table has no
// names past twelfth).
static const char* _PlaceName(int rank)
{
    if (rank < 0)
        rank = 0;
    if (rank >= RACE_MAX_CONTESTANTS)
        rank = RACE_MAX_CONTESTANTS - 1;
    if (rank < RACE_PHRASE_PLACES)
        return _FinishPhrase(RACE_PHRASE_PLACE + (unsigned)rank, Race_apszPlaces[rank]);
    return Race_apszPlaces[rank];
}

static int& Race_nFinishLines = Race_Run.nFinishLines;

// The finish message's lines stand over the race's picture, sky or track: gold with a dark shadow, the free
// race's line orange.
#define RACE_FINISH_RED 255.0f
#define RACE_FINISH_GREEN 214.0f
#define RACE_FINISH_BLUE 64.0f
#define RACE_FINISH_BOX_GAP 10.0f // between the endgame box and the first line under it

static GameText_t* _Line(const char* text)
{
    if (Race_nFinishLines >= RACE_FINISH_LINES)
        return nullptr;
    char* line = Race_aszFinishLine[Race_nFinishLines];
    snprintf(line, sizeof Race_aszFinishLine[0], "%s", text);
    // The lines read downwards from the first (y grows up the screen), each centred and narrowed to fit;
    // under the endgame box of an alternate game, which stands where the first lines would.
    float first = 120.0f + 28.0f * (float)(RACE_FINISH_LINES - 1);
    const float box = race_EndgameBoxBottom();
    if (box >= 0.0f && box - RACE_FINISH_BOX_GAP < first)
        first = box - RACE_FINISH_BOX_GAP;
    const float y = first - 28.0f * (float)Race_nFinishLines;
    GameText_t* shown = text_gametext_AddStringEZ(line, 0.0f, y);
    if (shown)
    {
        shown->nFlags |= GAMETEXT_FLAG_SHADOW;
        material_SetARGBf(&shown->Color, RACE_FINISH_RED, RACE_FINISH_GREEN, RACE_FINISH_BLUE, 255.0f);
        const float room = 0.95f * (float)Viewport_hres, width = (float)text_gametext_CalcWidth(shown);
        if (width > room)
            shown->fScale *= room / width;
        shown->fX = shown->fStartX = shown->fEndX = (float)text_gametext_CalcXToCenter(shown);
    }
    Race_apFinishText[Race_nFinishLines] = shown;
    Race_nFinishLines++;
    return shown;
}

// "You were in %s place" of the current language with the place name in its first "%s"; any other '%'
// stands as it is (a phrase is text, never a format).
static void _PlaceLine(const char* place)
{
    const char* phrase = _FinishPhrase(RACE_PHRASE_WERE_IN, "You were in %s place");
    const char* field = strstr(phrase, "%s");
    char line[sizeof Race_aszFinishLine[0]];
    if (field)
        snprintf(line, sizeof line, "%.*s%s%s", (int)(field - phrase), phrase, place, field + 2);
    else
        snprintf(line, sizeof line, "%s", phrase);
    _Line(line);
}

const char* race_FinishMessageLine(int line)
{
    return line >= 0 && line < RACE_FINISH_LINES ? Race_aszFinishLine[line] : "";
}

float race_FinishMessageTop(int line)
{
    return line >= 0 && line < RACE_FINISH_LINES && Race_apFinishText[line] ? Race_apFinishText[line]->fY
                                                                            : -1.0f;
}

void race_FinishMessage(int kind)
{
    const RaceDescription_t* d = Race_pCurrentRace;
    if (!d)
        return;
    for (int i = 0; i < RACE_FINISH_LINES; i++)
    {
        if (Race_apFinishText[i])
            text_gametext_RemoveString(Race_apFinishText[i]);
        Race_apFinishText[i] = nullptr;
        Race_aszFinishLine[i][0] = '\0';
    }
    Race_nFinishLines = 0;
    int alternate = _Alternate(d);
    int rank = Race_nPlayerRank >= 0 ? Race_nPlayerRank : 0;
    if (Racer_pPlayer && Race_nPlayerRank < 0)
        rank = race_GetRacerRank(Racer_pPlayer);
    const char* place = _PlaceName(rank);
    int suggestions = 0;
    switch (kind)
    {
        case RACE_FINISH_WIN:
            _Line("WINNER!");
            if (race_CheckForFreeRace())
            {
                GameText_t* free = _Line(_FinishPhrase(RACE_PHRASE_FREE_RACE, "You won a free race!!"));
                if (free)
                    material_SetARGBf(&free->Color, 245.0f, 161.0f, 51.0f, 255.0f);
            }
            suggestions = 1;
            break;
        case RACE_FINISH_LOSS:
            _Line(_FinishPhrase(RACE_PHRASE_PLACED, "You placed"));
            _Line(place);
            suggestions = 3;
            break;
        case RACE_FINISH_PLACE:
            _PlaceLine(place);
            break;
        default:
            _Line(_FinishPhrase(RACE_PHRASE_RACE_AGAIN, "Race Again!"));
            _PlaceLine(place);
            break;
    }
    if (alternate || suggestions == 0)
        return;
    char buf[sizeof Race_aszFinishLine[0]];
    snprintf(buf, sizeof buf, "Race time: %02d:%02d:%02d", Race_Time.nMinutes, Race_Time.nSeconds,
             Race_Time.nHundredths);
    _Line(buf);
    int list[3] = {-1, -1, -1};
    float p = racer_GetPerformance(Racer_pPlayer, list, suggestions);
    p = p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
    float rating = 0.35f + 0.65f * p * p * p;
    snprintf(buf, sizeof buf, "%s %3.1f", _FinishPhrase(RACE_PHRASE_RATING, "Your performance rating:"),
             (double)(rating * 100.0f));
    _Line(buf);
    if (list[0] >= 0 && list[0] < 8)
    {
        snprintf(buf, sizeof buf, "%s%s", _FinishPhrase(RACE_PHRASE_SUGGESTIONS, "Suggestions: "),
                 _FinishPhrase(RACE_PHRASE_SUGGESTION + (unsigned)list[0], Race_apszSuggestions[list[0]]));
        _Line(buf);
    }
}

// The player's results as its racer finishes.
void race_FinishResults(Racer_t* racer)
{
    RaceDescription_t* d = Race_pCurrentRace;
    if (!d || racer != Racer_pPlayer || race_DemoMode())
        return;
    int rank = race_GetRacerRank(racer);
    Race_nPlayerRank = rank;
    if (rank == 0)
        Race_pWinner = racer;
    int table = race_OkayToHaveHighScore(d->nGameType, d->nNumContestants, Race_nNumDrones + 1, d->nTrack);
    Race_nHighScoreTable = table; // also the lap table's index for initials entry
    if (table >= 0 && (table >= RACE_TRACKS_WITH_TABLES || _RaceOfOwnLaps(d)))
    {
        int score = table <= 17 ? (int)clock_TimeToHundredths(&Race_Time) : race_AltGamePoints(racer);
        int slot = highscore_FindBestRaceSlot((unsigned)score, table, 0);
        Race_nRaceSlot = slot;
        if (slot != -1)
            Race_nRaceScore = score;
    }
    if (race_OkayToHaveBestLap())
    {
        ClockTime_t best = {Race_pBestLap[0], Race_pBestLap[1], Race_pBestLap[2]};
        int score = (int)clock_TimeToHundredths(&best);
        int slot = highscore_FindBestLapSlot((unsigned)score, d->nTrack, 0);
        Race_nLapSlot = slot;
        if (slot != -1)
            Race_nLapScore = score;
    }
    if (rank == 0)
    {
        Race_nStinger = RACE_STINGER_WIN;
        Race_fStingerSecs = 4.0f;
        int place = _Alternate(d) ? rank : Race_nPlayerFinishOrder;
        if (race_FreeRaceOn(place))
            race_AwardFreeRace();
        race_DoEndingAnnounce(1);
        race_FinishMessage(RACE_FINISH_WIN);
    }
    else
    {
        race_DoEndingAnnounce(0);
        race_FinishMessage(RACE_FINISH_LOSS);
        int normal = d->nGameType == RACE_GAME_RACE;
        if (rank < (normal ? 3 : 2))
        {
            Race_nStinger = RACE_STINGER_WIN;
            Race_fStingerSecs = 4.0f;
        }
        else
        {
            Race_nStinger = RACE_STINGER_LOSE;
            Race_fStingerSecs = 3.5f;
        }
    }
}

// The finish
// -------------------------------------------------------------------------------------------------

// Team races
// -------------------------------------------------------------------------------------------------

static int _LinkedTeamRace(const RaceDescription_t* d)
{
    return (d->nFlags & RACE_FLAG_GAME_TYPE) && d->nGameType == RACE_GAME_TEAM && d->nNumLinkedUnits > 0;
}

// The team of a racer in the description's team list (members 0 and 1 one team, 2 and 3 the other); -1
// when it is on neither.
static int _TeamOf(const RaceDescription_t* d, const Racer_t* racer)
{
    for (int i = 0; i < 4; i++)
        if (d->apTeamRacers[i] == racer)
            return i / 2;
    return -1;
}

// A team member finished with its team: finished if it was not, the place and the next human place; the
// player's clock stops and it hears and reads its team's result.
static void _TeamFinish(Racer_t* racer, int place, int won)
{
    if (!racer)
        return;
    if (!(racer->nFlags & RACE_RACER_FINISHED))
    {
        racer_SetFinishState(racer);
        racer->nFlags |= RACE_RACER_FINISHED;
        if (racer == Racer_pPlayer)
            Race_nPlayerFinishOrder = Race_nFinishCounter;
        Race_nFinishCounter++;
    }
    racer->nPlace = (uint8_t)place;
    racer->nRaceByte = (uint8_t)Race_nHumanPlaceCounter++;
    if (racer != Racer_pPlayer || race_DemoMode())
        return;
    Race_Time = Clock_GameClock;
    clock_StopClock();
    race_HudExit();
    Race_nPlayerRank = won ? 0 : 1;
    if (won)
    {
        Race_nStinger = RACE_STINGER_WIN;
        Race_fStingerSecs = 4.0f;
        race_DoEndingAnnounce(1);
        if (race_FreeRaceOn(Race_nPlayerFinishOrder - 1))
            race_AwardFreeRace();
        race_FinishMessage(RACE_FINISH_WIN);
    }
    else
    {
        race_DoEndingAnnounce(0);
        race_FinishMessage(RACE_FINISH_LOSS);
        Race_nStinger = RACE_STINGER_LOSE;
        Race_fStingerSecs = 3.5f;
    }
}

// The first human-class member of a team over the line wins the race for its team: both of its members take
// the current place, both of the other team the next. 0 when the racer is on no team (it finishes alone).
static int _TeamRaceFinished(RaceDescription_t* d, Racer_t* racer)
{
    const int team = _TeamOf(d, racer);
    if (team < 0)
        return 0;
    race_RequestState(RACE_STATE_HUMAN_FINISHED);
    Race_pWinner = racer;
    Race_WinningTime = Clock_GameClock;
    const int place = Race_nPlaceCounter++;
    for (int i = 0; i < 2; i++)
        _TeamFinish(d->apTeamRacers[2 * team + i], place, 1);
    for (int i = 0; i < 2; i++)
        _TeamFinish(d->apTeamRacers[2 * (1 - team) + i], place + 1, 0);
    return 1;
}

void race_RacerFinished(Racer_t* racer)
{
    RaceDescription_t* d = Race_pCurrentRace;
    if (!d || !racer || (racer->nFlags & RACE_RACER_FINISHED))
        return;
    racer_SetFinishState(racer);
    racer->nFlags |= RACE_RACER_FINISHED;
    if (racer == Racer_pPlayer)
        Race_nPlayerFinishOrder = Race_nFinishCounter;
    Race_nFinishCounter++;
    int human = (racer->nFlags & RACE_RACER_HUMAN_CLASS) != 0;
    if ((racer->nFlags & RACE_RACER_NOT_COUNTED) || (!human && d->nNumRanked >= 2))
        return;
    if (human && _LinkedTeamRace(d) && _TeamRaceFinished(d, racer))
        return;

    int n = race_NumRacers();
    int place = Race_nPlaceCounter++;
    if (place >= n)
        place = n - 1;
    int from = 0;
    while (from < n && Race_pRacerByRank[from] != racer)
        from++;
    if (from < n)
    {
        // The racers between shift by one toward its old index.
        for (int i = from; i > place; i--)
            Race_pRacerByRank[i] = Race_pRacerByRank[i - 1];
        for (int i = from; i < place; i++)
            Race_pRacerByRank[i] = Race_pRacerByRank[i + 1];
        Race_pRacerByRank[place] = racer;
        int lo = from < place ? from : place;
        int hi = from < place ? place : from;
        for (int i = lo; i <= hi; i++)
            Race_pRacerByRank[i]->nPlace = (uint8_t)i;
    }
    if (place == 0)
        Race_WinningTime = Clock_GameClock;
    if (human)
        racer->nRaceByte = (uint8_t)Race_nHumanPlaceCounter++;
    if (racer->nFlags & RACE_RACER_HUMAN)
    {
        race_RequestState(RACE_STATE_HUMAN_FINISHED);
        race_StartAltGameEnd();
        if (racer == Racer_pPlayer && !race_DemoMode())
        {
            Race_Time = Clock_GameClock;
            clock_StopClock();
            race_HudExit();
            race_FinishCamera();
        }
    }
    if (!_Alternate(d))
        race_FinishResults(racer);
}
