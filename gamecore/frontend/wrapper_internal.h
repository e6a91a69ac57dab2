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
extern WrapperAsset_t _WrapperAssets[WRAPPER_NUM_ASSETS + 1];
extern RectFanMenu_t& _TrackMenu;
extern RectFanMenu_t& _TruckMenu;
extern const float _RectFanMenuChoicePosition[WRAPPER_MENU_SLOTS][2];
extern WrapperInfo_t& WrapperInfo;
extern char& _wrapper_cNationality;
extern WrapperAnim_t (&_wrapper_GasAnim)[2];
extern int& _wrapper_nTitleCounter;

// The nationality letter of a language (5 and above: English).
char _wrapper_NationalityFor(unsigned language);
// The archive name of a row for the nationality letter and adult mode, into out (12 bytes).
void _wrapper_AssetName(int row, char nationality, int adult, char out[12]);
void _WrapperPerformAssetSubstitution(int adult);
// Every group released and its slot rolled back (a launch starts from nothing loaded).
void _wrapper_UnloadEverything(void);
// Forgets every slot and bank without releasing (a new arena at the game's start).
void _wrapper_ForgetSlots(void);
// Reads "DWS_WRAPINF"; a damaged record, or a volume outside 0..255 or not finite, keeps the defaults. 1
// read.
int _wrapper_ReadInfo(void);
void _wrapper_ResetMenu(RectFanMenu_t* menu);
void _wrapper_ResetMenus(void);
// Puts a menu on the draw list (at most four); 1 added.
int _wrapper_AddMenu(RectFanMenu_t* menu);
int _wrapper_MenuListed(const RectFanMenu_t* menu);
// Takes a menu off the draw list at once, reset as its countdown would leave it.
void _wrapper_RemoveMenu(RectFanMenu_t* menu);
void _wrapper_ClearMenuList(void);
// One frame of every listed menu.
void _WorkRectFanMenu(void);
// Position of a path position p on the slot path (p clamped to the last slot).
void _wrapper_PathPosition(unsigned p, float* x, float* y);
// Nearest selectable unlocked choice to index; -1 when none.
int _NearestOneThatIsEnabled(const RectFanMenu_t* menu, int index);
// 1 for an entry that is selectable and not locked.
int _wrapper_Enabled(const RectFanMenuEntry_t* e);
// Forgets the selection sound and both musics without stopping them: the sound manager's start, which runs
// before this module's at every game start, dropped every sound without calling their callbacks, so a handle
// kept from the game before would name a record the manager has freed or handed to another sound.
void _wrapper_ForgetSounds(void);
void _SelectionSound(uint32_t sample, float volume, int exclusive);
void _wrapper_StopSelectionSound(void);
void _wrapper_PlayOnce(uint32_t sample, int volume);
void _WrapperDrawAsset(int row, float x, float y, float sx, float sy, int grey, int alpha, int centred,
                       int angle, const uint8_t* tint);
void _WrapperDrawModel(int row, float x, float y, float z, int angle, float scale);
void _DrawBackground(int first);
void _DrawBackground2(int frame);
void _DrawSelectionTitle(int limit);
void _RunSteeringWheel(float x, float y, float scale);
void _RunAnim(WrapperAnim_t* anim);
void _wrapper_InitDrawing(void);
// Rows drawn this frame that were reported missing (for tests: how many rows are reported).
int _wrapper_ReportedCount(void);

// Screens (wrapper.cpp).
extern int& _wrapper_nLockout;
extern int& _wrapper_nFrame;
extern int& _wrapper_nCursor;
extern int& _wrapper_nChosen;
extern int& _wrapper_bConfirm;
extern int& _wrapper_nDefault;
extern float& _wrapper_fWheelSmooth;
extern float& _wrapper_fWheelRaw;
extern int& _wrapper_nNumSelections;
extern int& _nMirroredTrack;
extern int& _nSteeringStrength;
extern int& _wrapper_nAssertedGame;
extern int& _wrapper_nAssertedTrack;
extern int& _wrapper_bLoading;
extern GameText_t*& _wrapper_pTimeoutText;
extern GameText_t*& _wrapper_pWaitingText;
extern const AltgameMenuRow_t _AltgameMenu[WRAPPER_NUM_GAMES];
// Seconds of the time-out clock (never backwards).
double _wrapper_Seconds(void);
// The remaining whole seconds of the screen (frozen while suspended).
int _TimeoutCounter(float y, int show);
void _SuspendTimer(int suspend);
void _wrapper_SetTimeout(int seconds);
void _UpdateSelectionControls(void);
void _wrapper_DrawTrackName(void);
void _wrapper_RemoveTexts(void);

// Secret codes (wrapper_codes.cpp).
extern int& _nSecretCodeState;
extern int& _nSecretCodesRemaining;
extern int& _bSecretCodesEnabled;
extern Marquis_t*& _pSecretCodeMarquis;
extern const char* const _wrapper_apszSecretCodes[8];
void _wrapper_ResetSecretCodes(void);
// Ends an open panel at once (the truck screen's doors closing).
void _wrapper_EndSecretCodes(void);
int _InitSecretCodes(void);
void _DrawSecretCodes(void);
int _EnterSecretCode(const char* code, char* answer);
void _DrawViewButtons_TrackScreen(void);
void _DrawViewButtons_TruckScreen(void);

// Linked selection and start (wrapper_start.cpp).
extern int& _nLaunchGameCountdown;
extern int& _wrapper_bLinkedWait;
extern int& _wrapper_bNetLaunch;
extern double& _fTimeoutToLaunchTime;
void _wrapper_ResetStart(void);
void _WrapperMaster(void);
void _wrapper_StartRace(void);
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
int _wrapper_BuildDescription(const WrapperStartInput_t* in, RaceDescription_t* desc, int anUnitSlot[4]);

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
