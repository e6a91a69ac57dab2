// Sample bank: sample lists read through tagged records, sample data from the archive, sound buffers.
#include "vornt/sound/sample.h"

#include "vornt/sound/dsound.h"
#include "vornt/base/obsys.h"

#include <cstddef>
#include <cstring>

// Keeps loaded samples in a hash table keyed by the low bits of their id, each tied to an index in
// the voice layer's buffer table. A list read fills one static record, and its callback passes
// that record to sample_Add or sample_Remove at the next record start. Adding takes a buffer index
// from a stack and, for copies, a record from a pool; removing gives them back. Two counts decide
// how long a sample stays: the loads sharing it and the voices playing it. The voice layer must be
// started before sample_ModuleInit, and list reads share static state, so they cannot overlap.
int Sample_bModuleInitialized;
int Sample_nCurrentBank;
int Sample_nNumSamplesLoaded;
Sample_t* Sample_pLastSampleLoaded;
int Sample_nBytesLoaded;
char* sample_LoadLoadAddress;
int sample_loadMemLeft;

// Default target of Sample_pfnPrint, so the calls below need no null test.
static void _Silent(const char*, ...) {}
void (*Sample_pfnPrint)(const char* format, ...) = _Silent;

static Sample_t Sample_pool[SAMPLE_MAX_RECORDS];
static LinkRoot_t Sample_freePool;
// The bucket is the id's low 9 bits: id 0x1234 goes to bucket 0x034, which is 52.
static LinkRoot_t Sample_buckets[SAMPLE_NUM_BUCKETS];
// Free buffer indices; Sample_nBufferTop is the position of the next one to hand out.
static int Sample_bufferStack[SAMPLE_NUM_BUFFERS];
static int Sample_nBufferTop;
static Sample_t Sample_listRecord; // the one record a list read fills
static int Sample_nListCalls;      // callback calls of the current list read

// clang-format off
#define SAMPLE_ROW(tag, type, store, size, field) {tag, type, store, size, offsetof(Sample_t, field)}
// Fields without a row here, such as nNumSamples, nDsoundId and the counts, are filled in by
// sample_Add. The table is passed without a length, so its last row closes it.
const GameTagTemplateField_t sample_ReadWriteTemplate[] = {
    SAMPLE_ROW("SAMPLE_FULL_PATH", GAMETAG_TYPE_STRING, 0, sizeof(Sample_t::PathName), PathName),
    SAMPLE_ROW("SAMPLE_DESCRIPTION", GAMETAG_TYPE_STRING, 0, sizeof(Sample_t::Description), Description),
    SAMPLE_ROW("SAMPLE_ID", GAMETAG_TYPE_INT, GAMETAG_STORE_U32, 0, nSampleId),
    SAMPLE_ROW("SAMPLE_SIZE", GAMETAG_TYPE_INT, GAMETAG_STORE_U32, 0, nSampleSize),
    SAMPLE_ROW("SAMPLE_RATE", GAMETAG_TYPE_INT, GAMETAG_STORE_U32, 0, nSampleRate),
    SAMPLE_ROW("SAMPLE_FLAGS", GAMETAG_TYPE_INT, GAMETAG_STORE_U32, 0, nFlags),
    SAMPLE_ROW("SAMPLE_LOOP_POINT", GAMETAG_TYPE_INT, GAMETAG_STORE_U32, 0, nSampleToLoopTo),
    {"", 0, 0, 0, 0},
};
// clang-format on

int sample_ModuleInit(void)
{
    // With the flag at 0 the list, add and remove calls return -1 and the id lookup returns null.
    if (!dsound_isInited)
    {
        Sample_bModuleInitialized = 0;
        return 1;
    }
    Sample_nCurrentBank = 0;
    Sample_nNumSamplesLoaded = 0;
    Sample_nBytesLoaded = 0;
    Sample_pLastSampleLoaded = nullptr;
    sample_LoadLoadAddress = nullptr;
    sample_loadMemLeft = 0;
    for (LinkRoot_t& b : Sample_buckets)
        linklist_InitRoot(&b, offsetof(Sample_t, link));
    memset(Sample_pool, 0, sizeof Sample_pool);
    // The pool and the buckets link records through the same field, so a record can be in one of
    // them at a time.
    linklist_InitRoot(&Sample_freePool, offsetof(Sample_t, link));
    linklist_InitPool(&Sample_freePool, Sample_pool, sizeof(Sample_t), SAMPLE_MAX_RECORDS);
    for (int i = 0; i < SAMPLE_NUM_BUFFERS; i++)
        Sample_bufferStack[i] = i;
    // Indices are taken from the end: the first sample added gets 8191, the next 8190.
    Sample_nBufferTop = SAMPLE_NUM_BUFFERS - 1;
    Sample_bModuleInitialized = 1;
    return 1;
}

// The data object's name: the 11 characters before the last "." of the path's final component. 0 when
// the path has no such stem.
static int _ObjectName(const char* path, char name[12])
{
    // The bounded length refuses a path that fills its array without a terminator, before the loop
    // and strrchr below scan for one.
    size_t len = strnlen(path, sizeof(Sample_t::PathName));
    if (len == 0 || len == sizeof(Sample_t::PathName))
        return 0;
    const char* file = path;
    for (const char* p = path; *p; p++)
        if (*p == '\\' || *p == '/' || *p == ':')
            file = p + 1;
    // The dot is searched for in the final component, so one in a folder name does not cut the
    // stem: "a.b\s0123456789.wav" gives "s0123456789".
    const char* dot = strrchr(file, '.');
    size_t stem = dot ? (size_t)(dot - file) : strlen(file);
    if (stem != 11)
        return 0;
    memcpy(name, file, 11);
    name[11] = 0;
    return 1;
}

// Loads the sample's data object; sets *data and *size (the 4-byte count rule for names starting "s").
// 0 when it is missing or its header claims more than the object holds.
static int _LoadData(const Sample_t* record, void** data, uint32_t* size)
{
    char name[12];
    if (!_ObjectName(record->PathName, name))
    {
        Sample_pfnPrint("Sample: no object name in path \"%.120s\" (id 0x%08x)\n", record->PathName,
                        record->nSampleId);
        return 0;
    }
    char* p;
    uint32_t objectSize;
    // With a caller's block the objects are packed one behind the other, and the address and room
    // left move on by each whole object, header included.
    if (sample_LoadLoadAddress)
    {
        int n = obsys_LoadR2ObjectIntoMemory(name, sample_LoadLoadAddress, sample_loadMemLeft);
        if (n <= 0)
        {
            Sample_pfnPrint("Sample: Unable to load sample %s\n", name);
            return 0;
        }
        p = sample_LoadLoadAddress;
        objectSize = (uint32_t)n;
        sample_LoadLoadAddress += n;
        sample_loadMemLeft -= n;
    }
    else
    {
        objectSize = obsys_GetObjectSize(name);
        p = objectSize ? (char*)obsys_LoadR2ObjectIntoSysmem(name) : nullptr;
        if (!p)
        {
            Sample_pfnPrint("Sample: Unable to load sample %s\n", name);
            return 0;
        }
    }
    *data = p;
    *size = objectSize;
    if ((name[0] == 's' || name[0] == 'S') && objectSize >= 4)
    {
        uint32_t count;
        // Copied bytewise because an object packed behind another may start at any address.
        memcpy(&count, p, 4);
        // For an object of 1004 bytes, a count of 1000 is a header: the data starts 4 bytes in and
        // is 1000 long. A count of 1003 is refused, and one of 5000 is taken as sample data, so
        // all 1004 bytes are used.
        if (count + 8 >= objectSize && count <= objectSize + 8)
        {
            // A count within 8 of the object's size is a header; it may not reach past the data.
            if (count > objectSize - 4)
            {
                Sample_pfnPrint("Sample: %s claims %u bytes but holds %u\n", name, count, objectSize - 4);
                return 0;
            }
            *data = p + 4;
            *size = count;
        }
    }
    return 1;
}

// Each refusal comes before the byte total, buffer stack and buckets change, so -1 leaves them as
// they were. A result of 0 can also mean bucket 0, as for a new id 0x200.
int sample_Add(Sample_t* record, int copy, void* data)
{
    if (!Sample_bModuleInitialized)
    {
        Sample_pfnPrint("Sample: Attempt to add sample without initializing module\n");
        return -1;
    }
    if (!record)
        return -1;
    // A sample already loaded keeps its first record and data; whatever the new record says about
    // rate, flags or path is ignored.
    Sample_t* loaded = sample_GetSampleById(record->nSampleId);
    if (loaded)
    {
        // The song loader reads the id of the sample just named, even when it was loaded already.
        loaded->nTimesLoaded++;
        Sample_pLastSampleLoaded = loaded;
        return 0;
    }
    if (record->nSampleRate == 0)
    {
        Sample_pfnPrint("Sample: sample 0x%08x has rate 0\n", record->nSampleId);
        return -1;
    }
    // The record's own size counts when the caller passes data; otherwise _LoadData replaces it.
    uint32_t size = record->nSampleSize;
    if (!data && !_LoadData(record, &data, &size))
        return -1;
    // One 16-bit sample per channel. The data must hold at least one such frame, and its size must
    // fit the int it is cast to below.
    uint32_t frameBytes = (record->nFlags & SAMPLE_FLAG_STEREO) ? 4 : 2;
    if (size < frameBytes || size > 0x7FFFFFFF)
    {
        Sample_pfnPrint("Sample: sample 0x%08x has %u bytes\n", record->nSampleId, size);
        return -1;
    }
    // Loop points count frames: 1000 bytes of stereo are 250 frames, so 249 is the last point
    // accepted.
    if ((record->nFlags & SAMPLE_FLAG_LOOP) && record->nSampleToLoopTo >= size / frameBytes)
    {
        Sample_pfnPrint("Sample: loop point %u of sample 0x%08x is past its end\n", record->nSampleToLoopTo,
                        record->nSampleId);
        return -1;
    }
    // Without copy the bucket links the caller's own record, which must then stay in place until
    // sample_Remove has taken it out.
    Sample_t* s = record;
    if (copy)
    {
        s = (Sample_t*)linklist_RemoveHead(&Sample_freePool);
        if (!s)
        {
            Sample_pfnPrint("Sample: Insufficient Sample_t resources to load sample\n");
            return -1;
        }
        *s = *record;
        // The copied link belongs to the source record, not to this one.
        s->link = Link_t{};
        s->nInternalFlags = SAMPLE_INTERNAL_POOL;
    }
    else
        s->nInternalFlags = 0;
    s->nSampleSize = size;
    Sample_nBytesLoaded += (int)size;
    // Exceeding the allowance is reported but does not stop the load.
    if (Sample_nBytesLoaded > SAMPLE_MEMORY_WARNING)
        Sample_pfnPrint("Sample: Warning-- sample memory allowance exceeded (%d bytes)\n",
                        Sample_nBytesLoaded);

    int index = Sample_bufferStack[Sample_nBufferTop--];
    s->nDsoundId = index;
    s->nUsageCount = 0;
    s->nTimesLoaded = 1;
    s->pRawData = data;
    s->nBankId = (uint32_t)Sample_nCurrentBank;
    s->nNumSamples = 0;
    // When the set-up fails the sample stays in the bank with length 0, which sound_Play refuses.
    // It also keeps its index, and the flag tells sample_Remove to return that without
    // deallocating.
    if (dsound_AllocateSoundBuffer(data, (int)size, (int)s->nSampleRate, (s->nFlags >> 1) & 1,
                                   s->nFlags & SAMPLE_FLAG_STEREO, index) == 0)
        s->nNumSamples = (uint32_t)dsound_GetBufferNumSamples(index);
    else
        s->nInternalFlags |= SAMPLE_INTERNAL_BUF_FAILED;

    linklist_AddTail(&Sample_buckets[s->nSampleId & (SAMPLE_NUM_BUCKETS - 1)], s);
    Sample_nNumSamplesLoaded++;
    Sample_pLastSampleLoaded = s;
    return (int)(s->nSampleId & (SAMPLE_NUM_BUCKETS - 1));
}

int sample_Remove(Sample_t* sample)
{
    if (!Sample_bModuleInitialized || !sample)
        return -1;
    // Gives up one shared load: at a count of 3 this returns 2 and the sample stays.
    if (sample->nTimesLoaded > 1)
        return --sample->nTimesLoaded;
    // The load count stays at 1, so the removal can be tried again once the voices have let go.
    if (sample->nUsageCount > 0)
    {
        // Its buffer is still bound to a voice; the caller must stop the sound first.
        Sample_pfnPrint("Sample: %s still playing on %d voices, not removed\n", sample->PathName,
                        sample->nUsageCount);
        return -2;
    }
    sample->nTimesLoaded = 0;
    if (!(sample->nInternalFlags & SAMPLE_INTERNAL_BUF_FAILED) &&
        dsound_DeallocateSoundBuffer(sample->nDsoundId))
        Sample_pfnPrint("Sample: Error releasing dsound buffer for %s\n", sample->PathName);
    Sample_bufferStack[++Sample_nBufferTop] = sample->nDsoundId;
    Sample_nBytesLoaded -= (int)sample->nSampleSize;
    linklist_Remove(&Sample_buckets[sample->nSampleId & (SAMPLE_NUM_BUCKETS - 1)], sample);
    Sample_nNumSamplesLoaded--;
    // The record may be reused by the next load, so the pointer must not outlive it.
    if (Sample_pLastSampleLoaded == sample)
        Sample_pLastSampleLoaded = nullptr;
    if (sample->nInternalFlags & SAMPLE_INTERNAL_POOL)
        linklist_AddTail(&Sample_freePool, sample);
    return 0;
}

Sample_t* sample_GetSampleById(uint32_t id)
{
    if (!Sample_bModuleInitialized)
        return nullptr;
    LinkRoot_t* bucket = &Sample_buckets[id & (SAMPLE_NUM_BUCKETS - 1)];
    // Ids with equal low bits share a bucket, so the whole id is compared.
    for (Sample_t* s = (Sample_t*)linklist_GetHead(bucket); s; s = (Sample_t*)linklist_GetNext(bucket, s))
        if (s->nSampleId == id)
            return s;
    return nullptr;
}

// Each call needs a matching sample_Disuse, since sample_Remove refuses while the count is above
// 0; the sound manager pairs them in _Start and _DropVoice.
int sample_Use(Sample_t* sample)
{
    if (!sample)
        return -1;
    if (!Sample_bModuleInitialized)
        return -2;
    sample->nUsageCount++;
    return 0;
}

int sample_Disuse(Sample_t* sample)
{
    if (!sample)
        return -1;
    if (!Sample_bModuleInitialized)
        return -2;
    sample->nUsageCount--;
    return 0;
}

float sample_CalcTotalTime(const Sample_t* sample, int pitch)
{
    float p = (float)(pitch & 0xFFFF);
    // Two straight lines meeting at 127: pitch 0 gives half the rate, 127 the full rate, 254
    // double. A sample of 22050 frames at 22050 per second thus lasts 2, 1 or 0.5 seconds.
    float f = p < 127.0f ? p * 0.0039370079f + 0.5f : (p - 127.0f) * 0.0078740157f + 1.0f;
    if (!sample || sample->nSampleRate == 0)
        return 0.0f;
    return (float)sample->nNumSamples / ((float)sample->nSampleRate * f);
}

// List-reading callbacks: each record start after the first hands over the record filled so far.
static void* _AddRecord(void* current)
{
    // At the first call nothing is filled yet. The list record is reused, so the sample must be
    // added as a copy; a refused one does not stop the list.
    if (Sample_nListCalls++ > 0)
        sample_Add(&Sample_listRecord, 1, nullptr);
    return current;
}

static void* _RemoveRecord(void* current)
{
    // An id that is not loaded looks up as null, which sample_Remove turns down without effect.
    if (Sample_nListCalls++ > 0)
        sample_Remove(sample_GetSampleById(Sample_listRecord.nSampleId));
    return current;
}

// Reads the list through the template, handing each record to each(); the last one too when its id is set.
static int _WalkList(const char* listName, GameTagNextStructCallBack each)
{
    memset(&Sample_listRecord, 0, sizeof Sample_listRecord);
    Sample_nListCalls = 0;
    Gametag_nStructCount = 0;
    int rc = gametag_ReadGameTagFile(listName, sample_ReadWriteTemplate, &Sample_listRecord, each);
    if (rc != GAMETAG_OK)
        Sample_pfnPrint("Sample: list %s read with error %d\n", listName ? listName : "(null)", rc);
    // No further record start follows the last record, so it is handed over here: of three
    // records, the callback passes on two during the read. After a read error the last one is
    // dropped, while those before it have been dealt with.
    if (rc == GAMETAG_OK && Gametag_nStructCount > 0 && Sample_listRecord.nSampleId != 0)
    {
        // Makes the callback treat its record as filled.
        Sample_nListCalls = 1;
        each(&Sample_listRecord);
    }
    // Counts the records read, including those that were refused.
    return Gametag_nStructCount;
}

int sample_Load(const char* listName)
{
    if (!Sample_bModuleInitialized)
        return -1;
    // A null address makes _LoadData let the object system provide the memory.
    sample_LoadLoadAddress = nullptr;
    return _WalkList(listName, _AddRecord);
}

int sample_LoadAtAddress(const char* listName, void* address, int size)
{
    if (!Sample_bModuleInitialized)
        return -1;
    sample_LoadLoadAddress = (char*)address;
    sample_loadMemLeft = size;
    _WalkList(listName, _AddRecord);
    // Read before the reset below; size minus this is the room the objects took.
    int left = sample_loadMemLeft;
    sample_LoadLoadAddress = nullptr;
    sample_loadMemLeft = 0;
    return left;
}

int sample_Unload(const char* listName)
{
    if (!Sample_bModuleInitialized)
        return -1;
    // Each record drops one load, so a list loaded twice has to be unloaded twice.
    return _WalkList(listName, _RemoveRecord);
}
