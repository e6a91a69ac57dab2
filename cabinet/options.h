// The cabinet program's platform options: from the settings file in the root folder, then the command line.
#pragma once

#include <string>

struct CabinetOptions_s
{
    std::string root = "./cabinet-root";     // root folder with the drives c, d and a
    int headless = -1;                       // 1 headless, 0 a window, -1 a window when there is a display
    bool fast = false;                       // simulated time
    long frames = 0;                         // power off after this many frames (0: never)
    double seconds = 0;                      // power off after this much cabinet time (0: never)
    std::string shotsDir;                    // PNG frames go here ("" none)
    long shotEvery = 0;                      // every Nth frame is written (0: the last frame only)
    bool drawShotsOnly = false;              // headless: only the frames written are filled
    bool autodrive = false;                  // a computer driver at the player's wheel in races
    bool debugPrints = false;                // the modules' debug prints go to the terminal (stderr)
    std::string script;                      // timed inputs for the simulated I/O board
    std::string archive;                     // archive for drive C: ("": pz3.r2 beside the program)
    int unit = -1;                           // linked-play unit 0-3 (-1: the operator settings decide)
    std::string netPattern = "127.0.200.%d"; // cabinet addresses, formed from 10 + the unit number
    std::string sound = "sdl";               // sdl, wav:FILE or none
    std::string cpu = "sim";                 // processor the hardware check reads: sim or host
    bool cpuVendorCheck = false;             // measure the clock of a "GenuineIntel" processor only
    std::string raceLog;                     // the linked race's lockstep checksums go to this file ("" none)
    int drawThreads = 0; // the 3D board's drawing threads (0: cabinet_DrawThreads decides)
    int drones = -1;     // computer trucks in a race beside the players (-1: the host settings' number)
    int laps = 0;        // laps of every race (0: each track's own count)
    // A development race started at once (--race TRACK,TRUCK,DRONES): -1 none.
    int raceTrack = -1;
    int raceTruck = 0;
    int raceDrones = 0;
};

// Reads "name value" lines (or a lone name for a switch; '#' starts a comment) from text into opt.
// Returns "" or an error message naming the bad line.
std::string cabinet_ParseSettings(const std::string& text, CabinetOptions_s* opt);
// Reads command-line options into opt; returns "" or an error message ("help" for --help).
std::string cabinet_ParseArgs(int argc, const char* const* argv, CabinetOptions_s* opt);
// The 3D board's drawing threads: the option's count, or by default one per core up to 4.
int cabinet_DrawThreads(const CabinetOptions_s& opt);
// Text from files, options or paths as the terminal gets it: control bytes as \xNN, cut to max bytes with
// "..." after it.
std::string cabinet_Printable(const std::string& text, size_t max = 240);
// The option summary printed by --help.
const char* cabinet_Usage(void);
