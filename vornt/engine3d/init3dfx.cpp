// Starts the 3D board in one of four video modes and records what the renderer needs to know of it.
//
// 3D board start-up: opens the board library in one of four video modes (mode 1 is the arcade monitor's
// 512x400), checks the board and records the facts the renderer needs.
#include "vornt/engine3d/init3dfx.h"

#include "platform/glide/glide.h"
#include "vornt/engine3d/glidestall.h"
#include "vornt/engine3d/material.h"

#include <cstring>

int Init3dfx_nResCode = -1;
int Init3dfx_nHorizontalPixels;
int Init3dfx_nVerticalPixels;
int Init3dfx_nBitsPerPixel;
int Init3dfx_nMonitorType;
int Init3dfx_nFBIMemBytes;
int Init3dfx_nFBIRev;
int Init3dfx_nTMUCount;
int Init3dfx_anTMUMemBytes[2];
int Init3dfx_anTMURev[2];
int Init3dfx_anTMUMinAddress[2];
int Init3dfx_anTMUMaxAddress[2];

static int Init3dfx_bGlideInitialized;
static int Init3dfx_bWindowOpen;

// One video mode: resolution code, custom timing, size, bits per pixel, monitor type.
typedef struct
{
    int nResolution;
    int bCustomTiming;
    int nHorizontal;
    int nVertical;
    int nBitsPerPixel;
    int nMonitorType;
} Init3dfxMode_t;

static const Init3dfxMode_t Init3dfx_aModes[] = {
    {GR_RESOLUTION_512x384, 0, 512, 384, 16, 0},
    {GR_RESOLUTION_512x384, 1, 512, 400, 16, 1},
    {GR_RESOLUTION_640x480, 0, 640, 480, 16, 0},
    {GR_RESOLUTION_800x600, 0, 800, 600, 16, 0},
};
#define INIT3DFX_NUM_MODES (int)(sizeof(Init3dfx_aModes) / sizeof(Init3dfx_aModes[0]))

// The arcade monitor's 512x400 timing, for the second-generation board and for the first.
static const sst1VideoTimingStruct_Voodoo2 CoinopVidTiming512x400_Voodoo2 = {
    23, 640, 3, 430, 111, 27, 512, 400, 60, 0, 117, 16, 25, 0, 1, 16.55f, 33.11f};
static const sst1VideoTimingStruct CoinopVidTiming512x400_Voodoo1 = {
    23, 640, 3, 430, 111, 27, 512, 400, 100, 0, 256, 256, 8, 23, 1, 1, 16.55f, 33.11f};

static void _ClearBoardFacts(void)
{
    Init3dfx_nResCode = -1;
    Init3dfx_nHorizontalPixels = Init3dfx_nVerticalPixels = Init3dfx_nBitsPerPixel = 0;
    Init3dfx_nMonitorType = Init3dfx_nFBIMemBytes = Init3dfx_nFBIRev = Init3dfx_nTMUCount = 0;
    memset(Init3dfx_anTMUMemBytes, 0, sizeof Init3dfx_anTMUMemBytes);
    memset(Init3dfx_anTMURev, 0, sizeof Init3dfx_anTMURev);
    memset(Init3dfx_anTMUMinAddress, 0, sizeof Init3dfx_anTMUMinAddress);
    memset(Init3dfx_anTMUMaxAddress, 0, sizeof Init3dfx_anTMUMaxAddress);
}

int init3dfx_ModuleInit(void)
{
    Init3dfx_bGlideInitialized = 0;
    Init3dfx_bWindowOpen = 0;
    _ClearBoardFacts();
    return 1;
}

void init3dfx_Close(void)
{
    if (!Init3dfx_bWindowOpen)
        return;
    grSstWinClose();
    Init3dfx_bWindowOpen = 0;
}

void init3dfx_Shutdown(void)
{
    if (!Init3dfx_bGlideInitialized)
        return;
    grGlideShutdown();
    init3dfx_ModuleInit();
}

// Checks the description of the opened board against the mode; 0 or a failure code.
static int _CheckBoard(const GrHwConfiguration* hw, const Init3dfxMode_t* m)
{
    if (hw->num_sst == 0)
        return INIT3DFX_NO_SST;
    if (hw->SSTs[0].type != GR_SSTTYPE_VOODOO)
        return INIT3DFX_NOT_VOODOO;
    const GrVoodooConfig_t* v = &hw->SSTs[0].sstBoard.VoodooConfig;
    if (v->fbiRev < 2)
        return INIT3DFX_OLD_FBI;
    // Three 16-bit buffers (two colour, one depth) in bits against the frame-buffer memory in bits.
    long long needBits = (long long)m->nHorizontal * m->nVertical * m->nBitsPerPixel * 3;
    if (needBits > (long long)v->fbRam * (1 << 23))
        return INIT3DFX_FB_TOO_SMALL;
    return INIT3DFX_OK;
}

static void _RecordBoardFacts(int mode, const GrHwConfiguration* hw)
{
    const Init3dfxMode_t* m = &Init3dfx_aModes[mode];
    const GrVoodooConfig_t* v = &hw->SSTs[0].sstBoard.VoodooConfig;
    Init3dfx_nResCode = mode;
    Init3dfx_nHorizontalPixels = m->nHorizontal;
    Init3dfx_nVerticalPixels = m->nVertical;
    Init3dfx_nBitsPerPixel = m->nBitsPerPixel;
    Init3dfx_nMonitorType = m->nMonitorType;
    Init3dfx_nFBIMemBytes = v->fbRam << 20;
    Init3dfx_nFBIRev = v->fbiRev;
    Init3dfx_nTMUCount = v->nTexelfx;
    for (int i = 0; i < 2; i++)
    {
        int present = i < v->nTexelfx;
        Init3dfx_anTMUMemBytes[i] = present ? v->tmuConfig[i].tmuRam << 20 : 0;
        Init3dfx_anTMURev[i] = present ? v->tmuConfig[i].tmuRev : 0;
        Init3dfx_anTMUMinAddress[i] = present ? (int)((grTexMinAddress(i) + 7) & ~7u) : 0;
        Init3dfx_anTMUMaxAddress[i] = present ? (int)(grTexMaxAddress(i) & ~7u) : 0;
    }
}

int init3dfx_Init(int mode, void* hwConfig, int spare)
{
    (void)spare;
    init3dfx_Close();
    if (mode == -1)
        return INIT3DFX_OK;
    if (mode < 0 || mode >= INIT3DFX_NUM_MODES)
        return INIT3DFX_BAD_MODE;
    GrHwConfiguration local;
    GrHwConfiguration* hw = hwConfig ? (GrHwConfiguration*)hwConfig : &local;
    if (!Init3dfx_bGlideInitialized)
        grGlideInit();
    if (!grSstQueryHardware(hw))
        return INIT3DFX_NO_BOARD;
    const Init3dfxMode_t* m = &Init3dfx_aModes[mode];
    if (!m->bCustomTiming)
        grSstVidMode(0, NULL);
    else if (hw->SSTs[0].sstBoard.VoodooConfig.fbiRev >= 256)
        grSstVidMode(0, &CoinopVidTiming512x400_Voodoo2);
    else
        grSstVidMode(0, &CoinopVidTiming512x400_Voodoo1);
    grSstSelect(0);
    if (!grSstWinOpen(0, m->nResolution, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_LOWER_LEFT, 2, 1))
        return INIT3DFX_OPEN_FAILED;
    Init3dfx_bGlideInitialized = 1;
    Init3dfx_bWindowOpen = 1;
    int result = _CheckBoard(hw, m);
    if (result != INIT3DFX_OK)
        return result;
    _RecordBoardFacts(mode, hw);
    gfxdefs_SetDefaults();
    material_ModuleInit();
    glidestall_ModuleInit();
    return INIT3DFX_OK;
}
