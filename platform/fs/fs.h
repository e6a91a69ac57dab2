// The cabinet's drives C:, D: and A: as folders under the root folder, with FAT-style names.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdint>

#define PLAT_MAX_PATH 260

// Sets the root folder, creates it with its drive folders <root>/c, <root>/d and <root>/a, and makes
// "C:\" the current directory of every drive, C: the current drive. Returns 0, or -1 when it cannot.
int plat_FsSetRoot(const char* root);
// The root folder set last ("" before any).
const char* plat_FsRoot(void);
// Maps a cabinet path ("c:\pz3.r2", "D:/Oper1.nvr", "racestat.dec", "..\x") to a host path. '\' and '/'
// both separate; a drive-less path is taken against the current drive and its directory; ".." stops at
// the drive's top; every existing component is matched without case. Returns 0, or -1 for an unknown
// drive, no root set, or a result longer than size.
int plat_MapPath(const char* path, char* hostPath, size_t size);

// The C library's file calls on cabinet paths.
FILE* plat_fopen(const char* path, const char* mode);
// Test seam: files opened for writing on drive (1 = A:) fail as on a write-protected, full or failing
// disk: at the open (bFailOpen), or in their writes once nWriteLimit bytes reached the disk (-1: no limit;
// a buffered stream shows it at fflush or fclose). Drive 0 ends the faults.
void plat_FsInjectWriteFault(int drive, int bFailOpen, long nWriteLimit);
// Removes the file at a cabinet path; 0, or -1 when the path maps nowhere or the host refuses.
int plat_remove(const char* path);
// Renames a file between two cabinet paths; 0, or -1 when a path maps nowhere or the host refuses.
int plat_rename(const char* from, const char* to);
// Makes a folder at a cabinet path; 0, or -1 when the path maps nowhere or the host refuses.
int plat_mkdir(const char* path);

// The C library's drive and directory calls on the platform's own current drive and directories.
// Drives are numbered 1 = A:, 2 = B:, 3 = C:, 4 = D:.
// The current drive's number.
int _getdrive(void);
// Makes drive the current drive; 0, or -1 when it does not exist.
int _chdrive(int drive);
// Makes path the current folder of its drive; 0, or -1 (errno set) when it is not an existing folder.
int _chdir(const char* path);
// Current directory of a drive (0: the current drive) as "C:\DIR"; null when buf is too small.
char* _getdcwd(int drive, char* buf, int size);

// Directory listing, as the C library's _findfirst family.
#define _A_NORMAL 0x00
#define _A_RDONLY 0x01
#define _A_HIDDEN 0x02
#define _A_SYSTEM 0x04
#define _A_SUBDIR 0x10
#define _A_ARCH 0x20
struct _finddata_t
{
    unsigned attrib;
    long long time_create; // seconds of the calendar clock, 64 bits in every build (past 2038)
    long long time_access;
    long long time_write;
    unsigned long size;
    char name[PLAT_MAX_PATH];
};
// Starts a listing of the names that match pattern ('*' and '?' in its last component, without case);
// returns a handle, or -1 when nothing matches.
intptr_t _findfirst(const char* pattern, struct _finddata_t* info);
// Next match: 0, or -1 at the end.
int _findnext(intptr_t handle, struct _finddata_t* info);
// Ends a search and frees its handle; 0, or -1 for a handle that no search gave.
int _findclose(intptr_t handle);
