// Minimal data-archive reader for the menus: finds an object by name and reads its data.
//
// Minimal data-archive reader: checks the header's signature, walks the directory for a name and reads an
// object's data, with nothing of the game's archive reader or object loader.
#include "menus/minir2.h"

#include "platform/fs/fs.h"

#include <cstdint>
#include <cstring>

#define _HEADER_BYTES 56
#define _SIGNATURE "Quorv"
#define _SIGNATURE_CHARS 5
#define _DIR_LOC_AT 32
#define _DIR_COUNT_AT 44
#define _ENTRY_BYTES 76
#define _NAME_AT 12        // after the data location, the data size and the reference count
#define _KIND_WORD_BYTES 4 // an object's image starts with its kind word; the data follow

static FILE* _pR2File;
static unsigned char _Header[_HEADER_BYTES];

static unsigned _Get32(const unsigned char* p)
{
    return (unsigned)p[0] | (unsigned)p[1] << 8 | (unsigned)p[2] << 16 | (unsigned)p[3] << 24;
}

int minir2_Open(const char* pszR2FileName)
{
    if (_pR2File)
        return 1;
    _pR2File = plat_fopen(pszR2FileName, "rb");
    if (!_pR2File)
        return 2;
    if (fread(_Header, 1, sizeof _Header, _pR2File) != sizeof _Header ||
        memcmp(_Header, _SIGNATURE, _SIGNATURE_CHARS) != 0)
    {
        minir2_Close();
        return 3;
    }
    return 0;
}

void minir2_Close(void)
{
    if (_pR2File)
        fclose(_pR2File);
    _pR2File = NULL;
}

int minir2_DirLookup(const char* pszName, minir2_Entry* pEntry)
{
    if (!_pR2File)
        return 1;
    const size_t length = strlen(pszName);
    if (length >= MINIR2_NAME_BYTES || fseeko(_pR2File, (off_t)_Get32(_Header + _DIR_LOC_AT), SEEK_SET) != 0)
        return 2;
    // The count comes from the file: the walk also stops where the file ends.
    const unsigned count = _Get32(_Header + _DIR_COUNT_AT);
    unsigned char entry[_ENTRY_BYTES];
    for (unsigned i = 0; i < count; i++)
    {
        if (fread(entry, 1, sizeof entry, _pR2File) != sizeof entry)
            return 2;
        const char* name = (const char*)entry + _NAME_AT;
        // A name holds its NUL within its 12 bytes; one without it matches nothing.
        if (memcmp(name, pszName, length + 1) == 0)
        {
            pEntry->nDiskLoc = _Get32(entry);
            pEntry->nBytes = _Get32(entry + 4);
            pEntry->nNumRefs = _Get32(entry + 8);
            memcpy(pEntry->szName, name, MINIR2_NAME_BYTES);
            return 0;
        }
    }
    return 2;
}

int minir2_Load(void* pBuffer, const minir2_Entry* pEntry)
{
    if (!_pR2File)
        return 1;
    size_t got = 0;
    if (fseeko(_pR2File, (off_t)pEntry->nDiskLoc + _KIND_WORD_BYTES, SEEK_SET) == 0)
        got = fread(pBuffer, 1, pEntry->nBytes, _pR2File);
    if (got == pEntry->nBytes)
        return 0;
    memset((unsigned char*)pBuffer + got, 0, pEntry->nBytes - got);
    return 1;
}
