// The object loader, which brings archive objects into the arena and releases them again.
//
// Object loader: reads archive objects onto the arena's object side (textures into texture memory), patches
// their references into addresses and releases them again by marks.
#include "vornt/base/obsys.h"

#include "platform/sys/ref32.h"
#include "vornt/base/gameheap.h"
#include "vornt/base/r2file.h"
#include "vornt/base/sysmem.h"
#include "vornt/base/xclib.h"

#include <cstdint>
#include <cstring>

// Need-list flags.
#define NEED_GATHERED 1 // its references were gathered
#define NEED_TEXTURE 2  // it goes to texture memory
#define NEED_HANDLED 4  // loaded, or nothing more to do
#define NEED_IN_RUN 8   // part of the texture run being read
#define NEED_READ 16    // read into its block by this load

// Where an object's mesh is, when it is not an offset into its data.
#define OBSYS_NO_MESH -1    // an object of a kind that holds no mesh
#define OBSYS_MESH_SHORT -2 // a mesh or world block too small to hold its mesh

// One object a load needs; the list sits just below the system side's end, growing downward.
typedef struct _NeedEntry_s
{
    unsigned short nDoid;
    unsigned short nFlags;
    char* pBlock; // its block on the object side, once allocated
} NeedEntry_t;

// One load in progress.
typedef struct _LoadState_s
{
    NeedEntry_t* pFirst; // entry 0, the requested object; entry k lies k entries below it
    int nCount;
    R2XDirEntry_t Plant; // a plant package met among the references
    int bPlant;
} LoadState_t;

ObsysHooks_t Obsys_Hooks;
char obsys_specialFixup[OBSYS_MAX_SPECIAL_FIXUPS][6];
int obsys_numSpecialFixups;
char obsys_specialFixup2DAnim[OBSYS_MAX_SPECIAL_FIXUPS][12];
int obsys_numSpecialFixups2DAnim;

static char* _pOrigin;
static int _nTexUnit = -1; // texture unit of the current load; -1 automatic
static int _bSkipTextures;
static int _bSkipLowerDetail;
static int (*_pInterruptLoadFunc)(void);
static jmp_buf* _pInterruptLoadJmpEnv;
static char* _pWalkEnd; // while a load holds blocks not yet read, walks of the object side stop here

static unsigned _Get32(const void* p)
{
    unsigned v;
    memcpy(&v, p, 4);
    return v;
}

static void _Put32(void* p, unsigned v)
{
    memcpy(p, &v, 4);
}

static char* _End(void)
{
    return (char*)gameheap_StartFrame(GAMEHEAP_OBJECT);
}

// Bytes the object side can still take: the arena's gap, within what a mark can encode.
static unsigned _Room(void)
{
    const unsigned window = 4 * (OBSYS_MAX_SIDE_WORDS - 1);
    if (!_pOrigin)
        return 0;
    unsigned used = (unsigned)(_End() - _pOrigin);
    if (used >= window)
        return 0;
    unsigned gap = gameheap_GetSize();
    return gap < window - used ? gap : window - used;
}

// A block header: kind, then a 24-bit value (a doid, or the length in words) whose top byte is 0 for
// archive objects.
static void _SetHeader(char* block, int kind, unsigned value)
{
    block[0] = (char)kind;
    block[1] = (char)(value >> 16);
    block[2] = (char)value;
    block[3] = (char)(value >> 8);
}

static unsigned _HeaderValue(const char* block)
{
    const unsigned char* b = (const unsigned char*)block;
    return (unsigned)b[1] << 16 | (unsigned)b[3] << 8 | b[2];
}

// Bytes of the block at p, header included; 0 when it is not a block the walk understands.
static unsigned _BlockLength(const char* p)
{
    unsigned value = _HeaderValue(p);
    if ((unsigned char)p[0] <= OBSYS_BLOCK_ANONYMOUS)
        return 4 + 4 * value;
    const R2DirEntry_t* e = r2file_DoidToDir((int)value);
    return e ? 4 + r2file_GetDiskSizeFromDir(e) : 0;
}

// p when a whole block the walk understands starts there before the walk's end, else null.
static char* _BlockAt(char* p)
{
    char* end = _pWalkEnd ? _pWalkEnd : _End();
    if (!p || p >= end)
        return NULL;
    unsigned len = _BlockLength(p);
    return len && len <= (unsigned)(end - p) ? p : NULL;
}

// Walks the object side from its origin, block by block.
static char* _FirstBlock(void)
{
    return _BlockAt(_pOrigin);
}

static char* _NextBlock(char* p)
{
    return _BlockAt(p + _BlockLength(p));
}

// A block of 4 + dataBytes (rounded up to whole words) at the object side's end, header not yet set.
static char* _AllocBlock(unsigned dataBytes)
{
    uint64_t n = 4 + (((uint64_t)dataBytes + 3) & ~(uint64_t)3);
    if (n > _Room())
        return NULL;
    return (char*)gameheap_Alloc((unsigned)n, GAMEHEAP_OBJECT);
}

// Copies at most 11 characters of name, upper-cased.
static void _CopyName(char out[12], const char* name)
{
    int i = 0;
    for (; name && i < R2FILE_NAME_LEN && name[i]; i++)
        out[i] = (char)xclib_toupper((unsigned char)name[i]);
    out[i] = 0;
}

static void* _FindTexture(const char* name)
{
    return Obsys_Hooks.pfnFindTexture ? Obsys_Hooks.pfnFindTexture(name) : NULL;
}

static NeedEntry_t* _Need(LoadState_t* ls, int k)
{
    return ls->pFirst - k;
}

static int _NeedFind(LoadState_t* ls, int doid)
{
    for (int k = 0; k < ls->nCount; k++)
        if (_Need(ls, k)->nDoid == doid)
            return k;
    return -1;
}

// Appends an entry, keeping reserve bytes free above the object side's end (scratch in use); 1 / 0.
static int _NeedAdd(LoadState_t* ls, int doid, int flags, unsigned reserve)
{
    if (gameheap_GetSize() < reserve + sizeof(NeedEntry_t))
        return 0;
    NeedEntry_t* e = (NeedEntry_t*)sysmem_fAlloc(sizeof(NeedEntry_t));
    if (!e)
        return 0;
    if (ls->nCount == 0)
        ls->pFirst = e;
    e->nDoid = (unsigned short)doid;
    e->nFlags = (unsigned short)flags;
    e->pBlock = NULL;
    ls->nCount++;
    return 1;
}

static void _Expand(LoadState_t* ls, int k, R2XDirEntry_t* x)
{
    r2file_ExpandDirEntry(r2file_DoidToDir(_Need(ls, k)->nDoid), x);
}

static int _IsSkippedLowerDetail(const char* owner, const char* ref, unsigned offset)
{
    return _bSkipLowerDetail && owner[0] == 'G' && ref[0] == 'G' && offset == OBSYS_LOWER_LOD_OFFSET;
}

// A reference name holds its NUL within its 12 bytes.
static int _IsRefNameSound(const char* owner, const char* ref)
{
    if (memchr(ref, 0, 12))
        return 1;
    R2file_pfnPrint(">>> Object %s has a reference with a bad name.\n", owner);
    return 0;
}

// Adds every object the listed ones reference, transitively; 0 when a reference table cannot be read.
static int _GatherReferences(LoadState_t* ls)
{
    for (int k = 0; k < ls->nCount; k++) // the list grows while it is walked
    {
        R2XDirEntry_t x;
        _Need(ls, k)->nFlags |= NEED_GATHERED;
        _Expand(ls, k, &x);
        unsigned bytes = R2FILE_REF_SIZE * x.nRefCount;
        char* refs = _End(); // scratch: the free space above the object side's end
        if (bytes > _Room() || !r2file_LoadRefTable_XDir(refs, &x))
            return 0;
        for (unsigned i = 0; i < x.nRefCount; i++)
        {
            const char* r = refs + R2FILE_REF_SIZE * i;
            if (r[0] == 0)
                continue; // internal
            if (!_IsRefNameSound(x.szName, r))
                return 0;
            char name[12];
            _CopyName(name, r);
            int bTexture = r2file_GetDestMemTypeFromName(name);
            if ((_bSkipTextures && bTexture) || _IsSkippedLowerDetail(x.szName, name, _Get32(r + 12)) ||
                obsys_FindObjectInMemory(name))
                continue;
            int doid = r2file_NameToDoid(name);
            if (doid < 0)
                R2file_pfnPrint(">>> Object %s references non-existant object %s.\n", x.szName, name);
            else if (_NeedFind(ls, doid) < 0 && !_NeedAdd(ls, doid, bTexture ? NEED_TEXTURE : 0, bytes))
                return 0;
        }
    }
    return 1;
}

// 1 when a texture of this kind, format and size has its texels within available bytes: sides powers of two
// up to 256 at most 8:1, one level for T, the whole chain down to a side of 1 for M.
static int _TexelsFit(char kind, unsigned format, unsigned width, unsigned height, unsigned available)
{
    if (format > 15 || width == 0 || height == 0 || width > 256 || height > 256 || (width & (width - 1)) ||
        (height & (height - 1)) || width > 8 * height || height > 8 * width)
        return 0;
    unsigned bpp = format < 8 ? 1 : 2;
    unsigned need = width * height * bpp;
    while (kind == 'M' && width > 1 && height > 1)
    {
        width /= 2;
        height /= 2;
        need += width * height * bpp;
    }
    return need <= available;
}

// A colour-table block whose first n words equal table, or null.
static unsigned* _FindColorTable(const void* table, unsigned n)
{
    for (char* p = _FirstBlock(); p; p = _NextBlock(p))
        if (p[0] == OBSYS_BLOCK_COLOR_TABLE && _HeaderValue(p) >= n && memcmp(p + 4, table, 4 * n) == 0)
            return (unsigned*)(p + 4);
    return NULL;
}

// Hands one texture image of a run to texture memory. A new colour table lands at the object side's end,
// which lies at or below this image in the run buffer, so it never reaches the texels.
static void _LoadTextureImage(const R2XDirEntry_t* x, const char* image)
{
    const char* data = image + 4;
    unsigned size = x->nDataSize;
    unsigned n = size >= 36 ? _Get32(data + 4) : 0;
    if (size < 36 || n > (size - 36) / 4 ||
        !_TexelsFit(x->szName[0], _Get32(data + 12), _Get32(data + 16), _Get32(data + 20), size - 36 - 4 * n))
    {
        R2file_pfnPrint(">>> Object %s is not a valid texture.\n", x->szName);
        return;
    }
    int format = (int)_Get32(data + 12);
    unsigned width = _Get32(data + 16), height = _Get32(data + 20);
    const char* texels = data + 36 + 4 * n;
    const unsigned* palette = NULL;
    if (n)
    {
        palette = _FindColorTable(data + 36, n);
        char* block = palette ? NULL : _AllocBlock(4 * n);
        if (block)
        {
            _SetHeader(block, OBSYS_BLOCK_COLOR_TABLE, n);
            memmove(block + 4, data + 36, 4 * n);
            palette = (const unsigned*)(block + 4);
        }
    }
    void* def = NULL;
    if (x->szName[0] == 'M')
    {
        if (Obsys_Hooks.pfnLoadMipmap)
            def = Obsys_Hooks.pfnLoadMipmap(x->szName, width, height, format, texels, palette);
    }
    else if (_nTexUnit == 2)
    {
        if (Obsys_Hooks.pfnLoadTextureTwins)
            def = Obsys_Hooks.pfnLoadTextureTwins(x->szName, width, height, format, texels, palette);
    }
    else
    {
        int unit = _nTexUnit;
        char c = x->szName[9];
        if (unit == -1)
            unit = c >= 'A' && c <= 'J' ? 0 : c > 'J' ? 1 : -1;
        if (Obsys_Hooks.pfnLoadTexture)
            def = Obsys_Hooks.pfnLoadTexture(x->szName, width, height, format, texels, unit, palette);
    }
    if (!def)
        R2file_pfnPrint("WARNING: Not enough texture memory to load '%s'.\n", x->szName);
}

// Loads the listed textures in disk order, reading runs of adjacent images with one read; 0 on a read
// failure or when an image does not fit in the free space.
static int _TexturePass(LoadState_t* ls)
{
    for (;;)
    {
        int first = -1;
        unsigned firstLoc = 0;
        R2XDirEntry_t x;
        for (int k = 0; k < ls->nCount; k++)
        {
            NeedEntry_t* e = _Need(ls, k);
            _Expand(ls, k, &x);
            if ((e->nFlags & (NEED_TEXTURE | NEED_HANDLED)) == NEED_TEXTURE &&
                (first < 0 || x.nDiskLoc < firstLoc))
            {
                first = k;
                firstLoc = x.nDiskLoc;
            }
        }
        if (first < 0)
            return 1;
        _Need(ls, first)->nFlags |= NEED_HANDLED | NEED_IN_RUN;
        _Expand(ls, first, &x);
        uint64_t runLen = r2file_GetDiskImageSize(&x);
        for (int k = 0; k < ls->nCount; k++) // extend the run with an image that begins where it ends
        {
            NeedEntry_t* e = _Need(ls, k);
            _Expand(ls, k, &x);
            uint64_t len = r2file_GetDiskImageSize(&x);
            if ((e->nFlags & (NEED_TEXTURE | NEED_HANDLED)) == NEED_TEXTURE &&
                x.nDiskLoc == firstLoc + runLen && runLen + len <= _Room())
            {
                e->nFlags |= NEED_HANDLED | NEED_IN_RUN;
                runLen += len;
                k = -1;
            }
        }
        char* buffer = _End(); // the free space; colour tables placed during the run land over used images
        if (runLen > _Room() || !r2file_ReadRaw(buffer, (unsigned)runLen, (long)firstLoc))
            return 0;
        for (uint64_t pos = firstLoc; pos < firstLoc + runLen;)
        {
            int k = 0;
            for (; k < ls->nCount; k++)
            {
                _Expand(ls, k, &x);
                if ((_Need(ls, k)->nFlags & NEED_IN_RUN) && x.nDiskLoc == pos)
                    break;
            }
            if (k == ls->nCount)
                return 0;
            _Need(ls, k)->nFlags &= ~NEED_IN_RUN;
            _LoadTextureImage(&x, buffer + (pos - firstLoc));
            pos += r2file_GetDiskImageSize(&x);
        }
    }
}

// Takes a block for every listed object that is neither a texture nor a plant package, the requested one
// last; 0 when the object side is full.
static int _AllocationPass(LoadState_t* ls)
{
    for (int k = ls->nCount - 1; k >= 0; k--)
    {
        NeedEntry_t* e = _Need(ls, k);
        if ((e->nFlags & NEED_TEXTURE) || e->pBlock)
            continue;
        R2XDirEntry_t x;
        _Expand(ls, k, &x);
        if (x.szName[0] == 'F')
        {
            if (ls->bPlant)
                R2file_pfnPrint(">>> Plant package %s is not loaded: one per load.\n", x.szName);
            else
                ls->Plant = x;
            ls->bPlant = 1;
            e->nFlags |= NEED_HANDLED;
            continue;
        }
        e->pBlock = _AllocBlock(x.nDataSize);
        if (!e->pBlock)
        {
            R2file_pfnPrint(">>> Not enough memory to load %s.\n", x.szName);
            return 0;
        }
    }
    return 1;
}

// A GXX reference: the address of its key (name characters 3..8) in the special table, or null when full.
static void* _SpecialFixup(const char* name)
{
    for (int i = 0; i < obsys_numSpecialFixups; i++)
        if (memcmp(obsys_specialFixup[i], name + 3, 6) == 0)
            return obsys_specialFixup[i];
    if (obsys_numSpecialFixups == OBSYS_MAX_SPECIAL_FIXUPS)
    {
        R2file_pfnPrint(">>> Too many special fix-ups: %s.\n", name);
        return NULL;
    }
    memcpy(obsys_specialFixup[obsys_numSpecialFixups], name + 3, 6);
    return obsys_specialFixup[obsys_numSpecialFixups++];
}

static void _Add2DAnim(const char* name)
{
    for (int i = 0; i < obsys_numSpecialFixups2DAnim; i++)
        if (strcmp(obsys_specialFixup2DAnim[i], name) == 0)
            return;
    if (obsys_numSpecialFixups2DAnim == OBSYS_MAX_SPECIAL_FIXUPS)
        R2file_pfnPrint(">>> Too many 2-D animations: %s.\n", name);
    else
        strcpy(obsys_specialFixup2DAnim[obsys_numSpecialFixups2DAnim++], name);
}

// The address a named reference is patched with.
static void* _Resolve(LoadState_t* ls, const char* owner, const char* name)
{
    int doid = r2file_NameToDoid(name);
    if (doid < 0)
    {
        R2file_pfnPrint(">>> Object %s references non-existant object %s.\n", owner, name);
        return NULL;
    }
    if (r2file_GetDestMemTypeFromName(name))
        return _FindTexture(name);
    if (name[0] == 'G' && name[1] == 'X' && name[2] == 'X')
        return _SpecialFixup(name);
    if (name[0] == 'G' && name[2] == 'A')
        _Add2DAnim(name);
    int k = _NeedFind(ls, doid);
    if (k < 0)
        return obsys_FindObjectInMemory(name);
    char* block = _Need(ls, k)->pBlock; // none for a plant package
    return block ? block + 4 : NULL;
}

// Patches the references of one object; 0 when one points outside its data or has a bad name.
static int _PatchReferences(LoadState_t* ls, const R2XDirEntry_t* x, char* data, const char* refs)
{
    for (unsigned i = 0; i < x->nRefCount; i++)
    {
        const char* r = refs + R2FILE_REF_SIZE * i;
        unsigned offset = _Get32(r + 12);
        if (offset > x->nDataSize - 4)
        {
            R2file_pfnPrint(">>> Object %s has a reference outside its data.\n", x->szName);
            return 0;
        }
        char* word = data + offset;
        if (r[0] == 0)
        {
            unsigned stored = _Get32(word);
            if (stored > x->nDataSize)
            {
                R2file_pfnPrint(">>> Object %s has an internal reference outside its data.\n", x->szName);
                return 0;
            }
            _Put32(word, ref32_Word(data + stored));
            continue;
        }
        if (!_IsRefNameSound(x->szName, r))
            return 0;
        char name[12];
        _CopyName(name, r);
        if (!_IsSkippedLowerDetail(x->szName, name, offset))
            _Put32(word, ref32_Word(_Resolve(ls, x->szName, name)));
    }
    return 1;
}

// Where the mesh of a mesh or world-block object sits in its data; OBSYS_MESH_SHORT with the message when the
// object is too small to hold it, OBSYS_NO_MESH for other kinds.
static int _MeshOffset(const R2XDirEntry_t* x)
{
    unsigned meshOffset = x->szName[0] == 'H' ? OBSYS_WORLD_MESH_OFFSET : 0;
    if (x->szName[0] != 'G' && x->szName[0] != 'H')
        return OBSYS_NO_MESH;
    if (x->nDataSize < meshOffset + OBSYS_MESH_SIZE)
    {
        R2file_pfnPrint(">>> Object %s is too small to hold a mesh.\n", x->szName);
        return OBSYS_MESH_SHORT;
    }
    return (int)meshOffset;
}

// Reads every allocated object's image into its block, patches its references and checks that a mesh fits.
// The image's reference table and name run on past the block into the next blocks, which are read after it.
static int _RelocationPass(LoadState_t* ls)
{
    for (int k = ls->nCount - 1; k >= 0; k--)
    {
        NeedEntry_t* e = _Need(ls, k);
        if (e->nFlags & (NEED_TEXTURE | NEED_HANDLED))
            continue;
        e->nFlags |= NEED_HANDLED | NEED_READ;
        R2XDirEntry_t x;
        _Expand(ls, k, &x);
        char* block = e->pBlock;
        unsigned image = r2file_GetDiskImageSize(&x);
        if (image > (unsigned)((char*)sysmem_StartFrame() - block))
        {
            R2file_pfnPrint(">>> Not enough memory to load %s.\n", x.szName);
            return 0;
        }
        if (!r2file_ReadRaw(block, image, (long)x.nDiskLoc))
        {
            R2file_pfnPrint(">>> Error reading object %s.\n", x.szName);
            return 0;
        }
        _SetHeader(block, x.szName[0], e->nDoid);
        if (!_PatchReferences(ls, &x, block + 4, block + 8 + x.nDataSize) ||
            _MeshOffset(&x) == OBSYS_MESH_SHORT)
            return 0;
    }
    return 1;
}

// Hands every mesh read by this load to the mesh fix-up, in the order they were read. Runs once all of them
// are read and patched, so that a mesh's check can follow its references into the others.
static int _FixupPass(LoadState_t* ls)
{
    for (int k = ls->nCount - 1; k >= 0; k--)
    {
        NeedEntry_t* e = _Need(ls, k);
        if (!(e->nFlags & NEED_READ))
            continue;
        R2XDirEntry_t x;
        _Expand(ls, k, &x);
        int meshOffset = _MeshOffset(&x);
        if (meshOffset > 0 && Obsys_Hooks.pfnCheckWorldBlock &&
            !Obsys_Hooks.pfnCheckWorldBlock(e->pBlock + 4, x.nDataSize, x.szName))
        {
            R2file_pfnPrint(">>> Object %s is a damaged world block; not loaded.\n", x.szName);
            return 0;
        }
        if (meshOffset < 0 || !Obsys_Hooks.pfnFixupMesh)
            continue;
        if (!Obsys_Hooks.pfnFixupMesh(e->pBlock + 4, x.nDataSize, (unsigned)meshOffset, x.szName))
        {
            R2file_pfnPrint(">>> Object %s holds a damaged mesh; not loaded.\n", x.szName);
            return 0;
        }
    }
    return 1;
}

// Reads a plant package met by a load, hands it to the plant module and stores the package in the
// requested object's plant word. The image is dropped again unless loads made by the plant module placed
// blocks after it.
static void _LoadPlantPackage(const R2XDirEntry_t* plant, const char* name, char* result, unsigned resultSize)
{
    unsigned image = r2file_GetDiskImageSize(plant);
    char* before = _End();
    char* buffer = (char*)obsys_Alloc(image);
    void* package = NULL;
    if (!buffer || !r2file_ReadRaw(buffer, image, (long)plant->nDiskLoc))
        R2file_pfnPrint(">>> Error reading object %s.\n", plant->szName);
    else if (Obsys_Hooks.pfnLoadPlantPackage)
        package = Obsys_Hooks.pfnLoadPlantPackage(buffer + 4, plant->nDataSize);
    if (resultSize >= OBSYS_WORLD_PLANT_OFFSET + 4)
        _Put32(result + OBSYS_WORLD_PLANT_OFFSET, ref32_Word(package));
    else
        R2file_pfnPrint(">>> Object %s cannot hold plant package %s.\n", name, plant->szName);
    if (buffer && _End() == buffer + ((image + 3) & ~3u))
        gameheap_ReleaseFrame(before, GAMEHEAP_OBJECT);
}

// Loads an object that is not in memory, with everything it references.
static void* _LoadWithReferences(const char* name)
{
    R2DirEntry_t* dir = r2file_FindObjectNameInDir(name);
    if (!dir)
    {
        R2file_pfnPrint(">>> Object %s doesn't exist in R2.\n", name);
        return NULL;
    }
    if (name[0] == 'F')
    {
        R2file_pfnPrint(">>> Object %s is a plant package, loaded only through its world block.\n", name);
        return NULL;
    }
    LoadState_t ls;
    memset(&ls, 0, sizeof ls);
    void* sysMark = sysmem_StartFrame();
    char* result = NULL;
    unsigned resultSize = 0;
    int bTexture = r2file_GetDestMemTypeFromName(name);
    if (_NeedAdd(&ls, r2file_DirToDoid(dir), bTexture ? NEED_TEXTURE : 0, 0) && _GatherReferences(&ls))
    {
        unsigned mark = obsys_StartFrame();
        int ok = _TexturePass(&ls);
        char* walkEnd = _pWalkEnd;
        _pWalkEnd = _End();
        ok = ok && _AllocationPass(&ls) && _RelocationPass(&ls);
        _pWalkEnd = walkEnd;
        ok = ok && _FixupPass(&ls);
        if (!ok)
            obsys_ReleaseFrame(mark);
        else if (ls.pFirst->pBlock)
        {
            result = ls.pFirst->pBlock + 4;
            resultSize = r2file_GetDiskSizeFromDir(dir);
        }
        else
            result = (char*)obsys_FindObjectInMemory(name);
    }
    sysmem_fReleaseFrame(sysMark); // the need list goes before the plant module takes system memory
    if (result && ls.bPlant)
        _LoadPlantPackage(&ls.Plant, name, result, resultSize);
    return result;
}

static void* _Load(const char* name, int unit, int bAnother)
{
    char sz[12];
    _nTexUnit = unit;
    _CopyName(sz, name);
    if (_pInterruptLoadFunc && _pInterruptLoadFunc())
        longjmp(*_pInterruptLoadJmpEnv, 1);
    if (!bAnother)
    {
        void* p = obsys_FindObjectInMemory(sz);
        if (p)
            return p;
    }
    return _LoadWithReferences(sz);
}

void* obsys_Load(const char* name)
{
    return _Load(name, -1, 0);
}

void* obsys_LoadAnother(const char* name)
{
    return _Load(name, -1, 1);
}

void* obsys_LoadIntoSpecificTmu(const char* name, int unit)
{
    char sz[12];
    _CopyName(sz, name);
    void* def = r2file_GetDestMemTypeFromName(sz) ? _FindTexture(sz) : NULL;
    int reload = 0;
    if (def)
    {
        int where = Obsys_Hooks.pfnTextureLoadIndex ? Obsys_Hooks.pfnTextureLoadIndex(def) : -1;
        reload = sz[0] == 'M' ? where != 3 : !(where == 2 || where == unit);
    }
    return _Load(name, unit, reload);
}

void* obsys_FindObjectInMemory(const char* name)
{
    char sz[12], entryName[12];
    _CopyName(sz, name);
    if (r2file_GetDestMemTypeFromName(sz))
        return _FindTexture(sz);
    for (char* p = _FirstBlock(); p; p = _NextBlock(p))
    {
        if ((unsigned char)p[0] <= OBSYS_BLOCK_ANONYMOUS)
            continue;
        r2file_GetObNameFromDir(entryName, r2file_DoidToDir((int)_HeaderValue(p)));
        if (strcmp(entryName, sz) == 0)
            return p + 4;
    }
    return NULL;
}

// The directory entry of a name, expanded; 0 (with the message) when it is missing.
static int _Lookup(const char* name, R2XDirEntry_t* x)
{
    char sz[12];
    _CopyName(sz, name);
    R2DirEntry_t* e = r2file_FindObjectNameInDir(sz);
    if (!e)
    {
        R2file_pfnPrint(">>> Object %s doesn't exist in R2.\n", sz);
        return 0;
    }
    r2file_ExpandDirEntry(e, x);
    return 1;
}

int obsys_ObjectExists(const char* name)
{
    char sz[12];
    _CopyName(sz, name);
    return r2file_FindObjectNameInDir(sz) != NULL;
}

unsigned obsys_GetObjectSize(const char* name)
{
    R2XDirEntry_t x;
    return _Lookup(name, &x) ? x.nDataSize : 0;
}

int obsys_IsObjectData(const void* data, char kind)
{
    for (char* p = _FirstBlock(); p; p = _NextBlock(p))
        if (p + 4 == data)
            return p[0] == kind;
    return 0;
}

int obsys_GetObjectNameFromSystemMemPointer(const void* data, char name[12])
{
    name[0] = 0;
    const char* block = (const char*)data - 4;
    if (!data || (unsigned char)block[0] <= OBSYS_BLOCK_ANONYMOUS || block[1] != 0)
        return 0;
    const R2DirEntry_t* e = r2file_DoidToDir((int)_HeaderValue(block));
    if (!e)
        return 0;
    r2file_GetObNameFromDir(name, e);
    return 1;
}

int obsys_LoadR2ObjectIntoMemory(const char* name, void* buffer, int bufferSize)
{
    R2XDirEntry_t x;
    if (!_Lookup(name, &x))
        return 0;
    if (bufferSize < 0 || (unsigned)bufferSize < x.nDataSize)
        return -1;
    return r2file_ReadRaw(buffer, x.nDataSize, (long)x.nDiskLoc + 4) ? (int)x.nDataSize : 0;
}

void* obsys_LoadR2ObjectIntoSysmem(const char* name)
{
    R2XDirEntry_t x;
    if (!_Lookup(name, &x))
        return NULL;
    void* mark = sysmem_StartFrame();
    void* p = sysmem_fSafeAlloc(x.nDataSize);
    if (p && r2file_ReadRaw(p, x.nDataSize, (long)x.nDiskLoc + 4))
        return p;
    sysmem_fReleaseFrame(mark);
    return NULL;
}

int obsys_LoadR2ObjectIntoSysmemPartial(const char* name, void* buffer, unsigned offset, unsigned count)
{
    R2XDirEntry_t x;
    if (!_Lookup(name, &x) || (uint64_t)offset + count > x.nDataSize)
        return -1;
    return r2file_ReadRaw(buffer, count, (long)x.nDiskLoc + 4 + (long)offset) ? 0 : -1;
}

void* obsys_Alloc(unsigned size)
{
    // The data is aligned for a pointer, which the records made there may hold: an empty anonymous block
    // fills the gap (on a 64-bit build only; 4 bytes is a pointer's alignment on a 32-bit one).
    if ((uintptr_t)(_End() + 4) % alignof(void*))
    {
        char* filler = _AllocBlock(0);
        if (!filler)
            return NULL;
        _SetHeader(filler, OBSYS_BLOCK_ANONYMOUS, 0);
    }
    char* block = _AllocBlock(size);
    if (!block)
        return NULL;
    _SetHeader(block, OBSYS_BLOCK_ANONYMOUS, (unsigned)(((uint64_t)size + 3) / 4));
    return block + 4;
}

unsigned obsys_GetSize(void)
{
    return gameheap_GetSize();
}

void* obsys_GetFreeMemPointer(void)
{
    return _End();
}

unsigned obsys_StartFrame(void)
{
    unsigned words = (unsigned)(_End() - _pOrigin) / 4;
    unsigned tex = Obsys_Hooks.pfnGetBlock ? (unsigned)Obsys_Hooks.pfnGetBlock() : 0;
    return (words & (OBSYS_MAX_SIDE_WORDS - 1)) | tex << 22;
}

void obsys_ReleaseFrame(unsigned mark)
{
    if (!_pOrigin)
        return; // no arena: nothing was loaded that a mark could release
    char* arenaMark = _pOrigin + 4 * (mark & (OBSYS_MAX_SIDE_WORDS - 1));
    if (Obsys_Hooks.pfnReleaseBlock)
        Obsys_Hooks.pfnReleaseBlock((int)(mark >> 22), arenaMark);
    gameheap_ReleaseFrame(arenaMark, GAMEHEAP_OBJECT);
    if (Obsys_Hooks.pfnInvalidateCacheState)
        Obsys_Hooks.pfnInvalidateCacheState();
}

void obsys_SetSpecialMode(int skipTextures, int skipLowerDetail)
{
    _bSkipTextures = skipTextures;
    _bSkipLowerDetail = skipLowerDetail;
}

int obsys_SetLoadInterrupt(int (*test)(void), jmp_buf* env)
{
    if (!test || !env)
        return -1;
    if (_pInterruptLoadFunc)
        R2file_pfnPrint("Obsys: LoadInterrupt reassignment\n");
    _pInterruptLoadFunc = test;
    _pInterruptLoadJmpEnv = env;
    return 0;
}

int obsys_ClearLoadInterrupt(void)
{
    _pInterruptLoadFunc = NULL;
    _pInterruptLoadJmpEnv = NULL;
    return 0;
}

int obsys_ModuleInit(void)
{
    _pOrigin = _End();
    _pWalkEnd = NULL;
    _nTexUnit = -1;
    obsys_numSpecialFixups = 0;
    obsys_numSpecialFixups2DAnim = 0;
    obsys_SetSpecialMode(0, 0);
    return 1;
}

void obsys_Reset(void)
{
    obsys_numSpecialFixups = 0;
    obsys_numSpecialFixups2DAnim = 0;
    obsys_ClearLoadInterrupt();
}
