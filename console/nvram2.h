// Typed record database: persistent records on drive D: as "NVRM" files with a CRC-32, and the CRC routines.
#pragma once

#include <cstddef>

// Field kinds.
#define NVRAM2_TYPE_INT 0x2a   // 4 bytes
#define NVRAM2_TYPE_FLOAT 0x2b // 4 bytes
#define NVRAM2_TYPE_ARRAY 0x2c // nested type array (an array, or a sub-type of count 1)
#define NVRAM2_TYPE_BOOL 0x2d  // stored as the low byte of a 4-byte value
#define NVRAM2_TYPE_BYTE 0x2e  // 1 byte

// Last type version of a field that is still present.
#define NVRAM2_OPEN_VERSION 0x10000

// One row of a field table: kind, offset inside the structure, first type version, and for arrays the
// element type name and count (0 means 1, a sub-type).
typedef struct
{
    int nKind;
    int nOffset;
    int nFirstVersion;
    const char* pszElementType;
    int nCount;
} Nvram2FieldDef_t;

// One row of a type table: a type with its field table.
typedef struct
{
    const char* pszName;
    int nVersion;
    int nStructSize;
    const Nvram2FieldDef_t* aFields;
    int nFields;
} Nvram2TypeDef_t;

#define NVRAM2_FIELD(structType, kind, field, firstVersion)                                                  \
    {                                                                                                        \
        kind, (int)offsetof(structType, field), firstVersion, NULL, 0                                        \
    }
#define NVRAM2_ARRAY(structType, field, firstVersion, elementType, count)                                    \
    {                                                                                                        \
        NVRAM2_TYPE_ARRAY, (int)offsetof(structType, field), firstVersion, elementType, count                \
    }
#define NVRAM2_COUNT(table) ((int)(sizeof(table) / sizeof((table)[0])))

// First call only: empty type list, staging buffer, the plain element types "_int", "_flt", "_byt".
// Returns 1.
int nvram2_ModuleInit(void);
// Declares a type (first four characters of name) and makes it current; 0 when the name exists already.
int nvram2_AddType(const char* name, int version, int structSize, const void* pBase);
// Adds an int field at pField (an address inside the current type's pBase structure); 0 without a type.
int nvram2_AddInt(const void* pField, int firstVersion);
// Adds a float field to the current type.
int nvram2_AddFloat(const void* pField, int firstVersion);
// Adds a bool field (stored as one byte) to the current type.
int nvram2_AddBool(const void* pField, int firstVersion);
// Adds a byte field to the current type.
int nvram2_AddByte(const void* pField, int firstVersion);
// Adds an array of count elements of the type elementTypeName (which may be declared later).
int nvram2_AddArray(const void* pField, int firstVersion, const char* elementTypeName, int count);
// Adds an embedded structure of the type typeName (an array of count 1).
int nvram2_AddSubType(const void* pField, int firstVersion, const char* typeName);
// Declares every type of a table with its fields; returns how many were declared (a name that exists
// already is refused with its fields, as nvram2_AddType does).
int nvram2_AddTypes(const Nvram2TypeDef_t* aDefs, int nDefs);
// Copies up to 30 characters of text into the current field's label.
void nvram2_SetLabel(const char* text);
// Sends the module's diagnostics to the debug output.
void nvram2_DebugOn(void);

// Writes one record of the type from pSource to "d:\" + fileName, replacing the file only once the new one
// is complete. Returns 1 when the whole file was written, else 0.
int nvram2_WriteFile(const char* fileName, const char* typeName, const void* pSource);
// Reads one record of the type from "d:\" + fileName into pDest, over the caller's defaults. Returns 1 on
// success; on failure pDest is untouched.
int nvram2_ReadFile(const char* fileName, const char* typeName, void* pDest);

// The two copies of a record: reads file1, else file2; returns 1 or 2 for the copy read, 0 for neither.
int nvram2_ReadCopies(const char* file1, const char* file2, const char* typeName, void* pDest);
// Writes file1, then file2; returns the number of copies written.
int nvram2_WriteCopies(const char* file1, const char* file2, const char* typeName, const void* pSource);

// Standard CRC-32 (reflected 0xEDB88320, initial and final complement) of a block; 0 for a null pointer.
unsigned nvram2_CrcData(const void* data, unsigned length);
// Runs the CRC register over a block starting from crc; returns the register without the final complement.
unsigned nvram2_CrcDataPartial(const void* data, unsigned length, unsigned crc);
// As nvram2_CrcDataPartial, then complemented: the CRC of everything run through the register.
unsigned nvram2_CrcDataFinal(const void* data, unsigned length, unsigned crc);
