// The rules of the alternate game types and their score and statistics boxes.
//
// The alternate game types: the bomb timer, the flag's and the bomb's rules each frame, the points and
// ranks by points, the end of the game, and the player's score box and endgame statistics box.
#include "gamecore/framework/mproc.h"
#include "gamecore/framework/stringtab.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/race_local.h"
#include "gamecore/text/text.h"
#include "console/network.h"
#include "vornt/base/obsys.h"
#include "vornt/sound/sound.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Runs the derby, flag and bomb game types on state kept in Race_Run, which race_AltGameReset puts
// back to its starting values. Each frame race_AltGameWork counts the bomb timer down, updates the
// racers and then applies the holder rules, which read the places and distances of those racers.
// Points are computed afresh from a racer's counters by the function chosen for the game type,
// while the player's running total is kept apart and feeds both boxes. At the end a watcher
// process finishes the remaining human-class racers, puts up the statistics box and passes out the
// results.
#define RACE_SNAG_FRAMES ((int)(RACE_FPS * 6.0f))
#define RACE_SNAG_LEAD 200.0f // feet the leader must be ahead before last place loses the flag
#define RACE_SURVIVE_POINTS 2000
#define RACE_STARE_TICKS 300
#define RACE_ENDGAME_ROWS 5
#define RACE_ENDGAME_DELAY 30
#define RACE_ENDGAME_SCALE 0.28f // the box's full size

// These names are references into Race_Run, so writing one changes the field there, and no second
// copy has to be kept in step.
int& Race_nBombTimer = Race_Run.nBombTimer;
float& Race_fUnitBombTimer = Race_Run.fUnitBombTimer;

static int& Race_nCTFPoints = Race_Run.nCTFPoints;
static int& Race_nShownPoints = Race_Run.nShownPoints;
static unsigned& Race_nAltFrame = Race_Run.nAltFrame;
static int& Race_bAltEndStarted = Race_Run.bAltEndStarted;
static InfoGrid_t*& Race_pScoreBox = Race_Run.pScoreBox;
static InfoGrid_t*& Race_pEndgameBox = Race_Run.pEndgameBox;
static int& Race_nEndgameFrames = Race_Run.nEndgameFrames;
static float& Race_fEndgameScale = Race_Run.fEndgameScale;

// Clearing the box pointers and the end flag matters as much as clearing the numbers:
// race_InitScoreBox builds nothing while Race_pScoreBox is set, and race_StartAltGameEnd does
// nothing while Race_bAltEndStarted is set.
void race_AltGameReset(void)
{
    Race_nBombTimer = RACE_BOMB_FRAMES;
    Race_fUnitBombTimer = 1.0f;
    Race_nCTFPoints = Race_nShownPoints = 0;
    Race_nAltFrame = 0;
    Race_bAltEndStarted = 0;
    Race_pScoreBox = Race_pEndgameBox = nullptr;
    Race_nEndgameFrames = 0;
    Race_fEndgameScale = 0.02f;
}

// The state above as regions of memory, so that tests can run several linked cabinets in one process.
static const NetContextRegion_t Race_aAltContext[] = {
    {&Race_nBombTimer, sizeof Race_nBombTimer},         {&Race_fUnitBombTimer, sizeof Race_fUnitBombTimer},
    {&Race_nCTFPoints, sizeof Race_nCTFPoints},         {&Race_nShownPoints, sizeof Race_nShownPoints},
    {&Race_nAltFrame, sizeof Race_nAltFrame},           {&Race_bAltEndStarted, sizeof Race_bAltEndStarted},
    {&Race_pScoreBox, sizeof Race_pScoreBox},           {&Race_pEndgameBox, sizeof Race_pEndgameBox},
    {&Race_nEndgameFrames, sizeof Race_nEndgameFrames}, {&Race_fEndgameScale, sizeof Race_fEndgameScale},
};

// The table's entries go through references, so each address and size is that of the field inside
// Race_Run. State added to this group needs its own entry; the count then follows from the array's
// size.
const NetContextRegion_t* race_AltContextRegions(int* pnRegions)
{
    *pnRegions = (int)(sizeof Race_aAltContext / sizeof Race_aAltContext[0]);
    return Race_aAltContext;
}

// Adds to the player's running total, which is separate from the points the race_Calc functions
// derive from counters. A negative amount lowers it, and the score box then counts down.
int race_AddCTFPoints(int points)
{
    Race_nCTFPoints += points;
    return 0;
}

int race_GetCTFPoints(void)
{
    return Race_nCTFPoints;
}

// Both the game-type flag and one of the three types are required; a type number without the flag
// does not count. No current race gives 0.
int race_IsAltGame(void)
{
    const RaceDescription_t* d = Race_pCurrentRace;
    return d && (d->nFlags & RACE_FLAG_GAME_TYPE) &&
           (d->nGameType == RACE_GAME_DERBY || d->nGameType == RACE_GAME_SNAG_THE_FLAG ||
            d->nGameType == RACE_GAME_BOMBS_AWAY);
}

static int _Finished(const Racer_t* racer)
{
    return (racer->nFlags & RACE_RACER_FINISHED) != 0;
}

static int _HumanClass(const Racer_t* racer)
{
    return (racer->nFlags & RACE_RACER_HUMAN_CLASS) != 0;
}

// Points ---------------------------------------------------------------------------------------------------

int race_CalcDerbyPoints(const Racer_t* racer)
{
    // The derby weighs nTagHighlightFrames as a score counter, although _FlagRule uses the same
    // field as a countdown. With nHoldScore 3, nTagHighlightFrames 2 and nSnatches 1 the sum is
    // 300 + 400 + 2000 = 2700, or 3700 for a finished racer whose nRaceByte is 0.
    int points = 100 * racer->nHoldScore + 200 * racer->nTagHighlightFrames + 2000 * racer->nSnatches;
    if (_Finished(racer) && racer->nRaceByte == 0)
        points += 1000;
    return points;
}

int race_CalcCTFPoints(const Racer_t* racer)
{
    // nHoldScore is divided as a whole number before it is weighed, so a part of RACE_FPS earns
    // nothing until it is complete. The two bonuses below add up: a finished holder with nPlace 0
    // gets 3000 on top.
    int points = 500 * racer->nSnatches + 200 * (racer->nHoldScore / RACE_FPS);
    if (_Finished(racer) && (racer->nFlags & RACER_FLAG_FLAG_HOLDER))
        points += 2000;
    if (_Finished(racer) && racer->nPlace == 0)
        points += 1000;
    return points;
}

int race_CalcBombPoints(const Racer_t* racer)
{
    // The factor 20 inside the bracket makes each nSnatches worth 2000, the same as
    // RACE_SURVIVE_POINTS. Two of them and ten full RACE_FPS units of nHoldScore give 100 * (40 +
    // 10) = 5000.
    int points = 100 * (20 * racer->nSnatches + racer->nHoldScore / RACE_FPS);
    if (_Finished(racer) && (racer->nFlags & RACER_FLAG_BOMB_HOLDER))
        points += 2000;
    if (_Finished(racer) && racer->nPlace == 0)
        points += 1000;
    return points;
}

typedef int (*RacePointsFcn_t)(const Racer_t* racer);

// Chooses by game type alone and does not look at RACE_FLAG_GAME_TYPE. A null result also covers
// the case of no current race, so callers that get a function may use Race_pCurrentRace without
// testing it again.
static RacePointsFcn_t _PointsFcn(void)
{
    const RaceDescription_t* d = Race_pCurrentRace;
    if (!d)
        return nullptr;
    switch (d->nGameType)
    {
        case RACE_GAME_DERBY:
            return race_CalcDerbyPoints;
        case RACE_GAME_SNAG_THE_FLAG:
            return race_CalcCTFPoints;
        case RACE_GAME_BOMBS_AWAY:
            return race_CalcBombPoints;
        default:
            return nullptr;
    }
}

int race_AltGamePoints(const Racer_t* racer)
{
    RacePointsFcn_t fn = _PointsFcn();
    return fn && racer ? fn(racer) : 0;
}

// Counts the other human-class racers that stand ahead, so 0 is the best rank. The caller must
// pass a function obtained from _PointsFcn, since the race is used here untested.
static int _AltGameRank(const Racer_t* racer, RacePointsFcn_t fn)
{
    const RaceDescription_t* d = Race_pCurrentRace;
    const int mine = fn(racer);
    int rank = 0;
    for (int i = 0; i < d->nNumContestants && i < RACE_MAX_CONTESTANTS; i++)
    {
        const Racer_t* other = d->aContestants[i].pRacer;
        if (!other || other == racer || !_HumanClass(other))
            continue;
        const int theirs = fn(other);
        // On equal points the lower nRaceByte stands ahead, which keeps tied racers on different
        // ranks as long as their nRaceByte differs. With 3000 points against 4000, 3000 with a
        // lower nRaceByte and 3000 with a higher one, the rank is 2.
        if (theirs > mine || (theirs == mine && other->nRaceByte < racer->nRaceByte))
            rank++;
    }
    return rank;
}

int race_AltGameRank(const Racer_t* racer)
{
    RacePointsFcn_t fn = _PointsFcn();
    if (!fn || !racer)
        return 0;
    return _AltGameRank(racer, fn);
}

// The rules each frame
// ----------------------------------------------------------------------------------------

// The leading unfinished human-class racer in rank order, or null.
static Racer_t* _LeadingHuman(void)
{
    for (int i = 0; i < RACE_MAX_CONTESTANTS; i++)
    {
        Racer_t* r = Race_pRacerByRank[i];
        if (r && _HumanClass(r) && !_Finished(r))
        {
            // Finding the leader also records its index in the rank list. When nobody qualifies,
            // the earlier value stays.
            Race_nFirstHumanRank = i;
            return r;
        }
    }
    return nullptr;
}

// Takes the flag from a holder who is in last place and too far behind for RACE_SNAG_FRAMES frames
// on end. Any frame in which one of the conditions fails refills the countdown, so separate short
// spells do not add up.
static void _FlagRule(RaceDescription_t* d, Racer_t* holder)
{
    d->pFlagHolder = holder;
    // nRaceByte counts from 0, so with four ranked racers the holder is last at 3, and 0 to 2
    // refill the countdown here.
    if ((int)holder->nRaceByte < (int)d->nNumRanked - 1)
    {
        holder->nTagHighlightFrames = RACE_SNAG_FRAMES;
        return;
    }
    Racer_t* leader = _LeadingHuman();
    if (leader && leader != holder && leader->fRaceDistance - holder->fRaceDistance > RACE_SNAG_LEAD)
    {
        // The lead must be above 200 feet in this very frame; at exactly 200 the else branch
        // refills the countdown instead.
        holder->nTagHighlightFrames--;
        if (holder->nTagHighlightFrames <= 0)
            racer_SnagTheFlag(holder, leader, 0);
    }
    else
        holder->nTagHighlightFrames = RACE_SNAG_FRAMES;
}

// Keeps the race's record of the holder current each frame, and acts further only once
// race_AltGameWork has brought the timer to zero.
static void _BombRule(RaceDescription_t* d, Racer_t* holder)
{
    d->pBombHolder = holder;
    if (Race_nBombTimer > 0)
        return;
    // The time is up: every other human-class racer, finished or not, has outlasted the bomb's time. The
    // taker is the unfinished one that took part in a hand-off longest ago.
    Racer_t* taker = nullptr;
    for (int i = 0; i < d->nNumContestants && i < RACE_MAX_CONTESTANTS; i++)
    {
        Racer_t* r = d->aContestants[i].pRacer;
        if (!r || r == holder || !_HumanClass(r))
            continue;
        // Counted before the finished test below, so a finished racer is credited too but can't
        // become the taker. The player's running total gets the same 2000 that race_CalcBombPoints
        // gives for this counter.
        r->nSnatches++;
        if (r == Racer_pPlayer)
            race_AddCTFPoints(RACE_SURVIVE_POINTS);
        if (_Finished(r))
            continue;
        // The stamp is a frame number kept in a signed 16-bit field, so it is compared unsigned:
        // 40000 is stored as -25536 and must read back as 40000, not as older than everything.
        // Equal stamps leave the earlier grid slot as taker.
        if (!taker || (uint16_t)r->nKeepImmunity < (uint16_t)taker->nKeepImmunity)
            taker = r;
    }
    // Refilled before the hand-off because race_AltGameWork is still walking the grid: a taker in
    // a later slot that now holds the bomb is visited in the same pass and must find a full timer.
    Race_nBombTimer = RACE_BOMB_FRAMES;
    if (!taker)
        return; // nobody to take it: the bomb neither passes nor explodes
    // Both sides of the hand-off get this frame's stamp, so the old holder is not picked again
    // while another candidate has an older one. The explosion below follows whether or not the
    // hand-off succeeded.
    if (racer_BombHandoff(taker, holder))
        taker->nKeepImmunity = holder->nKeepImmunity = (int16_t)(uint16_t)Race_nAltFrame;
    racer_BombExplode(holder);
}

void race_AltGameWork(void)
{
    RaceDescription_t* d = Race_pCurrentRace;
    if (!d)
        return;
    Race_nAltFrame++;
    // One game-list run is one lockstep frame on every cabinet.
    if (race_TestState(RACE_STATE_GREEN))
    {
        // The timer moves only in the green state, stops at zero and stays there until _BombRule
        // or an inactive holder refills it. The unit value is its share of RACE_BOMB_FRAMES, held
        // between 0 and 1.
        Race_nBombTimer = Race_nBombTimer > 1 ? Race_nBombTimer - 1 : 0;
        const float unit = (float)Race_nBombTimer / (float)RACE_BOMB_FRAMES;
        Race_fUnitBombTimer = unit < 0.0f ? 0.0f : unit > 1.0f ? 1.0f : unit;
    }
    // All racers are updated in a pass of their own, so that the rules in the next pass don't see
    // some racers at this frame and others at the last one.
    for (int i = 0; i < d->nNumContestants && i < RACE_MAX_CONTESTANTS; i++)
    {
        Racer_t* r = d->aContestants[i].pRacer;
        if (!r)
            continue;
        if (!(r->nFlags & RACER_FLAG_PICKUP) && r->pCar)
            physics_PostProcessTires(r->pCar);
        racer_UpdatePerformanceStats(r);
        racer_UpdateMultiPlayerModes(r);
    }
    for (int i = 0; i < d->nNumContestants && i < RACE_MAX_CONTESTANTS; i++)
    {
        Racer_t* r = d->aContestants[i].pRacer;
        if (!r)
            continue;
        // The rules apply to a holder who has started and not finished. Otherwise the countdowns
        // are held full, so no time runs against a holder who is not racing.
        if ((r->nFlags & RACER_FLAG_STARTED) && !_Finished(r))
        {
            if (r->nFlags & RACER_FLAG_FLAG_HOLDER)
                _FlagRule(d, r);
            if (r->nFlags & RACER_FLAG_BOMB_HOLDER)
                _BombRule(d, r);
        }
        else
        {
            if (r->nFlags & RACER_FLAG_FLAG_HOLDER)
                r->nTagHighlightFrames = RACE_SNAG_FRAMES;
            if (r->nFlags & RACER_FLAG_BOMB_HOLDER)
                Race_nBombTimer = RACE_BOMB_FRAMES;
        }
    }
    if (!race_DemoMode())
        race_MicrophoneFollowsPlayer();
}

// The race's microphone
// -------------------------------------------------------------------------------------------------

SoundMicrophone_t& Race_Microphone = Race_Game.Microphone;

void race_StartMicrophone(void)
{
    // The whole record is cleared first, so the radius and facing must be set after it. The facing
    // starts as a unit vector along Z and serves until race_MicrophoneFollowsPlayer finds a usable
    // direction.
    Race_Microphone = SoundMicrophone_t{};
    // A radius that is zero or negative in the sound settings is replaced by 800.
    Race_Microphone.fRadius = sound_SysInfo.fMicRadius > 0.0f ? sound_SysInfo.fMicRadius : 800.0f;
    Race_Microphone.fFacingZ = 1.0f;
    sound_SetMicrophone(&Race_Microphone);
}

void race_MicrophoneFollowsPlayer(void)
{
    SoundMicrophone_t* mic = sound_GetMicrophone();
    const Racer_t* r = Racer_pPlayer;
    // If some other microphone is current, it is left alone: only the race's own one is moved with
    // the player's truck.
    if (mic != &Race_Microphone || !r || !r->pWorldOb)
        return;
    mic->Position = r->pWorldOb->Orient.Pos;
    const PhysicsCar_t* car = r->pCar;
    if (!car)
        return;
    // Where the truck travels; standing still, where it faces.
    const Vec2_t dir = car->fSpeed > 1.0f ? car->VelDir : car->Facing;
    const float len = sqrtf(dir.p[0] * dir.p[0] + dir.p[1] * dir.p[1]);
    // A direction that is nearly zero or not finite would spoil the division, so the last good
    // facing is kept. Otherwise the facing has length 1: a direction of (3, 4) becomes (0.6, 0.8),
    // with the second component going to Z.
    if (len > 1e-3f && std::isfinite(len))
    {
        mic->fFacingX = dir.p[0] / len;
        mic->fFacingZ = dir.p[1] / len;
    }
}

// The score box
// -------------------------------------------------------------------------------------------------

static TexDef_t* _BoxTexture(void)
{
    return (TexDef_t*)obsys_Load("TW_STATBX20");
}

// A missing phrase comes back as an empty string, never null, which race_BuildEndgameStats needs
// because it passes the result to strstr and strlen.
static const char* _Phrase(unsigned index)
{
    const char* const* p = stringtab_GetPhrase(index);
    return p && *p ? *p : "";
}

static const char* _GameName(void)
{
    // No current race falls into the default name as well; race_InitScoreBox avoids that by
    // testing race_IsAltGame first.
    switch (Race_pCurrentRace ? Race_pCurrentRace->nGameType : -1)
    {
        case RACE_GAME_DERBY:
            return "DEMOLITION DERBY";
        case RACE_GAME_SNAG_THE_FLAG:
            return "SNAG THE FLAG";
        default:
            return "BOMBS AWAY";
    }
}

static void _ScoreBoxDraw(void)
{
    if (Race_pScoreBox)
        text_infogrid_Draw(Race_pScoreBox);
}

// Builds the in-race score box of the player (not in a demo race).
void race_InitScoreBox(void)
{
    // The test for an existing box also keeps a second draw process from being created for it.
    if (!race_IsAltGame() || race_DemoMode() || Race_pScoreBox)
        return;
    InfoGrid_t* box = text_infogrid_New(1, 2);
    if (!box)
        return;
    text_infogrid_SetTitle(box, _GameName(), 0);
    text_infogrid_SetBackground(box, _BoxTexture(), 0.0f);
    text_infogrid_SetScale(box, 0.35f);
    text_infogrid_SetPos(box, 512.0f - 20.0f, 50.0f);
    text_infogrid_EnableRightJustify(box, 1);
    text_infogrid_SetCellData(box, 0, 0, _Phrase(25));
    text_infogrid_SetCellData(box, 0, 1, "0");
    Race_pScoreBox = box;
    Race_nShownPoints = 0;
    mproc_Create(&Mproc_pDrawList, _ScoreBoxDraw, MPROC_CLASS_RACE);
}

void race_UpdateScoreBox(void)
{
    if (!Race_pScoreBox)
        return;
    // The running score goes off once the player has finished, and the shown number stops counting
    // at that point.
    if (Racer_pPlayer && _Finished(Racer_pPlayer))
    {
        text_infogrid_EnableDraw(Race_pScoreBox, 0);
        return;
    }
    // The shown number rolls towards the real total instead of jumping, and the last step is cut
    // to the gap so it can't overshoot. A gap of 450 closes in steps of 200, 200 and 50; a gap of
    // 150 takes three steps of 50.
    const int gap = Race_nCTFPoints - Race_nShownPoints;
    const int step = (gap < 0 ? -gap : gap) < 200 ? 50 : 200;
    if (gap > 0)
        Race_nShownPoints += gap < step ? gap : step;
    else if (gap < 0)
        Race_nShownPoints -= -gap < step ? -gap : step;
    char points[16];
    snprintf(points, sizeof points, "%d", Race_nShownPoints);
    text_infogrid_SetCellData(Race_pScoreBox, 0, 1, points);
    text_infogrid_EnableDraw(Race_pScoreBox, 1);
}

InfoGrid_t* race_ScoreBox(void)
{
    return Race_pScoreBox;
}

int race_ShownPoints(void)
{
    return Race_nShownPoints;
}

// The endgame statistics box
// ---------------------------------------------------------------------------------------

// Fills the endgame box: the player's points, then the other human players by points.
static void _FillEndgameBox(InfoGrid_t* box)
{
    const RaceDescription_t* d = Race_pCurrentRace;
    RacePointsFcn_t fn = _PointsFcn();
    if (!d || !fn)
        return;
    char line[32];
    text_infogrid_SetCellData(box, 0, 0, _Phrase(27));
    // The player's row shows the running total, while the rows of the others are computed from
    // their counters through fn.
    snprintf(line, sizeof line, "%d", Race_nCTFPoints);
    text_infogrid_SetCellData(box, 0, 1, line);
    const Racer_t* others[RACE_MAX_CONTESTANTS];
    int n = 0;
    for (int i = 0; i < d->nNumContestants && i < RACE_MAX_CONTESTANTS; i++)
    {
        const Racer_t* r = d->aContestants[i].pRacer;
        if (r && r != Racer_pPlayer && (r->nFlags & RACE_RACER_HUMAN))
            others[n++] = r;
    }
    // Higher points first; equal points by rank.
    for (int i = 1; i < n; i++)
        for (int j = i; j > 0; j--)
        {
            const int a = fn(others[j - 1]), b = fn(others[j]);
            // An insertion sort: a racer moves up while it beats the one above, and the inner loop
            // ends at the first that it doesn't. Equal points go to the lower _AltGameRank, which
            // comes down to nRaceByte.
            if (b > a || (b == a && _AltGameRank(others[j], fn) < _AltGameRank(others[j - 1], fn)))
            {
                const Racer_t* t = others[j - 1];
                others[j - 1] = others[j];
                others[j] = t;
            }
            else
                break;
        }
    // Row 0 is the player's, so at most four others fit in the five rows; the sort above makes
    // those the best ones.
    for (int i = 0; i < n && i + 1 < RACE_ENDGAME_ROWS; i++)
    {
        const uint32_t unit = gamenet_ContestantToUnit(others[i]->nSlot);
        // Units 0 to 3 are shown as CAR 1 to CAR 4. Any higher result is not used as a unit, and
        // the racer's slot plus one is shown instead, so slot 5 reads CAR 6.
        snprintf(line, sizeof line, "CAR %d", (int)(unit <= 3 ? unit : others[i]->nSlot) + 1);
        text_infogrid_SetCellData(box, i + 1, 0, line);
        snprintf(line, sizeof line, "%d", fn(others[i]));
        text_infogrid_SetCellData(box, i + 1, 1, line);
    }
}

static void _EndgameBoxWork(void)
{
    InfoGrid_t* box = Race_pEndgameBox;
    if (!box)
        return;
    // The first RACE_ENDGAME_DELAY runs keep the box hidden. After that the scale grows by 0.04 a
    // run from 0.02, reaching 0.26 on the sixth visible run and being cut to 0.28 on the seventh.
    if (Race_nEndgameFrames < RACE_ENDGAME_DELAY)
    {
        Race_nEndgameFrames++;
        text_infogrid_EnableDraw(box, 0);
    }
    else
    {
        text_infogrid_EnableDraw(box, 1);
        if (Race_fEndgameScale < RACE_ENDGAME_SCALE)
            Race_fEndgameScale = Race_fEndgameScale + 0.04f > RACE_ENDGAME_SCALE ? RACE_ENDGAME_SCALE
                                                                                 : Race_fEndgameScale + 0.04f;
        text_infogrid_SetScale(box, Race_fEndgameScale);
    }
    // The cells are refilled on each run, so points that change after the box was built, as when
    // the results are passed out, still reach it.
    _FillEndgameBox(box);
    text_infogrid_Draw(box);
}

// The endgame box of the running game type (one builder for the three games: only the points differ).
void race_BuildEndgameStats(void)
{
    InfoGrid_t* box = text_infogrid_New(RACE_ENDGAME_ROWS, 4);
    if (!box)
        return;
    char title[32];
    const char* car = _Phrase(26);
    const char* field = strstr(car, "%d");
    // The phrase is split around its %d and copied as plain text rather than used as a format. A
    // phrase "CAR %d STATS" on unit 1 gives "CAR 2 STATS"; without a %d the number goes at the
    // end.
    snprintf(title, sizeof title, "%.*s%u%s", field ? (int)(field - car) : (int)strlen(car), car,
             Network_nUnitId + 1, field ? field + 2 : "");
    text_infogrid_SetTitle(box, title, 0);
    text_infogrid_SetBackground(box, _BoxTexture(), 0.0f);
    text_infogrid_SetPos(box, 256.0f, 260.0f);
    // Scale and delay start over here, so that each box built goes through the whole wait and
    // growth in _EndgameBoxWork.
    Race_fEndgameScale = 0.02f;
    text_infogrid_SetScale(box, Race_fEndgameScale);
    Race_nEndgameFrames = 0;
    _FillEndgameBox(box);
    Race_pEndgameBox = box;
    mproc_Create(&Mproc_pDrawList, _EndgameBoxWork, MPROC_CLASS_RACE);
}

InfoGrid_t* race_EndgameBox(void)
{
    return Race_pEndgameBox;
}

float race_EndgameBoxBottom(void)
{
    InfoGrid_t* box = Race_pEndgameBox;
    // -1 means there is no bottom to report. The scale test also guards the division by fScale at
    // the end.
    if (!box || !(box->fScale > 0.0f))
        return -1.0f;
    // The box's height as its drawing measures it (each row and the title a quarter over the letters'),
    // grown from its scale now to its full scale.
    float height = 1.25f * text_infogrid_CalcRawRowHeight(box, -1);
    for (int r = 0; r < box->nRows; r++)
        height += 1.25f * text_infogrid_CalcRawRowHeight(box, r);
    return box->fY - 0.5f * height * RACE_ENDGAME_SCALE / box->fScale;
}

// The end of the game
// -------------------------------------------------------------------------------------------

static int _TimeToStareAtStatsElapsed(struct Alarm_s*)
{
    Race_bStareAtStats = 1;
    return 0;
}

// 1 while the game must go on.
static int _Unfinished(void)
{
    const RaceDescription_t* d = Race_pCurrentRace;
    // With no race, or with the race already in its over state, the game counts as finished
    // whatever the racers are doing.
    if (!d || race_TestState(RACE_STATE_OVER))
        return 0;
    for (int i = 0; i < d->nNumContestants && i < RACE_MAX_CONTESTANTS; i++)
    {
        const Racer_t* r = d->aContestants[i].pRacer;
        if (!r || _Finished(r))
            continue;
        // The derby goes on while a human-class racer is unfinished. The other games wait for the
        // human racers, and also for a ranked racer holding the flag or the bomb, even one that is
        // not human.
        if (d->nGameType == RACE_GAME_DERBY)
        {
            if (_HumanClass(r))
                return 1;
        }
        else if ((r->nFlags & RACE_RACER_HUMAN) ||
                 ((r->nFlags & RACE_RACER_RANKED) &&
                  (r->nFlags & (RACER_FLAG_FLAG_HOLDER | RACER_FLAG_BOMB_HOLDER))))
            return 1;
    }
    return 0;
}

// Waits on the game list, returning at once each frame until _Unfinished gives 0, then does the
// whole ending in one run and removes itself.
static void _AltGameEndWatcher(void)
{
    if (_Unfinished())
        return;
    RaceDescription_t* d = Race_pCurrentRace;
    clock_SetAlarm(RACE_STARE_TICKS, _TimeToStareAtStatsElapsed);
    // Remaining human-class racers are finished in a pass of their own before the box is built and
    // before any results are given, because the points and ranks depend on the finished flag,
    // nPlace and nRaceByte of the racers.
    for (int i = 0; i < d->nNumContestants && i < RACE_MAX_CONTESTANTS; i++)
    {
        Racer_t* r = d->aContestants[i].pRacer;
        if (r && _HumanClass(r) && !_Finished(r))
            race_RacerFinished(r);
    }
    if (!race_DemoMode() && Racer_pPlayer)
        race_BuildEndgameStats();
    for (int i = 0; i < d->nNumContestants && i < RACE_MAX_CONTESTANTS; i++)
    {
        Racer_t* r = d->aContestants[i].pRacer;
        if (r && _HumanClass(r))
            race_FinishResults(r);
    }
    mproc_Suicide();
}

// Later calls in the same race do nothing, so there is one watcher and one ending until
// race_AltGameReset clears the flag.
void race_StartAltGameEnd(void)
{
    if (!race_IsAltGame() || Race_bAltEndStarted)
        return;
    Race_bAltEndStarted = 1;
    // Cleared before the watcher exists; the alarm that the watcher sets at the end of the game
    // turns it to 1 after RACE_STARE_TICKS.
    Race_bStareAtStats = 0;
    mproc_Create(&Mproc_pGameList, _AltGameEndWatcher, MPROC_CLASS_RACE);
}
