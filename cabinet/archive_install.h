// Puts the data archive, the accent image and the attract movies on the cabinet's drive C:.
//
// The cabinet's data archive: found beside the program (or named by --archive) and installed on drive C: of
// the root folder, as a cabinet's hard disk carries it.
#pragma once

#include <string>

// The demo archive the build writes beside the cabinet program, as a host path; "" when the program's own
// path cannot be read.
std::string cabinet_BuiltArchive(void);

// Puts the archive in place before the game starts. named is the archive --archive names ("": the built one
// at built); target is the host path of the archive on drive C:. The source is copied over the target when
// the target is missing or differs from it in any byte (an older build's archive, say), through a file beside
// the target that is then renamed over it. A missing built archive is not a fault: the root keeps what it
// has and the game starts without an archive if there is none. Returns 0 with *note set to a line for the
// terminal ("" when there is nothing to say); -1 when the named archive is not there, -2 when the copy fails,
// each with *note saying what went wrong.
int cabinet_PrepareArchive(const std::string& named, const std::string& built, const std::string& target,
                           std::string* note);

// The game font's accent image the build writes beside the cabinet program ("NEWFONT.RAW"), as a host path;
// "" when the program's own path cannot be read.
std::string cabinet_BuiltFontImage(void);

// Puts the accent image on drive C: (target, a host path), where the game reads it at every mode's start:
// copied as the archive is when the target is missing or differs. A missing built image is not a fault: the
// root keeps what it has, and without one the game draws no accent marks. Returns 0 with *note set to a line
// for the terminal ("" when there is nothing to say), or -2 when the copy fails.
int cabinet_PrepareFontImage(const std::string& built, const std::string& target, std::string* note);

// The attract movies the build writes beside the cabinet program ("movie2.omf" to "movie4.omf"), and the
// host path of movie i (0 .. CABINET_NUM_MOVIES - 1) there; "" when the program's own path cannot be read.
#define CABINET_NUM_MOVIES 3
extern const char* const Cabinet_apszMovieFiles[CABINET_NUM_MOVIES];
// The host path of built movie i beside the program; "" for i out of range or an unreadable program path.
std::string cabinet_BuiltMovie(int i);

// Puts a built movie on drive C: (target, a host path) as the accent image is put there: copied when the
// target is missing or differs; a missing built movie is not a fault (attract mode plays the movies it
// finds). Returns 0 with *note set to a line for the terminal ("" when there is nothing to say), or -2 when
// the copy fails.
int cabinet_PrepareMovie(const std::string& built, const std::string& target, std::string* note);
