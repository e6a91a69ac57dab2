// Reads tagged-record objects into the caller's structures, with every read and write bounded.
//
// Tagged records: walks a tagged-record object's items and stores the known fields into the caller's
// structures, never reading past the object's data nor writing past a string field.
#include "vornt/base/gametag.h"

#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"

#include <cstdio>
#include <cstring>

#define GAMETAG_VERSION 1

int Gametag_nStructCount;
int Gametag_nParseEnd = GAMETAG_OK;

// Words of a value per type, and bytes per stored word per storage format.
static const unsigned _anTypeWords[7] = {0, 1, 1, 2, 3, 9, 16};
static const unsigned _anStoreWidth[7] = {4, 4, 2, 1, 4, 2, 1};

// The unread part of an object's data.
typedef struct _TagStream_s
{
    const char* p;
    const char* end;
} TagStream_t;

// The NUL-terminated string at the stream's position, or null when no NUL comes before the end.
static const char* _ReadString(TagStream_t* s)
{
    const char* nul = (const char*)memchr(s->p, 0, (size_t)(s->end - s->p));
    if (!nul)
        return NULL;
    const char* str = s->p;
    s->p = nul + 1;
    return str;
}

// n bytes at the stream's position, or null when fewer remain.
static const char* _ReadBytes(TagStream_t* s, unsigned n)
{
    if ((size_t)(s->end - s->p) < n)
        return NULL;
    const char* bytes = s->p;
    s->p += n;
    return bytes;
}

// 1 when a row's name equals tag.
static int _IsRow(const GameTagTemplateField_t* row, const char* tag)
{
    size_t len = strnlen(row->szName, sizeof row->szName);
    return strlen(tag) == len && memcmp(row->szName, tag, len) == 0;
}

static const GameTagTemplateField_t* _FindRow(const GameTagTemplateField_t* templ, const char* tag)
{
    for (; templ->szName[0]; templ++)
        if (_IsRow(templ, tag))
            return templ;
    return NULL;
}

// The structure of a keyed record: from base on, through the callback, the first whose key field holds
// key; null when there is none.
static char* _FindKeyedStruct(const GameTagTemplateField_t* templ, char* base, GameTagNextStructCallBack next,
                              const char* key)
{
    while (templ->szName[0] && !(templ->nType == GAMETAG_TYPE_STRING && (templ->nStore & GAMETAG_KEY_FIELD)))
        templ++;
    if (!templ->szName[0])
        return NULL;
    size_t len = strlen(key);
    for (char* s = base; s; s = next ? (char*)next(s) : NULL)
    {
        const char* field = s + templ->nOffset;
        if (strnlen(field, templ->nSize) == len && memcmp(field, key, len) == 0)
            return s;
    }
    return NULL;
}

// Stores each little-endian word of a value at dst in the row's format; GAMETAG_NOT_STORED for an unknown
// format.
static int _StoreWords(char* dst, const char* words, unsigned count, unsigned store)
{
    if (store > GAMETAG_STORE_S8)
        return GAMETAG_NOT_STORED;
    for (unsigned i = 0; i < count; i++)
    {
        // Every format keeps the word's low bytes, so a plain copy of the first width bytes stores it.
        memcpy(dst, words + 4 * i, _anStoreWidth[store]);
        dst += _anStoreWidth[store];
    }
    return GAMETAG_OK;
}

// A field's value: read, and stored into record when the template has a row for its tag.
static int _ReadField(TagStream_t* s, const char* tag, unsigned type, const GameTagTemplateField_t* templ,
                      char* record)
{
    if (type > GAMETAG_TYPE_MAT4)
        return GAMETAG_BAD_TYPE;
    const GameTagTemplateField_t* row = templ ? _FindRow(templ, tag) : NULL;
    if (row && row->nType != type)
        return GAMETAG_TYPE_MISMATCH;
    const char* value = type == GAMETAG_TYPE_STRING ? _ReadString(s) : _ReadBytes(s, 4 * _anTypeWords[type]);
    if (!value)
        return GAMETAG_PAST_END;
    if (!row)
        return GAMETAG_OK;
    if (!record)
        return GAMETAG_NO_STRUCT;
    if (type != GAMETAG_TYPE_STRING)
        return _StoreWords(record + row->nOffset, value, _anTypeWords[type],
                           row->nStore & ~GAMETAG_KEY_FIELD);
    size_t n = strlen(value) + 1;
    if (n > row->nSize)
        return GAMETAG_STRING_TOO_LONG;
    memcpy(record + row->nOffset, value, n);
    return GAMETAG_OK;
}

// Walks count items; fields before the first record go to base.
static int _Parse(TagStream_t* s, unsigned count, const GameTagTemplateField_t* templ, char* base,
                  GameTagNextStructCallBack next)
{
    char* record = base;  // where fields go
    char* current = base; // the structure the next NO_KEY record takes
    for (unsigned i = 0; i < count; i++)
    {
        const char* tag = _ReadString(s);
        const char* type = tag ? _ReadBytes(s, 1) : NULL;
        if (!type)
            return GAMETAG_PAST_END;
        if (strcmp(tag, GAMETAG_BEGIN_RECORD) != 0)
        {
            int rc = _ReadField(s, tag, (unsigned char)*type, templ, record);
            if (rc != GAMETAG_OK)
                return rc;
            continue;
        }
        Gametag_nStructCount++;
        if (*type != 0)
            return GAMETAG_BAD_RECORD_TYPE;
        const char* key = _ReadString(s);
        if (!key)
            return GAMETAG_PAST_END;
        if (!templ)
            continue;
        if (strcmp(key, GAMETAG_NO_KEY) == 0)
        {
            // The callback is asked for the following structure before this record is filled.
            record = current;
            current = record && next ? (char*)next(record) : NULL;
        }
        else
            record = _FindKeyedStruct(templ, base, next, key);
        if (!record)
            return GAMETAG_NO_STRUCT;
    }
    return GAMETAG_OK;
}

int gametag_CheckTemplate(const GameTagTemplateField_t* templ, const char* what)
{
    for (; templ && templ->szName[0]; templ++)
        if (templ->nType == GAMETAG_TYPE_STRING && templ->nSize == 0)
        {
            fprintf(stderr, "gametag: template for %s: string row \"%.52s\" has no room (size 0)\n", what,
                    templ->szName);
            return GAMETAG_BAD_TEMPLATE;
        }
    return GAMETAG_OK;
}

int gametag_ReadGameTagFile(const char* name, const GameTagTemplateField_t* templ, void* base,
                            GameTagNextStructCallBack next)
{
    Gametag_nParseEnd = GAMETAG_OK;
    if (!name || strlen(name) != R2FILE_NAME_LEN)
        return GAMETAG_BAD_NAME;
    // A string row without room would refuse every string and end the parse: a template fault, told at once.
    if (gametag_CheckTemplate(templ, name) != GAMETAG_OK)
        return GAMETAG_BAD_TEMPLATE;
    if (!obsys_ObjectExists(name))
        return GAMETAG_NOT_IN_ARCHIVE;
    if (r2file_GetDestMemTypeFromName(name))
        return GAMETAG_LOAD_FAILED; // textures do not load as data
    unsigned mark = obsys_StartFrame();
    const char* data = (const char*)obsys_Load(name);
    if (!data)
    {
        obsys_ReleaseFrame(mark);
        return GAMETAG_LOAD_FAILED;
    }
    TagStream_t s = {data, data + obsys_GetObjectSize(name)};
    const char* version = _ReadBytes(&s, 4);
    unsigned word = 0;
    if (version)
        memcpy(&word, version, 4);
    int rc = GAMETAG_BAD_VERSION;
    if (word == GAMETAG_VERSION)
    {
        Gametag_nStructCount = 0;
        const char* count = _ReadBytes(&s, 4);
        rc = GAMETAG_PAST_END;
        if (count)
        {
            memcpy(&word, count, 4);
            rc = _Parse(&s, word, templ, (char*)base, next);
        }
        // A damaged stream ends the parse early; what was stored up to there stands and the read succeeded.
        Gametag_nParseEnd = rc;
        rc = GAMETAG_OK;
    }
    obsys_ReleaseFrame(mark);
    return rc;
}
