// Sample bank: loaded sound samples by 32-bit id, loaded and unloaded in groups through sample lists.
#pragma once

#include "vornt/base/gametag.h"
#include "vornt/base/linklist.h"

#include <cstdint>

#define SAMPLE_MAX_RECORDS 384
#define SAMPLE_NUM_BUCKETS 512
#define SAMPLE_NUM_BUFFERS 8192
#define SAMPLE_MEMORY_WARNING 33554432

#define SAMPLE_FLAG_STEREO 0x1
#define SAMPLE_FLAG_FORMAT 0x2
#define SAMPLE_FLAG_LOOP 0x4 // nSampleToLoopTo is valid

#define SAMPLE_INTERNAL_POOL 0x1       // the record is a pool copy
#define SAMPLE_INTERNAL_BUF_FAILED 0x2 // the set-up of its sound buffer failed

// One loaded sample.
typedef struct Sample_s
{
    char PathName[120];   // path as the list gives it; its stem names the data object
    char Description[40]; // free text
    uint32_t nSampleId;
    uint32_t nSampleSize; // data bytes
    uint32_t nSampleRate; // samples per second
    uint32_t nNumSamples; // length in samples (from the buffer)
    void* pRawData;       // first byte of the data
    uint32_t nFlags;      // SAMPLE_FLAG_*
    uint32_t nSampleToLoopTo;
    uint32_t nBankId; // Sample_nCurrentBank when added
    uint32_t nInternalFlags;
    int32_t nDsoundId;    // sound-buffer index
    int32_t nUsageCount;  // voices now playing it
    int32_t nTimesLoaded; // loads sharing it
    Link_t link;
} Sample_t;

extern int Sample_bModuleInitialized;
extern int Sample_nCurrentBank; // 1 while the general banks load, 2 afterwards
extern int Sample_nNumSamplesLoaded;
extern Sample_t* Sample_pLastSampleLoaded;
extern int Sample_nBytesLoaded;
extern char* sample_LoadLoadAddress; // the caller's block during sample_LoadAtAddress, else null
extern int sample_loadMemLeft;
extern const GameTagTemplateField_t sample_ReadWriteTemplate[];
// Receives the bank's diagnostics (silent by default).
extern void (*Sample_pfnPrint)(const char* format, ...);

// Empties the bank; marks the module off (still 1) when the voice layer is not started. 1.
int sample_ModuleInit(void);
// Adds every sample of the list: the number of records, or -1 when the module is off.
int sample_Load(const char* listName);
// As sample_Load, reading each sample's data into the block at address: the room left, -1 when off.
int sample_LoadAtAddress(const char* listName, void* address, int size);
// Removes each sample the list names: the number of records, or -1 when the module is off.
int sample_Unload(const char* listName);
// Adds a sample (copy: into a pool record; data null: loaded from the archive): its bucket, 0 when the
// id is already loaded (its load count raised), -1 when refused.
int sample_Add(Sample_t* record, int copy, void* data);
// Drops one load of the sample: the loads left (0 when it was removed), -1 when off or null, -2 when a
// voice still plays it (nothing changes).
int sample_Remove(Sample_t* sample);
// The loaded sample with that id, or null.
Sample_t* sample_GetSampleById(uint32_t id);
// Raises the sample's voice count: 0; -1 for null; -2 when the module is off.
int sample_Use(Sample_t* sample);
// Lowers the sample's voice count: 0; -1 for null; -2 when the module is off.
int sample_Disuse(Sample_t* sample);
// Seconds for one pass at pitch (low 16 bits; 127 = the sample's own rate).
float sample_CalcTotalTime(const Sample_t* sample, int pitch);
