// Attract mode's movies and the credits roll.
//
// Attract mode's movies (opened in memory frame 3, started together on linked cabinets, their legal lines
// faded over the first seconds) and the credits roll over the credits screen.
#include "gamecore/frontend/attract_movie.h"

#include "console/network.h"
#include "gamecore/frontend/amovie.h"
#include "gamecore/frontend/attract_internal.h"
#include "gamecore/frontend/camera.h"
#include "gamecore/frontend/credits.h"
#include "gamecore/frontend/mvplayer.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/text/text.h"
#include "vornt/engine3d/material.h"
#include "vornt/sound/sound.h"

// Plays attract mode's movies and rolls the credits, with one handler for each that is called once
// a frame and gives 1 when its screen is over. A movie is opened first and stays waiting until its
// handler's frame 0, where linked cabinets hold each other back so that playback begins together.
// The legal lines are built asleep beforehand and woken and coloured by the movie handler. The
// credits roll keeps a state that runs from 0 through started and running to ended, and it must be
// ended or forgotten before it can roll again.
#define ATTRACT_MOVIE_FRAME 3
#define ATTRACT_LEGAL_LINES 4
#define ATTRACT_FIRST_FRAME_WAIT 3.0 // seconds the linked cabinets wait for each other before a movie
#define ATTRACT_ANNOUNCE_PERIOD 0.01
#define ATTRACT_CREDITS_PAN 15.0f
#define ATTRACT_CREDITS_STARTED 1
#define ATTRACT_CREDITS_RUNNING 2
#define ATTRACT_CREDITS_ENDED 3

static int _attract_bMoviePlaying;
static int _attract_bBlocked;
static uint32_t _attract_nEveryoneInMovie;
static GameText_t* _attract_apMovieLegalText[ATTRACT_LEGAL_LINES];
static int _attract_bLegalTextBuilt;
static float _attract_fLegalAlpha;
static int _attract_nCreditsInitCount;
static int _attract_nCreditsVol = -1;

// The footage credits over the movies: the movies are drawn and their sound made when the game is built.
static const char* const _attract_apszLegal[ATTRACT_LEGAL_LINES] = {
    "Movie footage made by the Trelvane movie writer",
    "Pictures drawn and sound synthesized at build time",
    "Copyright the Trelvane developers",
    "All rights reserved",
};
static const float _attract_afLegalY[ATTRACT_LEGAL_LINES] = {100.0f, 81.0f, 62.0f, 43.0f};

// Movies
// ---------------------------------------------------------------------------------------------------------

int attract_FindMovies(void)
{
    return amovie_FindMovies();
}

int attract_FoundMovie(int index)
{
    return amovie_FoundMovie(index);
}

int attract_OpenMovieNumber(void)
{
    return Amovie_nOpen;
}

int attract_MovieWaiting(void)
{
    return Amovie_nOpen >= 0 && !_attract_bMoviePlaying;
}

// The frame is released and the playlist check resumed only when amovie_Stop reports 0. The
// playing flag is cleared in either case, so a later movie can be started by its handler.
void attract_StopMovie(void)
{
    if (amovie_Stop() == 0)
    {
        attract_ReleaseFrame(ATTRACT_MOVIE_FRAME);
        Sound_bSuspendCheckCurrentPlaylist = 0;
    }
    _attract_bMoviePlaying = 0;
}

// The linked units in attract mode whose last state names the master this cabinet follows.
static uint32_t _attract_OthersWithSameMaster(void)
{
    // Builds a bit mask with bit u for unit u. If units 1 and 3 match, the result is binary 1010,
    // or 10. The cast to uint8_t matters for a negative changer: -1 is compared as 255.
    uint32_t mask = 0;
    const int own = (int)(Network_nUnitId & 3);
    for (int u = 0; u < ATTRACT_NUM_UNITS; u++)
        if (u != own && (Attract_nWhoIsInAttract & (1u << u)) &&
            Attract_OtherUnitState[u].nLastChanger == (uint8_t)Attract_nMasterILastChangedModesWith)
            mask |= 1u << u;
    return mask;
}

int attract_OpenMovie(int movie)
{
    // Stopping first gives back frame 3, because attract_StartFrame refuses a frame that is still
    // open.
    attract_StopMovie();
    if (!attract_StartFrame(ATTRACT_MOVIE_FRAME))
        return 0;
    if (amovie_Open(movie) != 0)
    {
        // "Attract:Error playing movie.\n"
        attract_ReleaseFrame(ATTRACT_MOVIE_FRAME);
        return 0;
    }
    // The movie's voice is the player's, not the sound manager's.
    Sound_bSuspendCheckCurrentPlaylist = 1;
    _attract_bMoviePlaying = 0;
    // The audience is fixed here, at opening. _attract_WaitForFirstFrame waits only for these
    // units, so one that starts following the same master later does not hold the movie up.
    _attract_nEveryoneInMovie = _attract_OthersWithSameMaster();
    return 1;
}

static void _attract_StartMovie(void)
{
    camera_SetFadeLevel(0);
    amovie_Start();
    // From here attract_MovieWaiting gives 0, and the handler will not start the movie a second
    // time while the counter is still 0.
    _attract_bMoviePlaying = 1;
}

// Runs the link while waiting on linked cabinets, announcing this cabinet's state now and then.
static void _attract_PumpLink(double* lastAnnounce)
{
    // The wait loop holds up the normal frame, so the link has to be run from here or the other
    // units' states would never change. Announcing matters just as much, since the others may be
    // waiting for this cabinet's state.
    gamenet_Work();
    double now = network_UpdateNetworkTimer();
    if (now - *lastAnnounce > ATTRACT_ANNOUNCE_PERIOD)
    {
        attract_AnnounceState();
        *lastAnnounce = now;
    }
}

// The first frame of a linked movie: the master waits until its audience has the movie open, a follower
// until the master plays. 1 when the mode must finish at once instead.
static int _attract_WaitForFirstFrame(void)
{
    _attract_bBlocked = 1;
    const int own = (int)(Network_nUnitId & 3);
    const double start = network_UpdateNetworkTimer();
    double last = start;
    for (;;)
    {
        _attract_PumpLink(&last);
        if (attract_SomeoneJoining())
        {
            _attract_bBlocked = 0;
            return 1;
        }
        if (Attract_bIAmMaster)
        {
            // A unit counts as ready once bit 1 of its announced flags is set. Units outside the
            // audience mask are ignored, so with an empty mask the master goes on at its first
            // pass.
            int ready = 1;
            for (int u = 0; u < ATTRACT_NUM_UNITS; u++)
                if (u != own && (_attract_nEveryoneInMovie & (1u << u)) &&
                    !(Attract_OtherUnitState[u].nFlags & 2))
                    ready = 0;
            if (ready)
                break;
        }
        else
        {
            if (!_attract_bBlocked || Attract_nCurrentMode != ATTRACT_MODE_MOVIE)
                return 1; // the master switched this cabinet to another mode meanwhile
            // A counter above 0 shows that the master has got past its own first frame, so its
            // wait is over.
            const AttractStateMsg_t* m = &Attract_OtherUnitState[Attract_nMaster & 3];
            if (m->nMode == ATTRACT_MODE_MOVIE && m->nCounter > 0)
                break;
        }
        // After 3 seconds the movie starts anyway, so a silent cabinet can delay the others but
        // not stop them.
        if (network_UpdateNetworkTimer() - start >= ATTRACT_FIRST_FRAME_WAIT)
            break;
    }
    return 0;
}

int attract_mode_Movie(void)
{
    // Only counter 0 starts a movie, and the wait happens inside that one call. Without a link the
    // movie starts at once.
    if (Attract_nCounter == 0 && !_attract_bMoviePlaying && Amovie_nOpen >= 0)
    {
        if (Network_bEnabled && _attract_WaitForFirstFrame())
            return 1;
        _attract_StartMovie();
    }
    _attract_bBlocked = 0;
    if (Amovie_nOpen < 0 || mvplayer_IsFinished())
    {
        Attract_nBackgroundImage = 1;
        attract_StopMovie();
        return 1;
    }
    Attract_nBackgroundImage = ATTRACT_BG_NONE;
    if (_attract_bLegalTextBuilt)
    {
        // The new alpha depends on the previous one as well as on the counter, so the value is
        // kept between frames.
        _attract_fLegalAlpha = amovie_LegalAlpha(Attract_nCounter, _attract_fLegalAlpha);
        for (GameText_t* t : _attract_apMovieLegalText)
        {
            // One missing line turns the whole block off until the lines are built again.
            if (!t)
            {
                // "Error: Text not built!"
                _attract_bLegalTextBuilt = 0;
                break;
            }
            // The lines are built asleep and may be put to sleep between movies, so they are woken
            // on each frame.
            text_gametext_WakeString(t);
            material_SetARGBf(&t->Color, 200.0f, 200.0f, 255.0f, _attract_fLegalAlpha);
        }
    }
    attract_InsertCoinsMessage(1);
    if (attract_SomeoneJoining())
    {
        attract_StopMovie();
        return 1;
    }
    mvplayer_PerFrameWork();
    amovie_SetVolume();
    return 0;
}

// Legal lines
// ---------------------------------------------------------------------------------------------------------

void attract_BuildLegalLines(void)
{
    // The alpha is reset even when the lines already exist, so that each launch begins with them
    // invisible.
    _attract_fLegalAlpha = 0.0f;
    if (_attract_bLegalTextBuilt)
        return;
    for (int i = 0; i < ATTRACT_LEGAL_LINES; i++)
    {
        // The defaults are shared by all text, so they are reset before use and again after it.
        // Otherwise the small scale and zero alpha would carry over to the next text made from
        // them.
        text_gametext_SetEZDefaults();
        Text_EZDefaults.fScale = 0.3f;
        material_SetARGBf(&Text_EZDefaults.Color, 200.0f, 200.0f, 0.0f, 0.0f);
        GameText_t* t = text_gametext_AddStringEZ(_attract_apszLegal[i], 0.0f, _attract_afLegalY[i]);
        text_gametext_SetEZDefaults();
        _attract_apMovieLegalText[i] = t;
        if (!t)
        {
            // The lines made so far are already in the array, so this removes them too: either all
            // four exist or none.
            attract_RemoveLegalLines();
            return;
        }
        t->fX = (float)text_gametext_CalcXToCenter(t);
        text_gametext_SleepString(t);
    }
    _attract_bLegalTextBuilt = 1;
}

void attract_SleepLegalLines(void)
{
    for (GameText_t* t : _attract_apMovieLegalText)
        if (t)
            text_gametext_SleepString(t);
}

void attract_ForgetLegalLines(void)
{
    // The loop variable is a reference to the pointer, as a plain copy would leave the array
    // unchanged.
    for (GameText_t*& t : _attract_apMovieLegalText)
        t = nullptr;
    _attract_bLegalTextBuilt = 0;
}

void attract_RemoveLegalLines(void)
{
    for (GameText_t* t : _attract_apMovieLegalText)
        if (t)
            text_gametext_RemoveString(t);
    attract_ForgetLegalLines();
}

// The credits roll
// ---------------------------------------------------------------------------------------------------------

int attract_StartCreditsRoll(void)
{
    // The pan is set on every call, but the roll is initialised only from state 0. After a roll
    // has ended the state is 3, so attract_EndCreditsRoll must run before this can start another.
    credits_SetCreditsPan(ATTRACT_CREDITS_PAN);
    if (_attract_nCreditsInitCount == 0)
    {
        if (credits_CreditsInit() != 0)
            return 0;
        _attract_nCreditsInitCount = ATTRACT_CREDITS_STARTED;
    }
    return 1;
}

void attract_EndCreditsRoll(void)
{
    if (_attract_nCreditsInitCount)
        credits_UnInit();
    _attract_nCreditsInitCount = 0;
}

void attract_ForgetCreditsRoll(void)
{
    _attract_nCreditsInitCount = 0;
}

void attract_SetCreditsRollVolume(int volume)
{
    // The remembered volume begins at -1, so the first valid volume is passed on. Repeats are
    // dropped, which lets the handler call this on every frame.
    if (volume < 0 || volume >= 256 || volume == _attract_nCreditsVol)
        return;
    _attract_nCreditsVol = volume;
    credits_SetCreditsVol((float)volume);
}

int attract_mode_Credits(void)
{
    if (_attract_nCreditsInitCount != ATTRACT_CREDITS_STARTED &&
        _attract_nCreditsInitCount != ATTRACT_CREDITS_RUNNING)
        return 1;
    attract_SetCreditsRollVolume(Attract_nWhoIsRacing ? 70 : 150);
    _attract_nCreditsInitCount = ATTRACT_CREDITS_RUNNING;
    if (Attract_nCounter == 0)
        camera_FadeOut(ATTRACT_FADE_FRAMES);
    else if (Attract_nCounter == ATTRACT_FADE_FRAMES)
        camera_FadeIn(ATTRACT_FADE_FRAMES);
    // The background changes at frame 30, when the fade-out has run its length, so the change is
    // hidden.
    if (Attract_nCounter >= ATTRACT_FADE_FRAMES)
        Attract_nBackgroundImage = ATTRACT_BG_CLEAR;
    attract_MonitorHighScoreUpdating();
    attract_InsertCoinsMessage(1);
    // The roll is not stepped on a frame where a unit is joining. Either way the ended state stops
    // attract_draw_Credits from drawing.
    if (attract_SomeoneJoining() || credits_Work())
    {
        _attract_nCreditsInitCount = ATTRACT_CREDITS_ENDED;
        return 1;
    }
    return 0;
}

void attract_draw_Credits(void)
{
    if (_attract_nCreditsInitCount == ATTRACT_CREDITS_RUNNING)
        credits_Draw();
}
