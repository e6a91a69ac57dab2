// The software 3D board's frame-buffer lock, which lets callers read and write pixels directly.
//
// Linear frame-buffer lock and unlock of the software 3D board: a staging copy in the caller's pixel
// format and origin, written back pixel by pixel where the caller changed it.
#include "platform/glide/glide_internal.h"
#include "platform/sys/lowmem.h"

#include <cstring>
#include <memory>

// State of one lock between grLfbLock and its unlock. The unlock needs writeMode and origin to
// undo the conversion and row order that the lock applied, so they must stay unchanged while
// bActive is set.
struct GlideLock_t
{
    int bActive, type, writeMode, origin;
    FxU16* pStaging;  // what the caller sees
    FxU16* pSnapshot; // the staging as handed out, to find written pixels
};

// Read and write locks have separate slots, so one buffer can hold both at once without sharing a
// staging copy.
static GlideLock_t _aLocks[2][3]; // [GR_LFB_READ_ONLY / WRITE_ONLY][buffer]
// The staging copies, made at a buffer's first lock and kept: in low memory, as the operator console hands a
// locked address on as a 32-bit word.
static FxU16* _apStaging[2][3][2];

// Green loses its lowest bit: a 6-bit green of 32 or 33 becomes 16 either way. Without the alpha
// bit the result is plain 555.
static FxU16 _To1555(FxU16 p565, int bAlphaBit)
{
    return (FxU16)((bAlphaBit ? 0x8000 : 0) | ((p565 >> 11) << 10) | (((p565 >> 6) & 31) << 5) | (p565 & 31));
}

// The top green bit is repeated as the new lowest one, so 31 widens to 63 and 0 stays 0, but 16
// gives 33. An original green of 32 therefore doesn't survive the round trip, which is why _Unlock
// leaves unchanged pixels alone. The alpha bit is dropped.
static FxU16 _From1555(FxU16 p)
{
    const int g5 = (p >> 5) & 31;
    return (FxU16)((((p >> 10) & 31) << 11) | (((g5 << 1) | (g5 >> 4)) << 5) | (p & 31));
}

// Pixels written under a dropped lock never reach the buffer, and a later unlock of it returns
// FXFALSE. The staging memory stays in _apStaging for the next lock.
void glide_DropLocks(void)
{
    for (auto& row : _aLocks)
        for (GlideLock_t& lock : row)
            lock.bActive = 0;
}

// Buffer row of staging row y.
static int _BufferRow(const GlideLock_t* lock, int y)
{
    // With differing origins and a height of 480, staging row 0 is buffer row 479. The mapping is
    // its own inverse, so lock and unlock share it.
    return lock->origin == Glide_board.origin ? y : Glide_board.height - 1 - y;
}

static FxU16 _ToStaging(const GlideLock_t* lock, int buffer, FxU16 v)
{
    if (buffer == GR_BUFFER_AUXBUFFER || lock->writeMode == GR_LFBWRITEMODE_565)
        return v;
    return _To1555(v, lock->writeMode == GR_LFBWRITEMODE_1555);
}

static FxU16 _FromStaging(const GlideLock_t* lock, int buffer, FxU16 v)
{
    if (buffer == GR_BUFFER_AUXBUFFER || lock->writeMode == GR_LFBWRITEMODE_565)
        return v;
    return _From1555(v);
}

// A stall reported inside the lock or unlock: the board is re-opened and the call fails.
static FxBool _GaveUp(void)
{
    if (tempInLFBLock >= 0)
        return FXFALSE;
    grSstWinOpenPartial();
    tempInLFBLock = 0;
    return FXTRUE;
}

static FxBool _Unlock(int type, int buffer)
{
    GlideBoard_t* bd = &Glide_board;
    GlideLock_t* lock = &_aLocks[type][buffer];
    if (!lock->bActive)
        return FXFALSE;
    lock->bActive = 0;
    if (type == GR_LFB_WRITE_ONLY)
    {
        ++bd->drawSerial;
        FxU16* pDst = glide_Buffer(buffer);
        for (int y = 0; y < bd->height; ++y)
        {
            const FxU16* pNew = lock->pStaging + y * GLIDE_LFB_STRIDE;
            const FxU16* pOld = lock->pSnapshot + y * GLIDE_LFB_STRIDE;
            FxU16* pRow = pDst + _BufferRow(lock, y) * bd->width;
            // A pixel counts as written only if its value differs from the snapshot; storing the
            // same value again has no effect, so drawing done to that pixel since the lock is
            // kept.
            for (int x = 0; x < bd->width; ++x)
                if (pNew[x] != pOld[x])
                    pRow[x] = _FromStaging(lock, buffer, pNew[x]);
        }
    }
    return FXTRUE;
}

FxBool grLfbLock(GrLock_t type, GrBuffer_t buffer, GrLfbWriteMode_t writeMode, GrOriginLocation_t origin,
                 FxBool pixelPipeline, GrLfbInfo_t* info)
{
    GLIDE_TRACE("grLfbLock(%d, %d, %d, %d, %d)", type, buffer, writeMode, origin, pixelPipeline);
    GlideBoard_t* bd = &Glide_board;
    // The low bit picks read or write; GR_LFB_NOIDLE is tested separately below.
    const int access = type & 1;
    if (!bd->bOpen || !info || buffer < GR_BUFFER_FRONTBUFFER || buffer > GR_BUFFER_AUXBUFFER ||
        (origin != GR_ORIGIN_UPPER_LEFT && origin != GR_ORIGIN_LOWER_LEFT))
        return FXFALSE;
    // Reads and GR_LFBWRITEMODE_ANY get 565 and the auxiliary buffer gets ZA16, whatever was
    // asked, so callers must go by info->writeMode.
    if (buffer == GR_BUFFER_AUXBUFFER || access == GR_LFB_READ_ONLY || writeMode == GR_LFBWRITEMODE_ANY)
        writeMode = buffer == GR_BUFFER_AUXBUFFER ? GR_LFBWRITEMODE_ZA16 : GR_LFBWRITEMODE_565;
    else if (writeMode != GR_LFBWRITEMODE_565 && writeMode != GR_LFBWRITEMODE_555 &&
             writeMode != GR_LFBWRITEMODE_1555)
        return FXFALSE;

    glide_Flush();
    tempInLFBLock = 1;
    GlideLock_t* lock = &_aLocks[access][buffer];
    if (lock->bActive)
    {
        // Locking again first writes back the earlier lock's pixels, while its own format and
        // origin are still in the slot.
        _Unlock(access, buffer);
        if (_GaveUp())
            return FXFALSE;
    }
    if (!(type & GR_LFB_NOIDLE))
    {
        glide_IdleWait(FXFALSE);
        if (_GaveUp())
            return FXFALSE;
    }

    FxU16** staging = _apStaging[access][buffer];
    for (int i = 0; i < 2; i++)
        if (!staging[i] &&
            !(staging[i] = (FxU16*)lowmem_Alloc(sizeof(FxU16) * GLIDE_LFB_STRIDE * GLIDE_MAX_HEIGHT)))
            return FXFALSE;
    // These fields must be set before the copy, since _BufferRow and _ToStaging read them.
    lock->bActive = 1;
    lock->type = access;
    lock->writeMode = writeMode;
    lock->origin = origin;
    lock->pStaging = staging[0];
    lock->pSnapshot = staging[1];
    const FxU16* pSrc = glide_Buffer(buffer);
    for (int y = 0; y < bd->height; ++y)
    {
        const FxU16* pRow = pSrc + _BufferRow(lock, y) * bd->width;
        FxU16* pOut = lock->pStaging + y * GLIDE_LFB_STRIDE;
        for (int x = 0; x < bd->width; ++x)
            pOut[x] = _ToStaging(lock, buffer, pRow[x]);
    }
    // Read locks need no snapshot because _Unlock never compares them.
    if (access == GR_LFB_WRITE_ONLY)
        memcpy(lock->pSnapshot, lock->pStaging, sizeof(FxU16) * GLIDE_LFB_STRIDE * bd->height);

    info->lfbPtr = lock->pStaging;
    info->strideInBytes = GLIDE_LFB_STRIDE * sizeof(FxU16);
    info->writeMode = writeMode;
    info->origin = origin;
    tempInLFBLock = 0;
    return FXTRUE;
}

FxBool grLfbUnlock(GrLock_t type, GrBuffer_t buffer)
{
    GLIDE_TRACE("grLfbUnlock(%d, %d)", type, buffer);
    if (!Glide_board.bOpen || buffer < GR_BUFFER_FRONTBUFFER || buffer > GR_BUFFER_AUXBUFFER)
        return FXFALSE;
    glide_Flush();
    tempInLFBLock = 2;
    if (!_Unlock(type & 1, buffer))
    {
        tempInLFBLock = 0;
        return FXFALSE;
    }
    glide_IdleWait(FXFALSE);
    if (_GaveUp())
        return FXFALSE;
    tempInLFBLock = 0;
    return FXTRUE;
}

FxBool grLfbReadRegion(GrBuffer_t buffer, FxU32 x, FxU32 y, FxU32 width, FxU32 height, FxU32 dstStride,
                       void* dst)
{
    GLIDE_TRACE("grLfbReadRegion(%d, %u, %u, %u, %u, %u)", buffer, x, y, width, height, dstStride);
    const GlideBoard_t* bd = &Glide_board;
    // Testing x before subtracting keeps the unsigned difference from wrapping: at board width 640
    // and x 600, a width of 40 passes and 41 fails.
    if (!bd->bOpen || !dst || buffer < GR_BUFFER_FRONTBUFFER || buffer > GR_BUFFER_AUXBUFFER ||
        x > (FxU32)bd->width || width > (FxU32)bd->width - x || y > (FxU32)bd->height ||
        height > (FxU32)bd->height - y || dstStride < width * sizeof(FxU16))
        return FXFALSE;
    glide_FlushRows((int)y, (int)(y + height));
    tempInLFBLock = 1;
    glide_IdleWait(FXFALSE);
    if (_GaveUp())
        return FXFALSE;
    tempInLFBLock = 0;
    const FxU16* pSrc = glide_Buffer(buffer);
    // Rows are taken in the buffer's own order and as raw 16-bit values, with no origin flip or
    // format conversion.
    for (FxU32 j = 0; j < height; ++j)
        memcpy((char*)dst + (size_t)j * dstStride, pSrc + (size_t)(y + j) * bd->width + x,
               width * sizeof(FxU16));
    return FXTRUE;
}
