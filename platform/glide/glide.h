// The 3D board's programming interface: the Glide 2.x calls, records and constants the cabinet uses.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------------------------------
// Basic types
// ---------------------------------------------------------------------------------------------------

typedef uint8_t FxU8;
typedef int8_t FxI8;
typedef uint16_t FxU16;
typedef int16_t FxI16;
typedef uint32_t FxU32;
typedef int32_t FxI32;
typedef int FxBool;
typedef float FxFloat;

#define FXTRUE 1
#define FXFALSE 0

typedef FxU32 GrColor_t; // 0xAARRGGBB
typedef FxU8 GrAlpha_t;
typedef FxU8 GrFog_t;
typedef FxI32 GrChipID_t;
typedef FxI32 GrCombineFunction_t;
typedef FxI32 GrCombineFactor_t;
typedef FxI32 GrCombineLocal_t;
typedef FxI32 GrCombineOther_t;
typedef FxI32 GrAlphaBlendFnc_t;
typedef FxI32 GrCmpFnc_t;
typedef FxI32 GrDepthBufferMode_t;
typedef FxI32 GrCullMode_t;
typedef FxI32 GrDitherMode_t;
typedef FxI32 GrFogMode_t;
typedef FxI32 GrChromakeyMode_t;
typedef FxI32 GrBuffer_t;
typedef FxI32 GrLock_t;
typedef FxI32 GrLfbWriteMode_t;
typedef FxI32 GrOriginLocation_t;
typedef FxI32 GrScreenResolution_t;
typedef FxI32 GrScreenRefresh_t;
typedef FxI32 GrColorFormat_t;
typedef FxI32 GrSstType;
typedef FxI32 GrHint_t;
typedef FxI32 GrMipMapMode_t;
typedef FxI32 GrTextureFilterMode_t;
typedef FxI32 GrTextureClampMode_t;
typedef FxI32 GrTextureFormat_t;
typedef FxI32 GrLOD_t;
typedef FxI32 GrAspectRatio_t;
typedef FxI32 GrTexTable_t;
typedef FxI32 GrTextureCombineFnc_t;
typedef FxI32 GrColorCombineFnc_t;

#define GLIDE_NUM_TMU 2
#define MAX_NUM_SST 4

// ---------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------

#define GR_TMU0 0
#define GR_TMU1 1

// Combine functions (colour, alpha and texture combine).
#define GR_COMBINE_FUNCTION_ZERO 0x0
#define GR_COMBINE_FUNCTION_NONE GR_COMBINE_FUNCTION_ZERO
#define GR_COMBINE_FUNCTION_LOCAL 0x1
#define GR_COMBINE_FUNCTION_LOCAL_ALPHA 0x2
#define GR_COMBINE_FUNCTION_SCALE_OTHER 0x3
#define GR_COMBINE_FUNCTION_BLEND_OTHER GR_COMBINE_FUNCTION_SCALE_OTHER
#define GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL 0x4
#define GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA 0x5
#define GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL 0x6
#define GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL 0x7
#define GR_COMBINE_FUNCTION_BLEND GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL
#define GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL_ALPHA 0x8
#define GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL 0x9
#define GR_COMBINE_FUNCTION_BLEND_LOCAL GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL
#define GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL_ALPHA 0x10

// Combine factors.
#define GR_COMBINE_FACTOR_ZERO 0x0
#define GR_COMBINE_FACTOR_NONE GR_COMBINE_FACTOR_ZERO
#define GR_COMBINE_FACTOR_LOCAL 0x1
#define GR_COMBINE_FACTOR_OTHER_ALPHA 0x2
#define GR_COMBINE_FACTOR_LOCAL_ALPHA 0x3
#define GR_COMBINE_FACTOR_TEXTURE_ALPHA 0x4
#define GR_COMBINE_FACTOR_DETAIL_FACTOR GR_COMBINE_FACTOR_TEXTURE_ALPHA
#define GR_COMBINE_FACTOR_LOD_FRACTION 0x5
#define GR_COMBINE_FACTOR_ONE 0x8
#define GR_COMBINE_FACTOR_ONE_MINUS_LOCAL 0x9
#define GR_COMBINE_FACTOR_ONE_MINUS_OTHER_ALPHA 0xa
#define GR_COMBINE_FACTOR_ONE_MINUS_LOCAL_ALPHA 0xb
#define GR_COMBINE_FACTOR_ONE_MINUS_TEXTURE_ALPHA 0xc
#define GR_COMBINE_FACTOR_ONE_MINUS_DETAIL_FACTOR GR_COMBINE_FACTOR_ONE_MINUS_TEXTURE_ALPHA
#define GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION 0xd

#define GR_COMBINE_LOCAL_ITERATED 0x0
#define GR_COMBINE_LOCAL_CONSTANT 0x1
#define GR_COMBINE_LOCAL_NONE GR_COMBINE_LOCAL_CONSTANT
#define GR_COMBINE_LOCAL_DEPTH 0x2

#define GR_COMBINE_OTHER_ITERATED 0x0
#define GR_COMBINE_OTHER_TEXTURE 0x1
#define GR_COMBINE_OTHER_CONSTANT 0x2
#define GR_COMBINE_OTHER_NONE GR_COMBINE_OTHER_CONSTANT

// Blend factors (source and destination share the numbers; 2, 6 and 0xF differ in meaning).
#define GR_BLEND_ZERO 0x0
#define GR_BLEND_SRC_ALPHA 0x1
#define GR_BLEND_SRC_COLOR 0x2
#define GR_BLEND_DST_COLOR GR_BLEND_SRC_COLOR
#define GR_BLEND_DST_ALPHA 0x3
#define GR_BLEND_ONE 0x4
#define GR_BLEND_ONE_MINUS_SRC_ALPHA 0x5
#define GR_BLEND_ONE_MINUS_SRC_COLOR 0x6
#define GR_BLEND_ONE_MINUS_DST_COLOR GR_BLEND_ONE_MINUS_SRC_COLOR
#define GR_BLEND_ONE_MINUS_DST_ALPHA 0x7
#define GR_BLEND_ALPHA_SATURATE 0xf
#define GR_BLEND_PREFOG_COLOR GR_BLEND_ALPHA_SATURATE

// Compare functions: bit 0 passes "less", bit 1 "equal", bit 2 "greater".
#define GR_CMP_NEVER 0x0
#define GR_CMP_LESS 0x1
#define GR_CMP_EQUAL 0x2
#define GR_CMP_LEQUAL 0x3
#define GR_CMP_GREATER 0x4
#define GR_CMP_NOTEQUAL 0x5
#define GR_CMP_GEQUAL 0x6
#define GR_CMP_ALWAYS 0x7

#define GR_DEPTHBUFFER_DISABLE 0x0
#define GR_DEPTHBUFFER_ZBUFFER 0x1
#define GR_DEPTHBUFFER_WBUFFER 0x2
#define GR_DEPTHBUFFER_ZBUFFER_COMPARE_TO_BIAS 0x3
#define GR_DEPTHBUFFER_WBUFFER_COMPARE_TO_BIAS 0x4

#define GR_CULL_DISABLE 0x0
#define GR_CULL_NEGATIVE 0x1
#define GR_CULL_POSITIVE 0x2

#define GR_DITHER_DISABLE 0x0
#define GR_DITHER_2x2 0x1
#define GR_DITHER_4x4 0x2

#define GR_FOG_DISABLE 0x0
#define GR_FOG_WITH_ITERATED_ALPHA 0x1
#define GR_FOG_WITH_TABLE 0x2
#define GR_FOG_TABLE_SIZE 64

#define GR_CHROMAKEY_DISABLE 0x0
#define GR_CHROMAKEY_ENABLE 0x1

#define GR_BUFFER_FRONTBUFFER 0x0
#define GR_BUFFER_BACKBUFFER 0x1
#define GR_BUFFER_AUXBUFFER 0x2

#define GR_LFB_READ_ONLY 0x00
#define GR_LFB_WRITE_ONLY 0x01
#define GR_LFB_IDLE 0x00
#define GR_LFB_NOIDLE 0x10

#define GR_LFBWRITEMODE_565 0x0
#define GR_LFBWRITEMODE_555 0x1
#define GR_LFBWRITEMODE_1555 0x2
#define GR_LFBWRITEMODE_888 0x4
#define GR_LFBWRITEMODE_8888 0x5
#define GR_LFBWRITEMODE_ZA16 0xf
#define GR_LFBWRITEMODE_ANY 0xff

#define GR_ORIGIN_UPPER_LEFT 0x0
#define GR_ORIGIN_LOWER_LEFT 0x1

#define GR_RESOLUTION_320x200 0x0
#define GR_RESOLUTION_320x240 0x1
#define GR_RESOLUTION_400x256 0x2
#define GR_RESOLUTION_512x384 0x3
#define GR_RESOLUTION_640x200 0x4
#define GR_RESOLUTION_640x350 0x5
#define GR_RESOLUTION_640x400 0x6
#define GR_RESOLUTION_640x480 0x7
#define GR_RESOLUTION_800x600 0x8

#define GR_REFRESH_60Hz 0x0
#define GR_COLORFORMAT_ARGB 0x0

#define GR_SSTTYPE_VOODOO 0x0

#define GR_HINT_STWHINT 0x0
#define GR_STWHINT_ST_DIFF_TMU1 0x10

// Texture formats: 8-bit codes 0..7, 16-bit codes 8..15 (YIQ/NCC 1 and 9 draw magenta).
#define GR_TEXFMT_RGB_332 0x0
#define GR_TEXFMT_YIQ_422 0x1
#define GR_TEXFMT_ALPHA_8 0x2
#define GR_TEXFMT_INTENSITY_8 0x3
#define GR_TEXFMT_ALPHA_INTENSITY_44 0x4
#define GR_TEXFMT_P_8 0x5
#define GR_TEXFMT_ARGB_8332 0x8
#define GR_TEXFMT_AYIQ_8422 0x9
#define GR_TEXFMT_RGB_565 0xa
#define GR_TEXFMT_ARGB_1555 0xb
#define GR_TEXFMT_ARGB_4444 0xc
#define GR_TEXFMT_ALPHA_INTENSITY_88 0xd
#define GR_TEXFMT_AP_88 0xe

// Level of detail: the longer side of a level, 256 >> code.
#define GR_LOD_256 0x0
#define GR_LOD_128 0x1
#define GR_LOD_64 0x2
#define GR_LOD_32 0x3
#define GR_LOD_16 0x4
#define GR_LOD_8 0x5
#define GR_LOD_4 0x6
#define GR_LOD_2 0x7
#define GR_LOD_1 0x8

// Aspect ratio, width x height.
#define GR_ASPECT_8x1 0x0
#define GR_ASPECT_4x1 0x1
#define GR_ASPECT_2x1 0x2
#define GR_ASPECT_1x1 0x3
#define GR_ASPECT_1x2 0x4
#define GR_ASPECT_1x4 0x5
#define GR_ASPECT_1x8 0x6

#define GR_MIPMAP_DISABLE 0x0
#define GR_MIPMAP_NEAREST 0x1
#define GR_MIPMAP_NEAREST_DITHER 0x2
#define GR_TEXTUREFILTER_POINT_SAMPLED 0x0
#define GR_TEXTUREFILTER_BILINEAR 0x1
#define GR_TEXTURECLAMP_WRAP 0x0
#define GR_TEXTURECLAMP_CLAMP 0x1
#define GR_TEXTABLE_NCC0 0x0
#define GR_TEXTABLE_NCC1 0x1
#define GR_TEXTABLE_PALETTE 0x2
#define GR_MIPMAPLEVELMASK_EVEN 0x1
#define GR_MIPMAPLEVELMASK_ODD 0x2
#define GR_MIPMAPLEVELMASK_BOTH 0x3

// Helper colour combines (guColorCombineFunction).
#define GR_COLORCOMBINE_ZERO 0x0
#define GR_COLORCOMBINE_CCRGB 0x1
#define GR_COLORCOMBINE_ITRGB 0x2
#define GR_COLORCOMBINE_DECAL_TEXTURE 0x4
#define GR_COLORCOMBINE_TEXTURE_TIMES_CCRGB 0x5
#define GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB 0x6

// Helper texture combines (guTexCombineFunction).
#define GR_TEXTURECOMBINE_ZERO 0x0
#define GR_TEXTURECOMBINE_DECAL 0x1
#define GR_TEXTURECOMBINE_OTHER 0x2
#define GR_TEXTURECOMBINE_ADD 0x3
#define GR_TEXTURECOMBINE_MULTIPLY 0x4
#define GR_TEXTURECOMBINE_SUBTRACT 0x5
#define GR_TEXTURECOMBINE_TRILINEAR_ODD 0x8
#define GR_TEXTURECOMBINE_TRILINEAR_EVEN 0x9
#define GR_TEXTURECOMBINE_ONE 0xa

// ---------------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------------

typedef struct
{
    float sow; // s / w
    float tow; // t / w
    float oow; // unused: every unit takes the vertex's oow
} GrTmuVertex;

// Screen-space vertex: x, y with the window's origin, colours 0..255, oow = 1/w drives depth and fog.
typedef struct
{
    float x, y, z;
    float r, g, b;
    float ooz;
    float a;
    float oow;
    GrTmuVertex tmuvtx[GLIDE_NUM_TMU];
} GrVertex;

typedef struct
{
    int size;
    void* lfbPtr;
    FxU32 strideInBytes;
    GrLfbWriteMode_t writeMode;
    GrOriginLocation_t origin;
} GrLfbInfo_t;

typedef struct
{
    int tmuRev;
    int tmuRam; // megabytes
} GrTMUConfig_t;

typedef struct
{
    int fbRam;  // megabytes
    int fbiRev; // 256 and up: second generation
    int nTexelfx;
    FxBool sliDetect;
    GrTMUConfig_t tmuConfig[GLIDE_NUM_TMU];
} GrVoodooConfig_t;

typedef struct
{
    int num_sst;
    struct
    {
        GrSstType type;
        union
        {
            GrVoodooConfig_t VoodooConfig;
        } sstBoard;
    } SSTs[MAX_NUM_SST];
} GrHwConfiguration;

typedef struct
{
    GrLOD_t smallLod;
    GrLOD_t largeLod;
    GrAspectRatio_t aspectRatio;
    GrTextureFormat_t format;
    void* data;
} GrTexInfo;

// The whole render state as grGlideGetState saves it (opaque to callers).
typedef struct
{
    FxU32 aWords[256];
} GrState;

// First-generation video timing record (16 integers and two clock frequencies).
typedef struct
{
    FxU32 hSyncOn, hSyncOff, vSyncOn, vSyncOff, hBackPorch, vBackPorch, xDimension, yDimension;
    FxU32 memOffset, memFifoEntries_1MB, memFifoEntries_2MB, memFifoEntries_4MB, tilesInX_Over2;
    FxU32 vFifoThreshold, video16BPPIsOK, video24BPPIsOK;
    float clkFreq16bpp, clkFreq24bpp;
} sst1VideoTimingStruct;

// Second-generation video timing record (17 fields); the first eight match the first-generation one.
typedef struct
{
    FxU32 hSyncOn, hSyncOff, vSyncOn, vSyncOff, hBackPorch, vBackPorch, xDimension, yDimension;
    FxU32 refreshRate, miscCtrl, memOffset, tilesInX, vFifoThreshold, video16BPPIsOK, video24BPPIsOK;
    float clkFreq16bpp, clkFreq24bpp;
} sst1VideoTimingStruct_Voodoo2;

// ---------------------------------------------------------------------------------------------------
// Board, window and buffers
// ---------------------------------------------------------------------------------------------------

// Starts the library; call before anything else (again after grGlideShutdown).
void grGlideInit(void);
// Closes any window and stops the library.
void grGlideShutdown(void);
// Fills the hardware description; FXFALSE when no board is present.
FxBool grSstQueryHardware(GrHwConfiguration* hwConfig);
// Makes board n current (only board 0 exists).
void grSstSelect(int whichSst);
// Sets a custom video timing for the next open (either timing record: the screen size comes from its
// xDimension and yDimension); NULL returns to the resolution code's own size.
void grSstVidMode(FxU32 whichSst, const void* vidTimings);
// Opens the screen: resolution code (or the custom timing's size), origin, colour and aux buffer counts.
// Only 16-bit ARGB with two colour buffers and at most one aux buffer; the reported frame-buffer memory is
// not checked (the caller does). Resets render state and clears the buffers (colour 0, depth 0xFFFF).
FxBool grSstWinOpen(FxU32 hWnd, GrScreenResolution_t res, GrScreenRefresh_t ref, GrColorFormat_t cformat,
                    GrOriginLocation_t origin, int nColBuffers, int nAuxBuffers);
// Closes the screen; the library stays started.
void grSstWinClose(void);
// Width of the open screen (0 when none is open).
FxU32 grSstScreenWidth(void);
// Height of the open screen (0 when none is open).
FxU32 grSstScreenHeight(void);
// Clears the back buffer inside the clip window to colour (ARGB) and depth, each only where its write mask
// (grColorMask, grDepthMask) is on; the colour is truncated to 5-6-5, never dithered.
void grBufferClear(GrColor_t color, GrAlpha_t alpha, FxU16 depth);
#define GLIDE_RETRACE_NS 16666667ull // a retrace every 1/60 s of platform time
// Shows the back buffer: front and back exchange, after swapInterval vertical retraces of the 60 Hz display
// (0: at once; a manual clock never waits).
void grBufferSwap(int swapInterval);
// Number of swaps the board has queued but not yet shown.
int grBufferNumPending(void);
// Drawing is limited to minx <= x < maxx, miny <= y < maxy (window coordinates, clamped to the screen).
void grClipWindow(FxU32 minx, FxU32 miny, FxU32 maxx, FxU32 maxy);

// ---------------------------------------------------------------------------------------------------
// Render state
// ---------------------------------------------------------------------------------------------------

// Colour combine: function of "other" (iterated, texture, constant) and "local" (iterated, constant)
// scaled by factor, then optionally inverted; LOCAL_ALPHA terms read the alpha combine's local alpha.
void grColorCombine(GrCombineFunction_t function, GrCombineFactor_t factor, GrCombineLocal_t local,
                    GrCombineOther_t other, FxBool invert);
// Alpha combine, the same functions on alpha; its result feeds the alpha test and the blend.
void grAlphaCombine(GrCombineFunction_t function, GrCombineFactor_t factor, GrCombineLocal_t local,
                    GrCombineOther_t other, FxBool invert);
// The constant colour and alpha (ARGB) the combines read as CONSTANT.
void grConstantColorValue(GrColor_t value);
// Blend with the colour buffer: result = source x rgbSf + destination x rgbDf, clamped. There is no alpha
// buffer: destination alpha reads as 255, and the alpha factors are kept but unused.
void grAlphaBlendFunction(GrAlphaBlendFnc_t rgbSf, GrAlphaBlendFnc_t rgbDf, GrAlphaBlendFnc_t alphaSf,
                          GrAlphaBlendFnc_t alphaDf);
// Pixels pass when (combined alpha FUNCTION reference).
void grAlphaTestFunction(GrCmpFnc_t function);
// Sets the reference the alpha test compares the combined alpha with.
void grAlphaTestReferenceValue(GrAlpha_t value);
// With the chroma key on, pixels whose colour-combine "other" colour equals the key's RGB are dropped.
void grChromakeyMode(GrChromakeyMode_t mode);
// Sets the chroma key's colour.
void grChromakeyValue(GrColor_t value);
// Colour writes on or off (depth writes are grDepthMask's); the alpha flag is kept, there is no alpha buffer.
void grColorMask(FxBool rgb, FxBool alpha);
// Triangles of negative or positive signed area (vertex order as given) are dropped; lines never are.
void grCullMode(GrCullMode_t mode);
// Added to every depth value before the test and the write, clamped to 0..0xFFFF.
void grDepthBiasLevel(FxI16 level);
// Depth buffering off or on; every enabled mode uses the w-buffer word of oow (0 near, 0xFFFF far).
void grDepthBufferMode(GrDepthBufferMode_t mode);
// Pixels pass when (new depth FUNCTION stored depth).
void grDepthBufferFunction(GrCmpFnc_t function);
// Depth writes on or off (only while depth buffering is on).
void grDepthMask(FxBool enable);
// Ordered dithering to 5-6-5: off (truncation), 2x2 or 4x4.
void grDitherMode(GrDitherMode_t mode);
// Table fog (GR_FOG_WITH_TABLE) or none; other modes draw without fog. Fog comes before the blend.
void grFogMode(GrFogMode_t mode);
// 64 fog levels, entry i at w = 2^(3 + i/4) / (8 - i%4) (w = 1 / oow), interpolated in between.
void grFogTable(const GrFog_t table[GR_FOG_TABLE_SIZE]);
// The colour fog blends towards (0x00RRGGBB).
void grFogColorValue(GrColor_t value);

// ---------------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------------

// Fills the triangle: pixel centres inside it, a centre on an edge belongs to the triangle on its right
// (and above a horizontal edge), so triangles sharing an edge draw each pixel once.
void grDrawTriangle(const GrVertex* a, const GrVertex* b, const GrVertex* c);
// A one-pixel-wide line from a to b (the end pixel excluded), drawn through the same pixel pipeline.
void grDrawLine(const GrVertex* a, const GrVertex* b);

// ---------------------------------------------------------------------------------------------------
// Linear frame buffer
// ---------------------------------------------------------------------------------------------------

// Locks a buffer for direct access: info->lfbPtr and info->strideInBytes (at least 1024 pixels) address
// a copy in the requested origin; colour writes use 565, 555 or 1555 pixels, the aux buffer raw 16-bit
// depth. The pixel pipeline flag is accepted, writes always go straight to the buffer. FXFALSE when the
// buffer or mode is not available, or when the board stalled inside the lock (it has then been re-opened).
FxBool grLfbLock(GrLock_t type, GrBuffer_t buffer, GrLfbWriteMode_t writeMode, GrOriginLocation_t origin,
                 FxBool pixelPipeline, GrLfbInfo_t* info);
// Ends a lock; pixels written through a write lock reach the buffer here (only those that changed).
FxBool grLfbUnlock(GrLock_t type, GrBuffer_t buffer);
// Copies a width x height region of a buffer, from (x, y) in the board's origin, to dst (rows dstStride
// bytes apart): colour as 565 pixels, the aux buffer raw 16-bit depth. Waits only for what is drawn into
// those rows. FXFALSE when the region or buffer is not available, or when the board stalled in the wait.
FxBool grLfbReadRegion(GrBuffer_t buffer, FxU32 x, FxU32 y, FxU32 width, FxU32 height, FxU32 dstStride,
                       void* dst);

// ---------------------------------------------------------------------------------------------------
// Board status and the library's stall-recovery internals
// ---------------------------------------------------------------------------------------------------

#define SST_BUSY 0x200
#define SST_SWAPBUFPENDING_SHIFT 28
#define SST_SWAPBUFPENDING 0x70000000
#define SST_NOPCMD_OFFSET 0x120

// The board's status register: pending swaps in bits 28-30, busy bit 0x200. Each read is one poll.
FxU32 grSstStatus(void);
// Writes a board register; the no-op command register (SST_NOPCMD_OFFSET) is the one the board acts on.
void grSstRegisterWrite(FxU32 offset, FxU32 value);
// 0 outside a frame-buffer lock, 1 inside grLfbLock, 2 inside grLfbUnlock; an idle wait that gives up
// inside a lock or unlock negates it, and the lock or unlock then re-opens the board and fails.
extern int tempInLFBLock;
// Closes the board without releasing it: idle wait (unless inside a lock), command FIFO off, idle wait,
// partial shutdown. Buffers and render state are kept.
void grSstWinClosePartial(void);
// grSstWinClosePartial, then opens again with the current resolution and timing, then calls the re-open
// callback (glide_SetReopenCallback). FXFALSE when no screen was open.
FxBool grSstWinOpenPartial(void);

// ---------------------------------------------------------------------------------------------------
// Texturing: each texture unit has its own memory, source, filters, mip-mapping and combine. Texture
// coordinates are s/w and t/w in "256 units": the texture's longer side spans 0..256 on both axes.
// ---------------------------------------------------------------------------------------------------

// First address of a texture unit's memory: always 0.
FxU32 grTexMinAddress(GrChipID_t tmu);
// End address of a texture unit's memory (0 for a unit the board does not have).
FxU32 grTexMaxAddress(GrChipID_t tmu);
// Bytes a mip-map chain needs for the levels of the mask (GR_MIPMAPLEVELMASK_*): width x height x 1 or 2
// bytes per level from largeLod to smallLod; 0 for a description that is not valid.
FxU32 grTexTextureMemRequired(FxU32 evenOdd, GrTexInfo* info);
// Stores the masked levels of info->data (the whole chain, largest level first) at startAddress, one after
// another. A chain that would pass the end of the unit's memory is not stored (diagnostic on the console).
void grTexDownloadMipMap(GrChipID_t tmu, FxU32 startAddress, FxU32 evenOdd, GrTexInfo* info);
// Loads a table of the unit: GR_TEXTABLE_PALETTE takes 256 ARGB words (P8 and AP88 read their colour
// there; P8 is opaque). NCC tables are accepted and unused.
void grTexDownloadTable(GrChipID_t tmu, GrTexTable_t type, void* data);
// The texture the unit samples from now on: the chain described by info (its data is not read) whose
// masked levels lie at startAddress. A unit without a source samples opaque white.
void grTexSource(GrChipID_t tmu, FxU32 startAddress, FxU32 evenOdd, GrTexInfo* info);
// The unit's texture combine: local is its own texel, other the next unit's output (unit 1 has none:
// zero). Factor LOD_FRACTION is the weight of the odd level of the two around the level of detail, so a
// chain split over two units by parity blends smoothly; DETAIL_FACTOR comes from grTexDetailControl.
// Unit 0's result is the texture colour the colour and alpha combines read.
void grTexCombine(GrChipID_t tmu, GrCombineFunction_t rgbFunction, GrCombineFactor_t rgbFactor,
                  GrCombineFunction_t alphaFunction, GrCombineFactor_t alphaFactor, FxBool rgbInvert,
                  FxBool alphaInvert);
// Mip-mapping off (the largest stored level) or nearest (the stored level nearest to the level of
// detail); with lodBlend a unit holding one parity of the chain samples that parity's level of the two
// around the level of detail.
void grTexMipMapMode(GrChipID_t tmu, GrMipMapMode_t mode, FxBool lodBlend);
// Point or bilinear sampling below (magnification) and above (minification) the largest level's detail.
void grTexFilterMode(GrChipID_t tmu, GrTextureFilterMode_t minFilter, GrTextureFilterMode_t magFilter);
// Added to the computed level of detail (log2 of the larger screen-pixel footprint in 256 units).
void grTexLodBiasValue(GrChipID_t tmu, float bias);
// Wrap or clamp per axis.
void grTexClampMode(GrChipID_t tmu, GrTextureClampMode_t sClamp, GrTextureClampMode_t tClamp);
// The detail factor: (lodBias - level of detail) x 2^detailScale on the 0..255 scale, held to
// 0..255 x detailMax.
void grTexDetailControl(GrChipID_t tmu, int lodBias, FxU8 detailScale, float detailMax);
// Multi-base addressing (accepted; always off).
void grTexMultibase(GrChipID_t tmu, FxBool enable);
// NCC table choice (accepted; NCC formats are not decoded).
void grTexNCCTable(GrChipID_t tmu, FxU32 table);
// GR_HINT_STWHINT with GR_STWHINT_ST_DIFF_TMU1: unit 1 takes its own s/t from tmuvtx[1]; without it unit 1
// uses unit 0's. Other hints are accepted.
void grHints(GrHint_t type, FxU32 hintMask);
// Texture alpha bit 7 chooses the colour combine's local colour: set, the constant colour; clear, the
// iterated colour.
void grAlphaControlsITRGBLighting(FxBool enable);

// ---------------------------------------------------------------------------------------------------
// State save and restore, and the helper combines
// ---------------------------------------------------------------------------------------------------

// Copies every render-state register (combines, tests, depth, fog, clip window, each unit's source,
// modes and combine, hints) into state. Texture memory and palettes are not part of it.
void grGlideGetState(GrState* state);
// Makes a state saved by grGlideGetState current again.
void grGlideSetState(const GrState* state);
// grColorCombine for a GR_COLORCOMBINE_* code (other codes are ignored).
void guColorCombineFunction(GrColorCombineFnc_t fnc);
// grTexCombine of the unit for a GR_TEXTURECOMBINE_* code (other codes are ignored).
void guTexCombineFunction(GrChipID_t tmu, GrTextureCombineFnc_t fnc);
