// Data archive reader: the archive's header and directory, lookups by name, raw reads and the checksum.
#pragma once

#define R2FILE_HEADER_SIZE 136
#define R2FILE_VERSION 0
#define R2FILE_DIR_OFFSET 0x200000 // the directory is always read here, whatever the header says
#define R2FILE_DIR_ENTRY_SIZE 76
#define R2FILE_NAME_LEN 11              // characters of an object name (stored with a NUL in 12 bytes)
#define R2FILE_REF_SIZE 16              // one reference: 12-byte name, u32 offset
#define R2FILE_MAX_LOCATION 0x20000000u // disk locations are multiples of 4 below this
#define R2FILE_MAX_SIZE 0x800000u       // data sizes are multiples of 4 below this
#define R2FILE_MAX_REFS 16384u          // reference counts are below this
#define R2FILE_MAX_OBJECTS 65536u       // used entries; doids are 16-bit

// One used directory entry packed into 16 bytes: 6-bit name characters carrying the disk location's high
// bits in their top two bits, then the rest of the location, the data size and the reference count.
typedef struct _R2DirEntry_s
{
    unsigned char abPacked[16];
} R2DirEntry_t;

// A directory entry unpacked.
typedef struct _R2XDirEntry_s
{
    char szName[12];
    unsigned nDiskLoc;  // file offset of the object's image (its kind word)
    unsigned nDataSize; // bytes of data
    unsigned nRefCount; // references in the image
} R2XDirEntry_t;

// The program's print routine for the archive's diagnostics (and the object loader's and tagged-record
// reader's): prints nothing by default; tests point it at a collector.
extern void (*R2file_pfnPrint)(const char* format, ...);

// Returns 1: no file, empty table, checksum 0, not open.
int r2file_ModuleInit(void);
// Closes the archive (r2file_Close).
int r2file_ModuleClose(void);
// Opens an archive and loads its directory: 0 when the header is good (a directory that cannot be read then
// leaves it empty, checksum 0), 1 on failure. A missing file leaves the open flag as it was; a bad header
// leaves the archive closed with an empty directory but sets the open flag, so that peers comparing
// checksums see checksum 0.
int r2file_OpenForRead(const char* name);
// Closes the file and clears all state, the open flag included; 1, or xfile_close's result.
int r2file_Close(void);
// The open flag.
int r2file_IsR2Open(void);
// The directory checksum: over the used entries, checksum ^= size + checksum word; 0 without a directory.
unsigned r2file_GetComprehensiveChecksum(void);
// Reads n bytes into buffer, first seeking to position when it is >= 0; 1 when n is 0 or all n bytes were
// read, else 0.
int r2file_ReadRaw(void* buffer, unsigned n, long position);
// Reads of one or more bytes that r2file_ReadRaw made, for diagnostics and tests.
extern unsigned R2file_nRawReads;
// Seeks to position from the start; 1 / 0.
int r2file_Position(long position);
// The packed entry of a name (compared without case), or null.
R2DirEntry_t* r2file_FindObjectNameInDir(const char* name);
// The doid of a name, or -1.
int r2file_NameToDoid(const char* name);
// The packed entry of a doid, or null when it is outside the table.
R2DirEntry_t* r2file_DoidToDir(int doid);
// The doid of a packed entry.
int r2file_DirToDoid(const R2DirEntry_t* entry);
// Writes the entry's 11 name characters and a NUL to name.
void r2file_GetObNameFromDir(char name[12], const R2DirEntry_t* entry);
// The object's location on disk, from a packed directory entry.
unsigned r2file_GetDiskLocFromDir(const R2DirEntry_t* entry);
// The object's size on disk, from a packed directory entry.
unsigned r2file_GetDiskSizeFromDir(const R2DirEntry_t* entry);
// The object's reference count, from a packed directory entry.
unsigned r2file_GetRefCountFromDir(const R2DirEntry_t* entry);
// Unpacks a whole entry.
void r2file_ExpandDirEntry(const R2DirEntry_t* entry, R2XDirEntry_t* expanded);
// Bytes of the object's image: data size + 16 per reference + 20.
unsigned r2file_GetDiskImageSize(const R2XDirEntry_t* expanded);
// 1 (texture memory) for first characters 'M', 'T', 'm', 't', else 0 (main memory).
int r2file_GetDestMemTypeFromFirstChar(int c);
// The same for a name's first character.
int r2file_GetDestMemTypeFromName(const char* name);
// Reads the object's reference table (16 bytes per reference) into buffer; 1 / 0 as r2file_ReadRaw.
int r2file_LoadRefTable_XDir(void* buffer, const R2XDirEntry_t* expanded);
// The same from a packed entry.
int r2file_LoadRefTable_Dir(void* buffer, const R2DirEntry_t* entry);
