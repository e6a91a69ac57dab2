// The cabinet program: reads its options, sets up the platform and enters the console's entry.
#include "cabinet/archive_install.h"
#include "cabinet/autodrive.h"
#include "cabinet/cabinet_modules.h"
#include "cabinet/options.h"
#include "cabinet/racelog.h"
#include "console/cpuspeed.h"
#include "console/exe_checksum.h"
#include "console/htwintap.h"
#include "console/main.h"
#include "console/network.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/framework/operator.h"
#include "gamecore/race/ffbnew.h"
#include "platform/clock/clock.h"
#include "platform/fs/fs.h"
#include "platform/glide/glidesim.h"
#include "platform/host/present.h"
#include "platform/host/sound.h"
#include "platform/hw/ds1.h"
#include "platform/hw/iob.h"
#include "platform/hw/speaker.h"
#include "platform/hw/iob_script.h"
#include "platform/net/net.h"
#include "platform/sys/sys.h"
#include "platform/win32/win32.h"
#include "vornt/base/dbgprint.h"
#include "vornt/base/malloc_block.h"
#include "vornt/base/r2file.h"
#include "vornt/sound/sample.h"

#include <cerrno>
#include <cstdarg>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <pthread.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Set in the environment of a program started again by the I/O board's watchdog.
#define CABINET_RESET_ENV "TRELVANE_RESET_BY_WATCHDOG"

static double Cabinet_fPowerOffSeconds;
static IobScript_t Cabinet_Script;

#define SCRIPT_POLL_MS 5 // how often the script looks for due events, in cabinet time

// Powers the cabinet off after the run time the options asked for.
static void _PowerOffTimer(void*)
{
    Sleep((DWORD)(Cabinet_fPowerOffSeconds * 1000.0 + 0.5));
    plat_RequestPowerOff();
}

// Feeds the script's timed inputs to the I/O board until every event has run.
static void _ScriptThread(void*)
{
    while (!iob_ScriptDone(&Cabinet_Script))
    {
        iob_ScriptRun(&Cabinet_Script, Main_nFrames, plat_ClockNowNs());
        Sleep(SCRIPT_POLL_MS);
    }
}

// Ctrl-C (SIGINT) and SIGTERM power the cabinet off as Escape does; a second one ends the program at once.
// Both are blocked in every thread (the threads started later inherit the mask), and one host thread takes
// them as they come.
static void _PowerOffOnSignals(void)
{
    static sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    std::thread(
        []
        {
            int sig = 0;
            sigwait(&stop, &sig);
            fprintf(stderr, "cabinet: %s, powering off\n", sig == SIGINT ? "interrupted" : "terminated");
            plat_RequestPowerOff();
            sigwait(&stop, &sig);
            _exit(128 + sig);
        })
        .detach();
}

static std::string _ReadFile(const std::string& path)
{
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The link of this cabinet's unit cannot open (another cabinet runs on its address): the game will not
// start, and the terminal says why and what to change.
static void _PrintLinkRefused(const char* why)
{
    fprintf(stderr,
            "cabinet: %s (another cabinet on the same address?); the game does not start: give each cabinet "
            "its own --unit or --net-pattern\n",
            why);
}

// The archive's and the sample bank's diagnostics, which the cabinet itself shows nowhere, go to the
// terminal: an object the game asks for and the archive lacks is plain to see there.
// Names from the archive are escaped; the diagnostic's own line ends stay.
static void _PrintDiagnostic(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::string line = text;
    size_t ends = line.find_last_not_of('\n') + 1;
    fprintf(stderr, "%s%s", cabinet_Printable(line.substr(0, ends)).c_str(), line.c_str() + ends);
}

// A module's debug print, with --debug-prints: one line to the terminal, escaped as the diagnostics are
// (names in it may come from the archive). The line ends around it were laid out for the board's own console.
static void _PrintModuleLine(const char* text)
{
    std::string line = text;
    size_t from = line.find_first_not_of("\r\n");
    if (from == std::string::npos)
        return;
    size_t to = line.find_last_not_of("\r\n") + 1;
    fprintf(stderr, "%s\n", cabinet_Printable(line.substr(from, to - from)).c_str());
}

// One line to the terminal; what came from files, options or paths is escaped and cut there.
static void _Say(const std::string& message)
{
    fprintf(stderr, "cabinet: %s\n", cabinet_Printable(message).c_str());
}

static int _Fail(const std::string& message)
{
    _Say(message);
    fputs(cabinet_Usage(), stderr);
    return 2;
}

// Whether a file can be made in the folder: "" or why not.
static std::string _FolderRefuses(const std::string& folder)
{
    struct stat st;
    if (stat(folder.c_str(), &st) != 0)
        return strerror(errno);
    if (!S_ISDIR(st.st_mode))
        return "it is not a folder";
    std::string probe = folder + "/.cabinet-write-check";
    int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
        return strerror(errno);
    close(fd);
    unlink(probe.c_str());
    return "";
}

// The records the cabinet keeps (audits, settings and high scores on drive D:, the I/O board's EEPROM in the
// root): one line for each place that cannot be written, said at start. The cabinet goes on, as one with a
// failing disk would, but the operator knows what will be lost.
static void _CheckRecords(const std::string& root)
{
    std::string why = _FolderRefuses(root + "/d");
    if (!why.empty())
        _Say("cannot write the records folder " + root + "/d (" + why +
             "): audits, settings and high scores will not be kept");
    std::string eeprom = root + "/" IOB_EEPROM_FILE;
    struct stat st;
    if (stat(eeprom.c_str(), &st) == 0)
        why = S_ISDIR(st.st_mode)                 ? "it is a folder"
              : access(eeprom.c_str(), W_OK) != 0 ? strerror(errno)
                                                  : "";
    else
        why = _FolderRefuses(root);
    if (!why.empty())
        _Say("cannot write the I/O board's EEPROM file " + eeprom + " (" + why +
             "): credits and DIP switches will not be kept");
}

int main(int argc, char** argv)
{
    // The root folder may come from the command line; its settings file is read before the command line,
    // so the command line wins.
    CabinetOptions_s opt;
    std::string err = cabinet_ParseArgs(argc, argv, &opt);
    if (err == "help")
    {
        fputs(cabinet_Usage(), stdout);
        return 0;
    }
    if (!err.empty())
        return _Fail(err);
    // The game block is taken before anything else can fragment the heap, as the board's own malloc did.
    malloc_ReserveGameBlock();
    if (plat_FsSetRoot(opt.root.c_str()) != 0)
        return _Fail("cannot create the root folder " + opt.root);
    err = cabinet_ParseSettings(_ReadFile(opt.root + "/cabinet.cfg"), &opt);
    if (!err.empty())
        return _Fail(opt.root + "/cabinet.cfg " + err);
    cabinet_ParseArgs(argc, argv, &opt);
    _CheckRecords(opt.root);

    // The development choices of the host settings: the field's computer trucks and laps, a race at once.
    HTWintap_GuiSettings.nNumLaps = opt.laps;
    if (opt.drones >= 0)
    {
        HTWintap_GuiSettings.nNumDrones = opt.drones;
        HTWintap_GuiSettings.bDronesOn = opt.drones > 0;
    }
    if (opt.raceTrack >= 0)
    {
        HTWintap_GuiSettings.nStartRace = 1;
        HTWintap_GuiSettings.nStartTrack = opt.raceTrack;
        HTWintap_GuiSettings.nStartTruck = opt.raceTruck;
        HTWintap_GuiSettings.nNumDrones = opt.raceDrones;
        HTWintap_GuiSettings.bDronesOn = opt.raceDrones > 0;
    }

    // The data archive on drive C:, where the host settings name it.
    char archivePath[PLAT_MAX_PATH];
    std::string note;
    if (plat_MapPath(HTWintap_GuiSettings.pszArchiveFile, archivePath, sizeof archivePath) != 0)
        return _Fail("no place for the data archive in " + opt.root);
    int installed = cabinet_PrepareArchive(opt.archive, cabinet_BuiltArchive(), archivePath, &note);
    if (installed == -1)
        return _Fail(note);
    if (!note.empty())
        _Say(note);
    if (installed != 0)
        return 2;
    // The font's accent image beside the archive, in the game's current folder "C:\".
    char fontImagePath[PLAT_MAX_PATH];
    if (plat_MapPath("C:\\NEWFONT.RAW", fontImagePath, sizeof fontImagePath) != 0)
        return _Fail("no place for the font's accent image in " + opt.root);
    if (cabinet_PrepareFontImage(cabinet_BuiltFontImage(), fontImagePath, &note) != 0)
    {
        _Say(note);
        return 2;
    }
    if (!note.empty())
        _Say(note);
    // The attract movies beside it.
    for (int i = 0; i < CABINET_NUM_MOVIES; i++)
    {
        char moviePath[PLAT_MAX_PATH];
        const std::string dosName = std::string("C:\\") + Cabinet_apszMovieFiles[i];
        if (plat_MapPath(dosName.c_str(), moviePath, sizeof moviePath) != 0)
            return _Fail("no place for the movie " + dosName + " in " + opt.root);
        if (cabinet_PrepareMovie(cabinet_BuiltMovie(i), moviePath, &note) != 0)
        {
            _Say(note);
            return 2;
        }
        if (!note.empty())
            _Say(note);
    }
    R2file_pfnPrint = _PrintDiagnostic;
    Network_pfnSocketsRefused = _PrintLinkRefused;
    Sample_pfnPrint = _PrintDiagnostic;
    if (opt.debugPrints)
        Dbgprint_pfnWatch = _PrintModuleLine;

    bool noDisplay = opt.headless < 0 && !getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY");
    if (opt.headless < 0)
        opt.headless = noDisplay ? 1 : 0;
    // A headless run writes at least its last frame.
    if (opt.headless && opt.shotsDir.empty())
        opt.shotsDir = opt.root + "/shots";
    if (noDisplay)
        _Say("no display, running headless; pictures go to " + opt.shotsDir);

    std::string why;
    if (!opt.script.empty() && iob_ScriptLoad(opt.script.c_str(), &Cabinet_Script, &why) != 0)
        return _Fail("script " + opt.script + ": " + why);

    // A cabinet the I/O board's watchdog reset starts again as at power-on; its race log goes on.
    const bool afterReset = getenv(CABINET_RESET_ENV) != nullptr;
    if (afterReset)
        _Say("started again: the I/O board's watchdog reset the cabinet");
    if (!opt.raceLog.empty() && cabinet_RaceLogOpen(opt.raceLog.c_str(), afterReset) != 0)
        return _Fail("cannot write the race log " + opt.raceLog);

    plat_ClockInit(opt.fast ? PLATCLOCK_SIMULATED : PLATCLOCK_REAL);
    _PowerOffOnSignals();
    if (opt.seconds > 0)
    {
        Cabinet_fPowerOffSeconds = opt.seconds;
        uintptr_t timer = _beginthread(_PowerOffTimer, 0, nullptr);
        if (timer != (uintptr_t)-1)
            plat_SetThreadName((HANDLE)timer, "cabinet_PowerOff");
    }

    // The cabinet's hardware: the I/O board behind COM1, the sound chip on the PCI bus and its output.
    IobConfig_t board;
    iob_DefaultConfig(&board);
    // The board's watchdog resets the cabinet, as its own wiring does: a cabinet whose I/O thread was cut
    // off, or that stayed down at start, comes back rather than running on with dead coins and buttons.
    board.pfnResetHost = plat_RequestReset;
    if (iob_Start(&board) != 0)
        return _Fail("cannot start the simulated I/O board");
    if (!opt.script.empty())
    {
        uintptr_t thread = _beginthread(_ScriptThread, 0, nullptr);
        if (thread != (uintptr_t)-1)
            plat_SetThreadName((HANDLE)thread, "cabinet_Script");
    }
    // Simulated time runs ahead of the sound card, so a fast run plays to a file or to nothing.
    if (opt.fast && opt.sound == "sdl")
        opt.sound = "none";
    if (plat_SoundOutOpen(opt.sound.c_str()) != 0)
    {
        _Say("sound output " + opt.sound + " cannot open; no sound");
        plat_SoundOutOpen("none");
    }
    plat_Ds1Install(nullptr);
    plat_Ds1StartClock();
    plat_SpeakerStart(); // the menus' beep codes
    // The 3D board's drawing threads are host threads outside the platform's scheduler: they only draw
    // what the game thread queued, and the pictures are the same on any number of them.
    glidesim_SetDrawThreads(cabinet_DrawThreads(opt));
    if (plat_PresenterOpen(opt.headless, opt.shotsDir.c_str(), opt.shotEvery) != 0)
    {
        if (opt.shotsDir.empty())
            opt.shotsDir = opt.root + "/shots";
        _Say("no window can open; running headless; pictures go to " + opt.shotsDir);
        if (plat_PresenterOpen(1, opt.shotsDir.c_str(), opt.shotEvery) != 0)
            _Say("cannot write pictures to " + opt.shotsDir);
    }
    plat_PresenterDrawShotsOnly(opt.drawShotsOnly);
    plat_InputSetWheelHold(ffbnew_WheelHold); // the window's wheel rests where the cabinet's motor holds it

    // Linked play: this cabinet's unit and the pattern every cabinet's address is made by.
    Operator_nUnitOverride = opt.unit;
    snprintf(plat_NetConfig()->szAddressFormat, sizeof plat_NetConfig()->szAddressFormat, "%s",
             opt.netPattern.c_str());
    // Linked programs on simulated time each run at their own pace: their link waits in real time.
    plat_NetConfig()->bHostTime = opt.fast && opt.unit >= 0;
    main_SetFrameLimit((unsigned)opt.frames);
    Cabinet_nFrameLimit = (unsigned)opt.frames;
    cabinet_AutodriveInstall(opt.autodrive);
    HardwareCaps_pProbe = opt.cpu == "host" ? &CpuProbe_Host : &CpuProbe_Simulated;
    HardwareCaps_bMeasureAnyVendor = opt.cpuVendorCheck ? 0 : 1;

    int rc = main_Start(&Cabinet_Modules);
    // Power-off: the other threads stop where they are, as on the cabinet.
    gameloop_PrintFrameStats();
    plat_PresenterClose(); // the last picture written
    // Frames shown count every picture the board swapped, the menus' too: the pictures' files are numbered
    // by them. The game loop's frames (those of --frames and of scripts' f<N>) are a part of them. A game
    // that ended back in the operator menus (the test switch) is one pass of the start-up cycle.
    fprintf(
        stderr,
        "cabinet: power-off after %ld frames shown (the pictures' numbers), %u of them the game loop's; %u "
        "games ended in the operator menus; code checksum %08x, archive checksum %08x\n",
        plat_PresenterFrames(), Main_nFrames, Main_nPasses, ExeChecksum_nChecksum, network_GetR2Checksum());
    if (*plat_PresenterLastShot())
        _Say(std::string("the last picture is ") + plat_PresenterLastShot());
    plat_Ds1StopClock();
    plat_SoundOutClose();
    fflush(nullptr);
    if (plat_ResetRequested())
    {
        // The reset: the program starts again with the same options, the board's EEPROM and the drives as
        // they are (the sockets close on the way, the signal mask is set up again).
        setenv(CABINET_RESET_ENV, "1", 1);
        execv("/proc/self/exe", argv);
        _Say(std::string("cannot start again after the watchdog's reset: ") + strerror(errno));
    }
    _exit(rc);
}
