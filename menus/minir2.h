// Minimal data-archive reader of the operator menus: the archive's header and directory, and raw object data.
#pragma once

#define MINIR2_NAME_BYTES 12

// The first 24 bytes of a directory entry.
typedef struct
{
    unsigned nDiskLoc; // file offset of the object's image: a 4-byte kind word, then the data
    unsigned nBytes;   // bytes of data (0: an empty slot)
    unsigned nNumRefs;
    char szName[MINIR2_NAME_BYTES]; // NUL-terminated
} minir2_Entry;

// Opens an archive: 0 opened, 1 an archive is already open, 2 the file cannot be opened, 3 its header
// cannot be read or its signature does not begin "Quorv" (the file is closed again).
int minir2_Open(const char* pszR2FileName);
// Closes the open archive, if any.
void minir2_Close(void);
// Finds the first entry whose name equals pszName exactly (case counts): 0 with the entry copied to pEntry,
// 1 no archive open, 2 no such entry (the walk also ends at the end of the file).
int minir2_DirLookup(const char* pszName, minir2_Entry* pEntry);
// Reads the entry's nBytes of data into pBuffer: 0 when all were read, 1 when none could be (no archive
// open) or the file ended early (the rest of the buffer is then zero).
int minir2_Load(void* pBuffer, const minir2_Entry* pEntry);
