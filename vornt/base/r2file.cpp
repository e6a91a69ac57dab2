// Data archive reader: opens the archive, checks its header and keeps its directory packed in system memory.
#include "vornt/base/r2file.h"

#include "platform/sys/le.h"
#include "vornt/base/obsys.h"
#include "vornt/base/sysmem.h"
#include "vornt/base/xclib.h"
#include "vornt/base/xfile.h"

#include <cstdint>
#include <cstring>

// Keeps one archive stream and its directory in file-level state that the other functions share.
// Opening checks the header, reads the raw directory into temporary object-side memory and packs
// the used slots into 16-byte entries that outlive it. Lookups unpack names from that table one by
// one, and an entry's index serves as its doid. Entry pointers and doids belong to the archive
// that is open now, so they must not be kept across a close or a new open.
static const char _szSignature[20] = "Quorvantelisk Rules";

// The default printer swallows messages, so the code can call the pointer without testing it.
static void _PrintNothing(const char*, ...) {}
void (*R2file_pfnPrint)(const char* format, ...) = _PrintNothing;

static FILE* _pStream;
static R2DirEntry_t* _pTable; // used entries, in directory order; the index is the doid
static int _nTableLength;
static unsigned _nEntryCount; // slots, used and empty, from the header
static unsigned _nDirOffset;  // from the header; kept, not used
static unsigned _nChecksum;
static int _bOpen;

// Packs one entry; the fields must already be within the packable ranges.
static void _Pack(R2DirEntry_t* entry, const char* name, unsigned loc, unsigned size, unsigned refs)
{
    // The 16 bytes hold 11 six-bit characters, a location below 2^29, a size below 2^23 and a
    // reference count below 2^14. Location and size lose their two lowest bits, which is why both
    // must be multiples of 4.
    unsigned char* b = entry->abPacked;
    for (int i = 0; i < R2FILE_NAME_LEN; i++)
    {
        // Byte i carries location bits 27 - 2i (bit 6) and 28 - 2i (bit 7).
        unsigned high = (loc >> (27 - 2 * i)) & 3;
        // For i = 0, 'A' gives 0x21, and a location with just bit 27 set adds 0x40, making 0x61.
        b[i] = (unsigned char)(((unsigned)(name[i] - 0x20) & 0x3F) | high << 6);
    }
    // Byte 11 takes location bits 2 to 6 and size bits 20 to 22. A size of 0x123454 is spread as 1
    // here, 0x23 and 0x45 in the next two bytes, and 1 in the top bits of byte 14.
    b[11] = (unsigned char)(((loc >> 2) & 0x1F) << 3 | ((size >> 20) & 7));
    b[12] = (unsigned char)(size >> 12);
    b[13] = (unsigned char)(size >> 4);
    b[14] = (unsigned char)(((size >> 2) & 3) << 6 | ((refs >> 8) & 0x3F));
    b[15] = (unsigned char)refs;
}

// Reverses _Pack: bits 2 to 6 come from byte 11, bits 7 to 28 from the top two bits of the name
// bytes.
unsigned r2file_GetDiskLocFromDir(const R2DirEntry_t* entry)
{
    const unsigned char* b = entry->abPacked;
    unsigned loc = (unsigned)(b[11] >> 3) << 2;
    for (int i = 0; i < R2FILE_NAME_LEN; i++)
        loc |= (unsigned)(b[i] >> 6) << (27 - 2 * i);
    return loc;
}

unsigned r2file_GetDiskSizeFromDir(const R2DirEntry_t* entry)
{
    const unsigned char* b = entry->abPacked;
    return (unsigned)(b[11] & 7) << 20 | (unsigned)b[12] << 12 | (unsigned)b[13] << 4 |
           (unsigned)(b[14] >> 6) << 2;
}

unsigned r2file_GetRefCountFromDir(const R2DirEntry_t* entry)
{
    const unsigned char* b = entry->abPacked;
    return (unsigned)(b[14] & 0x3F) << 8 | b[15];
}

// Writes 11 characters and a terminator, so any padding in the stored name is kept.
void r2file_GetObNameFromDir(char name[12], const R2DirEntry_t* entry)
{
    for (int i = 0; i < R2FILE_NAME_LEN; i++)
        name[i] = (char)((entry->abPacked[i] & 0x3F) + 0x20);
    name[R2FILE_NAME_LEN] = 0;
}

void r2file_ExpandDirEntry(const R2DirEntry_t* entry, R2XDirEntry_t* expanded)
{
    r2file_GetObNameFromDir(expanded->szName, entry);
    expanded->nDiskLoc = r2file_GetDiskLocFromDir(entry);
    expanded->nDataSize = r2file_GetDiskSizeFromDir(entry);
    expanded->nRefCount = r2file_GetRefCountFromDir(entry);
}

unsigned r2file_GetDiskImageSize(const R2XDirEntry_t* expanded)
{
    return expanded->nDataSize + R2FILE_REF_SIZE * expanded->nRefCount + 20;
}

// Only forgets the state and closes no stream, which is why r2file_Close closes first and then
// calls this.
int r2file_ModuleInit(void)
{
    _pStream = NULL;
    _pTable = NULL;
    _nTableLength = 0;
    _nEntryCount = 0;
    _nDirOffset = 0;
    _nChecksum = 0;
    _bOpen = 0;
    return 1;
}

int r2file_ModuleClose(void)
{
    return r2file_Close();
}

// With no stream open this still resets the state and returns 1.
int r2file_Close(void)
{
    int rc = 1;
    if (_pStream)
        rc = xfile_close(_pStream);
    r2file_ModuleInit();
    return rc;
}

int r2file_IsR2Open(void)
{
    return _bOpen;
}

unsigned r2file_GetComprehensiveChecksum(void)
{
    return _nChecksum;
}

int r2file_Position(long position)
{
    return _pStream && xfile_fseek(_pStream, position, 0);
}

unsigned R2file_nRawReads;

// A negative position reads on from the current place. A zero count succeeds once the seek has,
// which suits objects without references; a short read counts as failure.
int r2file_ReadRaw(void* buffer, unsigned n, long position)
{
    if (position >= 0 && !r2file_Position(position))
        return 0;
    if (n == 0)
        return 1;
    R2file_nRawReads++;
    return _pStream && xfile_fread(buffer, 1, n, _pStream) == n;
}

// Checks the header; 1 when it is one this reader understands, keeping the directory offset and count.
static int _ReadHeader(void)
{
    unsigned char header[R2FILE_HEADER_SIZE];
    if (!r2file_ReadRaw(header, sizeof header, 0))
        return 0;
    // The comparison covers 20 bytes, including the signature's terminating zero.
    if (memcmp(header, _szSignature, sizeof _szSignature) != 0)
    {
        // The bytes may hold no terminator, so one is forced before they are printed as a string.
        header[19] = 0;
        R2file_pfnPrint(">>> Invalid R2 header signature: '%s'\n", (const char*)header);
        return 0;
    }
    if (le_Get32(header + 0x14) != R2FILE_HEADER_SIZE)
    {
        R2file_pfnPrint(">>> Unsupported R2 header size: %i\n", (int)le_Get32(header + 0x14));
        return 0;
    }
    if (le_Get32(header + 0x18) != R2FILE_VERSION)
    {
        R2file_pfnPrint(">>> Unsupported R2 version: %i\n", (int)le_Get32(header + 0x18));
        return 0;
    }
    _nDirOffset = le_Get32(header + 0x20);
    _nEntryCount = le_Get32(header + 0x2C);
    return 1;
}

// 1 when a used entry's fields fit the packed form: a name of 11 characters in 0x20..0x5F, a location and
// size that are multiples of 4 below their limits, and a reference count below its limit.
static int _IsPackable(const unsigned char* raw)
{
    // A raw entry holds location, size and reference count as its first three words, then the name
    // at byte 12. Lower-case letters lie above 0x5F and are refused, since six bits cannot hold
    // them.
    unsigned loc = le_Get32(raw), size = le_Get32(raw + 4), refs = le_Get32(raw + 8);
    for (int i = 0; i < R2FILE_NAME_LEN; i++)
        if (raw[12 + i] < 0x20 || raw[12 + i] > 0x5F)
            return 0;
    return loc % 4 == 0 && loc < R2FILE_MAX_LOCATION && size % 4 == 0 && size < R2FILE_MAX_SIZE &&
           refs < R2FILE_MAX_REFS;
}

// Packs the used entries of the raw directory into system memory and sums the checksum; 1 / 0.
static int _PackDirectory(const unsigned char* raw, unsigned count)
{
    // The first pass validates and counts, so one bad entry rejects the directory before memory is
    // taken and the table gets its exact size.
    unsigned used = 0;
    for (unsigned i = 0; i < count; i++)
    {
        const unsigned char* e = raw + (size_t)i * R2FILE_DIR_ENTRY_SIZE;
        // A zero size marks an empty slot. Both passes skip it, so doids count used slots: used,
        // empty, used gives doids 0 and 1.
        if (le_Get32(e + 4) == 0)
            continue;
        if (!_IsPackable(e))
        {
            R2file_pfnPrint(">>> Bad R2 directory entry %u.\n", i);
            return 0;
        }
        used++;
    }
    if (used > R2FILE_MAX_OBJECTS)
    {
        R2file_pfnPrint(">>> Too many objects in R2 directory: %u\n", used);
        return 0;
    }
    R2DirEntry_t* table = (R2DirEntry_t*)sysmem_fSafeAlloc(used * sizeof(R2DirEntry_t));
    // A null table is acceptable when there is nothing to store.
    if (!table && used)
    {
        R2file_pfnPrint(">>> No memory for the R2 directory.\n");
        return 0;
    }
    unsigned checksum = 0, n = 0;
    for (unsigned i = 0; i < count; i++)
    {
        const unsigned char* e = raw + (size_t)i * R2FILE_DIR_ENTRY_SIZE;
        unsigned size = le_Get32(e + 4);
        if (size == 0)
            continue;
        // The XOR makes the checksum independent of entry order; sums of 12 and 10 combine to 6.
        checksum ^= size + le_Get32(e + 64);
        _Pack(&table[n++], (const char*)e + 12, le_Get32(e), size, le_Get32(e + 8));
    }
    _pTable = table;
    _nTableLength = (int)used;
    _nChecksum = checksum;
    return 1;
}

// Reads the directory at its fixed offset into object-side scratch and packs it; 1 / 0.
static int _LoadDirectory(void)
{
    _nChecksum = 0;
    if (_nEntryCount == 0)
        return 1;
    // The product is taken in 64 bits so that a huge count cannot wrap to a small allocation; one
    // that is too large ends as a null block below.
    uint64_t bytes = (uint64_t)_nEntryCount * R2FILE_DIR_ENTRY_SIZE;
    // The mark is taken before the allocation so that one release frees the scratch on success and
    // failure alike. The packed table is in system memory and is not affected.
    unsigned mark = obsys_StartFrame();
    unsigned char* raw = bytes <= 0xFFFFFFF0u ? (unsigned char*)obsys_Alloc((unsigned)bytes) : NULL;
    int ok = 0;
    if (!raw)
        R2file_pfnPrint(">>> No memory for the R2 directory.\n");
    else if (!r2file_ReadRaw(raw, (unsigned)bytes, R2FILE_DIR_OFFSET))
        R2file_pfnPrint(">>> Error reading R2 directory.\n");
    else
        ok = _PackDirectory(raw, _nEntryCount);
    obsys_ReleaseFrame(mark);
    return ok;
}

// Returns 0 on success and 1 on failure, the reverse of most functions here. The new file is
// opened before the old one is closed, so a name that cannot be opened leaves the earlier stream
// and table in place.
int r2file_OpenForRead(const char* name)
{
    _nChecksum = 0;
    FILE* f = xfile_open(name, "rb");
    if (!f)
        return 1;
    r2file_Close();
    // Must follow the close, which resets the stream pointer to null.
    _pStream = f;
    int ok = _ReadHeader();
    if (!ok)
        r2file_Close();
    else
        _LoadDirectory(); // a directory that cannot be read leaves the table empty and the checksum 0
    _bOpen = 1;
    return ok ? 0 : 1;
}

// Linear search ignoring case; the first match wins. The name must match the 11 stored characters
// in full, padding included.
R2DirEntry_t* r2file_FindObjectNameInDir(const char* name)
{
    if (!name)
        return NULL;
    char entryName[12];
    for (int i = 0; i < _nTableLength; i++)
    {
        r2file_GetObNameFromDir(entryName, &_pTable[i]);
        if (xclib_stricmp(entryName, name) == 0)
            return &_pTable[i];
    }
    return NULL;
}

int r2file_NameToDoid(const char* name)
{
    R2DirEntry_t* e = r2file_FindObjectNameInDir(name);
    return e ? r2file_DirToDoid(e) : -1;
}

R2DirEntry_t* r2file_DoidToDir(int doid)
{
    return doid >= 0 && doid < _nTableLength ? &_pTable[doid] : NULL;
}

// The entry must point into the current table, as the result is plain pointer distance: the third
// entry gives 2.
int r2file_DirToDoid(const R2DirEntry_t* entry)
{
    return (int)(entry - _pTable);
}

int r2file_GetDestMemTypeFromFirstChar(int c)
{
    return c == 'M' || c == 'T' || c == 'm' || c == 't';
}

int r2file_GetDestMemTypeFromName(const char* name)
{
    return r2file_GetDestMemTypeFromFirstChar(name[0]);
}

// The table starts 8 bytes past location plus data size: location 4096 and size 100 give 4204. The
// buffer must hold R2FILE_REF_SIZE bytes per reference.
int r2file_LoadRefTable_XDir(void* buffer, const R2XDirEntry_t* expanded)
{
    return r2file_ReadRaw(buffer, R2FILE_REF_SIZE * expanded->nRefCount,
                          (long)expanded->nDiskLoc + expanded->nDataSize + 8);
}

int r2file_LoadRefTable_Dir(void* buffer, const R2DirEntry_t* entry)
{
    R2XDirEntry_t x;
    r2file_ExpandDirEntry(entry, &x);
    return r2file_LoadRefTable_XDir(buffer, &x);
}
