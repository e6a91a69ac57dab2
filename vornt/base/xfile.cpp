// File layer: stream calls on cabinet paths through the platform's drives, and the whole-file loader.
#include "vornt/base/xfile.h"

#include "platform/fs/fs.h"
#include "vornt/base/sysmem.h"

#include <sys/stat.h>

// Wraps stdio streams so that a null stream or name yields a failure result instead of reaching
// the C library, and turns most status codes into 1 or 0. Names go through the platform layer,
// while open streams go straight to stdio. The whole-file loader is built on these wrappers and
// reports each failing step with its own negative code.
int xfile_ModuleInit(void)
{
    return 1;
}

FILE* xfile_open(const char* name, const char* mode)
{
    if (!name || !mode)
        return NULL;
    return plat_fopen(name, mode);
}

int xfile_close(FILE* f)
{
    return f && fclose(f) == 0;
}

size_t xfile_fread(void* buffer, size_t size, size_t count, FILE* f)
{
    return f ? fread(buffer, size, count, f) : 0;
}

size_t xfile_fwrite(const void* buffer, size_t size, size_t count, FILE* f)
{
    return f ? fwrite(buffer, size, count, f) : 0;
}

int xfile_fflush(FILE* f)
{
    return f && fflush(f) == 0;
}

int xfile_fseek(FILE* f, long offset, int whence)
{
    // Callers pass plain 0, 1 or 2; the table keeps them independent of the values the C library
    // gives its SEEK constants.
    static const int kWhence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (!f || whence < 0 || whence > 2)
        return 0;
    return fseek(f, offset, kWhence[whence]) == 0;
}

long xfile_ftell(FILE* f)
{
    return f ? ftell(f) : -1;
}

int xfile_stat(const char* name, XfileStat_t* status)
{
    char host[PLAT_MAX_PATH * 4];
    struct stat st;
    // The order matters: host is filled by the mapping before stat reads it, and st is read only
    // after stat succeeds.
    if (!name || !status || plat_MapPath(name, host, sizeof host) != 0 || stat(host, &st) != 0)
        return 0;
    status->nChangeTime = (unsigned)st.st_ctime;
    status->nAccessTime = (unsigned)st.st_atime;
    status->nModifyTime = (unsigned)st.st_mtime;
    status->nSize = (unsigned)st.st_size;
    return 1;
}

int xfile_delete(const char* name)
{
    return name && plat_remove(name) == 0;
}

// Reads the whole open file into system memory; returns its size with *buffer set, or an error code.
static int _ReadWhole(FILE* f, void** buffer)
{
    if (!xfile_fseek(f, 0, 2))
        return XFILE_LOAD_SEEK_END;
    long size = xfile_ftell(f);
    if (size < 0)
        return XFILE_LOAD_BAD_SIZE;
    if (!xfile_fseek(f, 0, 0))
        return XFILE_LOAD_SEEK_START;
    // The extra byte also keeps the request for an empty file above zero.
    void* p = sysmem_fSafeAlloc((unsigned)size + 1);
    if (!p)
        return XFILE_LOAD_NO_MEMORY;
    // With an item size of 1 the result counts bytes, so it compares directly with size.
    if (xfile_fread(p, 1, (size_t)size, f) != (size_t)size)
        return XFILE_LOAD_SHORT_READ;
    *buffer = p;
    return (int)size;
}

int xfile_LoadRawFromDisk(const char* name, void** out)
{
    if (!name)
        return XFILE_LOAD_NO_NAME;
    if (!out)
        return XFILE_LOAD_NO_OUT;
    FILE* f = xfile_open(name, "rb");
    if (!f)
        return XFILE_LOAD_NO_FILE;
    void* buffer = NULL;
    int rc = _ReadWhole(f, &buffer);
    // Only negative values are errors; 0 is an empty file, loaded successfully with a buffer of
    // its own.
    if (rc < 0)
    {
        xfile_close(f);
        return rc;
    }
    if (!xfile_close(f))
        return XFILE_LOAD_CLOSE;
    *out = buffer;
    return rc;
}
