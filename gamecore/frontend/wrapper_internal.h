// Selection screens' shared state and the calls between their files (assets, screens, codes, start).
#pragma once

#include "gamecore/frontend/marquis.h"
#include "gamecore/frontend/wrapper.h"
#include "gamecore/text/text.h"
#include "vornt/engine3d/material.h"
#include "vornt/sound/sound.h"

#include <cstdint>

#define WRAPPER_NUM_ASSETS 115
#define WRAPPER_NUM_TRUCK_MODELS 12
#define WRAPPER_MENU_ROOM 17
#define WRAPPER_MENU_COUNT 8
#define WRAPPER_MENU_SLOTS 9
#define WRAPPER_SLOT_UNITS 1024
#define WRAPPER_MAX_MENUS 4
#define WRAPPER_NUM_SLOTS 4 // A, B, C, D
#define WRAPPER_CODE_ATTEMPTS 8
#define WRAPPER_ANSWER_SIZE 48
#define WRAPPER_NUM_GAMES 3
#define WRAPPER_LOCKOUT 30
#define WRAPPER_NO_CHOICE 0xFFFF

// Asset flags.
#define WRAPPER_ASSET_LOADED 0x1
#define WRAPPER_ASSET_NATIONAL 0x2
#define WRAPPER_ASSET_REPORTED 0x8000

// Asset rows used by name.
#define WRAPPER_ROW_LOCK 32
#define WRAPPER_ROW_MIRROR 48
#define WRAPPER_ROW_GLOW 22
#define WRAPPER_ROW_HIGHLIGHT 52

// Menu entry flags.
#define WRAPPER_ENTRY_SELECTABLE 0x1
#define WRAPPER_ENTRY_ALTERNATE 0x2

// Samples.
#define WRAPPER_SAMPLE_MUSIC 0xB21B087Du
#define WRAPPER_SAMPLE_LOADING_MUSIC 0x63FA7B3Cu
#define WRAPPER_SAMPLE_PING 0x4CBE2476u
#define WRAPPER_SAMPLE_CONFIRM 0x6E67FF6Fu
#define WRAPPER_SAMPLE_CLICK 0x797601FEu
#define WRAPPER_SAMPLE_REFUSE 0x63D31E0Au
#define WRAPPER_SAMPLE_DIGIT 0x68946982u
#define WRAPPER_SAMPLE_CAUTION 0x6D65228Du

typedef struct
{
    uint32_t nFlags;
    char szName[12];
    uint32_t nAspect;
    void* pObject;
} WrapperAsset_t;

typedef struct
{
    uint16_t nFlags;
    uint16_t nReserved0;
    uint16_t nRating; // 0 red, 1 yellow, 2 green
    uint16_t nReserved1;
    int32_t nValue;
    int16_t nButton;
    int16_t nMain;
    uint32_t nAnnounce;
    int32_t nAltValue;
    int16_t nAltButton;
    int16_t nAltMain;
    uint32_t nAltAnnounce;
    uint16_t nPathPos;
    uint16_t nSpeed;
    uint16_t nTarget;
    uint16_t nBlink;
    uint32_t bAltShown;
    uint32_t bLocked;
} RectFanMenuEntry_t;

typedef struct
{
    uint16_t nReserved;
    uint16_t nCount;
    uint16_t nCurrent;
    uint16_t nBlinkShift;
    uint32_t nTimeout;
    float fScale;
    RectFanMenuEntry_t aEntries[WRAPPER_MENU_ROOM];
    uint32_t nCountdown;
    uint32_t nMoving;
} RectFanMenu_t;

typedef struct
{
    uint16_t nFrames;
    uint16_t nPerPicture;
    float fScale;
    uint32_t nMode; // 2 ping-pong
    float fX, fY;
    int16_t anRows[4];
    int nFrame, nTick, nStep;
} WrapperAnim_t;

// Volumes read from "DWS_WRAPINF".
typedef struct
{
    float fMusic, fTitle, fCourse, fTruck, fTranny, fPing, fConfirm;
} WrapperInfo_t;

typedef struct
{
    uint32_t nLarge;
    float fX, fY, fZ;
    uint32_t nGameType;
    uint32_t nAnnounce;
    uint32_t nButton;
} AltgameMenuRow_t;

// Assets, menus, sounds (wrapper_assets.cpp).
extern WrapperAsset_t Wrapper_aAsset[WRAPPER_NUM_ASSETS + 1];
extern RectFanMenu_t& Wrapper_TrackMenu;
extern RectFanMenu_t& Wrapper_TruckMenu;
extern const float Wrapper_afMenuChoicePosition[WRAPPER_MENU_SLOTS][2];
extern WrapperInfo_t& WrapperInfo;
extern char& Wrapper_cNationality;
// The gas pedal's two animations, kept in the selection screens' record.
extern WrapperAnim_t (&Wrapper_aGasAnim)[2];
extern int& Wrapper_nTitleCounter;

// The nationality letter of a language (5 and above: English).
char wrapper_NationalityFor(unsigned language);
// The archive name of a row for the nationality letter and adult mode, into out (12 bytes).
void wrapper_AssetName(int row, char nationality, int adult, char out[12]);
// Every group released and its slot rolled back (a launch starts from nothing loaded).
void wrapper_UnloadEverything(void);
// Forgets every slot and bank without releasing (a new arena at the game's start).
void wrapper_ForgetSlots(void);
// Reads "DWS_WRAPINF"; a damaged record, or a volume outside 0..255 or not finite, keeps the defaults. 1
// read.
int wrapper_ReadInfo(void);
// Puts menu's entries back to the table's, keeping a full menu's locks and shown alternates.
void wrapper_ResetMenu(RectFanMenu_t* menu);
// Puts both fan menus' entries back to the table's.
void wrapper_ResetMenus(void);
// Puts a menu on the draw list (at most four); 1 added.
int wrapper_AddMenu(RectFanMenu_t* menu);
// 1 when menu is in the list of menus worked each frame.
int wrapper_MenuListed(const RectFanMenu_t* menu);
// Takes a menu off the draw list at once, reset as its countdown would leave it.
void wrapper_RemoveMenu(RectFanMenu_t* menu);
// Empties the list of menus worked each frame.
void wrapper_ClearMenuList(void);
// One frame of every listed menu.
void wrapper_WorkRectFanMenu(void);
// Position of a path position p on the slot path (p clamped to the last slot).
void wrapper_PathPosition(unsigned p, float* x, float* y);
// Nearest selectable unlocked choice to index; -1 when none.
int wrapper_NearestEnabled(const RectFanMenu_t* menu, int index);
// 1 for an entry that is selectable and not locked.
int wrapper_Enabled(const RectFanMenuEntry_t* e);
// Plays a selection sound at volume, fading the one before; nothing while an exclusive one plays.
void wrapper_PlaySelectionSound(uint32_t sample, float volume, int exclusive);
// Stops the selection sound that plays, if any.
void wrapper_StopSelectionSound(void);
// Plays sample once at volume, centred, with the default sound settings.
void wrapper_PlayOnce(uint32_t sample, int volume);
// Draws picture row at (x, y) scaled, turned, greyed, faded and tinted; nothing for a row not loaded.
void wrapper_DrawAsset(int row, float x, float y, float sx, float sy, int grey, int alpha, int centred,
                       int angle, const uint8_t* tint);
// Draws model row at (x, y, z) turned by angle and scaled; nothing for a row not loaded or not a model.
void wrapper_DrawModel(int row, float x, float y, float z, int angle, float scale);
// Draws the four-quarter background whose first picture row is first.
void wrapper_DrawBackground(int first);
// Draws the second background sliding in from the top over its first 15 frames.
void wrapper_DrawBackground2(int frame);
// Drops the selection title's two pieces in, one count a call up to limit, and draws them.
void wrapper_DrawSelectionTitle(int limit);
// Draws the rocking steering wheel at (x, y) and scale, a step further each call.
void wrapper_RunSteeringWheel(float x, float y, float scale);
// Steps anim a tick and draws its current picture; nothing for an animation of no or more than four pictures.
void wrapper_RunAnim(WrapperAnim_t* anim);
// Sets up the screens' material and forgets the loads already reported.
void wrapper_InitDrawing(void);
// Rows drawn this frame that were reported missing (for tests: how many rows are reported).
int wrapper_ReportedCount(void);

// Screens (wrapper.cpp).
extern int& Wrapper_nCursor;
extern int& Wrapper_nChosen;
extern int& Wrapper_nNumSelections;
extern int& Wrapper_nMirroredTrack;
extern int& Wrapper_nSteeringStrength;
extern int& Wrapper_nAssertedGame;
extern int& Wrapper_nAssertedTrack;
extern int& Wrapper_bLoading;
extern const AltgameMenuRow_t Wrapper_aAltgameMenu[WRAPPER_NUM_GAMES];
// Seconds of the time-out clock (never backwards).
double wrapper_Seconds(void);
// The remaining whole seconds of the screen (frozen while suspended).
int wrapper_TimeoutCounter(float y, int show);
// Stops the screen's time-out (suspend 1) keeping the time left, or starts it again with that time.
void wrapper_SuspendTimer(int suspend);
// Draws the chosen track's name, with the mirror mark for a mirrored track.
void wrapper_DrawTrackName(void);
// Removes the description, caution, waiting and time-out texts.
void wrapper_RemoveTexts(void);

// Secret codes (wrapper_codes.cpp).
extern int& Wrapper_nSecretCodeState;
extern int& Wrapper_nSecretCodesRemaining;
extern Marquis_t*& Wrapper_pSecretCodeMarquis;
extern const char* const Wrapper_apszSecretCodes[8];
// Clears the secret codes' state: none typed, all attempts left, codes enabled.
void wrapper_ResetSecretCodes(void);
// Ends an open panel at once (the truck screen's doors closing).
void wrapper_EndSecretCodes(void);
// Makes the secret codes' marquee panel with its prompt: 0, -1 when it exists, below -1 when it cannot be
// made.
int wrapper_InitSecretCodes(void);
// Steps and draws the secret codes' panel: takes digits, closes it when idle; nothing while it is shut.
void wrapper_DrawSecretCodes(void);
// Applies code and writes its answer (WRAPPER_ANSWER_SIZE bytes): 0 applied, 1 refused, -1 for a null
// argument.
int wrapper_EnterSecretCode(const char* code, char* answer);
// Works and draws the track screen's view buttons: steering strength, mirror and code buttons.
void wrapper_DrawTrackViewButtons(void);
// Works and draws the truck screen's view buttons: steering strength and code buttons.
void wrapper_DrawTruckViewButtons(void);

// Linked selection and start (wrapper_start.cpp).
extern int& Wrapper_nLaunchGameCountdown;
extern int& Wrapper_bLinkedWait;
// Forgets any launch under way: no countdown, no wait, no deadline.
void wrapper_ResetStart(void);
// Counts the launch down, then waits for the linked cabinets up to a deadline and starts the race.
void wrapper_Master(void);
// Builds the race description from this cabinet's and the link's choices and hands it to the race launch.
void wrapper_StartRace(void);
// The description for these shared values (pure: no link calls); own is this cabinet's unit, humans the
// set H, trucks/trannies of the units (-1 none; tranny 0 manual), hints the agreed hint bits.
typedef struct
{
    int nGame;
    int nTrack;
    int nDrones;
    uint32_t nHumans;
    int nOwnUnit;
    int nOwnTruck;
    int bOwnAutomatic;
    int anUnitTruck[4];
    int anUnitTranny[4];
    uint32_t nHints; // 1 no computer trucks, 2 no nitro, 4 no catch-up
    int bLinked;
} WrapperStartInput_t;
// Fills desc; the game type actually used; slot binding of substitutes in anUnitSlot (unit -> slot, -1).
int wrapper_BuildDescription(const WrapperStartInput_t* in, RaceDescription_t* desc, int anUnitSlot[4]);

// The selection screens' state, which lasts a game: its start values are the fields' own, and
// wrapper_ModuleInit puts every field back to them at each game start, so that nothing a game closed in the
// selection screens (or anywhere else) left reaches the next one. The module's files reach the fields through
// their old names (references bound to them).
typedef struct WrapperGame_s
{
    // screens, cursor, wheel, timeouts, drawing
    int nState = WRAPPER_STATE_GAME;
    int nGameSelected = -1;
    int nTrackSelected = -1;
    int nTruckSelected = -1;
    int bAutomatic = 1;
    int bNoAi;
    int bNoCatchup;
    int bNoNitro;
    int nLockout;
    int nFrame;
    int nCursor;
    int nChosen;
    int bConfirm;
    int nDefault;
    float fWheelSmooth;
    float fWheelRaw;
    int nNumSelections = 1;
    int nMirroredTrack;
    int nSteeringStrength = 1;
    int nAssertedGame = -1;
    int nAssertedTrack = -1;
    int bLoading;
    GameText_t* pTimeoutText;
    GameText_t* pWaitingText;
    GameText_t* apDescription[3];
    GameText_t* pCautionText;
    int nPrevCursor = -1;
    int nLeaving; // frames before the next screen; 0 none
    int bFromLink;
    double fDeadline;
    double fSuspended = -1.0; // the time left while suspended; -1 running
    int bTimeoutFired;
    int nDoors;
    int nVoiceCountdown;
    int nCaution = -1; // rating shown by the caution text
    Sound_t* pCautionSound;
    int nFlameSteps;
    int nBulbCounter;
    float fMirrorScale = 1.0f;
    int nTruckAngle;
    int nKeptModel = -1;
    float fTrannyX;
    float fTrannyTarget;
    int bTrannyConfirmed;
    double fClock;
    uint64_t nLastStamp;
    int bClockStarted;
    // menus, asset slots and their memory marks, sounds
    RectFanMenu_t TrackMenu;
    RectFanMenu_t TruckMenu;
    WrapperInfo_t WrapperInfo;
    char cNationality = '_';
    WrapperAnim_t GasAnim[2];
    int nTitleCounter;
    RectFanMenu_t* apMenuList[WRAPPER_MAX_MENUS];
    void* apSysMark[WRAPPER_NUM_SLOTS];
    unsigned anObMark[WRAPPER_NUM_SLOTS];
    int abSlotOpen[WRAPPER_NUM_SLOTS];
    int bBanks0; // the sample banks of groups 0 and 4 are loaded
    int bBanks4;
    int nReported;
    Sound_t* pSelectionSound;
    int bSelectionExclusive;
    Sound_t* pMusic;
    Sound_t* pLoadingMusic;
    MaterialState_t MaterialState;
    int nWheelPhase;
    // secret codes
    int nSecretCodeState = -1;
    int nSecretCodesRemaining = WRAPPER_CODE_ATTEMPTS;
    int bSecretCodesEnabled = 1;
    Marquis_t* pSecretCodeMarquis;
    char szTyped[4];
    int nTyped;
    char szAnswer[WRAPPER_ANSWER_SIZE];
    int nCodeResult;
    int bGiveBack;
    int nCodeFrames;
    int nIdle;
    uint16_t nScrollPos;
    uint16_t nScrollTarget;
    int bTakingDigits;
    // the race start
    RaceDescription_t RaceDescription;
    int nLaunchGameCountdown = -1;
    int bLinkedWait;
    int bNetLaunch;
    double fTimeoutToLaunchTime;
} WrapperGame_t;
extern WrapperGame_t Wrapper_Game;
