// Texture memory: places, downloads and selects textures with the fewest board calls.
//
// Texture memory: a stack of texture definitions over a bump allocator per texture unit, downloads through
// the board library, and selection filtered through shadow copies of every per-unit texture state.
#include "vornt/engine3d/tmem.h"

#include "vornt/engine3d/init3dfx.h"
#include "vornt/base/obsys.h"

#include <cstring>
#include <strings.h>

#define TMEM_BOUNDARY 0x200000u // a texture never straddles this address of a unit's memory
#define TMEM_LOD_BIAS -0.8f
#define TMEM_FALLBACK_NAME "tdummyTex10"
#define TMEM_RED_1555 0xFC00

TexDef_t Tmem_aTexDef[TMEM_MAX_TEXDEFS];
const float Tmem_afTexScale_S[7] = {256.0f, 256.0f, 256.0f, 256.0f, 128.0f, 64.0f, 32.0f};
const float Tmem_afTexScale_T[7] = {32.0f, 64.0f, 128.0f, 256.0f, 256.0f, 256.0f, 256.0f};
int Tmem_nTMUCount;
uint32_t tmem_anFreePtr[TMEM_MAX_TMUS];
int Tmem_bDisableMipmapping;

static void _PrintNothing(const char*, ...) {}
void (*Tmem_pfnPrint)(const char* format, ...) = _PrintNothing;

static int Tmem_nNext; // index of the next free entry
static TexDef_t* Tmem_pCurrent;
static const FxU16 Tmem_aFallbackTexels[4] = {TMEM_RED_1555, TMEM_RED_1555, TMEM_RED_1555, TMEM_RED_1555};

// What each unit was last sent; -1 (or bSource 0) when unknown.
typedef struct
{
    int nClamp; // (tileT != 0) * 2 + (tileS != 0)
    int nMipmapMode;
    int bLodBlend;
    int bSource;
    uint32_t nSourceStart;
    int nSourceEvenOdd;
    const GrTexInfo* pSourceInfo;
    int anCombine[6];
} TmuShadow_t;

static TmuShadow_t Tmem_aShadow[TMEM_MAX_TMUS];
static const uint32_t* Tmem_pLastPalette;

// Shadow state ---------------------------------------------------------------------------------------------

void tmem_InvalidateCacheState(void)
{
    Tmem_pCurrent = NULL;
    Tmem_pLastPalette = NULL;
    for (TmuShadow_t& u : Tmem_aShadow)
    {
        u.nClamp = -1;
        u.bSource = 0;
    }
}

static void _InvalidateSources(void)
{
    for (TmuShadow_t& u : Tmem_aShadow)
        u.bSource = 0;
}

static void _InvalidateAll(void)
{
    tmem_InvalidateCacheState();
    for (TmuShadow_t& u : Tmem_aShadow)
    {
        u.nMipmapMode = u.bLodBlend = -1;
        for (int& a : u.anCombine)
            a = -1;
    }
}

static void _MipMapMode(int tmu, int mode, int lodBlend)
{
    TmuShadow_t* u = &Tmem_aShadow[tmu];
    if (u->nMipmapMode == mode && u->bLodBlend == lodBlend)
        return;
    u->nMipmapMode = mode;
    u->bLodBlend = lodBlend;
    grTexMipMapMode(tmu, mode, lodBlend);
}

static void _Source(int tmu, uint32_t start, int evenOdd, GrTexInfo* info)
{
    TmuShadow_t* u = &Tmem_aShadow[tmu];
    if (u->bSource && u->nSourceStart == start && u->nSourceEvenOdd == evenOdd && u->pSourceInfo == info)
        return;
    u->bSource = 1;
    u->nSourceStart = start;
    u->nSourceEvenOdd = evenOdd;
    u->pSourceInfo = info;
    grTexSource(tmu, start, evenOdd, info);
}

static void _Clamp(int tmu, int code)
{
    if (Tmem_aShadow[tmu].nClamp == code)
        return;
    Tmem_aShadow[tmu].nClamp = code;
    grTexClampMode(tmu, (code & 1) ? GR_TEXTURECLAMP_WRAP : GR_TEXTURECLAMP_CLAMP,
                   (code & 2) ? GR_TEXTURECLAMP_WRAP : GR_TEXTURECLAMP_CLAMP);
}

void tmem_TexCombine(int tmu, int rgbFunction, int rgbFactor, int alphaFunction, int alphaFactor,
                     int rgbInvert, int alphaInvert)
{
    const int args[6] = {rgbFunction, rgbFactor, alphaFunction, alphaFactor, rgbInvert, alphaInvert};
    int* shadow = Tmem_aShadow[tmu].anCombine;
    if (memcmp(shadow, args, sizeof args) == 0)
        return;
    memcpy(shadow, args, sizeof args);
    grTexCombine(tmu, rgbFunction, rgbFactor, alphaFunction, alphaFactor, rgbInvert, alphaInvert);
}

void tmem_SetTexCombineMode(int rgbFunction, int rgbFactor, int alphaFunction, int alphaFactor, int rgbInvert,
                            int alphaInvert)
{
    if (Tmem_nTMUCount >= 2)
        tmem_TexCombine(GR_TMU0, rgbFunction, rgbFactor, alphaFunction, alphaFactor, rgbInvert, alphaInvert);
}

// Unit set-up -----------------------------------------------------------------------------------------------

// The settings no selection changes: detail, filters, LOD bias, addressing, NCC table.
static void _SendFixedSetup(int tmu)
{
    grTexDetailControl(tmu, 0, 0, 1.0f);
    grTexFilterMode(tmu, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
    grTexLodBiasValue(tmu, TMEM_LOD_BIAS);
    grTexMultibase(tmu, FXFALSE);
    grTexNCCTable(tmu, GR_TEXTABLE_NCC0);
}

void tmem_SendAll(void)
{
    _InvalidateAll();
    for (int tmu = 0; tmu < Tmem_nTMUCount; tmu++)
        _SendFixedSetup(tmu);
}

void tmem_ReleaseAll(void)
{
    Tmem_nNext = 0;
    for (int tmu = 0; tmu < TMEM_MAX_TMUS; tmu++)
        tmem_anFreePtr[tmu] = (uint32_t)Init3dfx_anTMUMinAddress[tmu];
    _InvalidateAll();
}

void tmem_Init(void)
{
    tmem_ReleaseAll();
    Tmem_nTMUCount = Init3dfx_nTMUCount < TMEM_MAX_TMUS ? Init3dfx_nTMUCount : TMEM_MAX_TMUS;
    for (int tmu = 0; tmu < Tmem_nTMUCount; tmu++)
    {
        tmem_TexCombine(tmu, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_FUNCTION_LOCAL,
                        GR_COMBINE_FACTOR_ZERO, FXFALSE, FXFALSE);
        _MipMapMode(tmu, GR_MIPMAP_NEAREST, FXTRUE);
        _SendFixedSetup(tmu);
    }
    tmem_LoadTexture(TMEM_FALLBACK_NAME, 2, 2, GR_TEXFMT_ARGB_1555, Tmem_aFallbackTexels, GR_TMU0, NULL);
}

TexDef_t* tmem_GetCurrentTexdef(void)
{
    return Tmem_pCurrent;
}

int tmem_GetFreeMem(int tmu)
{
    if (tmu < 0 || tmu >= TMEM_MAX_TMUS)
        return 0;
    return Init3dfx_anTMUMaxAddress[tmu] - (int)tmem_anFreePtr[tmu];
}

// Marks -----------------------------------------------------------------------------------------------------

int tmem_obsys_GetBlock(void)
{
    return Tmem_nNext;
}

void tmem_obsys_ReleaseBlock(int mark, void* arenaMark)
{
    if (mark < 0 || mark > Tmem_nNext)
        return;
    Tmem_nNext = mark;
    for (int tmu = 0; tmu < TMEM_MAX_TMUS; tmu++)
    {
        const TMUTexInfo_t* below = mark > 0 ? &Tmem_aTexDef[mark - 1].aTMUTexInfo[tmu] : NULL;
        tmem_anFreePtr[tmu] =
            below ? below->nTmemStartAddress + below->nTextureBytes : (uint32_t)Init3dfx_anTMUMinAddress[tmu];
    }
    if (Tmem_pCurrent && Tmem_pCurrent >= &Tmem_aTexDef[mark])
        Tmem_pCurrent = NULL;
    _InvalidateSources();
    // A palette downloaded from the arena memory being released may be overwritten there.
    if (arenaMark && Tmem_pLastPalette && (const void*)Tmem_pLastPalette >= arenaMark)
        Tmem_pLastPalette = NULL;
}

TexDef_t* tmem_FindTexture(const char* name)
{
    for (int i = 0; i < Tmem_nNext; i++)
        if (strcasecmp(Tmem_aTexDef[i].szObName, name) == 0)
            return &Tmem_aTexDef[i];
    return NULL;
}

// Loading ---------------------------------------------------------------------------------------------------

// 1 for the texel formats the board draws (not YIQ, not the reserved codes).
static int _DrawableFormat(int format)
{
    switch (format)
    {
        case GR_TEXFMT_RGB_332:
        case GR_TEXFMT_ALPHA_8:
        case GR_TEXFMT_INTENSITY_8:
        case GR_TEXFMT_ALPHA_INTENSITY_44:
        case GR_TEXFMT_P_8:
        case GR_TEXFMT_ARGB_8332:
        case GR_TEXFMT_RGB_565:
        case GR_TEXFMT_ARGB_1555:
        case GR_TEXFMT_ARGB_4444:
        case GR_TEXFMT_ALPHA_INTENSITY_88:
        case GR_TEXFMT_AP_88:
            return 1;
        default:
            return 0;
    }
}

static int _Log2(unsigned v)
{
    int n = 0;
    while (v > 1)
        v >>= 1, n++;
    return n;
}

// The level codes of a texture of that size; 0 when the board cannot take it (sides powers of two up to 256,
// at most 8:1). *pChainEnd: the smallest level of a full chain.
static int _DeriveLods(unsigned width, unsigned height, GrTexInfo* info, int* pChainEnd)
{
    if (width == 0 || height == 0 || width > 256 || height > 256 || (width & (width - 1)) ||
        (height & (height - 1)))
        return 0;
    unsigned longer = width >= height ? width : height, shorter = width >= height ? height : width;
    int k = _Log2(longer / shorter);
    if (k > 3)
        return 0;
    info->largeLod = GR_LOD_1 - _Log2(longer);
    info->aspectRatio = width >= height ? GR_ASPECT_1x1 - k : GR_ASPECT_1x1 + k;
    *pChainEnd = GR_LOD_1 - k;
    return 1;
}

static void _NoteAlpha(const TexDef_t* def);

// Takes the next entry for a texture (before any memory is placed); NULL with a diagnostic when the texture
// is not one the board can take or the table is full.
static TexDef_t* _NewEntry(const char* name, unsigned width, unsigned height, int format, const void* data,
                           const uint32_t* palette, int bChain)
{
    GrTexInfo info;
    int chainEnd;
    if (!_DeriveLods(width, height, &info, &chainEnd))
    {
        Tmem_pfnPrint("tmem: %s is %ux%u, a size the board cannot take; not loaded.\n", name, width, height);
        return NULL;
    }
    if (!_DrawableFormat(format))
    {
        Tmem_pfnPrint("tmem: %s has texel format %d, which the board cannot draw; not loaded.\n", name,
                      format);
        return NULL;
    }
    if (Tmem_nNext >= TMEM_MAX_TEXDEFS)
    {
        Tmem_pfnPrint("tmem: all %d texture definitions in use; %s not loaded.\n", TMEM_MAX_TEXDEFS, name);
        return NULL;
    }
    TexDef_t* def = &Tmem_aTexDef[Tmem_nNext++];
    memset(def, 0, sizeof(*def));
    memcpy(def->szObName, name, strnlen(name, sizeof(def->szObName) - 1));
    def->nWidth = width;
    def->nHeight = height;
    def->pPalette = palette;
    info.smallLod = bChain ? chainEnd : info.largeLod;
    info.format = format;
    info.data = (void*)data;
    def->TexInfo = info;
    _NoteAlpha(def);
    for (int tmu = 0; tmu < TMEM_MAX_TMUS; tmu++)
        def->aTMUTexInfo[tmu].nTmemStartAddress = tmem_anFreePtr[tmu];
    return def;
}

// ---- Where each texture's texels have alpha ----
// The board keeps only the texels it was sent; an alpha test that a texture's texels cannot pass anywhere
// a triangle samples them lets that triangle be passed over. So each entry keeps, per level, the box of the
// texels with at least each of the alphas 17 j (j = 1..15, the steps of four-bit alpha), taken from the
// texels whenever they are sent.

#define TMEM_ALPHA_STEPS 16
typedef struct TmemAlpha_s
{
    int bKnown; // 0: no texels, or of a format whose alpha is not read here (every texel may pass)
    int16_t aBox[GR_LOD_1 + 1][TMEM_ALPHA_STEPS][4]; // x0, y0, x1, y1; empty when x0 > x1
} TmemAlpha_t;
static TmemAlpha_t Tmem_aAlpha[TMEM_MAX_TEXDEFS];

// The alpha of texel v of a format, -1 when not read here. Formats without alpha are not: every texel may
// pass, which is what an unknown box says, and their texels need no reading (the movie's paletted frames are
// sent every frame).
static int _TexelAlpha(int format, unsigned v)
{
    switch (format)
    {
        case GR_TEXFMT_ALPHA_8:
            return (int)v;
        case GR_TEXFMT_ALPHA_INTENSITY_44:
            return (int)(v >> 4) * 17;
        case GR_TEXFMT_ARGB_8332:
        case GR_TEXFMT_ALPHA_INTENSITY_88:
        case GR_TEXFMT_AP_88:
            return (int)(v >> 8);
        case GR_TEXFMT_ARGB_1555:
            return (v & 0x8000) ? 255 : 0;
        case GR_TEXFMT_ARGB_4444:
            return (int)(v >> 12) * 17;
        default:
            return -1;
    }
}

// Takes the alpha boxes of the entry from the texels it is sent with.
static void _NoteAlpha(const TexDef_t* def)
{
    TmemAlpha_t* a = &Tmem_aAlpha[def - Tmem_aTexDef];
    const GrTexInfo* info = &def->TexInfo;
    a->bKnown = info->data && _TexelAlpha(info->format, 0) >= 0 && info->largeLod >= GR_LOD_256 &&
                info->largeLod <= info->smallLod && info->smallLod <= GR_LOD_1;
    if (!a->bKnown)
        return;
    const int wide = info->format >= GR_TEXFMT_ARGB_8332;
    const uint8_t* src = (const uint8_t*)info->data;
    int w = (int)def->nWidth, h = (int)def->nHeight;
    for (int lod = info->largeLod; lod <= info->smallLod; lod++)
    {
        int16_t(*box)[4] = a->aBox[lod];
        for (int j = 0; j < TMEM_ALPHA_STEPS; j++)
            box[j][0] = (int16_t)w, box[j][1] = (int16_t)h, box[j][2] = -1, box[j][3] = -1;
        // Each texel in the box of its own step, then each step's box grown by those of the steps above.
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++, src += 1 + wide)
            {
                const int alpha = _TexelAlpha(info->format, wide ? (unsigned)(src[0] | src[1] << 8) : src[0]);
                int16_t* b = box[alpha / 17];
                b[0] = x < b[0] ? (int16_t)x : b[0], b[1] = y < b[1] ? (int16_t)y : b[1];
                b[2] = x > b[2] ? (int16_t)x : b[2], b[3] = y > b[3] ? (int16_t)y : b[3];
            }
        for (int j = TMEM_ALPHA_STEPS - 2; j >= 0; j--)
            for (int c = 0; c < 2; c++)
            {
                box[j][c] = box[j + 1][c] < box[j][c] ? box[j + 1][c] : box[j][c];
                box[j][c + 2] = box[j + 1][c + 2] > box[j][c + 2] ? box[j + 1][c + 2] : box[j][c + 2];
            }
        w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1;
    }
}

int tmem_AlphaBox(const TexDef_t* def, int lod, int bound, int box[4])
{
    if (!def || def < Tmem_aTexDef || def >= Tmem_aTexDef + TMEM_MAX_TEXDEFS || bound < 0)
        return 0;
    const TmemAlpha_t* a = &Tmem_aAlpha[def - Tmem_aTexDef];
    if (!a->bKnown || lod < def->TexInfo.largeLod || lod > def->TexInfo.smallLod)
        return 0;
    // Alpha above bound is at least 17 j for the largest such j that 17 j <= bound + 1.
    const int j = bound + 1 >= 255 ? TMEM_ALPHA_STEPS - 1 : (bound + 1) / 17;
    for (int c = 0; c < 4; c++)
        box[c] = a->aBox[lod][j][c];
    return 1;
}

static uint32_t _Bytes(TexDef_t* def, int evenOdd)
{
    return (grTexTextureMemRequired(evenOdd, &def->TexInfo) + 7) & ~7u;
}

// Where an image of bytes would start on a unit: the free pointer, or the boundary when it would cross it.
static uint32_t _Start(int tmu, uint32_t bytes)
{
    uint32_t start = tmem_anFreePtr[tmu];
    if (start < TMEM_BOUNDARY && start + bytes > TMEM_BOUNDARY)
        start = TMEM_BOUNDARY;
    return start;
}

// Bytes left on the unit after the image, or -1 when it does not fit; *pWaste: bytes skipped at the boundary.
static long long _Left(int tmu, uint32_t bytes, long long* pWaste)
{
    if (tmu >= Tmem_nTMUCount)
        return -1;
    uint32_t start = _Start(tmu, bytes);
    long long left = (long long)Init3dfx_anTMUMaxAddress[tmu] - bytes - start;
    if (pWaste)
        *pWaste = (long long)start - tmem_anFreePtr[tmu];
    return left >= 0 ? left : -1;
}

// The unit for a single image: the one asked for, or the better of those that fit; -1 when none.
static int _ChooseTmu(int tmu, uint32_t bytes)
{
    if (tmu >= 0)
        return _Left(tmu, bytes, NULL) >= 0 ? tmu : -1;
    long long waste[2] = {0, 0};
    long long left0 = _Left(0, bytes, &waste[0]), left1 = _Left(1, bytes, &waste[1]);
    if (left0 < 0 || left1 < 0)
        return left0 >= 0 ? 0 : left1 >= 0 ? 1 : -1;
    if (waste[0] != waste[1])
        return waste[1] < waste[0];
    return left1 > left0; // the unit with more room (the image is the same size on both)
}

// The unit for the even levels of a split chain; -1 when the halves do not both fit.
static int _ChooseSplit(uint32_t evenBytes, uint32_t oddBytes)
{
    long long wEven[2] = {0, 0}, wOdd[2] = {0, 0};
    long long even0 = _Left(0, evenBytes, &wEven[0]), even1 = _Left(1, evenBytes, &wEven[1]);
    long long odd0 = _Left(0, oddBytes, &wOdd[0]), odd1 = _Left(1, oddBytes, &wOdd[1]);
    if ((even0 < 0 && even1 < 0) || (odd0 < 0 && odd1 < 0) || (even0 < 0 && odd0 < 0) ||
        (even1 < 0 && odd1 < 0))
        return -1;
    if (even0 < 0)
        return 1;
    if (even1 < 0 || odd0 < 0)
        return 0;
    if (odd1 < 0)
        return 1;
    long long a = wEven[0] + wOdd[1], b = wEven[1] + wOdd[0];
    if (a != b)
        return b < a;
    return even1 > even0;
}

// Places the masked levels on the unit and downloads them when there is image data.
static void _Download(TexDef_t* def, int tmu, int evenOdd, uint32_t bytes)
{
    uint32_t start = _Start(tmu, bytes);
    if (start != tmem_anFreePtr[tmu])
    {
        Tmem_pfnPrint("WARNING: 2MB texture boundary crossed in TMU %i.\n", tmu);
        Tmem_pfnPrint("         %i bytes wasted.\n", (int)(start - tmem_anFreePtr[tmu]));
    }
    TMUTexInfo_t* t = &def->aTMUTexInfo[tmu];
    t->nTmemStartAddress = start;
    t->nTextureBytes = bytes;
    t->nEvenOdd = evenOdd;
    if (def->TexInfo.data)
        grTexDownloadMipMap(tmu, start, evenOdd, &def->TexInfo);
    tmem_anFreePtr[tmu] = start + bytes;
}

static TexDef_t* _NoMemory(int mark, const char* name)
{
    Tmem_pfnPrint("\nError:  Couldn't load a texture!  No memory! %s \n", name);
    Tmem_nNext = mark; // the entry goes back; nothing was placed, so the free pointers are as they were
    return NULL;
}

TexDef_t* tmem_LoadTexture(const char* name, unsigned width, unsigned height, int format, const void* data,
                           int tmu, const uint32_t* palette)
{
    int mark = tmem_obsys_GetBlock();
    TexDef_t* def = _NewEntry(name, width, height, format, data, palette, 0);
    if (!def)
        return NULL;
    uint32_t bytes = _Bytes(def, GR_MIPMAPLEVELMASK_BOTH);
    int unit = _ChooseTmu(tmu, bytes);
    if (unit < 0)
        return _NoMemory(mark, name);
    _Download(def, unit, GR_MIPMAPLEVELMASK_BOTH, bytes);
    def->nTmuLoadIndex = unit;
    return def;
}

TexDef_t* tmem_LoadTextureTwins(const char* name, unsigned width, unsigned height, int format,
                                const void* data, const uint32_t* palette)
{
    int mark = tmem_obsys_GetBlock();
    TexDef_t* def = _NewEntry(name, width, height, format, data, palette, 0);
    if (!def)
        return NULL;
    uint32_t bytes = _Bytes(def, GR_MIPMAPLEVELMASK_BOTH);
    if (_ChooseTmu(GR_TMU0, bytes) < 0 || _ChooseTmu(GR_TMU1, bytes) < 0)
        return _NoMemory(mark, name);
    _Download(def, GR_TMU0, GR_MIPMAPLEVELMASK_BOTH, bytes);
    _Download(def, GR_TMU1, GR_MIPMAPLEVELMASK_BOTH, bytes);
    def->nTmuLoadIndex = TMEM_TWINS;
    return def;
}

TexDef_t* tmem_LoadMipmap(const char* name, unsigned width, unsigned height, int format, const void* data,
                          const uint32_t* palette)
{
    if (Tmem_nTMUCount < 2)
        return tmem_LoadTexture(name, width, height, format, data, -1, palette);
    int mark = tmem_obsys_GetBlock();
    TexDef_t* def = _NewEntry(name, width, height, format, data, palette, 1);
    if (!def)
        return NULL;
    uint32_t evenBytes = _Bytes(def, GR_MIPMAPLEVELMASK_EVEN), oddBytes = _Bytes(def, GR_MIPMAPLEVELMASK_ODD);
    int evenUnit = _ChooseSplit(evenBytes, oddBytes);
    if (evenUnit < 0)
        return _NoMemory(mark, name);
    _Download(def, evenUnit, GR_MIPMAPLEVELMASK_EVEN, evenBytes);
    _Download(def, evenUnit ^ 1, GR_MIPMAPLEVELMASK_ODD, oddBytes);
    def->nTmuLoadIndex = TMEM_SPLIT;
    def->bOddLODsOnTMU0 = evenUnit == GR_TMU1;
    return def;
}

void tmem_Replace(TexDef_t* def, const void* data)
{
    def->TexInfo.data = (void*)data;
    _NoteAlpha(def);
    if (!data)
        return;
    for (int tmu = 0; tmu < TMEM_MAX_TMUS; tmu++)
    {
        const TMUTexInfo_t* t = &def->aTMUTexInfo[tmu];
        if (t->nTextureBytes)
            grTexDownloadMipMap(tmu, t->nTmemStartAddress, t->nEvenOdd, &def->TexInfo);
    }
}

void tmem_PaletteChange(TexDef_t* def, const uint32_t* palette)
{
    def->pPalette = palette;
    if (palette == Tmem_pLastPalette)
        Tmem_pLastPalette = NULL;
}

// Selection -------------------------------------------------------------------------------------------------

static void _Palette(const TexDef_t* def)
{
    if (!def->pPalette || def->pPalette == Tmem_pLastPalette)
        return;
    for (int tmu = 0; tmu < Tmem_nTMUCount; tmu++)
        grTexDownloadTable(tmu, GR_TEXTABLE_PALETTE, (void*)def->pPalette);
    Tmem_pLastPalette = def->pPalette;
}

// The unit whose clamp mode stands for the definition's.
static int _TileUnit(const TexDef_t* def)
{
    return def->nTmuLoadIndex == TMEM_TMU1 ? GR_TMU1 : GR_TMU0;
}

void tmem_GetTileMode(const TexDef_t* def, int* tileS, int* tileT)
{
    int code = def ? Tmem_aShadow[_TileUnit(def)].nClamp : 0;
    if (code < 0)
        code = 0;
    *tileS = code & 1;
    *tileT = (code >> 1) & 1;
}

void tmem_SetTileMode(const TexDef_t* def, int tileS, int tileT)
{
    if (!def)
        return;
    int code = (tileT != 0) * 2 + (tileS != 0);
    if (def->nTmuLoadIndex == TMEM_TWINS || def->nTmuLoadIndex == TMEM_SPLIT)
    {
        _Clamp(GR_TMU0, code);
        _Clamp(GR_TMU1, code);
    }
    else
    {
        _Clamp(def->nTmuLoadIndex, code);
    }
}

int tmem_Select(TexDef_t* def)
{
    if (!def)
        return 0;
    if (def == Tmem_pCurrent)
        return def->nTmuSelIndex;
    Tmem_pCurrent = def;
    int load = def->nTmuLoadIndex;
    if (load == TMEM_SPLIT && Tmem_bDisableMipmapping)
    {
        // The unit holding the largest level, which is the one drawn without mip-mapping.
        int oddLargest = def->TexInfo.largeLod & 1;
        load = oddLargest == (def->bOddLODsOnTMU0 != 0) ? GR_TMU0 : GR_TMU1;
    }
    if (load == TMEM_SPLIT)
    {
        for (int tmu = 0; tmu < TMEM_MAX_TMUS; tmu++)
        {
            const TMUTexInfo_t* t = &def->aTMUTexInfo[tmu];
            _Source(tmu, t->nTmemStartAddress, t->nEvenOdd, &def->TexInfo);
            _MipMapMode(tmu, GR_MIPMAP_NEAREST, FXTRUE);
        }
        int factor =
            def->bOddLODsOnTMU0 ? GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION : GR_COMBINE_FACTOR_LOD_FRACTION;
        tmem_TexCombine(GR_TMU0, GR_COMBINE_FUNCTION_BLEND, factor, GR_COMBINE_FUNCTION_BLEND, factor,
                        FXFALSE, FXFALSE);
        _Palette(def);
        def->nTmuSelIndex = TMEM_SPLIT;
        return TMEM_SPLIT;
    }
    if (load == TMEM_TWINS)
        load = GR_TMU0;
    for (int tmu = 0; tmu < Tmem_nTMUCount; tmu++)
        _MipMapMode(tmu, GR_MIPMAP_DISABLE, FXFALSE);
    _Source(load, def->aTMUTexInfo[load].nTmemStartAddress, GR_MIPMAPLEVELMASK_BOTH, &def->TexInfo);
    _Palette(def);
    if (!(def->nFlags & TMEM_FLAG_OWN_COMBINE))
    {
        if (load == GR_TMU1)
            tmem_TexCombine(GR_TMU0, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE,
                            GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, FXFALSE, FXFALSE);
        else
            tmem_TexCombine(GR_TMU0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO,
                            GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, FXFALSE, FXFALSE);
    }
    def->nTmuSelIndex = load;
    return load;
}

void tmem_SelectTextureTwins(TexDef_t* def)
{
    if (!def)
        return;
    if (def->nTmuLoadIndex != TMEM_TWINS || Tmem_nTMUCount < 2)
    {
        tmem_Select(def);
        return;
    }
    for (int tmu = 0; tmu < TMEM_MAX_TMUS; tmu++)
    {
        _Source(tmu, def->aTMUTexInfo[tmu].nTmemStartAddress, GR_MIPMAPLEVELMASK_BOTH, &def->TexInfo);
        _MipMapMode(tmu, GR_MIPMAP_DISABLE, FXFALSE);
    }
    _Palette(def);
    def->nTmuSelIndex = TMEM_TWINS;
    // The units no longer hold what the current texture's selection set: selecting it again must reach
    // the board.
    Tmem_pCurrent = NULL;
}

// The object loader's texture handlers ----------------------------------------------------------------------

static void* _ObFind(const char* name)
{
    return tmem_FindTexture(name);
}

static void* _ObLoad(const char* name, unsigned width, unsigned height, int format, const void* texels,
                     int tmu, const unsigned* palette)
{
    return tmem_LoadTexture(name, width, height, format, texels, tmu, palette);
}

static void* _ObLoadTwins(const char* name, unsigned width, unsigned height, int format, const void* texels,
                          const unsigned* palette)
{
    return tmem_LoadTextureTwins(name, width, height, format, texels, palette);
}

static void* _ObLoadMipmap(const char* name, unsigned width, unsigned height, int format, const void* texels,
                           const unsigned* palette)
{
    return tmem_LoadMipmap(name, width, height, format, texels, palette);
}

static int _ObLoadIndex(const void* def)
{
    return ((const TexDef_t*)def)->nTmuLoadIndex;
}

int tmem_ModuleInit(void)
{
    Tmem_bDisableMipmapping = 0;
    Tmem_nNext = 0;
    Tmem_pCurrent = NULL;
    Obsys_Hooks.pfnFindTexture = _ObFind;
    Obsys_Hooks.pfnLoadTexture = _ObLoad;
    Obsys_Hooks.pfnLoadTextureTwins = _ObLoadTwins;
    Obsys_Hooks.pfnLoadMipmap = _ObLoadMipmap;
    Obsys_Hooks.pfnTextureLoadIndex = _ObLoadIndex;
    Obsys_Hooks.pfnGetBlock = tmem_obsys_GetBlock;
    Obsys_Hooks.pfnReleaseBlock = tmem_obsys_ReleaseBlock;
    Obsys_Hooks.pfnInvalidateCacheState = tmem_InvalidateCacheState;
    return 1;
}
