// The race HUD's gauges, their values and their movements.
//
// The race HUD's gauges: the asset table, the movement records, the instrument values and their setters,
// and the drawing of the rev counter, nitro gauge and fill, nitro shock, damage gauge and winner banner.
#include "gamecore/hud/hud.h"

#include "gamecore/framework/controls.h"
#include "gamecore/framework/operator.h"
#include "gamecore/framework/racer.h"
#include "gamecore/hud/hud_local.h"
#include "gamecore/race/race.h"
#include "platform/glide/glide.h"
#include "vornt/base/dbgprint.h"
#include "vornt/base/obsys.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/tmem.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// clang-format off
static const HudAsset_t Hud_aAssetStart[HUD_NUM_ASSETS + 1] = {
    // index  name            spare aspect flags object
    {0,  "TH_RPMS_A20", -1, 0, 0, nullptr},
    {1,  "TH_RPMS_A21", -1, 0, 0, nullptr},
    {2,  "TH_SHFT_A20", -1, 0, 0, nullptr},
    {3,  "TH_SHFT_A21", -1, 0, 0, nullptr},
    {4,  "TH_SHFT_A22", -1, 0, 0, nullptr},
    {5,  "TH_SHFT_A23", -1, 0, 0, nullptr},
    {6,  "TH_SHFT_B20", -1, 0, 0, nullptr},
    {7,  "TH_SHFT_C20", -1, 0, 0, nullptr},
    {8,  "TH_NUMS_A20", -1, 0, 0, nullptr},
    {9,  "TH_NITR_A20", -1, 0, 0, nullptr},
    {10, "TH_NITR_A41", -1, 0, 0, nullptr},
    {11, "TH_NEDL_A20", -1, 0, 0, nullptr},
    {12, "TW_SHOK_A20", -1, 0, 0, nullptr},
    {13, "TW_DAMG_A20", -1, 0, 0, nullptr},
    {14, "TW_DAMA_A20", -1, 0, 0, nullptr},
    {15, "TW_WIN3_A20", -1, 0, 0, nullptr},
    {0,  "",            -1, 0, 0, nullptr},
};

// Where every piece starts and at what scale.
typedef struct
{
    HudMovement_t* pMove;
    float* pfScale;
    // y grows upward on the screen: the drawing code subtracts heights from it. Most pieces are
    // placed by their top-left corner, the winner banner by its centre.
    float fX, fY, fZ, fScale;
} _HudStart_t;

// This table serves twice: hud_ResetPosAndScale places the pieces from it and hud_Work steps the
// movements it lists. A new piece left out of it would be neither placed nor moved.
static const _HudStart_t Hud_aStart[] = {
    // piece                   scale                        x      y     z    scale
    {&Hud_RPMGaugePos,        &Hud_fRPMGaugeScale,        0,     0,    0,   1.0f},
    {&Hud_NitroGaugePos,      &Hud_fNitroGaugeScale,      384,   0,    0,   0.75f},
    {&Hud_PlaceGaugePos,      &Hud_fPlaceGaugeScale,      -128,  200,  0,   0.7f},
    {&Hud_ClockGaugePos,      &Hud_fClockGaugeScale,      240,   0,    0,   0.8f},
    {&Hud_BombClockGaugePos,  &Hud_fBombClockGaugeScale,  480,   130,  0,   0.5f},
    {&Hud_DamageGaugePos,     &Hud_fDamageGaugeScale,     16,    230,  0,   0.75f},
    {&Hud_NitroShockGaugePos, &Hud_fNitroShockGaugeScale, 290,   399,  0,   1.5f},
    {&Hud_FlagGaugePos,       &Hud_fFlagIconScale,        5.8f,  -10,  9,   1.0f},
    {&Hud_WinnerBannerPos,    &Hud_fWinnerBannerScale,    256,   600,  0,   1.0f},
};
// clang-format on

HudAsset_t Hud_Asset[HUD_NUM_ASSETS + 1];
// Drawing reads the Current point of these records; the GoTo functions set a new goal and hud_Work
// carries Current towards it.
HudMovement_t Hud_RPMGaugePos, Hud_NitroGaugePos, Hud_NitroShockGaugePos, Hud_DamageGaugePos,
    Hud_PlaceGaugePos, Hud_ClockGaugePos, Hud_BombClockGaugePos, Hud_FlagGaugePos, Hud_WinnerBannerPos;
// 1 from hud_InitHud until the next hud_Reset. While it is 0, hud_Draw does nothing and
// hud_SetDamageFlashRate refuses.
int Hud_bHudInitialized;
// The values as displayed. They trail the targets below, so a setter's new value appears over
// several hud_Work calls rather than at once.
float Hud_fRPMPercent, Hud_fNitro, Hud_fDamagePercent;
int Hud_nMPH;

static float _hud_fDestRPMPercent, _hud_fDestNitro, _hud_fDestDamagePercent;
// -1 to 3, but just 1 to 3 light a gear lamp.
static int _hud_nCurrentGear;
// Number of the frame counter bit that blinks the shift lamp; 0 means a steady unlit lamp.
static unsigned _hud_nShiftNowPulse;
static int _hud_bAutomatic;
// Number of the frame counter bit that blanks the nitro fill while set; 0 means no flashing.
static int _hud_nNitroFlashPulse;
static float _hud_fNitroShockIntensity;
static unsigned _hud_nDamageFlashRate;
static int _hud_bDisplayDamageGauge, _hud_bDisplayBombClock;
int Hud_bDisplayFlag;
float Hud_fRPMGaugeScale, Hud_fNitroGaugeScale, Hud_fNitroShockGaugeScale, Hud_fDamageGaugeScale,
    Hud_fPlaceGaugeScale, Hud_fClockGaugeScale, Hud_fBombClockGaugeScale, Hud_fFlagIconScale,
    Hud_fFlag3dScale, Hud_fWinnerBannerScale;
// Blend and combine set-up shared by the HUD pictures. The nitro fill alters a copy, so changes
// for one piece don't reach the others.
static MaterialState_t _hud_MaterialState;

// Movements ------------------------------------------------------------------------------------------------

int hud_SetMovement(HudMovement_t* move, const Vec3_t* target, uint32_t frames, uint32_t type)
{
    // A refused type leaves the record untouched, so a movement under way carries on.
    if (type > HUD_MOVE_EASE_IN)
        return -3;
    // Zero frames means jump to the target and cancel the running movement. It has to be handled
    // before the division by frames below.
    if (!frames)
    {
        move->Start = move->Target = move->Current = *target;
        move->Delta = {0, 0, 0};
        move->nType = HUD_MOVE_STILL;
        move->nFrames = move->nFrameCount = 0;
        move->fOOFrames = 0;
        return 0;
    }
    // Starting from Current rather than the old target lets a new order replace an unfinished
    // movement without a visible jump.
    move->Start = move->Current;
    move->Target = *target;
    move->nFrames = frames;
    move->fOOFrames = 1.0f / (float)frames;
    move->nFrameCount = 0;
    move->nType = type;
    const Vec3_t way = {target->p[0] - move->Current.p[0], target->p[1] - move->Current.p[1],
                        target->p[2] - move->Current.p[2]};
    // Delta has two meanings: for a linear move it is the step of one frame, for the eased ones
    // the whole distance, which hud_WorkMovement weights. Moving 100 over 20 frames stores 5 for
    // linear and 100 for eased.
    if (type == HUD_MOVE_LINEAR)
        move->Delta = {way.p[0] * move->fOOFrames, way.p[1] * move->fOOFrames, way.p[2] * move->fOOFrames};
    else
        move->Delta = way;
    if (type == HUD_MOVE_STILL)
        move->Target = move->Start; // stops where it is
    return 0;
}

// Advances one movement by one frame; hud_Work calls it once for each piece of the start table.
void hud_WorkMovement(HudMovement_t* move)
{
    if (move->nType == HUD_MOVE_STILL)
        return;
    // Counting before the test makes a move of n frames arrive on the n-th call; a one-frame move
    // arrives on the first.
    const uint32_t n = ++move->nFrameCount;
    if (n >= move->nFrames)
    {
        // Copying the target removes the rounding error that repeated linear steps or the cosine
        // weights would leave.
        move->Current = move->Target;
        move->nType = HUD_MOVE_STILL;
        return;
    }
    // Fraction of the move done, above 0 and below 1 here because the last frame has already
    // returned.
    const float k = (float)n * move->fOOFrames;
    float w;
    switch (move->nType)
    {
        case HUD_MOVE_LINEAR:
            move->Current.p[0] += move->Delta.p[0];
            move->Current.p[1] += move->Delta.p[1];
            move->Current.p[2] += move->Delta.p[2];
            return;
        case HUD_MOVE_EASE_IN_OUT:
            // Angles count 65536 to a full turn, so this runs over half a turn: slow, fast, slow.
            // A quarter of the way through, the weight is (1 - 0.707) / 2, about 0.15.
            w = (1.0f - xmath_cos((int)(k * 32768.0f))) * 0.5f;
            break;
        case HUD_MOVE_EASE_OUT:
            // Runs from minus a quarter turn up to 0: quick at first, then slowing. A quarter of
            // the way through, the weight is already about 0.38.
            w = xmath_cos((int)(k * 16384.0f) - 16384);
            break;
        default:
            // The ease-in case: slow at first, then quickening. A quarter of the way through, the
            // weight is about 0.08.
            w = 1.0f - xmath_cos((int)(k * 16384.0f));
            break;
    }
    // The weight is a share of the whole distance, so it applies to Start; adding it to Current
    // would count earlier frames again.
    move->Current.p[0] = move->Start.p[0] + move->Delta.p[0] * w;
    move->Current.p[1] = move->Start.p[1] + move->Delta.p[1] * w;
    move->Current.p[2] = move->Start.p[2] + move->Delta.p[2] * w;
}

// Builds the target point for the GoTo functions below, which hand on hud_SetMovement's result: 0,
// or -3 for an unknown type.
static int _GoTo(HudMovement_t* move, float x, float y, float z, uint32_t frames, uint32_t type)
{
    const Vec3_t target = {x, y, z};
    return hud_SetMovement(move, &target, frames, type);
}

int hud_RPMGaugeGoTo(float x, float y, uint32_t frames, uint32_t type)
{
    return _GoTo(&Hud_RPMGaugePos, x, y, 0, frames, type);
}
int hud_NitroGaugeGoTo(float x, float y, uint32_t frames, uint32_t type)
{
    return _GoTo(&Hud_NitroGaugePos, x, y, 0, frames, type);
}
int hud_NitroShockGaugeGoTo(float x, float y, uint32_t frames, uint32_t type)
{
    return _GoTo(&Hud_NitroShockGaugePos, x, y, 0, frames, type);
}
int hud_DamageGaugeGoTo(float x, float y, uint32_t frames, uint32_t type)
{
    return _GoTo(&Hud_DamageGaugePos, x, y, 0, frames, type);
}
int hud_PlaceGaugeGoTo(float x, float y, uint32_t frames, uint32_t type)
{
    return _GoTo(&Hud_PlaceGaugePos, x, y, 0, frames, type);
}
int hud_ClockGaugeGoTo(float x, float y, uint32_t frames, uint32_t type)
{
    return _GoTo(&Hud_ClockGaugePos, x, y, 0, frames, type);
}
int hud_BombClockGaugeGoTo(float x, float y, uint32_t frames, uint32_t type)
{
    return _GoTo(&Hud_BombClockGaugePos, x, y, 0, frames, type);
}
int hud_WinnerBannerGoTo(float x, float y, uint32_t frames, uint32_t type)
{
    return _GoTo(&Hud_WinnerBannerPos, x, y, 0, frames, type);
}
int hud_FlagIconGoTo(float x, float y, float z, uint32_t frames, uint32_t type)
{
    // The flag takes its z from the caller, where the other pieces are kept at z 0.
    return _GoTo(&Hud_FlagGaugePos, x, y, z, frames, type);
}

void hud_ResetPosAndScale(void)
{
    for (const _HudStart_t& s : Hud_aStart)
    {
        // With zero frames this is an immediate placement, which also drops a movement still
        // running.
        _GoTo(s.pMove, s.fX, s.fY, s.fZ, 0, HUD_MOVE_STILL);
        *s.pfScale = s.fScale;
    }
    // Set by hand because the start table has no row for it; the flag's row resets
    // Hud_fFlagIconScale.
    Hud_fFlag3dScale = 1.0f;
}

// Setters --------------------------------------------------------------------------------------------------

// 1 when lo <= v <= hi (never for NaN).
static int _Inside(float v, float lo, float hi)
{
    return v >= lo && v <= hi;
}

int hud_SetRPM(float fraction)
{
    // A value out of range is refused, not clamped, and the needle keeps heading for the previous
    // target.
    if (!_Inside(fraction, 0.0f, 1.0f))
        return -1;
    _hud_fDestRPMPercent = fraction;
    return 0;
}

int hud_SetMPH(int speed)
{
    // Clamped instead of refused, since the read-out has three digits: -5 becomes 0 and 1200
    // becomes 999.
    Hud_nMPH = speed < 0 ? 0 : speed > 999 ? 999 : speed;
    return 0;
}

int hud_SetGear(int gear)
{
    // The gear can't be set in automatic, the mode hud_Reset leaves on; call hud_SetAutoTrans(0)
    // first.
    if (_hud_bAutomatic)
        return -1;
    if (gear < -1 || gear > 3)
        return -2;
    _hud_nCurrentGear = gear;
    return 0;
}

int hud_SetShiftNowPulse(unsigned pulse)
{
    if (_hud_bAutomatic)
        return -1;
    if (pulse > 8)
        return -2;
    // A higher number blinks more slowly: 3 changes the lamp every 8 frames, 8 every 256.
    _hud_nShiftNowPulse = pulse;
    return 0;
}

int hud_SetAutoTrans(int on)
{
    // Gear and pulse are kept, so a return to manual shows their last values until they are set
    // again.
    _hud_bAutomatic = on;
    return 0;
}

int hud_SetNitro(float fraction)
{
    if (!_Inside(fraction, 0.0f, 1.0f))
        return -2;
    _hud_fDestNitro = fraction;
    return 0;
}

int hud_SetNitroFlash(int bit)
{
    // Stored without a range check; _hud_DrawNitroFill masks it to 0..31 before shifting.
    _hud_nNitroFlashPulse = bit;
    return 0;
}

int hud_SetUnitNitroShock(float fraction)
{
    if (!_Inside(fraction, 0.0f, 1.0f))
        return -1;
    // Not smoothed like nitro, revs and damage: the next draw uses it directly as the picture's
    // opacity.
    _hud_fNitroShockIntensity = fraction;
    return 0;
}

int hud_SetDamage(float fraction)
{
    // Written as a negated test so that NaN is refused along with negative values. Values above 1
    // are clamped to full damage.
    if (!(fraction >= 0.0f))
        return -1;
    _hud_fDestDamagePercent = fraction > 1.0f ? 1.0f : fraction;
    return 0;
}

int hud_SetDamageFlashRate(unsigned rate)
{
    if (!Hud_bHudInitialized)
        return -1;
    if (rate > 6)
        return -2;
    _hud_nDamageFlashRate = rate;
    return 0;
}

int hud_EnableDamageGaugeDisplay(int on)
{
    _hud_bDisplayDamageGauge = on;
    return 0;
}

int hud_EnableBombClockDisplay(int on)
{
    _hud_bDisplayBombClock = on;
    return 0;
}

static int _SetScale(float* scale, float value)
{
    // The limit is 1 even for pieces whose start scale is larger. A refused scale leaves the old
    // one in place.
    if (!_Inside(value, 0.0f, 1.0f))
        return -1;
    *scale = value;
    return 0;
}

int hud_SetRPMGaugeScale(float scale)
{
    return _SetScale(&Hud_fRPMGaugeScale, scale);
}
int hud_SetPlaceGaugeScale(float scale)
{
    return _SetScale(&Hud_fPlaceGaugeScale, scale);
}
int hud_SetClockGaugeScale(float scale)
{
    return _SetScale(&Hud_fClockGaugeScale, scale);
}
int hud_SetNitroGaugeScale(float scale)
{
    return _SetScale(&Hud_fNitroGaugeScale, scale);
}

int hud_SetFlag3DScale(float scale)
{
    // Any finite scale passes, including negative ones and those above 1, unlike the gauge scales.
    if (!std::isfinite(scale))
        return -1;
    Hud_fFlag3dScale = scale;
    return 0;
}

// Lifecycle ------------------------------------------------------------------------------------------------

static void _HookRaceControl(void)
{
    // Fills the hook tables through which race and racer code reach the HUD. A new HUD function
    // meant for them needs its own row here.
    Race_Hooks.pfnHudWork = hud_Work;
    Racer_Hooks.pfnInit3dFlag = [](void** frames, int count) { hud_Init3dFlag(frames, count); };
    // The result is dropped, so a scale that is not finite is ignored silently and the old one
    // stays.
    Racer_Hooks.pfnSetFlag3DScale = [](float scale) { (void)hud_SetFlag3DScale(scale); };
    RaceHudHooks_t& h = Race_HudHooks;
    h.pfnInitHud = hud_InitHud;
    h.pfnInitLapDisplay = hud_InitLapDisplay;
    h.pfnLapTime = hud_LapTime;
    h.pfnSetRPM = hud_SetRPM;
    h.pfnSetMPH = hud_SetMPH;
    h.pfnSetGear = hud_SetGear;
    h.pfnSetShiftNowPulse = hud_SetShiftNowPulse;
    h.pfnSetAutoTrans = hud_SetAutoTrans;
    h.pfnSetNitro = hud_SetNitro;
    h.pfnSetNitroFlash = hud_SetNitroFlash;
    h.pfnSetUnitNitroShock = hud_SetUnitNitroShock;
    h.pfnSetDamage = hud_SetDamage;
    h.pfnSetDamageFlashRate = hud_SetDamageFlashRate;
    h.pfnEnableDamageGaugeDisplay = hud_EnableDamageGaugeDisplay;
    h.pfnEnableBombClockDisplay = hud_EnableBombClockDisplay;
    h.pfnSetRank = hud_SetRank;
    h.pfnSetNumRacers = hud_SetNumRacers;
    h.pfnSetRacersAhead = hud_SetRacersAhead;
    h.pfnSetClockSeconds = hud_SetClockSeconds;
    h.pfnSetBombClockSeconds = hud_SetBombClockSeconds;
    h.pfnSetPlayerWithCTFFlag = hud_SetPlayerWithCTFFlag;
    h.pfnSetRPMGaugeScale = hud_SetRPMGaugeScale;
    h.pfnSetPlaceGaugeScale = hud_SetPlaceGaugeScale;
    h.pfnSetClockGaugeScale = hud_SetClockGaugeScale;
    h.pfnSetNitroGaugeScale = hud_SetNitroGaugeScale;
    h.pfnRPMGaugeGoTo = hud_RPMGaugeGoTo;
    h.pfnNitroGaugeGoTo = hud_NitroGaugeGoTo;
    h.pfnPlaceGaugeGoTo = hud_PlaceGaugeGoTo;
    h.pfnClockGaugeGoTo = hud_ClockGaugeGoTo;
    h.pfnFlagIconGoTo = hud_FlagIconGoTo;
}

int hud_ModuleInit(void)
{
    // The reset comes first so that the values behind the hooks are set up before the hooks can be
    // called.
    hud_Reset();
    _HookRaceControl();
    return 1;
}

// Returns the gauges to their state before a race and switches drawing off; hud_InitHud must
// follow before anything shows. The hooks are left as they are.
void hud_Reset(void)
{
    material_SetStateToDefaults(&_hud_MaterialState);
    _hud_MaterialState.nBlendSrc = GR_BLEND_SRC_ALPHA;
    _hud_MaterialState.nBlendDst = GR_BLEND_ONE_MINUS_SRC_ALPHA;
    // Colour comes from the texture alone, so the zero vertex colours used by the pictures have no
    // effect.
    _hud_MaterialState.nColorFunction = GR_COMBINE_FUNCTION_SCALE_OTHER;
    _hud_MaterialState.nColorFactor = GR_COMBINE_FACTOR_ONE;
    _hud_MaterialState.nColorOther = GR_COMBINE_OTHER_TEXTURE;
    _hud_MaterialState.nAlphaFunction = GR_COMBINE_FUNCTION_SCALE_OTHER;
    // Alpha is the texture's times the vertex's, which is how a picture is faded as a whole.
    _hud_MaterialState.nAlphaFactor = GR_COMBINE_FACTOR_LOCAL;
    _hud_MaterialState.nAlphaLocal = GR_COMBINE_LOCAL_ITERATED;
    _hud_MaterialState.nAlphaOther = GR_COMBINE_OTHER_TEXTURE;
    Hud_fRPMPercent = _hud_fDestRPMPercent = 0;
    Hud_fNitro = _hud_fDestNitro = 0;
    Hud_fDamagePercent = _hud_fDestDamagePercent = 0;
    Hud_nMPH = 0;
    _hud_nCurrentGear = 0;
    _hud_nShiftNowPulse = 0;
    _hud_bAutomatic = 1;
    _hud_nNitroFlashPulse = 0;
    _hud_fNitroShockIntensity = 0;
    _hud_nDamageFlashRate = 0;
    _hud_bDisplayDamageGauge = _hud_bDisplayBombClock = Hud_bDisplayFlag = 0;
    // Also clears the loaded flags and restores the names, so the next hud_InitHud looks up each
    // texture again and rechecks the speed unit.
    memcpy(Hud_Asset, Hud_aAssetStart, sizeof Hud_Asset);
    hud_ResetPosAndScale();
    hud_ResetReadouts();
    Hud_bHudInitialized = 0;
}

// Loads every row: its first letter becomes 'T' and the texture and its aspect code are kept.
static void _LoadAssets(void)
{
    int failed = 0;
    for (int i = 0; i < HUD_NUM_ASSETS; i++)
    {
        HudAsset_t* a = &Hud_Asset[i];
        // Loaded rows are skipped, so a repeated hud_InitHud retries just those that failed. The
        // dial's choice of unit therefore holds until hud_Reset.
        if (a->nFlags & HUD_ASSET_LOADED)
            continue;
        a->szName[0] = 'T';
        // Kilometre dial instead of the mile one. The 12 bytes are the 11 characters of the name
        // and its terminator.
        if (i == HUD_ASSET_DIAL && !OperatorSettings.bShowMilesPerHour)
            memcpy(a->szName, "TH_RPMK_A20", 12);
        TexDef_t* tex = (TexDef_t*)obsys_Load(a->szName);
        // The aspect code later indexes the Tmem_afTexScale tables, so it must be in range; the
        // unsigned cast turns a negative code into a large one that fails too.
        if (!tex || (unsigned)tex->TexInfo.aspectRatio > GR_ASPECT_1x8)
        {
            // The row stays unmarked, so _Texture returns null for it and its picture is left out;
            // the other rows still load.
            failed = 1;
            continue;
        }
        a->pObject = tex;
        a->nAspect = (int16_t)tex->TexInfo.aspectRatio;
        a->nFlags |= HUD_ASSET_LOADED;
    }
    if (failed)
        dbgprint_Printf("HUD: Asset(s) failed to load\n");
}

int hud_InitHud(void)
{
    _LoadAssets();
    hud_InitReadouts();
    // Undoes any movement or scale set since hud_Reset, so pieces have to be moved after this
    // call, not before it.
    hud_ResetPosAndScale();
    Hud_bHudInitialized = 1;
    // 0 even when textures are missing; the debug message is the sole sign of that.
    return 0;
}

void hud_Work(void)
{
    // Each call closes half of the remaining gap: from 0 towards 1 the value goes 0.5, 0.75,
    // 0.875. The speed thus depends on how often hud_Work runs.
    Hud_fNitro += (_hud_fDestNitro - Hud_fNitro) * 0.5f;
    Hud_fRPMPercent += (_hud_fDestRPMPercent - Hud_fRPMPercent) * 0.5f;
    Hud_fDamagePercent += (_hud_fDestDamagePercent - Hud_fDamagePercent) * 0.5f;
    for (const _HudStart_t& s : Hud_aStart)
        hud_WorkMovement(s.pMove);
    hud_WorkReadouts();
}

// Pictures -------------------------------------------------------------------------------------------------

// A textured quad of the picture's texels (s0..s1 across, tTop..tBottom down) on the screen box, in colour
// (blue, green, red, alpha 0..255), turned by angle about (cx, cy) when angle is nonzero.
typedef struct
{
    // fTop is the larger y, since y grows upward.
    float fLeft, fRight, fTop, fBottom;
    float fS0, fS1, fTTop, fTBottom;
} _HudQuad_t;

static void _Vertex(GrVertex* v, float x, float y, float s, float t, const float color[4])
{
    memset(v, 0, sizeof *v);
    v->x = x;
    v->y = y;
    // 1 for a flat picture without perspective, which also lets the texture coordinates go in
    // undivided.
    v->oow = 1.0f;
    v->b = color[0];
    v->g = color[1];
    v->r = color[2];
    v->a = color[3];
    // Both texture units get the coordinates, as the texture may be selected on either.
    for (int tmu = 0; tmu < GLIDE_NUM_TMU; tmu++)
    {
        v->tmuvtx[tmu].sow = s;
        v->tmuvtx[tmu].tow = t;
    }
}

static int _SelectTexture(TexDef_t* tex)
{
    // Any result other than unit 1 counts as unit 0.
    const int tmu = tmem_Select(tex) == TMEM_TMU1 ? TMEM_TMU1 : TMEM_TMU0;
    tmem_SetTileMode(tex, 0, 0);
    return tmu;
}

static const int Hud_nClipAll = GUTIL_CLIP_LEFT | GUTIL_CLIP_RIGHT | GUTIL_CLIP_BOTTOM | GUTIL_CLIP_TOP;

static void _DrawQuad(TexDef_t* tex, const _HudQuad_t* q, const float color[4], int angle)
{
    const int tmu = _SelectTexture(tex);
    // Corners in strip order: top left, top right, bottom left, bottom right. The two triangles
    // below rely on it.
    const float xs[4] = {q->fLeft, q->fRight, q->fLeft, q->fRight};
    const float ys[4] = {q->fTop, q->fTop, q->fBottom, q->fBottom};
    const float ss[4] = {q->fS0, q->fS1, q->fS0, q->fS1};
    const float ts[4] = {q->fTTop, q->fTTop, q->fTBottom, q->fTBottom};
    // The turn is about the quad's own centre, so the needle's pivot has to be the centre of its
    // picture.
    const float cx = (q->fLeft + q->fRight) * 0.5f, cy = (q->fTop + q->fBottom) * 0.5f;
    float sn = 0, cs = 1;
    if (angle)
        xmath_sincos(angle, &sn, &cs);
    GrVertex v[4];
    for (int i = 0; i < 4; i++)
    {
        const float dx = xs[i] - cx, dy = ys[i] - cy;
        _Vertex(&v[i], cx + dx * cs - dy * sn, cy + dx * sn + dy * cs, ss[i], ts[i], color);
    }
    // Corners 0, 1, 2 and then 1, 2, 3: two triangles sharing the diagonal cover the quad.
    gutil_DrawClippedConvexPolygon_2D(&v[0], 3, Hud_nClipAll, tmu);
    gutil_DrawClippedConvexPolygon_2D(&v[1], 3, Hud_nClipAll, tmu);
}

static TexDef_t* _Texture(unsigned row)
{
    // Tells drawing code whether a row is usable: null for a row outside the table or not loaded.
    if (row >= HUD_NUM_ASSETS || !(Hud_Asset[row].nFlags & HUD_ASSET_LOADED))
        return nullptr;
    return (TexDef_t*)Hud_Asset[row].pObject;
}

// A picture of a row at its texture size times the scales, its top-left corner at (x, y) or centred on it,
// turned about its centre by angle; colour 0 and the alpha.
static void _hud_DrawAsset(unsigned row, float x, float y, int angle, float sx, float sy, float alpha,
                           int centred)
{
    TexDef_t* tex = _Texture(row);
    if (!tex)
        return;
    const int aspect = Hud_Asset[row].nAspect;
    const float w = (float)tex->nWidth * sx, h = (float)tex->nHeight * sy;
    _HudQuad_t q;
    q.fLeft = centred ? x - w * 0.5f : x;
    // Half the height is added because the top lies above the centre.
    q.fTop = centred ? y + h * 0.5f : y;
    q.fRight = q.fLeft + w;
    q.fBottom = q.fTop - h;
    q.fS0 = 0;
    q.fS1 = Tmem_afTexScale_S[aspect];
    // The largest t belongs to the picture's top edge and 0 to its bottom; swapping them would
    // draw it upside down.
    q.fTTop = Tmem_afTexScale_T[aspect];
    q.fTBottom = 0;
    const float color[4] = {0, 0, 0, alpha};
    material_SetState(&_hud_MaterialState);
    _DrawQuad(tex, &q, color, angle);
}

// Rev counter
// ------------------------------------------------------------------------------------------------

void hud_DigitCell(int digit, float rect[4])
{
    // Digits lie four to a row in cells of 64 texels, the first row at the top, where t is 256.
    // Digit 5 is in column 1 of the second row: s 64 to 128, t 192 down to 128.
    rect[0] = (float)(digit % 4) * 64.0f;
    rect[1] = rect[0] + 64.0f;
    rect[2] = (float)(4 - digit / 4) * 64.0f;
    rect[3] = rect[2] - 64.0f;
}

uint16_t hud_NeedleAngle(float rpm)
{
    // The needle sweeps half a turn, its angle falling as revs rise: 58255 at 0, 41871 at 0.5 and
    // 25487 at 1.
    return (uint16_t)(0xE38F - (int)(rpm * 32768.0f));
}

static void _DrawSpeed(float x, float y, float s)
{
    TexDef_t* tex = _Texture(HUD_ASSET_DIGITS);
    if (!tex)
        return;
    char digits[8];
    // Padded with zeros to three digits, so 7 shows as 007.
    snprintf(digits, sizeof digits, "%03d", Hud_nMPH < 0 ? 0 : Hud_nMPH > 999 ? 999 : Hud_nMPH);
    const float size = 64.0f * 0.32f * s;
    const float color[4] = {0, 0, 0, 164};
    material_SetState(&_hud_MaterialState);
    float pen = x;
    for (const char* c = digits; *c; c++)
    {
        if (*c < '0' || *c > '9')
            continue;
        float rect[4];
        hud_DigitCell(*c - '0', rect);
        const _HudQuad_t q = {pen, pen + size, y, y - size, rect[0], rect[1], rect[2], rect[3]};
        _DrawQuad(tex, &q, color, 0);
        // The step is smaller than the cell, so neighbouring cells overlap: at scale 1 a cell is
        // 20.48 wide and the pen moves about 12.3.
        pen += 0.6f * size;
    }
}

static void _hud_DrawRPMGauge(void)
{
    // One missing texture in this run of rows hides the whole rev counter. The loop goes by index,
    // so the rows must stay consecutive in the asset table.
    for (int row = HUD_ASSET_DIAL; row <= HUD_ASSET_SHIFT_ON; row++)
        if (!_Texture(row))
            return;
    const float s = Hud_fRPMGaugeScale;
    const float x = Hud_RPMGaugePos.Current.p[0], y = Hud_RPMGaugePos.Current.p[1];
    // Order matters, as later pictures cover earlier ones: dial, speed digits, lower dial part,
    // then the needle on top.
    _hud_DrawAsset(HUD_ASSET_DIAL, x, y, 0, s, s, 255, 0);
    _DrawSpeed(x + 42 * s, y - 90 * s, s);
    _hud_DrawAsset(HUD_ASSET_DIAL_LOW, x, y - 64 * s, 0, s, s, 255, 0);
    _hud_DrawAsset(HUD_ASSET_NEEDLE, x + 64 * s, y - 64 * s, hud_NeedleAngle(Hud_fRPMPercent), s, s, 255, 1);
    // Lamp centres for gears 1 to 3, as distances right of and below the gauge's top-left corner
    // before scaling.
    static const float kLamp[3][2] = {{14, 155}, {31, 129}, {31, 155}};
    if (!_hud_bAutomatic && _hud_nCurrentGear >= 1 && _hud_nCurrentGear <= 3)
    {
        const float* at = kLamp[_hud_nCurrentGear - 1];
        _hud_DrawAsset((unsigned)(HUD_ASSET_GEAR1 + _hud_nCurrentGear - 1), x + at[0] * s, y - at[1] * s, 0,
                       1.5f * s, 1.5f * s, 255, 1);
    }
    const float lx = x + 88 * s, ly = y - 144 * s;
    if (_hud_bAutomatic)
        _hud_DrawAsset(HUD_ASSET_AUTO, lx, ly, 0, s, s, 255, 1);
    else if (_hud_nShiftNowPulse)
    {
        // With a pulse of 3 the lamp is unlit for 8 frames and lit for the next 8.
        const int lit = (Gameloop_nFrameCounter >> _hud_nShiftNowPulse) & 1;
        _hud_DrawAsset(lit ? HUD_ASSET_SHIFT_ON : HUD_ASSET_SHIFT_OFF, lx, ly, 0, 1.5f * s, 1.5f * s, 255, 1);
    }
    else
        _hud_DrawAsset(HUD_ASSET_SHIFT_OFF, lx, ly, 0, s, s, 255, 1);
}

// Nitro fill
// ---------------------------------------------------------------------------------------------------

void hud_NitroFillColor(float n, float color[4])
{
    // In blue, green, red, alpha order these are red, yellow and green.
    static const float kStop[3][4] = {{0, 0, 255, 255}, {0, 255, 255, 255}, {0, 255, 0, 255}};
    const float* from = kStop[0];
    const float* to = kStop[0];
    float w = 0;
    // Red up to 0.125, then a blend to yellow at 0.5 and to green at 0.875. The factor is 1 /
    // 0.375, the width of each blend: 0.3125 gives weight 0.5, halfway from red to yellow.
    if (n >= 0.875f)
        from = to = kStop[2];
    else if (n >= 0.5f)
        from = kStop[1], to = kStop[2], w = (n - 0.5f) * 2.6666667f;
    else if (n > 0.125f)
        from = kStop[0], to = kStop[1], w = (n - 0.125f) * 2.6666667f;
    for (int i = 0; i < 4; i++)
        color[i] = from[i] + (to[i] - from[i]) * w;
}

static float _Tan(float angle)
{
    float sn, cs;
    // Callers pass 0 to 8192, an eighth of a turn, so the cosine stays well above zero and the
    // result runs from 0 to 1.
    xmath_sincos((int)angle, &sn, &cs);
    return sn / cs;
}

// Builds the fill as a fan around the gauge's centre that sweeps the left half of the square, from
// bottom middle through the left side to top middle. Each quarter of n adds one triangle, so tris
// needs room for four; the return value says how many are set.
int hud_NitroFillTriangles(float n, float x, float y, float scale, float tris[4][3][2])
{
    const float h = 64.0f * scale, cx = x + h, cy = y - h, bottom = y - 2 * h;
    auto set = [&](int t, int p, float px, float py)
    {
        tris[t][p][0] = px;
        tris[t][p][1] = py;
    };
    // Capped at an eighth of a turn, where the tangent is 1 and the point reaches the bottom left
    // corner.
    const float a1 = (n < 0.25f ? n : 0.25f) * 32768.0f;
    set(0, 0, cx, cy);
    set(0, 1, cx, bottom);
    set(0, 2, x + h * (1.0f - _Tan(a1)), bottom);
    int count = 1;
    if (n > 0.25f)
    {
        // This angle shrinks as n grows, because the point climbs from the corner towards
        // mid-height: 4096 at n 0.375, 0 from 0.5 on.
        const float a2 = n < 0.5f ? (0.5f - n) * 32768.0f : 0.0f;
        set(1, 0, cx, cy);
        set(1, 1, x, bottom);
        set(1, 2, x, cy - _Tan(a2) * h);
        count = 2;
    }
    if (n > 0.5f)
    {
        // Now the angle grows again, from mid-height to the top left corner. At n 0.625 it is
        // 4096, putting the point about 0.41 of the half side above the centre.
        const float a3 = (n - 0.5f < 0.25f ? n - 0.5f : 0.25f) * 32768.0f;
        set(2, 0, x, cy);
        set(2, 1, cx, cy);
        set(2, 2, x, cy + _Tan(a3) * h);
        count = 3;
    }
    if (n > 0.75f)
    {
        // Shrinks from an eighth of a turn to 0 as the point moves along the top edge from the
        // left corner to the middle.
        const float a4 = (0.25f - (n - 0.75f < 0.25f ? n - 0.75f : 0.25f)) * 32768.0f;
        set(3, 0, x + h * (1.0f - _Tan(a4)), y);
        set(3, 1, cx, cy);
        set(3, 2, x, y);
        count = 4;
    }
    return count;
}

static void _hud_DrawNitroFill(void)
{
    // The mask keeps the shift count valid whatever hud_SetNitroFlash was given.
    if (_hud_nNitroFlashPulse && ((Gameloop_nFrameCounter >> (_hud_nNitroFlashPulse & 31)) & 1))
        return;
    TexDef_t* tex = _Texture(HUD_ASSET_NITRO_FILL);
    if (!tex)
        return;
    const float x = Hud_NitroGaugePos.Current.p[0], y = Hud_NitroGaugePos.Current.p[1];
    const float side = 128.0f * Hud_fNitroGaugeScale;
    float color[4], tris[4][3][2];
    hud_NitroFillColor(Hud_fNitro, color);
    const int count = hud_NitroFillTriangles(Hud_fNitro, x, y, Hud_fNitroGaugeScale, tris);
    // Here the vertex colour has to tint the texture, so the copy multiplies the two instead of
    // taking the texture alone.
    MaterialState_t state = _hud_MaterialState;
    state.nColorFunction = GR_COMBINE_FUNCTION_SCALE_OTHER;
    state.nColorFactor = GR_COMBINE_FACTOR_LOCAL;
    state.nColorLocal = GR_COMBINE_LOCAL_ITERATED;
    state.nColorOther = GR_COMBINE_OTHER_TEXTURE;
    state.bColorInvert = 0;
    material_SetState(&state);
    const int tmu = _SelectTexture(tex);
    for (int t = 0; t < count; t++)
    {
        GrVertex v[3];
        for (int p = 0; p < 3; p++)
        {
            const float px = tris[t][p][0], py = tris[t][p][1];
            // Coordinates follow from the position within the gauge, so the picture stays still
            // while the wedges uncover it. The test avoids dividing by zero at scale 0.
            const float s = side > 0 ? (px - x) / side * 255.0f : 0;
            const float tt = side > 0 ? (py - (y - side)) / side * 255.0f : 0;
            _Vertex(&v[p], px, py, s, tt, color);
        }
        gutil_DrawClippedConvexPolygon_2D(v, 3, Hud_nClipAll, tmu);
    }
}

// Damage gauge
// -------------------------------------------------------------------------------------------------

static void _hud_DrawDamageGauge(void)
{
    const float s = Hud_fDamageGaugeScale;
    const float x = Hud_DamageGaugePos.Current.p[0], y = Hud_DamageGaugePos.Current.p[1];
    _hud_DrawAsset(HUD_ASSET_DAMAGE, x, y, 0, s, s, 255, 0);
    // Flashing blanks just the fill; the gauge behind it has already been drawn.
    if (_hud_nDamageFlashRate && ((Gameloop_nFrameCounter >> _hud_nDamageFlashRate) & 1))
        return;
    TexDef_t* tex = _Texture(HUD_ASSET_DAMAGE_FILL);
    if (!tex)
        return;
    const int aspect = Hud_Asset[HUD_ASSET_DAMAGE_FILL].nAspect;
    const float damage = Hud_fDamagePercent;
    const float height = (float)tex->nHeight * s;
    const float tHeight = Tmem_afTexScale_T[aspect];
    // The fill rises from the bottom, and its texture is cropped by the same share so that it
    // isn't squashed. At damage 0.25 the top edge sits three quarters of the height down and the
    // lowest quarter of the texture is used.
    const _HudQuad_t q = {x - 1,
                          x - 1 + 1.2f * (float)tex->nWidth * s,
                          y - (1.0f - damage) * height,
                          y - height,
                          0,
                          Tmem_afTexScale_S[aspect],
                          damage * tHeight,
                          0};
    const float color[4] = {0, 0, 0, 255};
    material_SetState(&_hud_MaterialState);
    _DrawQuad(tex, &q, color, 0);
}

void hud_Draw(void)
{
    // Returns before the material push, which keeps push and pop paired. The cabinet's LED panel
    // isn't updated then either.
    if (!Hud_bHudInitialized)
        return;
    material_PushState();
    hud_HideReadouts();
    // The gauge goes first so that the fill lands on top of it.
    _hud_DrawAsset(HUD_ASSET_NITRO, Hud_NitroGaugePos.Current.p[0], Hud_NitroGaugePos.Current.p[1], 0,
                   Hud_fNitroGaugeScale, Hud_fNitroGaugeScale, 255, 0);
    _hud_DrawNitroFill();
    _hud_DrawRPMGauge();
    hud_DrawPlaceInfo();
    hud_DrawClockGauge();
    _hud_DrawAsset(HUD_ASSET_SHOCK, Hud_NitroShockGaugePos.Current.p[0], Hud_NitroShockGaugePos.Current.p[1],
                   0, Hud_fNitroShockGaugeScale, Hud_fNitroShockGaugeScale,
                   _hud_fNitroShockIntensity * 255.0f, 0);
    // The banner is drawn every frame without a display switch; its position decides whether it is
    // seen.
    _hud_DrawAsset(HUD_ASSET_WINNER, Hud_WinnerBannerPos.Current.p[0], Hud_WinnerBannerPos.Current.p[1], 0,
                   Hud_fWinnerBannerScale, Hud_fWinnerBannerScale, 255, 1);
    // The LED arc follows the smoothed revs, in step with the needle, while the speed digits show
    // the value as last set.
    controls_LedPanelArcSet(Hud_fRPMPercent);
    controls_LedPanelDigitsIntegerSet(Hud_nMPH, 0);
    if (_hud_bDisplayDamageGauge)
        _hud_DrawDamageGauge();
    if (_hud_bDisplayBombClock)
        hud_DrawBombClockGauge();
    if (Hud_bDisplayFlag)
        hud_DrawFlagIcon();
    material_PopState(1);
}
