// File layer: the C library's stream calls on cabinet paths (drives C:, D:, A:), with 1/0 results.
#pragma once

#include <cstdio>

// File status as four 32-bit words; times in the C library's seconds.
typedef struct _XfileStat_s
{
    unsigned nChangeTime;
    unsigned nAccessTime;
    unsigned nModifyTime;
    unsigned nSize; // bytes
} XfileStat_t;

// Results of xfile_LoadRawFromDisk below 0.
enum XfileLoadError_e
{
    XFILE_LOAD_NO_NAME = -1,    // name is null
    XFILE_LOAD_NO_OUT = -2,     // out is null
    XFILE_LOAD_NO_FILE = -3,    // the file does not open
    XFILE_LOAD_SEEK_END = -4,   // seeking to the end failed
    XFILE_LOAD_BAD_SIZE = -5,   // the end's position is negative
    XFILE_LOAD_SEEK_START = -6, // seeking back to the start failed
    XFILE_LOAD_NO_MEMORY = -7,  // system memory is short
    XFILE_LOAD_SHORT_READ = -8, // fewer bytes arrived than the file holds
    XFILE_LOAD_CLOSE = -9,      // closing failed
};

// Returns 1.
int xfile_ModuleInit(void);
// Opens a cabinet path with a C library mode ("rb", "wb", ...); null when it cannot.
FILE* xfile_open(const char* name, const char* mode);
// Closes f; 1, or 0 on failure (or null f).
int xfile_close(FILE* f);
// Reads up to count items of size bytes; returns the items read (fewer at the end of the file or on error).
size_t xfile_fread(void* buffer, size_t size, size_t count, FILE* f);
// Writes count items of size bytes; returns the items written (fewer on error).
size_t xfile_fwrite(const void* buffer, size_t size, size_t count, FILE* f);
// Flushes f; 1 / 0.
int xfile_fflush(FILE* f);
// Moves to offset from the start (whence 0), the current position (1) or the end (2); 1 / 0.
int xfile_fseek(FILE* f, long offset, int whence);
// The current position, or -1.
long xfile_ftell(FILE* f);
// Fills status and returns 1 when the file exists; 0 (status untouched) when it does not.
int xfile_stat(const char* name, XfileStat_t* status);
// Deletes a file; 1 / 0.
int xfile_delete(const char* name);
// Reads a whole file into system memory (one spare byte after the data, not written); *out = the data.
// Returns the size, or an XfileLoadError_e.
int xfile_LoadRawFromDisk(const char* name, void** out);
