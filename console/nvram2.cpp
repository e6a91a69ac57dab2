// Typed record database: declared types of plain structures, their NVRM files on drive D:, and CRC-32.
#include "console/nvram2.h"

#include "platform/fs/fs.h"
#include "platform/sys/le.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define NVRAM2_LIST_STEP 10   // types and fields are added this many at a time
#define NVRAM2_BLOCK_SIZE 512 // the staging buffer grows in blocks of this size
#define NVRAM2_HEADER_SIZE 16 // the file header and a type array header alike
#define NVRAM2_FILE_VERSION 2
#define NVRAM2_PATH_SIZE 512

// One field of a declared type.
typedef struct
{
    int nKind;
    int nFirstVersion;
    int nLastVersion;
    double dCount; // elements of an array, 1 for a sub-type
    char szElementType[5];
    int nOffset; // from the type's base address; -1 when no address was given
    char szLabel[31];
} Nvram2Field_t;

// One declared type.
typedef struct
{
    char szName[5]; // four characters, NUL-padded
    int nVersion;
    Nvram2Field_t* pFields;
    int nFields;
    int nFieldsAlloc;
    int nStructSize;
    const char* pBase;
} Nvram2Type_t;

// The data part of the file being written or read; while reading, nPos is the read position.
typedef struct
{
    unsigned char* pData;
    unsigned nLength;
    unsigned nAlloc;
    unsigned nPos;
} Nvram2ByteList_t;

typedef struct
{
    unsigned a[256];
} Nvram2CrcTable_t;

static constexpr Nvram2CrcTable_t _BuildCrcTable(void)
{
    Nvram2CrcTable_t table = {};
    for (unsigned n = 0; n < 256; n++)
    {
        unsigned c = n;
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table.a[n] = c;
    }
    return table;
}

// Built with the program, so the I/O thread may run CRCs at any time.
static constexpr Nvram2CrcTable_t Nvram2_CrcTable = _BuildCrcTable();

static const char Nvram2_szFilePath[] = "d:\\";

static int Nvram2_bInitialised;
static int Nvram2_bDebug;
static Nvram2Type_t* Nvram2_pTypes;
static int Nvram2_nTypes;
static int Nvram2_nTypesAlloc;
static int Nvram2_nCurrentType = -1; // index of the type the field calls add to, -1 for none
static int Nvram2_nFileMode;         // 0 idle, 1 writing, 2 reading: one file operation at a time
static Nvram2ByteList_t Nvram2_FileByteList;

static void _Print(const char* format, ...) __attribute__((format(printf, 1, 2)));

static void _Print(const char* format, ...)
{
    if (!Nvram2_bDebug)
        return;
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
}

// Makes room for one more element in a list that grows ten at a time; returns the list or NULL.
static void* _GrowListByOne(void* pList, int nCount, int* pAlloc, size_t elementSize)
{
    if (nCount < *pAlloc)
        return pList;
    void* pNew = realloc(pList, (size_t)(*pAlloc + NVRAM2_LIST_STEP) * elementSize);
    if (!pNew)
    {
        _Print("nvram2_GrowListByOne: alloc failed!\n");
        return NULL;
    }
    *pAlloc += NVRAM2_LIST_STEP;
    return pNew;
}

// The first four characters of name, NUL-padded.
static void _CopyName(char out[5], const char* name)
{
    memset(out, 0, 5);
    for (int i = 0; name && i < 4 && name[i]; i++)
        out[i] = name[i];
}

// The type whose four name bytes are key, or NULL.
static Nvram2Type_t* _FindTypeByKey(const char* key)
{
    for (int i = 0; i < Nvram2_nTypes; i++)
    {
        if (memcmp(Nvram2_pTypes[i].szName, key, 4) == 0)
            return &Nvram2_pTypes[i];
    }
    return NULL;
}

static Nvram2Type_t* _FindType(const char* name)
{
    char key[5];
    _CopyName(key, name);
    return _FindTypeByKey(key);
}

// Adds a field at offset (-1: none) to the current type; 0 without a current type.
static int _AddFieldAt(int kind, int offset, int firstVersion, const char* elementType, int count)
{
    if (Nvram2_nCurrentType < 0 || kind < NVRAM2_TYPE_INT || kind > NVRAM2_TYPE_BYTE || count < 0)
        return 0;
    Nvram2Type_t* pType = &Nvram2_pTypes[Nvram2_nCurrentType];
    Nvram2Field_t* pFields = (Nvram2Field_t*)_GrowListByOne(pType->pFields, pType->nFields,
                                                            &pType->nFieldsAlloc, sizeof(Nvram2Field_t));
    if (!pFields)
    {
        _Print("nvram2_AddField: GrowListByOne failed!\n");
        Nvram2_nCurrentType = -1;
        return 0;
    }
    pType->pFields = pFields;
    Nvram2Field_t* pNew = &pFields[pType->nFields++];
    memset(pNew, 0, sizeof *pNew);
    pNew->nKind = kind;
    pNew->nFirstVersion = firstVersion;
    pNew->nLastVersion = NVRAM2_OPEN_VERSION;
    pNew->dCount = count;
    _CopyName(pNew->szElementType, elementType);
    pNew->nOffset = offset;
    return 1;
}

// Adds a field given by its address inside the current type's base structure.
static int _AddField(int kind, const void* pField, int firstVersion, const char* elementType, int count)
{
    if (Nvram2_nCurrentType < 0)
        return 0;
    const char* pBase = Nvram2_pTypes[Nvram2_nCurrentType].pBase;
    int offset = (pField && pBase) ? (int)((const char*)pField - pBase) : -1;
    return _AddFieldAt(kind, offset, firstVersion, elementType, count);
}

// A plain element type: one field at the start of the element.
static void _AddPlainType(const char* name, int size, int kind)
{
    if (nvram2_AddType(name, 1, size, NULL))
        _AddFieldAt(kind, 0, 1, NULL, 1);
}

int nvram2_ModuleInit(void)
{
    if (Nvram2_bInitialised)
        return 1;
    Nvram2_bInitialised = 1;
    Nvram2_nCurrentType = -1;
    Nvram2_nFileMode = 0;
    memset(&Nvram2_FileByteList, 0, sizeof Nvram2_FileByteList);
    _AddPlainType("_int", 4, NVRAM2_TYPE_INT);
    _AddPlainType("_flt", 4, NVRAM2_TYPE_FLOAT);
    _AddPlainType("_byt", 1, NVRAM2_TYPE_BYTE);
    return 1;
}

int nvram2_AddType(const char* name, int version, int structSize, const void* pBase)
{
    if (!Nvram2_bInitialised)
    {
        _Print("** WARNING!  nvram2_AddType() called before ModuleInit()!!!\n");
        nvram2_ModuleInit();
    }
    Nvram2_nCurrentType = -1;
    char key[5];
    _CopyName(key, name);
    if (structSize < 1)
        return 0;
    if (_FindTypeByKey(key))
    {
        _Print("nvram2_AddType: Type name '%s' already exists in database.\n", key);
        return 0;
    }
    Nvram2Type_t* pTypes = (Nvram2Type_t*)_GrowListByOne(Nvram2_pTypes, Nvram2_nTypes, &Nvram2_nTypesAlloc,
                                                         sizeof(Nvram2Type_t));
    if (!pTypes)
        return 0;
    Nvram2_pTypes = pTypes;
    Nvram2Type_t* pType = &pTypes[Nvram2_nTypes];
    memset(pType, 0, sizeof *pType);
    memcpy(pType->szName, key, sizeof key);
    pType->nVersion = version;
    pType->nStructSize = structSize;
    pType->pBase = (const char*)pBase;
    Nvram2_nCurrentType = Nvram2_nTypes++;
    return 1;
}

int nvram2_AddInt(const void* pField, int firstVersion)
{
    return _AddField(NVRAM2_TYPE_INT, pField, firstVersion, NULL, 1);
}

int nvram2_AddFloat(const void* pField, int firstVersion)
{
    return _AddField(NVRAM2_TYPE_FLOAT, pField, firstVersion, NULL, 1);
}

int nvram2_AddBool(const void* pField, int firstVersion)
{
    return _AddField(NVRAM2_TYPE_BOOL, pField, firstVersion, NULL, 1);
}

int nvram2_AddByte(const void* pField, int firstVersion)
{
    return _AddField(NVRAM2_TYPE_BYTE, pField, firstVersion, NULL, 1);
}

int nvram2_AddArray(const void* pField, int firstVersion, const char* elementTypeName, int count)
{
    return _AddField(NVRAM2_TYPE_ARRAY, pField, firstVersion, elementTypeName, count);
}

int nvram2_AddSubType(const void* pField, int firstVersion, const char* typeName)
{
    return _AddField(NVRAM2_TYPE_ARRAY, pField, firstVersion, typeName, 1);
}

int nvram2_AddTypes(const Nvram2TypeDef_t* aDefs, int nDefs)
{
    int declared = 0;
    for (const Nvram2TypeDef_t* pDef = aDefs; pDef < aDefs + nDefs; pDef++)
    {
        if (!nvram2_AddType(pDef->pszName, pDef->nVersion, pDef->nStructSize, NULL))
            continue;
        int ok = 1;
        for (const Nvram2FieldDef_t* pRow = pDef->aFields; ok && pRow < pDef->aFields + pDef->nFields; pRow++)
        {
            int count = (pRow->nKind == NVRAM2_TYPE_ARRAY && pRow->nCount) ? pRow->nCount : 1;
            ok = _AddFieldAt(pRow->nKind, pRow->nOffset, pRow->nFirstVersion, pRow->pszElementType, count);
        }
        declared += ok;
    }
    return declared;
}

void nvram2_SetLabel(const char* text)
{
    if (Nvram2_nCurrentType < 0 || !text)
        return;
    Nvram2Type_t* pType = &Nvram2_pTypes[Nvram2_nCurrentType];
    if (pType->nFields == 0)
        return;
    Nvram2Field_t* pField = &pType->pFields[pType->nFields - 1];
    strncpy(pField->szLabel, text, sizeof pField->szLabel - 1);
    pField->szLabel[sizeof pField->szLabel - 1] = 0;
}

void nvram2_DebugOn(void)
{
    Nvram2_bDebug = 1;
}

// CRC-32 -----------------------------------------------------------------------------------------

unsigned nvram2_CrcDataPartial(const void* data, unsigned length, unsigned crc)
{
    const unsigned char* p = (const unsigned char*)data;
    if (!p)
        return crc;
    for (unsigned i = 0; i < length; i++)
        crc = Nvram2_CrcTable.a[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

unsigned nvram2_CrcDataFinal(const void* data, unsigned length, unsigned crc)
{
    return ~nvram2_CrcDataPartial(data, length, crc);
}

unsigned nvram2_CrcData(const void* data, unsigned length)
{
    if (!data)
        return 0;
    return nvram2_CrcDataFinal(data, length, 0xFFFFFFFFu);
}

// Fields -----------------------------------------------------------------------------------------

static int _FieldInVersion(const Nvram2Field_t* pField, unsigned version)
{
    return (long long)pField->nFirstVersion <= version && version <= (long long)pField->nLastVersion;
}

// Bytes the field takes in memory (a bool or byte is read and written as one byte); for an array also its
// element type. -1 when the element type is not declared.
static long long _FieldWidth(const Nvram2Field_t* pField, const Nvram2Type_t** ppElement)
{
    *ppElement = NULL;
    switch (pField->nKind)
    {
        case NVRAM2_TYPE_INT:
        case NVRAM2_TYPE_FLOAT:
            return 4;
        case NVRAM2_TYPE_BOOL:
        case NVRAM2_TYPE_BYTE:
            return 1;
        case NVRAM2_TYPE_ARRAY:
            *ppElement = _FindTypeByKey(pField->szElementType);
            return *ppElement ? (long long)pField->dCount * (*ppElement)->nStructSize : -1;
    }
    return -1;
}

// A field whose declared place runs outside its structure is a declaration error: it is never touched.
static int _FieldFits(const Nvram2Type_t* pType, const Nvram2Field_t* pField, long long width)
{
    if (pField->nOffset >= 0 && pField->nOffset + width <= pType->nStructSize)
        return 1;
    _Print("nvram2: field at %d of type '%s' lies outside the structure!\n", pField->nOffset, pType->szName);
    return 0;
}

// Writing ----------------------------------------------------------------------------------------

static void _ReleaseBuffer(void)
{
    free(Nvram2_FileByteList.pData);
    memset(&Nvram2_FileByteList, 0, sizeof Nvram2_FileByteList);
}

static int _Append(const void* p, unsigned n)
{
    Nvram2ByteList_t* pList = &Nvram2_FileByteList;
    unsigned need = pList->nLength + n;
    if (need < pList->nLength)
        return 0;
    if (need > pList->nAlloc)
    {
        unsigned alloc = (need + NVRAM2_BLOCK_SIZE - 1) / NVRAM2_BLOCK_SIZE * NVRAM2_BLOCK_SIZE;
        unsigned char* pData = (unsigned char*)realloc(pList->pData, alloc);
        if (!pData)
        {
            _Print("nvram2_GrowListByN: alloc failed!\n");
            return 0;
        }
        pList->pData = pData;
        pList->nAlloc = alloc;
    }
    memcpy(pList->pData + pList->nLength, p, n);
    pList->nLength = need;
    return 1;
}

static int _WriteTypeArray(const Nvram2Type_t* pType, unsigned count, const unsigned char* pSource);

static int _WriteTypeElement(const Nvram2Type_t* pType, const unsigned char* pSource)
{
    if (pType->nFields == 0)
    {
        _Print("nvram2_WriteTypeElement: Type '%s' has no field list!\n", pType->szName);
        return 0;
    }
    for (int i = 0; i < pType->nFields; i++)
    {
        const Nvram2Field_t* pField = &pType->pFields[i];
        if (!_FieldInVersion(pField, pType->nVersion))
            continue;
        if (pField->nOffset < 0)
        {
            _Print("nvram2_WriteTypeElement: Bad field offset %ld for field %ld!\n", (long)pField->nOffset,
                   (long)i);
            return 0;
        }
        const Nvram2Type_t* pElement;
        long long width = _FieldWidth(pField, &pElement);
        if (width < 0)
        {
            _Print("nvram2_WriteType: NVRAM2_TYPE_ARRAY name is invalid!\n");
            return 0;
        }
        if (!_FieldFits(pType, pField, width))
            return 0;
        const unsigned char* p = pSource + pField->nOffset;
        int ok =
            pElement ? _WriteTypeArray(pElement, (unsigned)pField->dCount, p) : _Append(p, (unsigned)width);
        if (!ok)
            return 0;
    }
    return 1;
}

static int _WriteTypeArray(const Nvram2Type_t* pType, unsigned count, const unsigned char* pSource)
{
    unsigned char header[NVRAM2_HEADER_SIZE];
    memcpy(header, pType->szName, 4);
    le_Put32(header + 4, pType->nVersion);
    le_Put32(header + 8, count);
    le_Put32(header + 12, pType->nStructSize);
    if (!_Append(header, sizeof header))
        return 0;
    for (unsigned i = 0; i < count; i++)
    {
        if (!_WriteTypeElement(pType, pSource + (size_t)i * pType->nStructSize))
            return 0;
    }
    return 1;
}

// Writes the header and the staged data to tempPath, then puts it in the place of path. A failure leaves
// the old file as it was.
static int _WriteBufferToFile(const char* path, const char* tempPath)
{
    const Nvram2ByteList_t* pList = &Nvram2_FileByteList;
    unsigned char header[NVRAM2_HEADER_SIZE];
    memcpy(header, "NVRM", 4);
    le_Put32(header + 4, pList->nLength);
    le_Put32(header + 8, nvram2_CrcData(pList->pData, pList->nLength));
    le_Put32(header + 12, NVRAM2_FILE_VERSION);

    FILE* pFile = plat_fopen(tempPath, "wb");
    if (!pFile)
    {
        _Print("nvram2_OpenForWriting: Could not open %s!\n", tempPath);
        return 0;
    }
    int ok = 0;
    if (fwrite(header, 1, 4, pFile) != 4)
        _Print("nvram2_Close: Error writing NVRM header name!\n");
    else if (fwrite(header + 4, 1, 12, pFile) != 12)
        _Print("nvram2_Close: Error writing header info!\n");
    else if (fwrite(pList->pData, 1, pList->nLength, pFile) != pList->nLength || fflush(pFile) != 0)
        _Print("nvram2_Close: Error writing buffered data to disk!\n");
    else
        ok = 1;
    if (fclose(pFile) != 0)
        ok = 0;
    if (ok && plat_rename(tempPath, path) != 0)
    {
        _Print("nvram2_Close: Could not replace %s!\n", path);
        ok = 0;
    }
    if (!ok)
        plat_remove(tempPath);
    return ok;
}

// "d:\" + fileName + suffix into a 512-byte buffer; 0 when it does not fit.
static int _BuildPath(char* path, const char* fileName, const char* suffix)
{
    int n = snprintf(path, NVRAM2_PATH_SIZE, "%s%s%s", Nvram2_szFilePath, fileName, suffix);
    return n > 0 && n < NVRAM2_PATH_SIZE;
}

int nvram2_WriteFile(const char* fileName, const char* typeName, const void* pSource)
{
    char path[NVRAM2_PATH_SIZE], tempPath[NVRAM2_PATH_SIZE];
    if (!Nvram2_bInitialised || Nvram2_nFileMode != 0 || !fileName)
        return 0;
    if (!pSource)
    {
        _Print("nvram2_WriteTypeArray: pStructureArray is NULL!\n");
        return 0;
    }
    const Nvram2Type_t* pType = _FindType(typeName);
    if (!pType || !_BuildPath(path, fileName, "") || !_BuildPath(tempPath, fileName, ".tmp"))
        return 0;
    // The whole record is staged before the file is touched, so a record that cannot be written leaves
    // the file on disk as it was.
    Nvram2_nFileMode = 1;
    int ok = _WriteTypeArray(pType, 1, (const unsigned char*)pSource) && _WriteBufferToFile(path, tempPath);
    _ReleaseBuffer();
    Nvram2_nFileMode = 0;
    return ok;
}

// Reading ----------------------------------------------------------------------------------------

// Takes n bytes from the staged data; NULL when fewer remain.
static const unsigned char* _Take(unsigned n)
{
    Nvram2ByteList_t* pList = &Nvram2_FileByteList;
    if (pList->nLength - pList->nPos < n)
    {
        _Print("nvram2_ReadType: ran out of data!\n");
        return NULL;
    }
    const unsigned char* p = pList->pData + pList->nPos;
    pList->nPos += n;
    return p;
}

static int _ReadTypeArray(const Nvram2Type_t* pType, unsigned count, unsigned char* pDest);

// Reads one element stored with the given type version; with no destination its bytes are skipped.
static int _ReadTypeElement(const Nvram2Type_t* pType, unsigned version, unsigned char* pDest)
{
    if (pType->nFields == 0)
    {
        _Print("nvram2_ReadType: Type has no field list!\n");
        return 0;
    }
    for (int i = 0; i < pType->nFields; i++)
    {
        const Nvram2Field_t* pField = &pType->pFields[i];
        if (!_FieldInVersion(pField, version))
            continue;
        const Nvram2Type_t* pElement;
        long long width = _FieldWidth(pField, &pElement);
        if (width < 0)
        {
            _Print("nvram2_ReadTypeArray: Couldn't find type '%s', using defaults...\n",
                   pField->szElementType);
            return 0;
        }
        unsigned char* p = NULL;
        if (pDest && pField->nOffset >= 0)
        {
            if (!_FieldFits(pType, pField, width))
                return 0;
            p = pDest + pField->nOffset;
        }
        if (pElement)
        {
            if (!_ReadTypeArray(pElement, (unsigned)pField->dCount, p))
                return 0;
            continue;
        }
        const unsigned char* pBytes = _Take((unsigned)width);
        if (!pBytes)
            return 0;
        if (p)
            memcpy(p, pBytes, (size_t)width);
    }
    return 1;
}

// Reads a type array of the expected type into count elements at pDest. Stored elements beyond count are
// read without a destination so that what follows them stays in step.
static int _ReadTypeArray(const Nvram2Type_t* pType, unsigned count, unsigned char* pDest)
{
    const unsigned char* pHeader = _Take(NVRAM2_HEADER_SIZE);
    if (!pHeader)
        return 0;
    unsigned version = le_Get32(pHeader + 4);
    unsigned stored = le_Get32(pHeader + 8);
    // The element size at +12 is the writer's memory layout; every field is read as declared instead.
    if (memcmp(pHeader, pType->szName, 4) != 0)
    {
        _Print("nvram2_ReadTypeArray: Expecting type %s, filling in default values...\n", pType->szName);
        return 0;
    }
    // A version newer than this program's is read like any other: the declared fields whose range holds it.
    // Fields the newer program added and this one does not know leave bytes over, and a record whose data is
    // not taken exactly is refused as a whole (nvram2_ReadFile).
    // Every stored element takes at least a byte unless its version holds no fields.
    if (stored > Nvram2_FileByteList.nLength - Nvram2_FileByteList.nPos)
    {
        _Print("nvram2_ReadTypeArray: Type '%s': count %u out of range!\n", pType->szName, stored);
        return 0;
    }
    if (stored > count)
        _Print("nvram2_ReadTypeArray: Warning! Type '%s': Array item counts differ!\n", pType->szName);
    for (unsigned i = 0; i < stored; i++)
    {
        unsigned char* p = (pDest && i < count) ? pDest + (size_t)i * pType->nStructSize : NULL;
        if (!_ReadTypeElement(pType, version, p))
            return 0;
    }
    return 1;
}

// Reads the header and the data part of path into the staging buffer and checks them.
static int _ReadFileIntoBuffer(const char* path)
{
    FILE* pFile = plat_fopen(path, "rb");
    if (!pFile)
    {
        _Print("nvram2_OpenForReading: Could not open %s!\n", path);
        return 0;
    }
    unsigned char header[NVRAM2_HEADER_SIZE];
    int ok = 0;
    size_t got = fread(header, 1, sizeof header, pFile);
    if (got < 4 || memcmp(header, "NVRM", 4) != 0)
        _Print("nvram2_ReadFileIntoBuffer: Header name invalid!\n");
    else if (got < sizeof header)
        _Print("nvram2_ReadFileIntoBuffer: data read failed!!\n");
    else if (le_Get32(header + 12) != NVRAM2_FILE_VERSION)
        _Print("nvram2_ReadFileIntoBuffer: Ooops!  Different file version!\n");
    else
    {
        unsigned length = le_Get32(header + 4);
        off_t here = ftello(pFile);
        off_t end = (fseeko(pFile, 0, SEEK_END) == 0) ? ftello(pFile) : -1;
        // The length is checked against the file before anything is allocated for it.
        if (length == 0 || end < here || (unsigned long long)(end - here) < length ||
            fseeko(pFile, here, SEEK_SET) != 0)
            _Print("nvram2_ReadFileIntoBuffer: data read failed!!\n");
        else if (!(Nvram2_FileByteList.pData = (unsigned char*)malloc(length)))
            _Print("nvram2_ReadFileIntoBuffer: malloc failed!\n");
        else if (fread(Nvram2_FileByteList.pData, 1, length, pFile) != length)
            _Print("nvram2_ReadFileIntoBuffer: data read failed!!\n");
        else if (nvram2_CrcData(Nvram2_FileByteList.pData, length) != le_Get32(header + 8))
            _Print("nvram2_ReadFileIntoBuffer: CRCs do not match!!\n");
        else
        {
            Nvram2_FileByteList.nLength = length;
            Nvram2_FileByteList.nAlloc = length;
            Nvram2_FileByteList.nPos = 0;
            ok = 1;
        }
    }
    fclose(pFile);
    return ok;
}

int nvram2_ReadFile(const char* fileName, const char* typeName, void* pDest)
{
    char path[NVRAM2_PATH_SIZE];
    if (!Nvram2_bInitialised)
    {
        _Print("nvram2_ReadFile: Module not initialized!\n");
        return 0;
    }
    const Nvram2Type_t* pType = _FindType(typeName);
    if (Nvram2_nFileMode != 0 || !fileName || !pDest || !pType || !_BuildPath(path, fileName, ""))
        return 0;
    Nvram2_nFileMode = 2;
    // The record is read into a copy of the destination, which takes it only when the whole file was good.
    unsigned char* pScratch = NULL;
    int ok = _ReadFileIntoBuffer(path);
    // A top-level record is a type array of exactly one element, and its data fills the whole data part.
    if (ok &&
        (Nvram2_FileByteList.nLength < NVRAM2_HEADER_SIZE || le_Get32(Nvram2_FileByteList.pData + 8) != 1))
        ok = 0;
    if (ok && !(pScratch = (unsigned char*)malloc(pType->nStructSize)))
        ok = 0;
    if (ok)
    {
        memcpy(pScratch, pDest, pType->nStructSize);
        ok = _ReadTypeArray(pType, 1, pScratch) && Nvram2_FileByteList.nPos == Nvram2_FileByteList.nLength;
    }
    if (ok)
        memcpy(pDest, pScratch, pType->nStructSize);
    free(pScratch);
    _ReleaseBuffer();
    Nvram2_nFileMode = 0;
    return ok;
}

// The two copies --------------------------------------------------------------------------------

int nvram2_ReadCopies(const char* file1, const char* file2, const char* typeName, void* pDest)
{
    if (nvram2_ReadFile(file1, typeName, pDest))
        return 1;
    return nvram2_ReadFile(file2, typeName, pDest) ? 2 : 0;
}

int nvram2_WriteCopies(const char* file1, const char* file2, const char* typeName, const void* pSource)
{
    int written = nvram2_WriteFile(file1, typeName, pSource);
    return written + nvram2_WriteFile(file2, typeName, pSource);
}
