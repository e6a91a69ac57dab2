// Tagged records: named, typed values in an archive object, read into plain structures through a template.
#pragma once

// Value types in the stream (words per value: string, 1, 1, 2, 3, 9, 16).
#define GAMETAG_TYPE_STRING 0
#define GAMETAG_TYPE_FLOAT 1
#define GAMETAG_TYPE_INT 2
#define GAMETAG_TYPE_VEC2 3
#define GAMETAG_TYPE_VEC3 4
#define GAMETAG_TYPE_MAT3 5
#define GAMETAG_TYPE_MAT4 6

// Storage formats of each word of a value (bits 0..6 of a row's store byte).
#define GAMETAG_STORE_F32 0
#define GAMETAG_STORE_U32 1
#define GAMETAG_STORE_U16 2 // low 16 bits
#define GAMETAG_STORE_U8 3  // low 8 bits
#define GAMETAG_STORE_S32 4
#define GAMETAG_STORE_S16 5
#define GAMETAG_STORE_S8 6
#define GAMETAG_KEY_FIELD 0x80 // store-byte flag of the key field (a string row)

#define GAMETAG_BEGIN_RECORD "BEGIN_RECORD"
#define GAMETAG_NO_KEY "NO_KEY"

// One template row; a row with an empty name ends the template.
typedef struct _GameTagTemplateField_s
{
    char szName[52];      // the tag
    unsigned char nType;  // the value type the stream must carry
    unsigned char nStore; // storage format, plus GAMETAG_KEY_FIELD
    unsigned short nSize; // string rows: bytes the destination holds, NUL included; other rows: unused
    unsigned nOffset;     // byte offset of the value in the structure
} GameTagTemplateField_t;

// Results. The parse codes (-11 and below) are returned when the stream is malformed part-way; the
// structures then hold what was stored before the fault, and callers fall back to their defaults.
typedef enum eGameTagError
{
    GAMETAG_OK = 1,
    GAMETAG_BAD_NAME = -1,         // the name is not 11 characters
    GAMETAG_NOT_IN_ARCHIVE = -2,   // no such object
    GAMETAG_LOAD_FAILED = -3,      // the object did not load
    GAMETAG_BAD_VERSION = -4,      // the version word is not 1
    GAMETAG_BAD_TYPE = -11,        // a type byte above 6
    GAMETAG_TYPE_MISMATCH = -12,   // a field's type differs from its row's
    GAMETAG_NOT_STORED = -13,      // a row's storage format is above 6
    GAMETAG_BAD_RECORD_TYPE = -14, // a record start's type byte is not 0
    GAMETAG_NO_STRUCT = -15,       // no structure for a record
    GAMETAG_STRING_TOO_LONG = -16, // a string does not fit its row's destination
    GAMETAG_PAST_END = -17,        // an item runs past the object's data
    GAMETAG_BAD_TEMPLATE = -18,    // the template has a string row with no room (a programming error)
} eGameTagError;

// Given the structure just handed out, the next one, or null when there is none.
typedef void* (*GameTagNextStructCallBack)(void* current);

// Record starts seen by the last read.
extern int Gametag_nStructCount;
// How the last read's parse ended: GAMETAG_OK after its last item, else the code that stopped it
// (GAMETAG_BAD_TYPE and below); GAMETAG_OK when the read did not reach the parse.
extern int Gametag_nParseEnd;

// GAMETAG_OK when every string row of templ has room for at least its NUL; else prints on standard error
// which row of the template named what has none and returns GAMETAG_BAD_TEMPLATE.
int gametag_CheckTemplate(const GameTagTemplateField_t* templ, const char* what);
// Reads the tagged-record object name into base (and the structures next hands out) through template
// (null: the stream is only walked). A template that fails gametag_CheckTemplate reads nothing. Returns
// GAMETAG_OK once the object is loaded with the right version, also when a damaged stream stopped the
// parse early (the structures keep what was stored up to there; Gametag_nParseEnd tells why it stopped),
// else the code of the load failure (GAMETAG_BAD_NAME to GAMETAG_BAD_VERSION, GAMETAG_BAD_TEMPLATE).
int gametag_ReadGameTagFile(const char* name, const GameTagTemplateField_t* templ, void* base,
                            GameTagNextStructCallBack next);
