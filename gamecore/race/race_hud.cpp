// The race's feed to the HUD: gauges, messages, announcements and the start.
//
// The race's HUD feed: the player's truck on the gauges every frame, the one-line player messages, the
// coaching and stuck announcements, the countdown's zoom and the start banner over the start line.
#include "console/network.h"
#include "gamecore/framework/operator.h"
#include "gamecore/framework/stringtab.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/race_local.h"
#include "gamecore/text/text.h"
#include "gamecore/track/tracks.h"
#include "vornt/base/dbgprint.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/sound/sound.h"

#include <cctype>
#include <cstdio>
#include <cstring>

// Reads the player's racer, its physics car and the running race in race_UpdateHud, turns them
// into gauge values and hands these to whichever HUD hooks are set. From there _FeedGameType,
// _FeedNitro and _FeedCoaching add warnings, sounds, announcements and messages; the messages go
// through race_SendPlayerMessage and share one text entry. The state sits in Race_Run and is
// reached through references. race_InitHud sets the feed's counters and belongs before the first
// update. The start banner has its own path: race_InitStartMarquis builds it,
// race_WorkAndDrawStartMarquis draws it and race_ForgetStartMarquis drops the pointer.
RaceMarquisHooks_t Race_MarquisHooks;
RaceHudHooks_t Race_HudHooks;

// Calls a HUD hook when it is set.
#define RACE_HUD(fn, ...)                                                                                    \
    do                                                                                                       \
    {                                                                                                        \
        if (Race_HudHooks.fn)                                                                                \
            Race_HudHooks.fn(__VA_ARGS__);                                                                   \
    } while (0)

#define RACE_MESSAGE_Y 28.0f
#define RACE_SCREEN_HEIGHT 400.0f
// Counted in calls of race_UpdateHud with unused nitro aboard, not in elapsed frames: 300 calls
// are 10 s at 30 updates a second.
#define RACE_NITRO_REMINDER_FRAMES 300
#define RACE_SND_BOMB_TICK_A 0xBE909A16u
#define RACE_SND_BOMB_TICK_B 0xC1021F27u
#define RACE_SND_LOW_NITRO 0x91D9CFB5u
// Dividing a speed in mph by this gives km/h: 62.1 / 0.621 = 100.
#define RACE_MPH_PER_KMH 0.621f

// Message colours, blue, green, red, alpha.
static const ARGBf_t Race_PlayerMessageBaseColor = {0, 168, 255, 255};
// Of each pair, the light colour goes to the light that _Light attaches and the base colour to the
// text itself.
static const ARGBf_t Race_PlayerMessageFreeRaceLightColor = {0, 192, 0, 255};
static const ARGBf_t Race_PlayerMessageFreeRaceBaseColor = {0, 0, 215, 255};
static const ARGBf_t Race_PlayerMessageShortcutLightColor = {0, 192, 0, 255};
static const ARGBf_t Race_PlayerMessageShortcutBaseColor = {0, 0, 215, 255};
static const ARGBf_t Race_PlayerMessageNitroWarningBaseColor = {24, 255, 0, 255};
static const ARGBf_t Race_PlayerMessageYouGotFlagBaseColor = {24, 255, 0, 255};
// Indexed by the kind that race_SendNitroMessage takes, 0 to 2: a blue, a yellow and a red in the
// byte order given above.
static const ARGBf_t Race_aPlayerMessageNitroColor[3] = {
    {224, 96, 0, 255}, {0, 228, 240, 255}, {0, 16, 240, 255}};

static GameText_t& Race_PlayerMessageTemplate = Race_Run.PlayerMessageTemplate;
// Holds the text of a message sent with copy set. One buffer is enough because
// race_SendPlayerMessage removes the shown message before it writes the next one here.
static char (&Race_szPlayerMessage)[RACE_MESSAGE_CHARS] = Race_Run.szPlayerMessage;
static GameText_t*& Race_pPlayerMessage = Race_Run.pPlayerMessage;
static int& Race_nPlayerMessageLights = Race_Run.nPlayerMessageLights;

// The feed's state.
static int& Race_nHudFrames = Race_Run.nHudFrames;
static int& Race_nReminderFrames = Race_Run.nReminderFrames;
// Index of the next announcement in _FeedCoaching's tables. The coach stage stops at 3, when all
// have been given, while the stuck stage wraps to 0 after its third.
static int& Race_nCoachStage = Race_Run.nCoachStage;
static int& Race_nStuckStage = Race_Run.nStuckStage;
static unsigned& Race_nStuckFrames = Race_Run.nStuckFrames;
static Sound_t*& Race_pLowNitroSound = Race_Run.pLowNitroSound;
// Points to the same entry as Race_pPlayerMessage while the low-nitro text is the one shown, so
// that _FeedNitro can tell whether its own message is still up.
static GameText_t*& Race_pLowNitroMessage = Race_Run.pLowNitroMessage;
// Remembers which way the nitro gauge was last sent, so that _FeedNitro starts a slide on a change
// and not on every frame.
static int& Race_bNitroGaugeIn = Race_Run.bNitroGaugeIn;
static int& Race_bBombTickB = Race_Run.bBombTickB;
static void*& Race_pStartBanner = Race_Run.pStartBanner;

// Player messages
// --------------------------------------------------------------------------------------------

static void _MessageCallback(GameText_t* entry)
{
    race_PlayerMessageCallback(entry);
}

// Builds the template from the text system's EZ defaults, then overrides what player messages
// need. race_SendPlayerMessage calls it when the template lacks _MessageCallback, so a template
// that was reset is rebuilt at the next send.
void race_InitPlayerMessage(void)
{
    text_gametext_SetEZDefaults();
    Race_PlayerMessageTemplate = Text_EZDefaults;
    Race_szPlayerMessage[0] = '\0';
    Race_PlayerMessageTemplate.pszString = Race_szPlayerMessage;
    Race_PlayerMessageTemplate.nFlags |= GAMETEXT_FLAG_SHADOW;
    Race_PlayerMessageTemplate.nMotionType = 1;
    Race_PlayerMessageTemplate.fScale = 0.6f;
    Race_PlayerMessageTemplate.pfnCallback = _MessageCallback;
}

// Returns 1 while the entry still runs and 2 once it has finished. On the finish it forgets the
// entry, so that no later call removes or edits a text that is gone.
int race_PlayerMessageCallback(GameText_t* entry)
{
    if (!(entry->nState & GAMETEXT_STATE_FINISHED))
        return 1;
    // An entry that finishes after a newer message took its place must leave the newer one's
    // pointer and light count alone.
    if (entry == Race_pPlayerMessage)
    {
        Race_pPlayerMessage = nullptr;
        Race_nPlayerMessageLights = 0;
    }
    // Not an else: the low-nitro message is normally the player message too, and both pointers
    // have to go. With this one null, _FeedNitro may send the warning again.
    if (entry == Race_pLowNitroMessage)
        Race_pLowNitroMessage = nullptr;
    return 2;
}

static int _MessagesAllowed(void)
{
    return Race_pCurrentRace && Race_bOnTrack && !race_DemoMode();
}

// The text is removed just when messages are allowed, but the pointers and the light count are
// cleared in either case, so nothing here refers to an old entry afterwards.
void race_ClearPlayerMessages(void)
{
    if (Race_pPlayerMessage && _MessagesAllowed())
        text_gametext_RemoveString(Race_pPlayerMessage);
    Race_pPlayerMessage = nullptr;
    Race_pLowNitroMessage = nullptr;
    Race_nPlayerMessageLights = 0;
}

GameText_t* race_CurrentPlayerMessage(void)
{
    return Race_pPlayerMessage;
}

// Hands out light numbers from 0 to RACE_MESSAGE_LIGHTS - 1 for the current message, then -1. Each
// new message starts the count again.
int race_GetNextPlayerMessageLight(void)
{
    if (Race_nPlayerMessageLights >= RACE_MESSAGE_LIGHTS)
        return -1;
    return Race_nPlayerMessageLights++;
}

// Replaces the shown message and returns the new entry, which callers then recolour, move or
// retime. Null means nothing was shown: no race, not on the track, a demo, a null text or no free
// entry. With copy 0 the caller's own pointer goes into the entry instead of the shared buffer.
GameText_t* race_SendPlayerMessage(const char* text, int copy)
{
    if (!_MessagesAllowed() || !text)
        return nullptr;
    if (Race_PlayerMessageTemplate.pfnCallback != _MessageCallback)
        race_InitPlayerMessage();
    // Comes before the new text is written, because the old entry's string may be the very buffer
    // that is about to be overwritten.
    if (Race_pPlayerMessage)
        text_gametext_RemoveString(Race_pPlayerMessage);
    Race_pPlayerMessage = nullptr;
    Race_nPlayerMessageLights = 0;
    // A local copy, so the position, colour and life set below do not leak into the template.
    GameText_t t = Race_PlayerMessageTemplate;
    if (copy)
    {
        snprintf(Race_szPlayerMessage, sizeof Race_szPlayerMessage, "%s", text);
        t.pszString = Race_szPlayerMessage;
    }
    else
        t.pszString = (char*)text;
    t.fY = t.fStartY = t.fEndY = RACE_MESSAGE_Y;
    t.Color = Race_PlayerMessageBaseColor;
    t.nFlags |= GAMETEXT_FLAG_LIFE;
    // Two seconds in frames, so 60 at a target of 30 frames a second; the same 60 stands in when
    // the target rate is zero or below.
    t.nLife = (int32_t)(2 * Gameloop_fTargetFPS > 0 ? 2 * Gameloop_fTargetFPS : 60);
    GameText_t* entry = text_gametext_AddString(&t, 1, 1);
    if (!entry)
        return nullptr;
    // Centring needs the entry itself, so x is set after the add. Start and end get the same
    // value, which leaves no sideways travel.
    entry->fX = entry->fStartX = entry->fEndX = (float)text_gametext_CalcXToCenter(entry);
    Race_pPlayerMessage = entry;
    return entry;
}

// A missing phrase gives an empty string and not null, so the callers can format it without a
// test.
static const char* _Phrase(unsigned index)
{
    const char* const* p = stringtab_GetPhrase(index);
    return p && *p ? *p : "";
}

// The phrase with its first "%d" replaced by number; any other '%' stands as it is.
static void _FormatNumber(char* out, size_t size, const char* phrase, int number)
{
    // The phrase is searched and printed as data, not used as a format string, so a stray '%' in
    // it cannot consume an argument.
    const char* field = strstr(phrase, "%d");
    if (!field)
    {
        snprintf(out, size, "%s", phrase);
        return;
    }
    // For "GET %d NOW" and 3, field - phrase is 4: the first four characters are printed, then 3,
    // then what follows the two characters of the field, giving "GET 3 NOW". Longer results are
    // cut to size.
    snprintf(out, size, "%.*s%d%s", (int)(field - phrase), phrase, number, field + 2);
}

static void _Blink(GameText_t* entry, int on, int off)
{
    entry->nFlags |= GAMETEXT_FLAG_BLINK;
    entry->nBlinkOn = (uint16_t)on;
    entry->nBlinkOff = (uint16_t)off;
}

// Recolours a copy of the stock light and attaches it. When the message has used up its lights the
// call does nothing, and the text stays as it is.
static void _Light(GameText_t* entry, const ARGBf_t* color)
{
    if (race_GetNextPlayerMessageLight() < 0)
        return;
    GameTextLight_t light = Text_aStockLight;
    light.Color = *color;
    text_gametext_AttachLight(entry, &light, 1);
}

// A message of a phrase (formatted with one number when it has a field) in a colour, blinking on/off.
static GameText_t* _Send(unsigned phrase, int number, const ARGBf_t* color, int on, int off)
{
    char line[RACE_MESSAGE_CHARS];
    _FormatNumber(line, sizeof line, _Phrase(phrase), number);
    // Sent with copy set because line is gone when this function returns.
    GameText_t* entry = race_SendPlayerMessage(line, 1);
    if (!entry)
        return nullptr;
    entry->Color = *color;
    _Blink(entry, on, off);
    return entry;
}

// No player counts as finished, so the nitro messages are dropped in that case too.
static int _PlayerFinished(void)
{
    return !Racer_pPlayer || (Racer_pPlayer->nFlags & RACE_RACER_FINISHED);
}

void race_SendCheckPointMessage(void)
{
    GameText_t* entry = _Send(1, 0, &Race_PlayerMessageFreeRaceBaseColor, 7, 3);
    if (!entry)
        return;
    // Moves the message from y 28 to 340. All three heights change together, as the start and end
    // still hold the old value otherwise.
    entry->fY = entry->fStartY = entry->fEndY = RACE_SCREEN_HEIGHT - 60.0f;
    // Replaces the usual two seconds with 27 frames, 0.9 s at 30 frames a second.
    entry->nLife = 27;
    _Light(entry, &Race_PlayerMessageFreeRaceLightColor);
}

void race_SendFreeRaceMessage(void)
{
    GameText_t* entry = _Send(0, 0, &Race_PlayerMessageFreeRaceBaseColor, 7, 3);
    if (!entry)
        return;
    // The template's own scale, so the centring already done for the entry still fits; another
    // value would call for a new x.
    entry->fScale = 0.6f;
    entry->nLife = 150;
    _Light(entry, &Race_PlayerMessageFreeRaceLightColor);
}

void race_SendShortcutMessage(void)
{
    GameText_t* entry = _Send(7, 0, &Race_PlayerMessageShortcutBaseColor, 10, 5);
    if (entry)
        _Light(entry, &Race_PlayerMessageShortcutLightColor);
}

// The kind picks both the colour and the number of seconds put into the phrase, for example kind 2
// shows 6 in red. The range test has to stay ahead of the two table reads.
void race_SendNitroMessage(int kind)
{
    static const int kSeconds[3] = {3, 3, 6};
    if (_PlayerFinished() || kind < 0 || kind > 2)
        return;
    _Send(8, kSeconds[kind], &Race_aPlayerMessageNitroColor[kind], 10, 5);
}

void race_SendNitroWarningMessage(void)
{
    if (_PlayerFinished())
        return;
    _Send(9, 0, &Race_PlayerMessageNitroWarningBaseColor, 10, 5);
}

// Stores the result even when it is null: the send failed then, and _FeedNitro tries again on its
// next low frame.
void race_SendLowNitroMessage(void)
{
    Race_pLowNitroMessage = _Send(2, 0, &Race_PlayerMessageBaseColor, 10, 5);
}

// The unit of a racer's cabinet (this cabinet's for its player).
static unsigned _Unit(const Racer_t* racer)
{
    if (!racer)
        return 0;
    if (racer == Racer_pPlayer)
        return Network_nUnitId;
    // Cabinet units run from 0 to 3. A larger answer is not a unit, and the racer's slot is used
    // in its place.
    const uint32_t unit = gamenet_ContestantToUnit(racer->nSlot);
    return unit <= 3 ? unit : racer->nSlot;
}

// Takes two phrase numbers, one for the player holding the object and one for somebody else. Units
// count from 0 but are shown from 1, so unit 2 reads as 3. Without a holder nothing is sent.
static void _SendHolder(const Racer_t* holder, unsigned mine, unsigned theirs)
{
    if (!holder)
        return;
    if (holder == Racer_pPlayer)
        _Send(mine, 0, &Race_PlayerMessageYouGotFlagBaseColor, 10, 5);
    else
        _Send(theirs, (int)_Unit(holder) + 1, &Race_PlayerMessageBaseColor, 10, 5);
}

void race_SendFlagMessage(void)
{
    if (Race_pCurrentRace)
        _SendHolder(Race_pCurrentRace->pFlagHolder, 5, 6);
}

void race_SendBombMessage(void)
{
    if (Race_pCurrentRace)
        _SendHolder(Race_pCurrentRace->pBombHolder, 3, 4);
}

// The HUD's start and end
// ----------------------------------------------------------------------------------------

void race_InitHud(void)
{
    RACE_HUD(pfnInitHud);
    RACE_HUD(pfnInitLapDisplay, 3);
    RACE_HUD(pfnSetNitroGaugeScale, 0.75f);
    RACE_HUD(pfnSetRPMGaugeScale, 1.0f);
    RACE_HUD(pfnSetPlaceGaugeScale, 0.6f);
    RACE_HUD(pfnSetClockGaugeScale, 0.8f);
    RACE_HUD(pfnRPMGaugeGoTo, 0.0f, 399.0f, 30, 3);
    RACE_HUD(pfnPlaceGaugeGoTo, 392.0f, 285.0f, 30, 3);
    RACE_HUD(pfnClockGaugeGoTo, 245.0f, 395.0f, 30, 3);
    const RaceDescription_t* d = Race_pCurrentRace;
    // The icon is brought in for this game type alone, while race_HudExit sends it out whatever
    // the type was.
    if (d && d->nGameType == RACE_GAME_SNAG_THE_FLAG)
        RACE_HUD(pfnFlagIconGoTo, 5.6f, -1.0f, 9.0f, 30, 3);
    Race_nHudFrames = 0;
    Race_nReminderFrames = RACE_NITRO_REMINDER_FRAMES;
    Race_nCoachStage = Race_nStuckStage = 0;
    Race_nStuckFrames = 0;
    Race_pLowNitroSound = nullptr;
    Race_pLowNitroMessage = nullptr;
    // The nitro gauge is not placed with the others above. Marked as out, it slides in from
    // _FeedNitro once the player has nitro.
    Race_bNitroGaugeIn = 0;
    Race_bBombTickB = 0;
    // View buttons stay off until the starter's countdown begins, where race_master.cpp sets this
    // to 1.
    Racer_bEnableViewChange = 0;
    Racer_bPlayerUsedNitro = 0;
}

// Sends the gauges to their leaving positions through the hooks and changes none of the feed's
// state, so Race_bNitroGaugeIn keeps its last value.
void race_HudExit(void)
{
    RACE_HUD(pfnRPMGaugeGoTo, 0.0f, 0.0f, 30, 4);
    RACE_HUD(pfnPlaceGaugeGoTo, 392.0f, 395.0f, 30, 4);
    RACE_HUD(pfnClockGaugeGoTo, 245.0f, -1.0f, 30, 4);
    RACE_HUD(pfnNitroGaugeGoTo, 384.0f, 0.0f, 30, 4);
    RACE_HUD(pfnFlagIconGoTo, 5.6f, -10.0f, 9.0f, 30, 4);
}

// The feed
// -------------------------------------------------------------------------------------------------------

int race_BombTickPeriod(int framesLeft)
{
    // At 30 frames a second: from 10 s up there is no tick (0), below 10 s one each second, below
    // 5 s two and below 3 s three. A limit itself belongs to the slower side, so 150 still gives
    // 30.
    if (framesLeft < 90)
        return 10;
    if (framesLeft < 150)
        return 15;
    if (framesLeft < 300)
        return 30;
    return 0;
}

static void _Announce(uint32_t phrase, int priority, int deadline)
{
    if (Race_Hooks.pfnAnnounce)
        Race_Hooks.pfnAnnounce(phrase, priority, 0, 0, deadline);
}

// Counts at least one frame per call, so the timers and the countdown's zoom advance even when the
// loop reports no elapsed frames.
static unsigned _Elapsed(void)
{
    return Gameloop_nDeltaFrames ? Gameloop_nDeltaFrames : 1;
}

// Called for races with RACE_FLAG_GAME_TYPE set. Derby feeds the damage gauge, the bomb game its
// clock and ticks, and the flag and bomb holders share one hook.
static void _FeedGameType(Racer_t* racer, const RaceDescription_t* d)
{
    if (d->nGameType == RACE_GAME_DERBY)
    {
        const float damage = racer->Ai.fDamage;
        RACE_HUD(pfnEnableDamageGaugeDisplay, 1);
        RACE_HUD(pfnSetDamage, damage);
        // The rate number falls as damage rises: 0.75 gives 4, 0.85 gives 3, 0.95 gives 2, and 0.7
        // or less gives 0.
        RACE_HUD(pfnSetDamageFlashRate, damage > 0.9f ? 2u : damage > 0.8f ? 3u : damage > 0.7f ? 4u : 0u);
    }
    else if (d->nGameType == RACE_GAME_BOMBS_AWAY)
    {
        RACE_HUD(pfnEnableBombClockDisplay, 1);
        RACE_HUD(pfnSetBombClockSeconds, Race_nBombTimer / 30);
        const int period = race_BombTickPeriod(Race_nBombTimer);
        // Period is tested before the remainder, since it is 0 from 300 frames up and would divide
        // by zero. With 270 frames left the period is 30 and the tick sounds; at 269 it does not.
        if ((racer->nFlags & RACER_FLAG_BOMB_HOLDER) && period && Race_nBombTimer % period == 0)
        {
            sound_PlayEZ(Race_bBombTickB ? RACE_SND_BOMB_TICK_B : RACE_SND_BOMB_TICK_A, 200, 128, 255, 1,
                         nullptr);
            Race_bBombTickB = !Race_bBombTickB;
        }
    }
    if (d->nGameType == RACE_GAME_SNAG_THE_FLAG && d->pFlagHolder)
        RACE_HUD(pfnSetPlayerWithCTFFlag, _Unit(d->pFlagHolder));
    if (d->nGameType == RACE_GAME_BOMBS_AWAY && d->pBombHolder)
        RACE_HUD(pfnSetPlayerWithCTFFlag, _Unit(d->pBombHolder));
}

// The warning's record goes back to the sound pool when it ends: the handle is forgotten then, so that a
// later stop never reaches another sound.
static int _LowNitroSoundCallback(Sound_t* sound)
{
    if ((sound->nInternalFlags & SOUND_INT_ENDED) && sound == Race_pLowNitroSound)
        Race_pLowNitroSound = nullptr;
    return 0;
}

// Slides the gauge in or out when nitro appears or runs out, then sets the flash and the low-nitro
// warning from the share that is left.
static void _FeedNitro(Racer_t* racer)
{
    const RacerPowerUp_t* n = &racer->Nitro;
    const int has = n->fAmount > 0.0f;
    if (has && !Race_bNitroGaugeIn)
    {
        RACE_HUD(pfnNitroGaugeGoTo, 384.0f, 399.0f, 30, 3);
        Race_bNitroGaugeIn = 1;
    }
    else if (!has && Race_bNitroGaugeIn)
    {
        RACE_HUD(pfnNitroGaugeGoTo, 384.0f, 0.0f, 30, 4);
        Race_bNitroGaugeIn = 0;
    }
    // A finished player still gets the gauge slides above but no flash changes, sounds or
    // messages.
    if (!has || (racer->nFlags & RACE_RACER_FINISHED))
        return;
    // Without a capacity the share is 0, which counts as the lowest level.
    const float f = n->fCapacity > 0.0f ? n->fAmount / n->fCapacity : 0.0f;
    RACE_HUD(pfnSetNitroFlash, f < 0.15f ? 1 : f < 0.2f ? 2 : f < 0.3f ? 3 : 0);
    if (f < 0.15f)
    {
        if (!Race_pLowNitroSound)
        {
            // sound_PlayEZ takes its callback from this global. It is set for the one call and
            // cleared right after, so that other sounds do not get this callback.
            sound_PlayEZ_pCallbackFunc = _LowNitroSoundCallback;
            Race_pLowNitroSound = sound_PlayEZ(RACE_SND_LOW_NITRO, 200, 128, 255, 1, nullptr);
            sound_PlayEZ_pCallbackFunc = nullptr;
        }
        if (!Race_pLowNitroMessage)
            race_SendLowNitroMessage();
    }
    else
    {
        if (Race_pLowNitroSound)
            sound_StopSound(Race_pLowNitroSound);
        Race_pLowNitroSound = nullptr;
        // A newer message may have replaced the warning by now, and clearing then would wipe the
        // wrong text.
        if (Race_pLowNitroMessage && Race_pLowNitroMessage == Race_pPlayerMessage)
            race_ClearPlayerMessages();
        Race_pLowNitroMessage = nullptr;
    }
}

// The coaching and stuck announcements and the nitro reminder.
static void _FeedCoaching(Racer_t* racer)
{
    const int finished = (racer->nFlags & RACE_RACER_FINISHED) != 0;
    static const unsigned kCoachAt[3] = {30, 105, 210};
    static const uint32_t kCoach[3] = {0x9006B60Du, 0xD0F2E66Bu, 0xD0F2E66Bu};
    // Announces at 30, 105 and 210 urgency frames (1, 3.5 and 7 s at 30 a second), each once.
    // race_UpdateHud puts the stage back to 0 as soon as no shift is urged. The stage test guards
    // the table read.
    if (!finished && Race_nCoachStage < 3 && racer->nUrgencyFrames >= kCoachAt[Race_nCoachStage])
        _Announce(kCoach[Race_nCoachStage++], 1, 0);

    if ((racer->nFlags & RACER_FLAG_STARTED) && !finished)
    {
        const float speed = racer->pCar ? racer->pCar->fUnitSpeed : 0.0f;
        // Idle means next to no throttle and next to no speed. Either one above its limit restarts
        // the stuck timer.
        if (racer->Controls.fThrottle <= 0.1f && speed <= 0.5f)
        {
            Race_nStuckFrames += _Elapsed();
            static const unsigned kStuckAt[3] = {225, 450, 675};
            static const uint32_t kStuck[3] = {0x6537798Cu, 0x60277D40u, 0xB235D536u};
            // The frames are not reset between stages, so the calls come after 225, 450 and 675 in
            // all, 7.5 s apart at 30 frames a second. After the third, both counters return to 0
            // and the cycle repeats.
            if (Race_nStuckFrames > kStuckAt[Race_nStuckStage])
            {
                _Announce(kStuck[Race_nStuckStage], 1, 0);
                Race_nStuckStage++;
                if (Race_nStuckStage == 3)
                    Race_nStuckStage = 0, Race_nStuckFrames = 0;
            }
        }
        else
            Race_nStuckStage = 0, Race_nStuckFrames = 0;
    }

    // The decrement stands last in the chain, so the reminder's time runs just while the player
    // carries nitro and has used none yet.
    if (racer->Nitro.fAmount > 0.0f && !Racer_bPlayerUsedNitro && --Race_nReminderFrames <= 0)
    {
        _Announce(0x61604B6Bu, 1, 30);
        race_SendNitroWarningMessage();
        Race_nReminderFrames = RACE_NITRO_REMINDER_FRAMES;
    }
}

// Called by the race monitor after its state checks. It needs a player and a race and does nothing
// in a demo; each hook may be unset.
void race_UpdateHud(void)
{
    Racer_t* racer = Racer_pPlayer;
    const RaceDescription_t* d = Race_pCurrentRace;
    if (!racer || !d || race_DemoMode())
        return;
    Race_nHudFrames++;
    const PhysicsCar_t* car = racer->pCar;
    const float rpm = car ? car->fRpm : 0.0f;
    RACE_HUD(pfnSetRPM, rpm < 0.0f ? 0.0f : rpm > 1.0f ? 1.0f : rpm);
    const RacerPowerUp_t* n = &racer->Nitro;
    RACE_HUD(pfnSetNitro, n->fCapacity > 0.0f ? n->fAmount / n->fCapacity : 0.0f);
    RACE_HUD(pfnSetAutoTrans, !(racer->nFlags & RACER_FLAG_MANUAL));
    RACE_HUD(pfnSetGear, (int)racer->Controls.nGear);
    float speed = racer->fDisplaySpeed;
    // fDisplaySpeed is in mph, so it is converted when the operator chose km/h.
    if (!OperatorSettings.bShowMilesPerHour)
        speed /= RACE_MPH_PER_KMH;
    // Adding a half before the cast rounds to the nearest whole number: 61.6 shows 62.
    RACE_HUD(pfnSetMPH, (int)(speed + 0.5f));
    // The place, the racers ahead and their number count the same racers: those shown in places (in the
    // alternate games the ranked ones, not every truck on the track).
    const int rank = race_GetRacerRank(racer);
    // Ranks count from 0. A racer without a rank has -1, which shows as place 0 with nobody ahead.
    RACE_HUD(pfnSetRank, rank + 1);
    RACE_HUD(pfnSetRacersAhead, rank < 0 ? 0 : rank);
    RACE_HUD(pfnSetNumRacers, (int)d->nNumShown);
    RACE_HUD(pfnSetClockSeconds, (int)clock_GetTimer());
    RACE_HUD(pfnSetUnitNitroShock, car && (car->nFlags & PHYSICS_FLAG_HEAVY_HIT) ? 1.0f : 0.0f);
    if (d->nFlags & RACE_FLAG_GAME_TYPE)
        _FeedGameType(racer, d);

    int lap;
    ClockTime_t split;
    if (race_CurrentLapTime(&lap, &split))
    {
        const int time[3] = {split.nMinutes, split.nSeconds, split.nHundredths};
        RACE_HUD(pfnLapTime, (unsigned)lap, time);
    }

    const int started = (racer->nFlags & RACER_FLAG_STARTED) != 0;
    unsigned pulse = 0;
    if (started && racer->Controls.nGear <= 2)
    {
        const float u = racer->fShiftUrgency;
        // A smaller pulse number stands for more urgency: 0.7 gives 1, 0.5 gives 2, 0.1 gives 3.
        // In gears above 2, or before the start, the pulse stays 0.
        pulse = u > 0.6f ? 1u : u > 0.4f ? 2u : u > 0.05f ? 3u : 0u;
    }
    // Must precede _FeedCoaching, so that the next spell of urgency begins with the first
    // announcement again.
    if (!pulse)
        Race_nCoachStage = 0;
    RACE_HUD(pfnSetShiftNowPulse, pulse);

    // The score box follows the points until the player has finished, and its update hides it then.
    if (race_IsAltGame())
        race_UpdateScoreBox();
    _FeedNitro(racer);
    _FeedCoaching(racer);
}

// Enlarges the countdown text by 0.125 a frame up to 1.5 while the starter is in states 0 to 3;
// from 1.0 that takes four single frames. The text is centred again after each step because its
// width has changed.
void race_CountdownTextCallback(GameText_t* text)
{
    if (Race_nStarterState < 0 || Race_nStarterState > 3 || text->fScale >= 1.5f)
        return;
    text->fScale += 0.125f * (float)_Elapsed();
    if (text->fScale > 1.5f)
        text->fScale = 1.5f;
    text->fX = text->fStartX = text->fEndX = (float)text_gametext_CalcXToCenter(text);
}

// The start banner
// -------------------------------------------------------------------------------------------------

// clang-format off
static const RaceBanner_t Race_aBanner[8] = {
    //  x1        x2        y-top    y-bottom  z1        z2
    {1011.15f,  1011.15f,  274.81f, 195.72f,  -770.32f,  -1087.85f},
    {-106.46f,  106.86f,   188.17f, 127.92f,  -508.98f,  -508.98f},
    {5712.84f,  5515.83f,  292.41f, 235.11f,  2021.46f,  2021.46f},
    {-55.00f,   262.79f,   638.18f, 559.02f,  1312.66f,  1312.66f},
    {-995.42f,  -781.03f,  143.32f, 80.64f,   444.94f,   371.12f},
    {502.67f,   502.67f,   258.64f, 190.66f,  -1458.49f, -1202.50f},
    {915.05f,   915.05f,   -29.17f, -108.31f, 1101.65f,  783.87f},
    {691.00f,   917.96f,   -28.04f, -90.77f,  728.82f,   728.82f},
};
// clang-format on

int race_BannerCorners(unsigned track, RaceBanner_t* out)
{
    // Tracks 0 to 7 read the table directly. Others with a banner are handled below as mirrors.
    if (track < 8)
    {
        *out = Race_aBanner[track];
        return 1;
    }
    if (track >= 9 && track <= 16)
    {
        // Tracks 9 to 16 mirror 0 to 7: x changes sign and the two ends swap, so the corners keep
        // their order. Track 10 uses row 1, and its x runs from -106.86 to 106.46.
        const RaceBanner_t& b = Race_aBanner[track - 9];
        *out = {-b.fX2, -b.fX1, b.fYTop, b.fYBottom, b.fZ2, b.fZ1};
        return 1;
    }
    return 0;
}

// Returns 0 when the banner is ready, else a negative code for the step that stopped it.
// Race_pStartBanner is set at the very end, so a banner whose text or position failed is not
// drawn.
int race_InitStartMarquis(unsigned track)
{
    if (track > 18)
        return -1;
    if (Race_pStartBanner)
        return -2;
    RaceBanner_t b;
    if (!race_BannerCorners(track, &b))
    {
        dbgprint_Printf("Don't have coords for start banner\n");
        return -3;
    }
    // All five hooks are required here, which is why race_WorkAndDrawStartMarquis calls its three
    // without a test.
    if (!Race_MarquisHooks.pfnNew || !Race_MarquisHooks.pfnSetText || !Race_MarquisHooks.pfnSetPos ||
        !Race_MarquisHooks.pfnGetPosToCenter || !Race_MarquisHooks.pfnDraw)
        return -4;
    // Goes round the rectangle: top at end 1, top at end 2, bottom at end 2, bottom at end 1.
    const Vec3_t corners[4] = {{{b.fX1, b.fYTop, b.fZ1}},
                               {{b.fX2, b.fYTop, b.fZ2}},
                               {{b.fX2, b.fYBottom, b.fZ2}},
                               {{b.fX1, b.fYBottom, b.fZ1}}};
    void* banner = Race_MarquisHooks.pfnNew(corners, 21.0f, 32);
    if (!banner)
        return -4;
    char name[33];
    snprintf(name, sizeof name, "%.23s", Tracks_aInfo[track].pszTrackName);
    // The cast matters for characters above 127, which could be negative as char and are then
    // outside what toupper accepts.
    for (char* c = name; *c; c++)
        *c = (char)toupper((unsigned char)*c);
    if (Race_MarquisHooks.pfnSetText(banner, name) != 0)
        return -5;
    if (Race_MarquisHooks.pfnSetPos(banner, Race_MarquisHooks.pfnGetPosToCenter(banner)) != 0)
        return -6;
    Race_pStartBanner = banner;
    return 0;
}

void race_WorkAndDrawStartMarquis(void)
{
    if (!Race_pStartBanner)
        return;
    char line[16];
    // Replaces the track name with the game clock at each draw, such as "01:05:37", and the text
    // is centred anew below.
    snprintf(line, sizeof line, "%02d:%02d:%02d", Clock_GameClock.nMinutes, Clock_GameClock.nSeconds,
             Clock_GameClock.nHundredths);
    Race_MarquisHooks.pfnSetText(Race_pStartBanner, line);
    Race_MarquisHooks.pfnSetPos(Race_pStartBanner, Race_MarquisHooks.pfnGetPosToCenter(Race_pStartBanner));
    Race_MarquisHooks.pfnDraw(Race_pStartBanner);
}

// The banner lives in the race's memory: forgotten with it.
void race_ForgetStartMarquis(void)
{
    Race_pStartBanner = nullptr;
}

#undef RACE_HUD
