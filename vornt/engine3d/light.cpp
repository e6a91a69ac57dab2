// Lights: start-up, light records, and the animated light motifs.
//
// Lights: start-up with the light presets, the light records' set-up and setters, and the light motifs:
// generators run from the frame counter, phase-shifted copies read from their history rings, the flicker
// motifs and lightning.
#include "vornt/engine3d/light.h"

#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/base/xfm.h"

#include <cstring>

// Each history ring has this many slots, so no nCycle in the generator table may exceed it; the
// motif 30 row uses all 180.
#define LIGHT_MAX_CYCLE 180 // the longest generator cycle, in frames

LightMotif_t Light_aLightMotifTable[LIGHT_NUM_MOTIFS];
int Light_nGlowPreset = -1;
static MaterialState_t Light_aPreset[3];
// Gates only Light_fLightningWhiteSat. The lightning motif's table entry keeps flashing while this
// is 0.
int Light_bLightningEnabled = 1;
float Light_fLightningWhiteSat;

// Lightning: its level and white saturation, the frames to the next flash, the flash under way, and the
// ranges of the gaps between flashes and of their lengths.
typedef struct LightLightning_s
{
    float fLevel, fWhiteSatScale;
    // The countdown keeps running during a flash, so a gap is measured from the start of one flash
    // to the start of the next.
    int nCountdown, nFlashFrames;
    float fFlashStrength;
    int nMinGap, nMaxGap, nMinLength, nMaxLength;
} LightLightning_t;
// The first flash comes on the 30th frame; later ones start 100 to 300 frames apart and last 10 to
// 15 frames.
static const LightLightning_t Light_LightningDefaults = {1.0f, 0.0f, 30, 0, 0.0f, 100, 300, 10, 15};
static LightLightning_t Light_Lightning = Light_LightningDefaults;

// Angles of the generators are 32-bit products of the frame counter taken modulo 2^32: the motifs keep
// cycling however long the cabinet runs.
static float _S(uint32_t angle)
{
    // Only the low 16 bits count. 2^16 divides 2^32, so a product that overflows still gives the
    // right angle.
    return xmath_sin((int)(angle & 0xFFFF));
}

// trunc(f x (whole + 1/2)) as an angle, exactly: whole f + f / 2.
static uint32_t _HalfStepAngle(uint32_t f, uint32_t whole)
{
    // With f = 3 and whole = 259 this gives 777 + 1 = 778, the truncated value of 3 x 259.5, with
    // no float to lose precision at high frame counts.
    return whole * f + (f >> 1);
}

static float _Min(float a, float b)
{
    return a < b ? a : b;
}

static float _Max(float a, float b)
{
    return a > b ? a : b;
}

static float _Flicker(uint32_t f)
{
    // Six sines at unrelated speeds swing the sum between -6 and 6, so the value runs from 0.1 up
    // to 1.3 before the cap at 1.
    return _Min(1.0f, 0.7f + 0.1f * (_S(17940u * f) + _S(8580u * f) + _S(10620u * f) + _S(12180u * f) +
                                     _S(5820u * f) + _S(6660u * f)));
}

// Intensity x and the colour components x times their factors; a negative factor keeps the component.
static void _Tint(LightMotif_t* m, float x, float red, float green, float blue)
{
    m->fIntensity = x;
    // A skipped component keeps what the entry already held, which is 0 after light_InitMotifTable
    // unless something else wrote it.
    if (red >= 0.0f)
        m->r = red * x;
    if (green >= 0.0f)
        m->g = green * x;
    if (blue >= 0.0f)
        m->b = blue * x;
}

static void _Motif2(LightMotif_t* m, uint32_t f)
{
    // A flicker of 0.5 gives red 0.5 and green 0.2; blue is left alone.
    _Tint(m, _Flicker(f), 1.0f, 0.4f, -1.0f);
}

static void _Motif6(LightMotif_t* m, uint32_t f)
{
    uint32_t g = f & 0xFFFF;
    float a = 0.8f + 0.075f * _S(3988u * g) + 0.025f * _S(2076u * g) + 0.1f * _S(5332u * g);
    // Green follows the same three waves as blue, 512 angle units ahead and 0.4 lower: blue stays
    // within 0.6 to 1.0, green within 0.2 to 0.6. Red is not written.
    float b =
        0.4f + 0.075f * _S(3988u * g + 512u) + 0.025f * _S(2076u * g + 512u) + 0.1f * _S(5332u * g + 512u);
    m->b = a;
    m->g = b;
    m->fIntensity = (a + b) * 0.5f;
}

static void _Motif10(LightMotif_t* m, uint32_t f)
{
    float l = 0.35f + 0.08f * (_S(10670u * f) + _S(15730u * f));
    // The waves take l from 0.19 to 0.51, so in practice only the lower bound acts.
    l = l < 0.2f ? 0.2f : l > 1.0f ? 1.0f : l;
    float n =
        0.7f + 0.1f * (_S(6790u * f) + 2.0f * _S(7u * f) + _S(14210u * f) + _S(10010u * f) + _S(7770u * f));
    // Red is held to at least 1.2 times green, so the hue cannot turn green when n dips: with l =
    // 0.5 and n = 0.3, red is 0.6.
    float o = _Min(_Max(n, 1.2f * l), 1.0f);
    m->r = o;
    m->g = l;
    m->fIntensity = (l + o) * 0.5f;
}

static void _Motif14(LightMotif_t* m, uint32_t f)
{
    float c = _S(_HalfStepAngle(f, 259u));
    float e = _S(_HalfStepAngle(f, 33288u));
    float h = _S(51870u * f);
    // The squared sines only add light while h can also subtract, so the value lies between about
    // 0.49 and the cap of 1. The colour keeps the fixed ratio 1 : 0.84 : 0.38.
    float g = _Min(1.0f, 0.65f + 0.45f * (0.55f * e * e + 0.55f * c * c + 0.35f * h));
    m->fIntensity = g;
    m->r = g;
    m->g = 0.84f * g;
    m->b = 0.38f * g;
}

static float _Pulse(uint32_t f)
{
    // 1024 units a frame make a full turn in 64 frames; taking the absolute value halves that to
    // one pulse every 32 frames, dark at f = 0 and brightest at f = 16.
    float x = _S(f * 1024u);
    return x < 0.0f ? -x : x;
}

static void _Motif18(LightMotif_t* m, uint32_t f)
{
    _Tint(m, _Pulse(f), 1.0f, -1.0f, -1.0f);
}

static void _Motif22(LightMotif_t* m, uint32_t f)
{
    _Tint(m, _Pulse(f), -1.0f, 0.3f, 1.0f);
}

static void _Motif26(LightMotif_t* m, uint32_t f)
{
    _Tint(m, _Pulse(f), 1.0f, 0.753f, -1.0f);
}

static void _Motif30(LightMotif_t* m, uint32_t f)
{
    // A full turn takes 128 frames. The three components are a third of a turn apart, and each is
    // dark for half of it because negative sines are cut to 0.
    uint32_t b = (f * 512u) & 0xFFFF;
    m->r = _Max(0.0f, _S(b));
    m->g = _Max(0.0f, _S(b + 21845u));
    // The subtraction may wrap below zero; the mask in _S then gives the intended angle, as b = 0
    // becomes 43690.
    m->b = _Max(0.0f, _S(b - 21846u));
    m->fIntensity = 1.0f;
}

// A row ties a motif to the function that computes it and to the ring that records its past
// values. A negative nMotif ends the table.
typedef struct LightMotifGenerator_s
{
    int nMotif;
    void (*pfnGenerate)(LightMotif_t* m, uint32_t f);
    LightMotif_t* pRing;
    int nCycle;
    // The slot to write next. Once the ring has filled, it is also the oldest value.
    int nPos;
} LightMotifGenerator_t;

// One ring for each generator row. Two rows sharing a ring would overwrite each other's history.
static LightMotif_t Light_aRing[8][LIGHT_MAX_CYCLE];

// clang-format off
static LightMotifGenerator_t light_MotifGeneratorTable[] = {
    // motif generator  ring           cycle position
    {2,      _Motif2,   Light_aRing[0], 120,  0},
    {6,      _Motif6,   Light_aRing[1], 150,  0},
    {10,     _Motif10,  Light_aRing[2], 120,  0},
    {14,     _Motif14,  Light_aRing[3], 120,  0},
    {18,     _Motif18,  Light_aRing[4], 120,  0},
    {22,     _Motif22,  Light_aRing[5], 120,  0},
    {26,     _Motif26,  Light_aRing[6], 120,  0},
    {30,     _Motif30,  Light_aRing[7], 180,  0},
    {-1,     NULL,      NULL,           0,    0},
};

// Motifs that are delayed copies of a generated one. nRow is an index into
// light_MotifGeneratorTable, so reordering that table means renumbering here.
static const struct
{
    int nMotif;
    int nOffset; // frames
    int nRow;    // of the generator table
} light_MotifPhaseTable[] = {
    {3, 30, 0},  {4, 60, 0},  {5, 90, 0},
    {7, 30, 1},  {8, 30, 1},  {9, 30, 1},
    {11, 30, 2}, {12, 60, 2}, {13, 90, 2},
    {15, 30, 3}, {16, 60, 3}, {17, 90, 3},
    {19, 30, 4}, {20, 60, 4}, {21, 90, 4},
    {23, 30, 5}, {24, 60, 5}, {25, 90, 5},
    {27, 30, 6}, {28, 60, 6}, {29, 90, 6},
    {31, 30, 7}, {32, 60, 7}, {33, 90, 7}, {34, 120, 7}, {35, 150, 7},
    {-1, 0, 0},
};
// clang-format on

void light_InitMotifTable(void)
{
    // Clearing matters beyond start-up values: several generators never write some components and
    // rely on them being 0. Empty ring slots read as black until the generators reach them.
    memset(Light_aLightMotifTable, 0, sizeof Light_aLightMotifTable);
    memset(Light_aRing, 0, sizeof Light_aRing);
    for (LightMotifGenerator_t* g = light_MotifGeneratorTable; g->nMotif >= 0; g++)
        g->nPos = 0;
}

static void _SetAll(LightMotif_t* m, float v)
{
    m->b = m->g = m->r = m->fIntensity = v;
}

// The lightning motif's value this frame.
static float _Lightning(uint32_t f)
{
    // Returning before the countdown freezes the timing, so a level raised again later resumes
    // where it stopped.
    if (Light_Lightning.fLevel == 0.0f)
        return 0.0f;
    // The decrement comes first, so a countdown of 30 triggers on the 30th call. A flash still
    // under way is replaced by the new one.
    if (--Light_Lightning.nCountdown <= 0)
    {
        Light_Lightning.nCountdown = xmath_RandomRange(Light_Lightning.nMinGap, Light_Lightning.nMaxGap);
        Light_Lightning.nFlashFrames =
            xmath_RandomRange(Light_Lightning.nMinLength, Light_Lightning.nMaxLength);
        Light_Lightning.fFlashStrength = 1.0f;
    }
    if (Light_Lightning.nFlashFrames <= 0)
        return 0.0f;
    Light_Lightning.nFlashFrames--;
    float value = 0.0f;
    // Light appears on odd frames only, which makes the flash strobe. The huge multiplier scatters
    // the angle, so the brightness jumps about between 0 and the current strength.
    if (f & 1)
        value = (_S(f * 123456789u) + 1.0f) * 0.5f * Light_Lightning.fLevel * Light_Lightning.fFlashStrength;
    // The fade also runs on the dark frames: after 10 frames about 0.2 of the strength is left.
    Light_Lightning.fFlashStrength *= 0.85f;
    return value;
}

// Fills the motif table for the current frame. Each call advances the lightning countdown and
// every ring by one step, so a second call in the same frame would speed up the flashes and shift
// the delayed copies.
void light_GenerateMotifs(void)
{
    const uint32_t f = Gameloop_nFrameCounter;
    float flash = _Lightning(f);
    _SetAll(&Light_aLightMotifTable[LIGHT_MOTIF_LIGHTNING], flash);
    Light_fLightningWhiteSat = Light_bLightningEnabled ? flash * Light_Lightning.fWhiteSatScale : 0.0f;

    float l = _Flicker(f);
    // Motifs 37, 38 and 39 share one flicker value, shown as blue, green and grey, so they flicker
    // in step with each other and with motif 2.
    _SetAll(&Light_aLightMotifTable[39], l);
    Light_aLightMotifTable[37].b = Light_aLightMotifTable[37].fIntensity = l;
    Light_aLightMotifTable[38].g = Light_aLightMotifTable[38].fIntensity = l;

    for (LightMotifGenerator_t* g = light_MotifGeneratorTable; g->nMotif >= 0; g++)
    {
        LightMotif_t* m = &Light_aLightMotifTable[g->nMotif];
        g->pfnGenerate(m, f);
        // The value is stored before the position moves on, so the copies below find this frame's
        // value just behind nPos.
        g->pRing[g->nPos] = *m;
        if (++g->nPos >= g->nCycle)
            g->nPos = 0;
    }
    // Runs after all generators because it reads their advanced positions.
    for (int i = 0; light_MotifPhaseTable[i].nMotif >= 0; i++)
    {
        const LightMotifGenerator_t* g = &light_MotifGeneratorTable[light_MotifPhaseTable[i].nRow];
        // nPos now points at the oldest slot, 119 frames back in a 120-frame ring, so a larger
        // offset means a shorter delay: offset 30 reads the value of 89 frames ago, offset 90 that
        // of 29 frames ago.
        int pos = (light_MotifPhaseTable[i].nOffset + g->nPos) % g->nCycle;
        Light_aLightMotifTable[light_MotifPhaseTable[i].nMotif] = g->pRing[pos];
    }
}

// The default state with the given alpha and colour combines (function, factor, local 0, other, invert 0).
static MaterialState_t* _Preset(MaterialState_t* s, int alphaFunction, int alphaFactor, int alphaOther,
                                int colourFunction, int colourFactor, int colourOther)
{
    // Defaults go in first, since only six fields are set here and the rest must not keep old
    // values.
    material_SetStateToDefaults(s);
    s->nAlphaFunction = alphaFunction, s->nAlphaFactor = alphaFactor, s->nAlphaOther = alphaOther;
    s->nColorFunction = colourFunction, s->nColorFactor = colourFactor, s->nColorOther = colourOther;
    return s;
}

// Puts motifs, lightning settings, presets and glow state back to their starting point; values
// given earlier to the lightning setters are lost. Only a failure to register the first preset
// makes it return 0, and the steps after that are then not run.
int light_ModuleInit(void)
{
    light_InitMotifTable();
    Light_Lightning = Light_LightningDefaults;
    Light_bLightningEnabled = 1;
    // Flat iterated colour; texture plus iterated colour; the glow cards' texture times iterated colour.
    MaterialState_t* flat = _Preset(&Light_aPreset[0], 1, 8, 2, 1, 8, 2);
    flat->nAlphaTestReference = 1;
    if (mesh3d_RegisterPreset(flat) == MESH3D_NO_PRESET)
        return 0;
    _Preset(&Light_aPreset[1], 3, 1, 1, 4, 8, 1)->nAlphaTestReference = 1;
    mesh3d_RegisterPreset(&Light_aPreset[1]);
    int glow = mesh3d_RegisterPreset(_Preset(&Light_aPreset[2], 3, 1, 1, 3, 1, 1));
    // A missing glow preset is not fatal; it is recorded as -1.
    Light_nGlowPreset = glow == MESH3D_NO_PRESET ? -1 : glow;
    light_ResetVertexHeap();
    light_SetGlowCardAmbientIntensity(0.0f);
    // The glow texture lay in the texture memory an earlier start filled: a race's launch loads its own.
    light_DropGlowTexture();
    return 1;
}

// Scales the flashes; 0 stops them and freezes their countdown.
void light_SetMotifLightningIntensity(float level)
{
    Light_Lightning.fLevel = level;
}

void light_SetMotifLightningWhiteSat(float value)
{
    Light_Lightning.fWhiteSatScale = value;
}

// The ranges are read when a flash starts, so the countdown and flash already running keep their
// old lengths.
void light_SetLightningMotifFreqDur(int minGap, int maxGap, int minLength, int maxLength)
{
    Light_Lightning.nMinGap = minGap;
    Light_Lightning.nMaxGap = maxGap;
    Light_Lightning.nMinLength = minLength;
    Light_Lightning.nMaxLength = maxLength;
}

// The motif's entry, or NULL for motif 1 and numbers outside the table.
static const LightMotif_t* _Entry(int motif)
{
    // Checks the range only; callers deal with LIGHT_MOTIF_CONSTANT themselves before using the
    // entry.
    return motif >= 0 && motif < LIGHT_NUM_MOTIFS ? &Light_aLightMotifTable[motif] : NULL;
}

// The colour argument is read only for the constant motif. Animated motifs take theirs from this
// frame's table, and a number outside the table gives black.
void light_GetMotifColor(RGBf_t* out, int motif, float scale, const RGBf_t* colour)
{
    const LightMotif_t* m = _Entry(motif);
    if (motif == LIGHT_MOTIF_CONSTANT)
        material_SetRGBf(out, colour->r * scale, colour->g * scale, colour->b * scale);
    else if (m)
        material_SetRGBf(out, m->r * scale, m->g * scale, m->b * scale);
    else
        material_SetRGBf(out, 0.0f, 0.0f, 0.0f);
}

float light_GetMotifIntensity(int motif, float value)
{
    const LightMotif_t* m = _Entry(motif);
    if (motif == LIGHT_MOTIF_CONSTANT)
        return value;
    return m ? value * m->fIntensity : 0.0f;
}

int light_CompareMotifColor(int motif1, float intensity1, const RGBf_t* colour1, int motif2, float intensity2,
                            const RGBf_t* colour2)
{
    if (motif1 != motif2 || intensity1 != intensity2)
        return 0;
    // Animated motifs ignore the light's own colour, so equal motif and intensity already mean
    // equal light. Floats are compared exactly.
    if (motif1 != LIGHT_MOTIF_CONSTANT)
        return 1;
    return colour1->r == colour2->r && colour1->g == colour2->g && colour1->b == colour2->b;
}

// ---- Light records ----

// Scaled colour and its grey level of a motif-1 light.
static void _ScaleConstant(Light_t* l)
{
    // An animated motif's colour changes by the frame, so nothing is worked out ahead for it and
    // the old scaled values stay.
    if (l->nMotif != LIGHT_MOTIF_CONSTANT)
        return;
    material_SetRGBf(&l->ScaledColor, l->Color.r * l->fIntensity, l->Color.g * l->fIntensity,
                     l->Color.b * l->fIntensity);
    l->fSpecIntensity = gutil_RgbToIntensity(l->ScaledColor.r, l->ScaledColor.g, l->ScaledColor.b);
}

// Every cached value of the light stale.
static void _ResetCaches(Light_t* l)
{
    l->pIntersectMesh = NULL;
    // A key one below the current one cannot equal it, which marks the value as not yet computed.
    // The frame number below works the same way.
    l->nIntersectStackKey = Xfm_nStackKey - 1;
    l->nCamSpaceStackKeyPos = Xfm_nCameraKey - 1;
    l->nCamSpaceStackKeyDir = Xfm_nCameraKey - 1;
    l->nModSpaceStackKey = Xfm_nStackKey - 1;
    l->nColorCalcFrame = Gameloop_nFrameCounter - 1;
    // Drops the link to the render record, so a caller that wants one must set it after
    // initialising the light.
    l->pLightRender = NULL;
    _ScaleConstant(l);
}

// Unit direction: normalised unless its squared length is exactly 1.
static void _SetUnit(Vec3_t* out, float dx, float dy, float dz)
{
    float d2 = dx * dx + dy * dy + dz * dz;
    // A zero vector is stored as it is, which avoids dividing by zero. For (3, 0, 4) the squared
    // length is 25, k is 0.2 and the result (0.6, 0, 0.8).
    if (d2 != 1.0f && d2 > 0.0f)
    {
        float k = 1.0f / xmath_sqrt(d2);
        dx *= k, dy *= k, dz *= k;
    }
    out->p[0] = dx, out->p[1] = dy, out->p[2] = dz;
}

// Must run before _ResetCaches, whose scaling step reads the colour, intensity and motif set here.
// Assigning nFlags also clears every other flag.
static void _InitCommon(Light_t* l, int type)
{
    material_SetRGBf(&l->Color, 1.0f, 1.0f, 1.0f);
    l->fIntensity = 1.0f;
    l->nFlags = LIGHT_FLAG_ON;
    l->nType = (uint8_t)type;
    l->nMotif = LIGHT_MOTIF_CONSTANT;
}

void light_InitOmniLight(Light_t* light, float x, float y, float z, float radius, float attenuation)
{
    light->WorldSpacePos.p[0] = x, light->WorldSpacePos.p[1] = y, light->WorldSpacePos.p[2] = z;
    light->fWorldSpaceRadius = radius;
    light->fRadialAttenuation = attenuation;
    _InitCommon(light, LIGHT_TYPE_OMNI);
    _ResetCaches(light);
}

// Position, radius and attenuation are not written and keep whatever the record held.
void light_InitDirLight(Light_t* light, float dx, float dy, float dz)
{
    _SetUnit(&light->WorldSpaceDir, dx, dy, dz);
    _InitCommon(light, LIGHT_TYPE_DIRECTIONAL);
    _ResetCaches(light);
}

void light_InitSpotLight(Light_t* light, float x, float y, float z, float dx, float dy, float dz,
                         float radius, float attenuation)
{
    light_InitOmniLight(light, x, y, z, radius, attenuation);
    _SetUnit(&light->WorldSpaceDir, dx, dy, dz);
    // Has to follow light_InitOmniLight, which stores the omni type.
    light->nType = LIGHT_TYPE_SPOT;
    light->nSpotFocusCode = 4;
}

int light_MakesMeshLight(const Mesh3dLightDef_t* def)
{
    // Must accept the same types as light_InitFromMeshLightDef, which makes no light for others.
    return def->nType == LIGHT_TYPE_OMNI || def->nType == LIGHT_TYPE_SPOT;
}

// Builds the light at the origin, a spot facing along +x, then copies the definition over the
// defaults. An unsupported type leaves the light untouched. NULL is also returned for a light that
// was made when its definition has no render record.
LightRender_t* light_InitFromMeshLightDef(void* owner, Light_t* light, Mesh3dLightDef_t* def)
{
    (void)owner;
    if (def->nType == LIGHT_TYPE_OMNI)
        light_InitOmniLight(light, 0.0f, 0.0f, 0.0f, def->fWorldspaceRadius, def->fRadialAttenuation);
    else if (def->nType == LIGHT_TYPE_SPOT)
        light_InitSpotLight(light, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, def->fWorldspaceRadius,
                            def->fRadialAttenuation);
    else
        return NULL; // no light of another type is made from a mesh
    light->Color = def->Color;
    light->fIntensity = def->fIntensity;
    light->nMotif = def->nMotif;
    light->nSpotFocusCode = def->nSpotFocusCode;
    light->nId = def->nId;
    // Repeated because the initialiser scaled its default white; it needs the motif, colour and
    // intensity copied above.
    _ScaleConstant(light);
    // Set last, as the initialiser cleared it. The render record is pointed back at the light, so
    // the light must stay at this address while the record is in use.
    light->pLightRender = def->pLightRender;
    if (def->pLightRender)
        def->pLightRender->pLight = light;
    return def->pLightRender;
}

// The colour is recomputed at the next use.
static void _ColourChanged(Light_t* l, int grey)
{
    // Constant lights are rescaled at once. With grey 0 the previous fSpecIntensity is put back
    // after the rescale.
    if (l->nMotif == LIGHT_MOTIF_CONSTANT)
    {
        float spec = l->fSpecIntensity;
        _ScaleConstant(l);
        if (!grey)
            l->fSpecIntensity = spec;
    }
    l->nColorCalcFrame = Gameloop_nFrameCounter - 1;
}

void light_SetIntensity(Light_t* light, float intensity)
{
    light->fIntensity = intensity;
    _ColourChanged(light, 1);
}

void light_SetColor(Light_t* light, float red, float green, float blue)
{
    material_SetRGBf(&light->Color, red, green, blue);
    _ColourChanged(light, 1);
}

// Sets both values before a single rescale, so no mix of new colour and old intensity is ever
// computed.
void light_SetColorAndIntensity(Light_t* light, float intensity, float red, float green, float blue)
{
    material_SetRGBf(&light->Color, red, green, blue);
    light->fIntensity = intensity;
    _ColourChanged(light, 1);
}

void light_SetMotif(Light_t* light, int motif)
{
    // The number is cut to 8 bits. Switching to the constant motif rescales the colour but keeps
    // the existing fSpecIntensity.
    light->nMotif = (uint8_t)motif;
    _ColourChanged(light, 0);
}

void light_SetDirection(Light_t* light, float dx, float dy, float dz)
{
    _SetUnit(&light->WorldSpaceDir, dx, dy, dz);
    // Only the values that depend on direction are made stale; the camera-space position key
    // stays, since the light has not moved.
    light->nCamSpaceStackKeyDir = Xfm_nCameraKey - 1;
    light->nModSpaceStackKey = Xfm_nStackKey - 1;
}

void light_SetSpotLightTarget(Light_t* light, float x, float y, float z)
{
    // The stored direction points from the target back to the light: a light at (0, 10, 0) aimed
    // at the origin gets (0, 1, 0). It uses the current position, so moving the light afterwards
    // calls for aiming it again.
    light_SetDirection(light, light->WorldSpacePos.p[0] - x, light->WorldSpacePos.p[1] - y,
                       light->WorldSpacePos.p[2] - z);
}

void light_SetSpotFocusCode(Light_t* light, int code)
{
    light->nSpotFocusCode = (uint8_t)code;
}

void light_SetId(Light_t* light, uint32_t id)
{
    light->nId = id;
}

// Changes the on bit alone and leaves the other flags and the cached values as they are.
void light_TurnOn(Light_t* light, int on)
{
    if (on)
        light->nFlags |= LIGHT_FLAG_ON;
    else
        light->nFlags &= (uint8_t)~LIGHT_FLAG_ON;
}

void light_Draw(Light_t* light)
{
    (void)light;
}
