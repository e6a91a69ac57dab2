// Drive letters mapped onto folders under the cabinet's root, with names matched without case as on FAT.
#include "platform/fs/fs.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
// Translates drive-letter paths into host paths below one root folder and offers file, directory
// and search calls on top of that. A path is first resolved to a drive and components using the
// current drive and directories, then each component is matched to the host's spelling. Fs_mutex
// guards the root, the current drive and directories and the write fault, while file operations
// and listings run after it is released. plat_FsSetRoot must succeed before paths can be mapped.
const char kDrives[] = "acd"; // drives that exist on the cabinet

std::mutex Fs_mutex;
std::string Fs_root;
int Fs_nDrive = 3;                    // current drive, 1 = A:
// Indexed by drive number, so entry 0 is unused; an empty list means the drive's top folder.
std::vector<std::string> Fs_aCwd[27]; // current directory per drive, as components

// One open search. _findfirst allocates it and hands out its address as the handle; _findclose
// frees it.
struct FindState_s
{
    std::string dir;     // host folder being listed
    std::string pattern; // last component of the pattern, upper-cased
    DIR* pDir;
    bool bTop; // the drive's top folder: no "." or "..", as on a FAT root
};

// The injected write fault, and the bytes one faulty file may still write.
struct WriteFault_s
{
    // 0 means that no fault is set.
    int drive;
    int bFailOpen;
    // Bytes that each file opened for writing may take; negative for no limit.
    long nWriteLimit;
};
WriteFault_s Fs_fault;

// The cookie behind a limited stream: it owns pReal and counts down nLeft, and both end in
// _FaultyClose.
struct FaultyFile_s
{
    FILE* pReal;
    long nLeft;
};
} // namespace

static bool _DriveExists(int drive)
{
    // The range test comes first because strchr also finds the terminating zero, which some
    // negative drive number would produce.
    return drive >= 1 && drive <= 26 && strchr(kDrives, 'a' + drive - 1) != nullptr;
}

static bool _IsSep(char c)
{
    return c == '\\' || c == '/';
}

// Splits a cabinet path into its drive and normalised components ('.' dropped, '..' stopping at the top).
static bool _Resolve(const char* path, int* drive, std::vector<std::string>* parts)
{
    // Reads the current drive and directories, so the caller holds Fs_mutex. On failure the
    // outputs are not set.
    int d = Fs_nDrive;
    const char* p = path;
    if (p[0] && p[1] == ':')
    {
        // Setting bit 0x20 lower-cases a letter: 'C' (0x43) becomes 'c' (0x63) and gives drive 3.
        char c = (char)(p[0] | 0x20);
        if (c < 'a' || c > 'z')
            return false;
        d = c - 'a' + 1;
        p += 2;
    }
    if (!_DriveExists(d))
        return false;
    std::vector<std::string> out;
    // Without a leading separator the path starts in the named drive's own directory: if D: is in
    // \games, "D:x" gives games, x. An empty path gives the current directory itself.
    if (!_IsSep(*p))
        out = Fs_aCwd[d];
    while (*p)
    {
        while (_IsSep(*p))
            p++;
        const char* start = p;
        while (*p && !_IsSep(*p))
            p++;
        std::string part(start, p - start);
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
        {
            if (!out.empty())
                out.pop_back();
            continue;
        }
        out.push_back(part);
    }
    *drive = d;
    *parts = out;
    return true;
}

// Finds the entry of dir whose name matches name without case; the exact name wins.
static std::string _MatchName(const std::string& dir, const std::string& name)
{
    struct stat st;
    if (stat((dir + "/" + name).c_str(), &st) == 0)
        return name;
    // Without a match the name comes back as given, so that a new file can be created under it.
    std::string found = name;
    if (DIR* pDir = opendir(dir.c_str()))
    {
        while (dirent* e = readdir(pDir))
        {
            if (strcasecmp(e->d_name, name.c_str()) == 0)
            {
                found = e->d_name;
                break;
            }
        }
        closedir(pDir);
    }
    return found;
}

// The caller holds Fs_mutex. Each component is looked up in the folder matched so far, so
// "C:\DATA\New.txt" becomes "<root>/c/data/New.txt" when only the folder data exists.
static int _MapLocked(const char* path, std::string* host)
{
    int drive;
    std::vector<std::string> parts;
    if (Fs_root.empty() || !path || !_Resolve(path, &drive, &parts))
    {
        errno = ENOENT;
        return -1;
    }
    std::string out = Fs_root + "/" + (char)('a' + drive - 1);
    for (const std::string& part : parts)
        out += "/" + _MatchName(out, part);
    *host = out;
    return 0;
}

int plat_FsSetRoot(const char* root)
{
    std::lock_guard<std::mutex> lock(Fs_mutex);
    std::string r = root && *root ? root : ".";
    // Keeps a lone "/" but strips other trailing slashes; _findfirst relies on the root's length
    // to recognise a top folder.
    while (r.size() > 1 && r.back() == '/')
        r.pop_back();
    // Results are ignored since the folders may exist already; the check of drive c below decides.
    // Missing parent folders of the root are not created.
    mkdir(r.c_str(), 0777);
    for (const char* d = kDrives; *d; d++)
        mkdir((r + "/" + *d).c_str(), 0777);
    struct stat st;
    if (stat((r + "/c").c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return -1;
    // Assigned only after the check, so a failed call keeps the previous root, drive and
    // directories.
    Fs_root = r;
    Fs_nDrive = 3;
    for (auto& cwd : Fs_aCwd)
        cwd.clear();
    return 0;
}

const char* plat_FsRoot(void)
{
    // Points into Fs_root, so it must not be kept across a plat_FsSetRoot; empty before the first
    // one.
    return Fs_root.c_str();
}

int plat_MapPath(const char* path, char* hostPath, size_t size)
{
    std::string host;
    {
        std::lock_guard<std::mutex> lock(Fs_mutex);
        if (_MapLocked(path, &host) != 0)
            return -1;
    }
    // size counts the terminating zero; hostPath is left untouched on failure.
    if (host.size() + 1 > size)
    {
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(hostPath, host.c_str(), host.size() + 1);
    return 0;
}

void plat_FsInjectWriteFault(int drive, int bFailOpen, long nWriteLimit)
{
    std::lock_guard<std::mutex> lock(Fs_mutex);
    // Replaces the earlier fault. Files already open keep the limit they were opened with.
    Fs_fault = WriteFault_s{drive, bFailOpen, nWriteLimit};
}

static ssize_t _FaultyWrite(void* cookie, const char* buf, size_t size)
{
    FaultyFile_s* f = (FaultyFile_s*)cookie;
    if (f->nLeft <= 0)
    {
        errno = ENOSPC;
        return -1;
    }
    // With 100 bytes left, two writes of 60 take 60 and then 40; the next one fails with ENOSPC.
    const size_t n = size < (size_t)f->nLeft ? size : (size_t)f->nLeft;
    const size_t written = fwrite(buf, 1, n, f->pReal);
    f->nLeft -= (long)written;
    // Flushing at once makes a failure of the real file show up in this write instead of at a
    // later one.
    if (written == 0 || fflush(f->pReal) != 0)
    {
        errno = EIO;
        return -1;
    }
    return (ssize_t)written;
}

static int _FaultyClose(void* cookie)
{
    FaultyFile_s* f = (FaultyFile_s*)cookie;
    const int result = fclose(f->pReal);
    delete f;
    return result;
}

FILE* plat_fopen(const char* path, const char* mode)
{
    char host[4096];
    if (plat_MapPath(path, host, sizeof host) != 0)
        return nullptr;
    WriteFault_s fault;
    int drive = 0;
    {
        std::lock_guard<std::mutex> lock(Fs_mutex);
        fault = Fs_fault;
        std::vector<std::string> parts;
        // plat_MapPath yields only the host path, so the drive is resolved again, and only when a
        // fault is set.
        if (fault.drive && !_Resolve(path, &drive, &parts))
            drive = 0;
    }
    // "r" and "rb" open as usual even on the faulty drive; "r+" counts as writing.
    const bool writes = strpbrk(mode, "wa+") != nullptr;
    if (!fault.drive || drive != fault.drive || !writes)
        return fopen(host, mode);
    if (fault.bFailOpen)
    {
        errno = EROFS;
        return nullptr;
    }
    // Mode "w" creates or truncates the file here, even when the limit then lets no byte through.
    FILE* real = fopen(host, mode);
    if (!real || fault.nWriteLimit < 0)
        return real;
    // With no read or seek function, the limited stream can neither be read nor repositioned.
    cookie_io_functions_t io = {nullptr, _FaultyWrite, nullptr, _FaultyClose};
    FILE* f = fopencookie(new FaultyFile_s{real, fault.nWriteLimit}, mode, io);
    if (!f)
        fclose(real);
    return f;
}

int plat_remove(const char* path)
{
    char host[4096];
    if (plat_MapPath(path, host, sizeof host) != 0)
        return -1;
    // The write fault does not apply to removing, renaming or making folders.
    return remove(host);
}

int plat_rename(const char* from, const char* to)
{
    char hostFrom[4096], hostTo[4096];
    // The target is matched without case too: renaming a.txt to A.TXT finds a.txt for both names,
    // and rename then changes nothing.
    if (plat_MapPath(from, hostFrom, sizeof hostFrom) != 0 || plat_MapPath(to, hostTo, sizeof hostTo) != 0)
        return -1;
    return rename(hostFrom, hostTo);
}

int plat_mkdir(const char* path)
{
    char host[4096];
    if (plat_MapPath(path, host, sizeof host) != 0)
        return -1;
    return mkdir(host, 0777);
}

int _getdrive(void)
{
    std::lock_guard<std::mutex> lock(Fs_mutex);
    return Fs_nDrive;
}

int _chdrive(int drive)
{
    std::lock_guard<std::mutex> lock(Fs_mutex);
    if (!_DriveExists(drive))
        return -1;
    // The drive left behind keeps its current directory.
    Fs_nDrive = drive;
    return 0;
}

int _chdir(const char* path)
{
    std::lock_guard<std::mutex> lock(Fs_mutex);
    std::string host;
    int drive;
    std::vector<std::string> parts;
    // _MapLocked checks the path and gives the host folder; the second call recovers the
    // components to store.
    if (_MapLocked(path, &host) != 0 || !_Resolve(path, &drive, &parts))
        return -1;
    struct stat st;
    if (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    {
        errno = ENOENT;
        return -1;
    }
    // Keep the names as the folder spells them.
    std::string dir = Fs_root + "/" + (char)('a' + drive - 1);
    for (std::string& part : parts)
    {
        part = _MatchName(dir, part);
        dir += "/" + part;
    }
    // Only that drive's directory changes; the current drive stays, even for a path that names
    // another one.
    Fs_aCwd[drive] = parts;
    return 0;
}

char* _getdcwd(int drive, char* buf, int size)
{
    std::lock_guard<std::mutex> lock(Fs_mutex);
    if (drive == 0)
        drive = Fs_nDrive;
    if (!_DriveExists(drive) || !buf)
        return nullptr;
    std::string s;
    s += (char)('A' + drive - 1);
    s += ":";
    for (const std::string& part : Fs_aCwd[drive])
        s += "\\" + part;
    // The top folder reads "C:\", deeper ones "C:\games" without a trailing separator.
    if (Fs_aCwd[drive].empty())
        s += "\\";
    // size includes the terminating zero, so "C:\" needs 4.
    if ((int)s.size() + 1 > size)
        return nullptr;
    memcpy(buf, s.c_str(), s.size() + 1);
    return buf;
}

// Advances the listing to the next entry that matches and fills info; _findfirst and _findnext
// share it, so each call goes on where the last one stopped.
static int _FindFill(FindState_s* f, struct _finddata_t* info)
{
    while (dirent* e = readdir(f->pDir))
    {
        if (f->bTop && (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0))
            continue;
        if (fnmatch(f->pattern.c_str(), e->d_name, FNM_CASEFOLD) != 0)
            continue;
        struct stat st;
        std::string full = f->dir + "/" + e->d_name;
        // An entry that cannot be examined, such as a link to nothing, is passed over without
        // ending the search.
        if (stat(full.c_str(), &st) != 0)
            continue;
        memset(info, 0, sizeof *info);
        info->attrib = S_ISDIR(st.st_mode) ? _A_SUBDIR : _A_ARCH;
        // The modification time stands in for all three times.
        info->time_create = info->time_access = info->time_write = (long long)st.st_mtime;
        info->size = (unsigned long)st.st_size;
        snprintf(info->name, sizeof info->name, "%s", e->d_name);
        return 0;
    }
    return -1;
}

intptr_t _findfirst(const char* pattern, struct _finddata_t* info)
{
    std::string dirPath = pattern ? pattern : "";
    std::string last = dirPath;
    size_t cut = dirPath.find_last_of("\\/");
    if (cut != std::string::npos)
    {
        last = dirPath.substr(cut + 1);
        // The separator stays with the folder part: "\*.txt" must list the drive's top, where an
        // empty folder part would mean the current directory.
        dirPath = dirPath.substr(0, cut + 1);
    }
    else if (dirPath.size() >= 2 && dirPath[1] == ':')
    {
        // "D:*.txt" splits into "D:" and "*.txt" and lists the current directory of D.
        last = dirPath.substr(2);
        dirPath = dirPath.substr(0, 2);
    }
    else
    {
        dirPath = "";
    }
    // To fnmatch "*.*" demands a dot, whereas DOS matches names without one as well, such as
    // README.
    if (last == "*.*")
        last = "*";
    std::string host;
    bool top;
    {
        std::lock_guard<std::mutex> lock(Fs_mutex);
        if (_MapLocked(dirPath.c_str(), &host) != 0)
            return -1;
        top = host.size() == Fs_root.size() + 2; // "<root>/<letter>": a drive's top folder
    }
    DIR* pDir = opendir(host.c_str());
    if (!pDir)
        return -1;
    FindState_s* f = new FindState_s{host, last, pDir, top};
    // When nothing matches, everything is freed here, as the caller gets no handle to close.
    if (_FindFill(f, info) != 0)
    {
        closedir(pDir);
        delete f;
        errno = ENOENT;
        return -1;
    }
    return (intptr_t)f;
}

int _findnext(intptr_t handle, struct _finddata_t* info)
{
    if (handle == -1 || handle == 0)
        return -1;
    return _FindFill((FindState_s*)handle, info);
}

int _findclose(intptr_t handle)
{
    if (handle == -1 || handle == 0)
        return -1;
    // The handle is dead after this; another _findnext or _findclose on it would use freed memory.
    FindState_s* f = (FindState_s*)handle;
    closedir(f->pDir);
    delete f;
    return 0;
}
