// Texturing on the software 3D board: texture memory, downloads, unit state and its part of the pixel pipe.
//
// Texturing of the software 3D board: texture memory per unit, downloads and palettes, the texture-unit
// registers, the cache of decoded sources and the compiling of the units into the pixel pipe.
//
// Memory holds the texels as the caller downloaded them (8 or 16 bits, 16-bit texels little-endian). A
// source is decoded to 0xAARRGGBB once, when a pipe first needs it; a download over its bytes drops the
// decoded copy. A paletted source is decoded once per palette it is drawn with: a palette download only
// chooses which copies later triangles read, so the game may switch palettes between triangles without the
// queued ones being drawn first or its sources being decoded again.
#include "platform/glide/glide_internal.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

// Keeps each unit's texture memory, palette and registers, decodes sources to 32-bit texels and
// resolves the registers into what the pixel pipe reads. Setters only store values and mark the
// pipe dirty; glide_BuildTexturePipe later compiles the units and looks up their decoded sources,
// decoding on a miss. Pipes and queued triangles hold pointers into the cache, so downloads and
// the pipe build flush the queue before dropping decoded sources. A palette's number is part of a
// source's key, so the numbers may start over only together with the cache.
#define _MAX_UNIT_BYTES (16u << 20)
// Checked only when a pipe is built, so the cache can run past it until then. The padded rows
// count as well as the texels.
#define _CACHE_TEXELS (16u << 20) // decoded texels kept before the cache starts over
#define _MAGENTA 0xFFFF00FFu
#define _MAX_PALETTES 4096 // distinct palettes told apart before the cache starts over

// One decoded source. The levels in tex point into the three vectors, so these must not be resized
// once filled. The cache owns each entry through a unique_ptr, so the address of tex holds while
// the cache's own vector grows or is reordered.
struct _Decoded_t
{
    int bValid; // 0: the source lies outside memory and samples white
    int tmu;
    // The range is half-open: end is the first byte after the chain.
    FxU32 start, end; // bytes of texture memory it was decoded from
    int evenOdd, largeLod, smallLod, aspect, format;
    int palette; // the palette's number for a paletted format, else -1
    GlideTexture_t tex;
    std::vector<FxU32> texels;
    std::vector<FxU32> rows;    // the levels' padded rows (GlideLevel_t::pRows)
    std::vector<FxU8> alphaMax; // the levels' alpha maxima (GlideLevel_t::pAlphaMax)
};

// A unit's texture memory: zeroed pages from the C library, touched only where textures are written, so
// opening the board costs no fill of memory the game never uses.
struct _UnitMem_t
{
    struct Free_t
    {
        // The block comes from calloc, so it has to go back through free and not through delete[].
        void operator()(FxU8* p) const
        {
            free(p);
        }
    };
    std::unique_ptr<FxU8[], Free_t> bytes;
    FxU32 nSize = 0;

    FxU32 size() const
    {
        return nSize;
    }
    FxU8* data() const
    {
        return bytes.get();
    }
    // Replaces the block, losing its old contents. A size of 0 still allocates one byte, so a null
    // pointer means only that the allocation failed. The size is then 0 and the range checks turn
    // away downloads and sources that need bytes.
    void assignZeros(FxU32 n)
    {
        bytes.reset(static_cast<FxU8*>(calloc(n ? n : 1, 1)));
        nSize = bytes ? n : 0;
    }
};
// What a decoded source is found by: the unit and the source registers that select its bytes and format.
struct _SourceKey_t
{
    int tmu;
    FxU32 start;
    int evenOdd, largeLod, smallLod, aspect, format, palette;
    bool operator==(const _SourceKey_t& o) const
    {
        return tmu == o.tmu && start == o.start && evenOdd == o.evenOdd && largeLod == o.largeLod &&
               smallLod == o.smallLod && aspect == o.aspect && format == o.format && palette == o.palette;
    }
};
struct _SourceHash_t
{
    size_t operator()(const _SourceKey_t& k) const
    {
        // The fields take separate bits: evenOdd 0 and 1, tmu from 2, start 8 to 39 and the
        // palette number from 40. The cast to 32 bits keeps the -1 of unpaletted formats from
        // being sign-extended.
        uint64_t h = (uint64_t)k.start << 8 ^ (uint64_t)k.tmu << 2 ^ (uint64_t)k.evenOdd ^
                     (uint64_t)(uint32_t)k.palette << 40;
        // Levels, aspect and format each fit in four bits, so they do not overlap here either.
        h = h * 0x9E3779B97F4A7C15u ^
            (uint64_t)(k.largeLod | k.smallLod << 4 | k.aspect << 8 | k.format << 12);
        // A multiplication mixes upwards, so the low bits are the weakest; the shift throws 16 of
        // them away before the result is cut to size_t.
        return (size_t)(h * 0x9E3779B97F4A7C15u >> 16);
    }
};

typedef std::array<FxU32, 256> _Palette_t;

static _UnitMem_t _aMem[GLIDE_NUM_TMU];
// All 32 bits of an entry are kept and compared, though decoding uses only the low 24. Palettes
// that differ only in the top byte therefore get different numbers.
static FxU32 _aPalette[GLIDE_NUM_TMU][256];
// Every palette downloaded since the cache last started over, numbered; each unit's current one's number.
static std::map<_Palette_t, int>& _PaletteNumbers(void)
{
    static std::map<_Palette_t, int> numbers; // the board resets early
    return numbers;
}
// Must follow every change to _aPalette through _NumberPalette, since the cache tells paletted
// sources apart by this number and not by the colours.
static int _aPaletteNumber[GLIDE_NUM_TMU];
// Owns the decoded sources, in no particular order; the index below holds plain pointers to them.
static std::vector<std::unique_ptr<_Decoded_t>> _cache;
// The cache's sources by their registers: a pipe is compiled at every texture change, and the cache holds
// hundreds of sources.
static std::unordered_map<_SourceKey_t, const _Decoded_t*, _SourceHash_t>& _CacheIndex(void)
{
    static std::unordered_map<_SourceKey_t, const _Decoded_t*, _SourceHash_t> index; // the board resets early
    return index;
}
// Sum of the texels and padded rows over the cache. Whatever is added for an entry in _Bind must
// be subtracted again in _Invalidate.
static size_t _nCacheTexels;

// ---------------------------------------------------------------------------------------------------
// Chains and levels
// ---------------------------------------------------------------------------------------------------

static int _Units(void)
{
    // The configured count is held to 0..GLIDE_NUM_TMU, so a unit accepted by _ValidUnit can index
    // the arrays here.
    const int n = Glide_board.hw.SSTs[0].sstBoard.VoodooConfig.nTexelfx;
    return n < 0 ? 0 : std::min(n, GLIDE_NUM_TMU);
}

static int _ValidUnit(int tmu)
{
    return tmu >= 0 && tmu < _Units();
}

static FxU32 _UnitBytes(int tmu)
{
    if (!_ValidUnit(tmu))
        return 0;
    const FxU32 mb = (FxU32)std::max(0, Glide_board.hw.SSTs[0].sstBoard.VoodooConfig.tmuConfig[tmu].tmuRam);
    // The limit is applied in megabytes, before the shift, so a large setting cannot overflow: 4
    // gives 4194304 bytes, 64 is cut to 16 and gives 16777216.
    return std::min(mb, _MAX_UNIT_BYTES >> 20) << 20;
}

// Level numbers grow as the levels shrink, so the largest level must have the smaller number or
// the same one. The size computations shift by these values and rely on the ranges checked here.
static int _ValidInfo(const GrTexInfo* info)
{
    return info && info->largeLod >= GR_LOD_256 && info->largeLod <= info->smallLod &&
           info->smallLod <= GR_LOD_1 && info->aspectRatio >= GR_ASPECT_8x1 &&
           info->aspectRatio <= GR_ASPECT_1x8 && info->format >= 0 && info->format <= 15;
}

// Relies on the order of the format codes: the 8-bit formats all come before GR_TEXFMT_ARGB_8332.
static int _BytesPerTexel(int format)
{
    return format >= GR_TEXFMT_ARGB_8332 ? 2 : 1;
}

// Size of level lod: the longer side 256 >> lod, the shorter one by the aspect, at least 1.
static void _LevelSize(int lod, int aspect, int* pW, int* pH)
{
    const int longer = 256 >> lod;
    // The distance from 1x1 is the shift. At 8x1, level 2 has a longer side of 64 and a shorter
    // one of 64 >> 3 = 8; at level 6, 4 >> 3 would be 0 and is raised to 1.
    const int shorter = std::max(1, longer >> (aspect < GR_ASPECT_1x1 ? GR_ASPECT_1x1 - aspect : aspect - 3));
    *pW = aspect <= GR_ASPECT_1x1 ? longer : shorter;
    *pH = aspect <= GR_ASPECT_1x1 ? shorter : longer;
}

static FxU32 _LevelBytes(int lod, const GrTexInfo* info)
{
    int w, h;
    _LevelSize(lod, info->aspectRatio, &w, &h);
    return (FxU32)(w * h * _BytesPerTexel(info->format));
}

// Bit 0 of the mask selects the even levels and bit 1 the odd ones. Level 3 with mask 2 gives (2
// >> 1) & 1 = 1, so it is stored.
static int _LevelInMask(int lod, FxU32 evenOdd)
{
    return (evenOdd >> (lod & 1)) & 1;
}

// Levels are packed without gaps, and those outside the mask take no room. A square 8-bit chain
// from 256 down to 1 needs 87381 bytes with both masks, 69905 with the even levels alone and 0
// with an empty mask.
static FxU32 _ChainBytes(FxU32 evenOdd, const GrTexInfo* info)
{
    FxU32 bytes = 0;
    for (int lod = info->largeLod; lod <= info->smallLod; ++lod)
        if (_LevelInMask(lod, evenOdd))
            bytes += _LevelBytes(lod, info);
    return bytes;
}

// ---------------------------------------------------------------------------------------------------
// Decoding
// ---------------------------------------------------------------------------------------------------

static inline FxU32 _Argb(int a, int r, int g, int b)
{
    return (FxU32)a << 24 | (FxU32)r << 16 | (FxU32)g << 8 | (FxU32)b;
}

static inline FxU32 _Rgb332(int v)
{
    // Repeating the bits spreads each channel over the full range: red 5 becomes 160 | 20 | 2 =
    // 182 and 7 becomes 255. Blue has two bits, and 3 * 0x55 is 255.
    const int r = v >> 5, g = (v >> 2) & 7, b = v & 3;
    return (FxU32)((r << 5 | r << 2 | r >> 1) << 16 | (g << 5 | g << 2 | g >> 1) << 8 | b * 0x55);
}

// One texel of format from its 8 or 16 bits.
static FxU32 _DecodeTexel(int format, int v, const FxU32* palette)
{
    switch (format)
    {
        case GR_TEXFMT_RGB_332:
            return 0xFF000000u | _Rgb332(v);
        case GR_TEXFMT_ALPHA_8:
            return _Argb(v, v, v, v);
        case GR_TEXFMT_INTENSITY_8:
            return _Argb(255, v, v, v);
        case GR_TEXFMT_ALPHA_INTENSITY_44:
            // Multiplying by 17 repeats the four bits in both halves of the byte: 8 becomes 136
            // and 15 becomes 255.
            return _Argb((v >> 4) * 17, (v & 15) * 17, (v & 15) * 17, (v & 15) * 17);
        case GR_TEXFMT_P_8:
            // The palette entry's top byte is ignored and the texel is made opaque; only
            // GR_TEXFMT_AP_88 carries an alpha, and that comes from the texel's high byte.
            return 0xFF000000u | (palette[v] & 0xFFFFFF);
        case GR_TEXFMT_ARGB_8332:
            return (FxU32)(v >> 8) << 24 | _Rgb332(v & 0xFF);
        case GR_TEXFMT_RGB_565:
            return _Argb(255, glide_Expand5(v >> 11), glide_Expand6((v >> 5) & 63), glide_Expand5(v & 31));
        case GR_TEXFMT_ARGB_1555:
            return _Argb(v & 0x8000 ? 255 : 0, glide_Expand5((v >> 10) & 31), glide_Expand5((v >> 5) & 31),
                         glide_Expand5(v & 31));
        case GR_TEXFMT_ARGB_4444:
            return _Argb((v >> 12) * 17, ((v >> 8) & 15) * 17, ((v >> 4) & 15) * 17, (v & 15) * 17);
        case GR_TEXFMT_ALPHA_INTENSITY_88:
            return _Argb(v >> 8, v & 0xFF, v & 0xFF, v & 0xFF);
        case GR_TEXFMT_AP_88:
            return (FxU32)(v >> 8) << 24 | (palette[v & 0xFF] & 0xFFFFFF);
        default: // YIQ/NCC and reserved codes
            return _MAGENTA;
    }
}

// Decides only whether a message is printed. A source in one of these formats is still decoded and
// bound, each of its texels turning magenta in _DecodeTexel.
static int _Supported(int format)
{
    return format != GR_TEXFMT_YIQ_422 && format != GR_TEXFMT_AYIQ_8422 && format != 6 && format != 7 &&
           format != 15;
}

static int _IsPaletted(int format)
{
    return format == GR_TEXFMT_P_8 || format == GR_TEXFMT_AP_88;
}

// Each level's rows with their neighbours beyond both ends, for wrapping and for held coordinates.
static void _PadRows(_Decoded_t* d)
{
    // Needs the level sizes and texel pointers already set. Both versions of each level are stored
    // one after the other, the wrapping one first, with rows w + 2 texels apart.
    GlideTexture_t* t = &d->tex;
    size_t size = 0;
    for (int lod = t->firstLod; lod <= t->lastLod; lod += t->lodStep)
        size += 2 * (size_t)(t->level[lod].w + 2) * (size_t)t->level[lod].h;
    // Beyond the first and the last row, texels enough for eight lanes' loads of eight texels from three
    // before a pixel's left texel on (see _NearTexels).
    d->rows.assign(size + 2 * GLIDE_ROW_SLACK, 0);
    FxU32* out = d->rows.data() + GLIDE_ROW_SLACK;
    for (int lod = t->firstLod; lod <= t->lastLod; lod += t->lodStep)
    {
        GlideLevel_t* lv = &t->level[lod];
        const int w = lv->w;
        for (int clamp = 0; clamp < 2; ++clamp)
        {
            // Points at the first real texel, so index -1 and index w of a row read its padding.
            lv->pRows[clamp] = out + 1;
            for (int y = 0; y < lv->h; ++y, out += w + 2)
            {
                const FxU32* row = lv->pTexels + (size_t)y * (size_t)w;
                // A row A B C D becomes D A B C D A when wrapping and A A B C D D when clamped, so
                // a filter reaching one texel over either end needs no test.
                out[0] = clamp ? row[0] : row[w - 1];
                std::copy(row, row + w, out + 1);
                out[w + 1] = clamp ? row[w - 1] : row[0];
            }
        }
    }
}

// Each level's grids of alpha maxima (texel alphas, then the largest of each 2 x 2 cells of the grid before,
// until one cell holds the whole level), the median of its blocks of 8 x 8 and the largest along its sides.
static void _AlphaMaxima(_Decoded_t* d)
{
    GlideTexture_t* t = &d->tex;
    auto grids = [](int w, int h)
    {
        const int side = std::max(w, h);
        // Counts the halvings down to one cell: side 8 gives 4 grids (8, 4, 2, 1) and side 256
        // gives 9. Side 1 is handled apart because the bit count is undefined for 0.
        return side > 1 ? 33 - __builtin_clz((unsigned)side - 1) : 1; // bit length of side - 1, plus one
    };
    size_t size = 0;
    for (int lod = t->firstLod; lod <= t->lastLod; lod += t->lodStep)
    {
        const GlideLevel_t* lv = &t->level[lod];
        // (w - 1 >> k) + 1 is the width divided by 2^k and rounded up, so the shorter side stays
        // at 1 while the longer one goes on halving.
        for (int k = 0; k < grids(lv->w, lv->h); ++k)
            size += (size_t)(((lv->w - 1) >> k) + 1) * (size_t)(((lv->h - 1) >> k) + 1);
    }
    // Allocated whole before the first pointer into it is taken; the loop below must use the same
    // grid sizes as the sum above.
    d->alphaMax.assign(size, 0);
    FxU8* out = d->alphaMax.data();
    for (int lod = t->firstLod; lod <= t->lastLod; lod += t->lodStep)
    {
        GlideLevel_t* lv = &t->level[lod];
        lv->alphaGrids = grids(lv->w, lv->h);
        // Grid 0 holds the plain texel alphas, one byte each, and is the base the coarser grids
        // are built from.
        for (int k = 0, n = lv->w * lv->h; k < n; ++k)
            out[k] = (FxU8)(lv->pTexels[k] >> 24);
        lv->pAlphaMax[0] = out;
        out += (size_t)lv->w * (size_t)lv->h;
        for (int k = 1; k < lv->alphaGrids; ++k)
        {
            const FxU8* in = lv->pAlphaMax[k - 1];
            const int inW = ((lv->w - 1) >> (k - 1)) + 1, inH = ((lv->h - 1) >> (k - 1)) + 1;
            const int cw = ((lv->w - 1) >> k) + 1, ch = ((lv->h - 1) >> k) + 1;
            lv->pAlphaMax[k] = out;
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x, ++out)
                {
                    // A side that is already down to one cell has no second neighbour, so the
                    // index is held at the last cell and that cell is read twice.
                    const int x1 = std::min(2 * x + 1, inW - 1), y1 = std::min(2 * y + 1, inH - 1);
                    const FxU8* r0 = in + (size_t)(2 * y) * (size_t)inW;
                    const FxU8* r1 = in + (size_t)y1 * (size_t)inW;
                    *out = std::max({r0[2 * x], r0[x1], r1[2 * x], r1[x1]});
                }
        }
        // A cell of grid 3 covers 8 x 8 texels. Levels with a longer side below 8 have no such
        // grid and use their last one, a single cell.
        const int g = std::min(3, lv->alphaGrids - 1),
                  cells = (((lv->w - 1) >> g) + 1) * (((lv->h - 1) >> g) + 1);
        // nth_element reorders what it works on, so it gets a copy and the grid stays intact. With
        // an even count the upper of the two middle values is taken: of 4 cells, the third
        // smallest.
        std::vector<FxU8> blocks(lv->pAlphaMax[g], lv->pAlphaMax[g] + cells);
        std::nth_element(blocks.begin(), blocks.begin() + cells / 2, blocks.end());
        lv->alphaMedian = blocks[(size_t)cells / 2];
        // Largest alpha over the first and last row, then over the first and last column. At a
        // width or height of 1 both are the same texels, which does no harm to a maximum.
        int edge = 0;
        for (int x = 0; x < lv->w; ++x)
            edge = std::max({edge, (int)(lv->pTexels[x] >> 24),
                             (int)(lv->pTexels[(size_t)(lv->h - 1) * (size_t)lv->w + (size_t)x] >> 24)});
        for (int y = 0; y < lv->h; ++y)
            edge = std::max({edge, (int)(lv->pTexels[(size_t)y * (size_t)lv->w] >> 24),
                             (int)(lv->pTexels[(size_t)y * (size_t)lv->w + (size_t)lv->w - 1] >> 24)});
        lv->alphaEdge = edge;
    }
}

// Decodes the stored levels of unit tmu's source (once: a source outside memory is kept as not valid).
static std::unique_ptr<_Decoded_t> _Decode(int tmu, const GlideTmuState_t* u)
{
    // GrTexInfo lists the small level before the large one. The data pointer stays NULL because
    // only the sizes are computed from this.
    GrTexInfo info = {u->smallLod, u->largeLod, u->aspect, u->format, NULL};
    const FxU32 evenOdd = (FxU32)u->evenOdd & GR_MIPMAPLEVELMASK_BOTH;
    const FxU32 bytes = _ChainBytes(evenOdd, &info);
    const _UnitMem_t& mem = _aMem[tmu];
    auto d = std::make_unique<_Decoded_t>();
    d->tmu = tmu, d->start = u->start, d->end = u->start + bytes;
    d->evenOdd = (int)evenOdd, d->largeLod = u->largeLod, d->smallLod = u->smallLod;
    d->aspect = u->aspect, d->format = u->format;
    // Unpaletted formats get -1, so changing the palette does not make the cache miss on them.
    d->palette = _IsPaletted(u->format) ? _aPaletteNumber[tmu] : -1;
    // Comparing with the room left after start, instead of adding start and bytes, keeps a large
    // address from wrapping past the check. The entry returned here is cached too, so the message
    // is not repeated while it stays there.
    if (bytes == 0 || u->start > mem.size() || bytes > mem.size() - u->start)
    {
        glide_Console("glide: texture source outside the unit's memory, drawn white\n");
        return d;
    }
    if (!_Supported(u->format))
    {
        char line[96];
        snprintf(line, sizeof(line), "glide: texture format %d is not supported, drawn magenta\n", u->format);
        glide_Console(line);
    }
    d->bValid = 1;
    // Reaches its full size before any level points into it, so the pointers taken below stay
    // good.
    d->texels.resize(bytes / (FxU32)_BytesPerTexel(u->format));

    GlideTexture_t* t = &d->tex;
    t->largeLod = u->largeLod, t->smallLod = u->smallLod;
    // A chain with only even or only odd levels advances by two. For levels 1 to 6 and the even
    // mask, firstLod is 2 and lastLod is 6; for the odd mask they are 1 and 5. The check for zero
    // bytes above guarantees at least one level.
    t->lodStep = evenOdd == GR_MIPMAPLEVELMASK_BOTH ? 1 : 2;
    t->firstLod = _LevelInMask(u->largeLod, evenOdd) ? u->largeLod : u->largeLod + 1;
    t->lastLod = _LevelInMask(u->smallLod, evenOdd) ? u->smallLod : u->smallLod - 1;
    const FxU8* src = mem.data() + u->start;
    FxU32* dst = d->texels.data();
    const FxU32* palette = _aPalette[tmu];
    const int wide = _BytesPerTexel(u->format) == 2;
    for (int lod = t->firstLod; lod <= t->lastLod; lod += t->lodStep)
    {
        GlideLevel_t* lv = &t->level[lod];
        _LevelSize(lod, u->aspect, &lv->w, &lv->h);
        lv->pTexels = dst;
        // The source pointer runs on from level to level, matching the packed order in which
        // grTexDownloadMipMap stores them. It moves 2 bytes a texel for wide formats, low byte
        // first, and 1 byte otherwise.
        for (int k = 0, n = lv->w * lv->h; k < n; ++k, src += 1 + wide)
            *dst++ = _DecodeTexel(u->format, wide ? src[0] | src[1] << 8 : src[0], palette);
    }
    // Both steps read the finished texels and level sizes, so they have to come after the loop.
    _PadRows(d.get());
    _AlphaMaxima(d.get());
    return d;
}

// Must give the same key as the one built in _Bind, field by field; otherwise _Invalidate would
// leave an index entry pointing at a freed source.
static _SourceKey_t _Key(const _Decoded_t* d)
{
    return {d->tmu, d->start, d->evenOdd, d->largeLod, d->smallLod, d->aspect, d->format, d->palette};
}

// Empties the cache.
static void _DropCache(void)
{
    _cache.clear();
    _CacheIndex().clear();
    _nCacheTexels = 0;
}

// Drops decoded sources of unit tmu read from bytes lo..hi.
static void _Invalidate(int tmu, FxU32 lo, FxU32 hi)
{
    for (size_t i = 0; i < _cache.size();)
    {
        const _Decoded_t* d = _cache[i].get();
        // Both ranges are half-open, so ranges that only touch do not overlap: a source at 0..100
        // survives a write to 100..200.
        if (d->tmu != tmu || d->start >= hi || lo >= d->end)
        {
            ++i;
            continue;
        }
        _nCacheTexels -= d->texels.size() + d->rows.size();
        // The key is read from the entry, so the index entry goes first, before the source itself
        // is freed.
        _CacheIndex().erase(_Key(d));
        // The last entry fills the gap, which avoids shifting the rest; i stays where it is so
        // that the moved entry is tested next. If the entry is itself the last, pop_back frees it.
        _cache[i] = std::move(_cache.back());
        _cache.pop_back();
    }
    // The compiled pipe may still point at a source dropped here, so it has to be built again
    // before the next use.
    Glide_board.bPipeDirty = 1;
}

// Finds the unit's source by its registers and current palette, or decodes and caches it. The
// result belongs to the cache and lasts until the entry is dropped; NULL means that the source
// does not lie in the unit's memory.
static const GlideTexture_t* _Bind(int tmu, const GlideTmuState_t* u)
{
    const _SourceKey_t key = {tmu,
                              u->start,
                              u->evenOdd & GR_MIPMAPLEVELMASK_BOTH,
                              u->largeLod,
                              u->smallLod,
                              u->aspect,
                              u->format,
                              _IsPaletted(u->format) ? _aPaletteNumber[tmu] : -1};
    auto found = _CacheIndex().find(key);
    const _Decoded_t* d = found != _CacheIndex().end() ? found->second : NULL;
    if (!d)
    {
        _cache.push_back(_Decode(tmu, u));
        d = _cache.back().get();
        _nCacheTexels += d->texels.size() + d->rows.size();
        _CacheIndex().emplace(key, d);
    }
    return d->bValid ? &d->tex : NULL;
}

void glide_TexturesOpen(void)
{
    for (int tmu = 0; tmu < GLIDE_NUM_TMU; ++tmu)
    {
        const FxU32 bytes = _UnitBytes(tmu);
        // A unit whose size has not changed keeps its texels and decoded copies. Units that are
        // not configured have a size of 0.
        if (_aMem[tmu].size() == bytes)
            continue;
        _aMem[tmu].assignZeros(bytes);
        _Invalidate(tmu, 0, 0xFFFFFFFFu);
    }
}

// Numbers unit tmu's palette: the number it had if it was seen before.
static void _NumberPalette(int tmu)
{
    _Palette_t palette;
    std::copy(_aPalette[tmu], _aPalette[tmu] + 256, palette.begin());
    auto found = _PaletteNumbers().find(palette);
    if (found == _PaletteNumbers().end())
        found = _PaletteNumbers().emplace(palette, (int)_PaletteNumbers().size()).first;
    _aPaletteNumber[tmu] = found->second;
}

void glide_TexturesReset(void)
{
    // The cache goes before the numbers start over, since an old copy could otherwise match a new
    // palette that has been given the same number.
    _DropCache();
    _PaletteNumbers().clear();
    for (int tmu = 0; tmu < GLIDE_NUM_TMU; ++tmu)
    {
        // Leaves the unit with a size of 0; glide_TexturesOpen allocates it again. The palettes
        // are all zero after this, so the units share number 0.
        _aMem[tmu] = _UnitMem_t();
        std::fill(_aPalette[tmu], _aPalette[tmu] + 256, 0u);
        _NumberPalette(tmu);
    }
}

// ---------------------------------------------------------------------------------------------------
// Compiling the units into the pipe
// ---------------------------------------------------------------------------------------------------

static int _ReadsOther(const GlideCombine_t& c)
{
    // The other unit's alpha can also come in as the scale factor, even when the colour input
    // itself is zeroed.
    return !c.zeroOther || c.factor == GR_COMBINE_FACTOR_OTHER_ALPHA;
}

static int _ReadsLocal(const GlideCombine_t& c)
{
    return c.subLocal || c.add || c.factor == GR_COMBINE_FACTOR_LOCAL ||
           c.factor == GR_COMBINE_FACTOR_LOCAL_ALPHA;
}

static int _UsesLod(const GlideCombine_t& c)
{
    return c.factor == GR_COMBINE_FACTOR_DETAIL_FACTOR || c.factor == GR_COMBINE_FACTOR_LOD_FRACTION;
}

// The combine passes its local value unchanged / the other value unchanged.
static int _IsLocal(const GlideCombine_t& c)
{
    // With the other input zeroed and nothing subtracted, the scaled part is 0 and only the added
    // local value remains.
    return c.zeroOther && !c.subLocal && c.add == 1 && !c.invert;
}

static int _IsOther(const GlideCombine_t& c)
{
    // A factor of 0 turned into one minus 0 is a scale of one, so the other value passes as it is.
    return !c.zeroOther && !c.subLocal && !c.add && c.factor == 0 && c.oneMinus && !c.invert;
}

// The blend of a split chain: (other - local) x (one minus) LOD fraction + local.
static int _IsLodBlend(const GlideCombine_t& c, int bOneMinus)
{
    return !c.zeroOther && c.subLocal && c.add == 1 && c.factor == GR_COMBINE_FACTOR_LOD_FRACTION &&
           c.oneMinus == bOneMinus && !c.invert;
}

static void _CompileUnit(GlideTmuPipe_t* u, int tmu, const GlideState_t* st)
{
    const GlideTmuState_t* r = &st->tmu[tmu];
    u->rgb = glide_CompileCombine(r->rgbFunction, r->rgbFactor, 0, 0, r->rgbInvert);
    u->alpha = glide_CompileCombine(r->alphaFunction, r->alphaFactor, 0, 0, r->alphaInvert);
    u->bReadsOther = _ReadsOther(u->rgb) || _ReadsOther(u->alpha);
    u->bReadsLocal = _ReadsLocal(u->rgb) || _ReadsLocal(u->alpha);
    // Only unit 1 can have coordinates of its own, and only when the hint says that they differ;
    // otherwise both units read set 0.
    u->coordSet = tmu == 1 && (st->stwHint & GR_STWHINT_ST_DIFF_TMU1) ? 1 : 0;
    u->bBilinearMin = r->minFilter == GR_TEXTUREFILTER_BILINEAR;
    u->bBilinearMag = r->magFilter == GR_TEXTUREFILTER_BILINEAR;
    u->bMipmap = r->mipMode != GR_MIPMAP_DISABLE;
    u->bLodBlend = u->bMipmap && r->lodBlend;
    const float bias = std::clamp(r->lodBias, -32.0f, 32.0f);
    // The bias becomes fixed point with 23 fraction bits: 0.5 gives 4194304, and the limit of 32
    // gives 2^28, which fits an int32_t. A NaN passes through clamp unchanged, fails the
    // comparison with itself and becomes 0.
    u->lodBias = bias == bias ? (int32_t)(bias * 0x1p23f) : 0;
    u->bClampS = r->sClamp == GR_TEXTURECLAMP_CLAMP;
    u->bClampT = r->tClamp == GR_TEXTURECLAMP_CLAMP;
    u->detailBias = std::clamp(r->detailBias, -64, 64);
    u->detailScale = std::clamp(r->detailScale, 0, 7);
    const float max = std::clamp(r->detailMax, 0.0f, 1.0f);
    // Scales to 0..255 with rounding, so 0.5 gives 128; a NaN becomes 0 as above.
    u->detailMax = max == max ? (int)(max * 255.0f + 0.5f) : 0;
    // A unit whose combine ignores its own texel binds nothing, so its source is not decoded for
    // this pipe.
    u->pTex = u->bReadsLocal && r->bSource ? _Bind(tmu, r) : NULL;
    // Without mipmaps the LOD still matters when the two filters differ, because it decides
    // between minifying and magnifying. It is also needed when a combine uses it as a factor, even
    // without a texture.
    u->bNeedLod = (u->pTex && (u->bMipmap || u->bBilinearMin != u->bBilinearMag)) || _UsesLod(u->rgb) ||
                  _UsesLod(u->alpha);
}

// Fills the texture part of the pipe from the registers. Without texturing only the two fields set
// first are written, and no source is looked up or decoded.
void glide_BuildTexturePipe(GlidePipe_t* p, const GlideState_t* st)
{
    p->bAlphaItrgb = st->bAlphaItrgb != 0;
    p->nCoordSets = 0;
    if (!p->bUsesTexture)
        return;
    // Done before any unit is compiled, since dropping the cache later would free the sources just
    // bound to this pipe. Triangles still queued read the old ones, hence the flush first.
    if (_nCacheTexels > _CACHE_TEXELS)
    {
        glide_Flush();
        _DropCache();
    }
    GlideTmuPipe_t* u0 = &p->tmu[0];
    GlideTmuPipe_t* u1 = &p->tmu[1];
    _CompileUnit(u0, 0, st);
    // Unit 1 feeds the other input of unit 0, so it is compiled only when unit 0 reads that input.
    // Otherwise its part is cleared, which leaves no pointer from an earlier build.
    const int bUnit1 = _Units() > 1 && u0->bReadsOther;
    if (bUnit1)
        _CompileUnit(u1, 1, st);
    else
        *u1 = GlideTmuPipe_t{};

    // Picks the simplest case that fits: one unit passing its texel on, then the blend of two
    // chains by the LOD fraction, and the general combine for the rest. For the blend, colour and
    // alpha of unit 0 must use the fraction the same way round.
    if (_IsLocal(u0->rgb) && _IsLocal(u0->alpha))
        p->texKind = GLIDE_TEX_UNIT0;
    else if (bUnit1 && _IsOther(u0->rgb) && _IsOther(u0->alpha) && _IsLocal(u1->rgb) && _IsLocal(u1->alpha))
        p->texKind = GLIDE_TEX_UNIT1;
    else if (bUnit1 && _IsLocal(u1->rgb) && _IsLocal(u1->alpha) && _IsLodBlend(u0->rgb, u0->rgb.oneMinus) &&
             _IsLodBlend(u0->alpha, u0->rgb.oneMinus))
        p->texKind = GLIDE_TEX_LODBLEND;
    else
        p->texKind = GLIDE_TEX_GENERAL;
    p->nUnits = 1 + bUnit1;
    // A second set is counted only when unit 1 really reads its own coordinates.
    p->nCoordSets = 1 + (bUnit1 && u1->coordSet == 1);
    p->bNeedLod = u0->bNeedLod || (bUnit1 && u1->bNeedLod);
    // The usual trilinear set-up: one chain's even levels on unit 0 and odd ones on unit 1 (or the other
    // way round), read alike.
    auto split = [](const GlideTmuPipe_t* u)
    {
        return u->pTex && u->bNeedLod && u->bLodBlend && u->pTex->lodStep == 2 && u->bBilinearMin &&
               u->bBilinearMag;
    };
    // The order matters: split checks that pTex is set before the level ranges are compared
    // through it. The units must also share coordinates and LOD bias to count as twins.
    p->bSplitTwins = p->texKind == GLIDE_TEX_LODBLEND && split(u0) && split(u1) &&
                     u0->coordSet == u1->coordSet && u0->lodBias == u1->lodBias &&
                     u0->pTex->largeLod == u1->pTex->largeLod && u0->pTex->smallLod == u1->pTex->smallLod;
}

// ---------------------------------------------------------------------------------------------------
// Memory and downloads
// ---------------------------------------------------------------------------------------------------

FxU32 grTexMinAddress(GrChipID_t tmu)
{
    GLIDE_TRACE("grTexMinAddress(%d)", tmu);
    return 0;
}

FxU32 grTexMaxAddress(GrChipID_t tmu)
{
    GLIDE_TRACE("grTexMaxAddress(%d)", tmu);
    return _UnitBytes(tmu);
}

FxU32 grTexTextureMemRequired(FxU32 evenOdd, GrTexInfo* info)
{
    GLIDE_TRACE("grTexTextureMemRequired(%u)", (unsigned)evenOdd);
    // A description that fails the check needs 0 bytes. For a valid one this is the same sum that
    // downloads and sources use, so chains placed by it follow each other without overlap.
    return _ValidInfo(info) ? _ChainBytes(evenOdd & GR_MIPMAPLEVELMASK_BOTH, info) : 0;
}

void grTexDownloadMipMap(GrChipID_t tmu, FxU32 startAddress, FxU32 evenOdd, GrTexInfo* info)
{
    GLIDE_TRACE("grTexDownloadMipMap(%d, 0x%x, %u)", tmu, (unsigned)startAddress, (unsigned)evenOdd);
    if (!_ValidUnit(tmu) || !_ValidInfo(info) || !info->data)
        return;
    evenOdd &= GR_MIPMAPLEVELMASK_BOTH;
    _UnitMem_t& mem = _aMem[tmu];
    const FxU32 bytes = _ChainBytes(evenOdd, info);
    // Checked before the first byte is copied, so a download is stored whole or not at all. As in
    // _Decode, the subtraction form cannot wrap.
    if (startAddress > mem.size() || bytes > mem.size() - startAddress)
    {
        glide_Console("glide: texture download past the end of the unit's memory, not stored\n");
        return;
    }
    glide_Flush(); // queued triangles read the decoded texels this drops
    const FxU8* src = (const FxU8*)info->data;
    FxU8* dst = mem.data() + startAddress;
    // The caller's data holds every level from the largest to the smallest, while memory gets only
    // those in the mask. With the even mask and a square 8-bit chain from 256, 65536 bytes are
    // copied and the next 16384 skipped, so src always advances but dst only after a copy.
    for (int lod = info->largeLod; lod <= info->smallLod; ++lod)
    {
        const FxU32 n = _LevelBytes(lod, info);
        if (_LevelInMask(lod, evenOdd))
        {
            std::copy(src, src + n, dst);
            dst += n;
        }
        src += n;
    }
    _Invalidate(tmu, startAddress, startAddress + bytes);
}

void grTexDownloadTable(GrChipID_t tmu, GrTexTable_t type, void* data)
{
    GLIDE_TRACE("grTexDownloadTable(%d, %d)", tmu, type);
    if (!_ValidUnit(tmu) || type != GR_TEXTABLE_PALETTE || !data)
        return;
    const FxU32* palette = (const FxU32*)data;
    // Loading the palette already in place changes nothing and spares a rebuild of the pipe.
    if (std::equal(palette, palette + 256, _aPalette[tmu]))
        return;
    if (_PaletteNumbers().size() >= _MAX_PALETTES) // numbered anew: no copy of the old numbers may stay
    {
        glide_Flush();
        _DropCache();
        _PaletteNumbers().clear();
        // All units need new numbers because the map was emptied, even those whose palette stays
        // as it is.
        for (int other = 0; other < GLIDE_NUM_TMU; ++other)
            _NumberPalette(other);
    }
    // No flush is needed here: queued triangles read texels already decoded with the earlier
    // palette, and those copies stay in the cache under its number.
    std::copy(palette, palette + 256, _aPalette[tmu]);
    _NumberPalette(tmu);
    Glide_board.bPipeDirty = 1;
}

// ---------------------------------------------------------------------------------------------------
// Unit registers: each setter stores the register and marks the pipe for a rebuild.
// ---------------------------------------------------------------------------------------------------

static GlideTmuState_t* _SetUnit(int tmu)
{
    // Setters for a unit that the board does not have are ignored, and the pipe stays as it was.
    if (!_ValidUnit(tmu))
        return NULL;
    Glide_board.bPipeDirty = 1;
    return &Glide_board.st.tmu[tmu];
}

void grTexSource(GrChipID_t tmu, FxU32 startAddress, FxU32 evenOdd, GrTexInfo* info)
{
    GLIDE_TRACE("grTexSource(%d, 0x%x, %u)", tmu, (unsigned)startAddress, (unsigned)evenOdd);
    GlideTmuState_t* u = _SetUnit(tmu);
    if (!u)
        return;
    // A description that fails the check turns the source off but leaves the old registers in
    // place. Whether the chain lies inside memory is found out only when the source is decoded.
    u->bSource = _ValidInfo(info);
    if (!u->bSource)
        return;
    u->start = startAddress, u->evenOdd = (int)(evenOdd & GR_MIPMAPLEVELMASK_BOTH);
    u->smallLod = info->smallLod, u->largeLod = info->largeLod;
    u->aspect = info->aspectRatio, u->format = info->format;
}

void grTexCombine(GrChipID_t tmu, GrCombineFunction_t rgbFunction, GrCombineFactor_t rgbFactor,
                  GrCombineFunction_t alphaFunction, GrCombineFactor_t alphaFactor, FxBool rgbInvert,
                  FxBool alphaInvert)
{
    GLIDE_TRACE("grTexCombine(%d, %d, %d, %d, %d, %d, %d)", tmu, rgbFunction, rgbFactor, alphaFunction,
                alphaFactor, rgbInvert, alphaInvert);
    if (GlideTmuState_t* u = _SetUnit(tmu))
    {
        // The codes are stored as given; glide_CompileCombine interprets them when the pipe is
        // built.
        u->rgbFunction = rgbFunction, u->rgbFactor = rgbFactor, u->rgbInvert = rgbInvert;
        u->alphaFunction = alphaFunction, u->alphaFactor = alphaFactor, u->alphaInvert = alphaInvert;
    }
}

void grTexMipMapMode(GrChipID_t tmu, GrMipMapMode_t mode, FxBool lodBlend)
{
    GLIDE_TRACE("grTexMipMapMode(%d, %d, %d)", tmu, mode, lodBlend);
    if (GlideTmuState_t* u = _SetUnit(tmu))
        u->mipMode = mode, u->lodBlend = lodBlend;
}

void grTexFilterMode(GrChipID_t tmu, GrTextureFilterMode_t minFilter, GrTextureFilterMode_t magFilter)
{
    GLIDE_TRACE("grTexFilterMode(%d, %d, %d)", tmu, minFilter, magFilter);
    if (GlideTmuState_t* u = _SetUnit(tmu))
        u->minFilter = minFilter, u->magFilter = magFilter;
}

void grTexLodBiasValue(GrChipID_t tmu, float bias)
{
    GLIDE_TRACE("grTexLodBiasValue(%d, %g)", tmu, bias);
    // Stored unlimited; _CompileUnit applies the range and handles a NaN.
    if (GlideTmuState_t* u = _SetUnit(tmu))
        u->lodBias = bias;
}

void grTexClampMode(GrChipID_t tmu, GrTextureClampMode_t sClamp, GrTextureClampMode_t tClamp)
{
    GLIDE_TRACE("grTexClampMode(%d, %d, %d)", tmu, sClamp, tClamp);
    if (GlideTmuState_t* u = _SetUnit(tmu))
        u->sClamp = sClamp, u->tClamp = tClamp;
}

void grTexDetailControl(GrChipID_t tmu, int lodBias, FxU8 detailScale, float detailMax)
{
    GLIDE_TRACE("grTexDetailControl(%d, %d, %u, %g)", tmu, lodBias, (unsigned)detailScale, detailMax);
    if (GlideTmuState_t* u = _SetUnit(tmu))
        u->detailBias = lodBias, u->detailScale = detailScale, u->detailMax = detailMax;
}

void grTexMultibase(GrChipID_t tmu, FxBool enable)
{
    GLIDE_TRACE("grTexMultibase(%d, %d)", tmu, enable);
    if (GlideTmuState_t* u = _SetUnit(tmu))
        u->multibase = enable;
}

void grTexNCCTable(GrChipID_t tmu, FxU32 table)
{
    GLIDE_TRACE("grTexNCCTable(%d, %u)", tmu, (unsigned)table);
    if (GlideTmuState_t* u = _SetUnit(tmu))
        u->nccTable = (int)table;
}

void grHints(GrHint_t type, FxU32 hintMask)
{
    GLIDE_TRACE("grHints(%d, 0x%x)", type, (unsigned)hintMask);
    // Other hints return before the pipe is marked, so they cost no rebuild.
    if (type != GR_HINT_STWHINT)
        return;
    Glide_board.bPipeDirty = 1;
    Glide_board.st.stwHint = hintMask;
}

void grAlphaControlsITRGBLighting(FxBool enable)
{
    GLIDE_TRACE("grAlphaControlsITRGBLighting(%d)", enable);
    Glide_board.bPipeDirty = 1;
    Glide_board.st.bAlphaItrgb = enable;
}

// ---------------------------------------------------------------------------------------------------
// Helper combines
// ---------------------------------------------------------------------------------------------------

struct _ColorHelper_t
{
    // A row pairs a helper code with the arguments for grColorCombine, in the order in which they
    // are passed.
    int code, function, factor, local, other;
};
static const _ColorHelper_t _aColorHelpers[] = {
    {GR_COLORCOMBINE_ZERO, GR_COMBINE_FUNCTION_ZERO, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_NONE,
     GR_COMBINE_OTHER_NONE},
    {GR_COLORCOMBINE_CCRGB, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT,
     GR_COMBINE_OTHER_NONE},
    {GR_COLORCOMBINE_ITRGB, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
     GR_COMBINE_OTHER_NONE},
    {GR_COLORCOMBINE_DECAL_TEXTURE, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE,
     GR_COMBINE_LOCAL_NONE, GR_COMBINE_OTHER_TEXTURE},
    {GR_COLORCOMBINE_TEXTURE_TIMES_CCRGB, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL,
     GR_COMBINE_LOCAL_CONSTANT, GR_COMBINE_OTHER_TEXTURE},
    {GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL,
     GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE},
};

void guColorCombineFunction(GrColorCombineFnc_t fnc)
{
    // A code that is not in the table matches no row and leaves the current combine in force.
    for (const _ColorHelper_t& h : _aColorHelpers)
        if (h.code == fnc)
            grColorCombine(h.function, h.factor, h.local, h.other, FXFALSE);
}

struct _TexHelper_t
{
    // The single invert value is passed for both colour and alpha.
    int code, rgbFunction, rgbFactor, alphaFunction, alphaFactor, invert;
};
// GR_TEXTURECOMBINE_ONE has no function of its own: it is the zero function inverted. The two
// trilinear rows differ only in which way round the LOD fraction weighs the blend, which lets
// _IsLodBlend recognise both.
static const _TexHelper_t _aTexHelpers[] = {
    {GR_TEXTURECOMBINE_ZERO, GR_COMBINE_FUNCTION_ZERO, GR_COMBINE_FACTOR_NONE, GR_COMBINE_FUNCTION_ZERO,
     GR_COMBINE_FACTOR_NONE, FXFALSE},
    {GR_TEXTURECOMBINE_DECAL, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_FUNCTION_LOCAL,
     GR_COMBINE_FACTOR_NONE, FXFALSE},
    {GR_TEXTURECOMBINE_OTHER, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE,
     GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, FXFALSE},
    {GR_TEXTURECOMBINE_ADD, GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_ONE,
     GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_ONE, FXFALSE},
    {GR_TEXTURECOMBINE_MULTIPLY, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL,
     GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL_ALPHA, FXFALSE},
    {GR_TEXTURECOMBINE_SUBTRACT, GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL, GR_COMBINE_FACTOR_ONE,
     GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL, GR_COMBINE_FACTOR_ONE, FXFALSE},
    {GR_TEXTURECOMBINE_TRILINEAR_ODD, GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION,
     GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION, FXFALSE},
    {GR_TEXTURECOMBINE_TRILINEAR_EVEN, GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_LOD_FRACTION,
     GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_LOD_FRACTION, FXFALSE},
    {GR_TEXTURECOMBINE_ONE, GR_COMBINE_FUNCTION_ZERO, GR_COMBINE_FACTOR_NONE, GR_COMBINE_FUNCTION_ZERO,
     GR_COMBINE_FACTOR_NONE, FXTRUE},
};

void guTexCombineFunction(GrChipID_t tmu, GrTextureCombineFnc_t fnc)
{
    // Goes through grTexCombine, so the unit is checked and the pipe marked there; an unknown code
    // does neither.
    for (const _TexHelper_t& h : _aTexHelpers)
        if (h.code == fnc)
            grTexCombine(tmu, h.rgbFunction, h.rgbFactor, h.alphaFunction, h.alphaFactor, h.invert, h.invert);
}
