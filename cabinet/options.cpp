// The cabinet program's options: one table serves the settings file and the command line.
#include "cabinet/options.h"

#include "platform/glide/glidesim.h"
#include "platform/host/present.h"
#include "platform/net/net.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>

// The platform keeps the address pattern in a fixed field of this size, its terminator included.
#define NET_PATTERN_MAX sizeof(PlatNetConfig_t::szAddressFormat)
#define DRAW_THREADS_DEFAULT 4 // the most drawing threads a cabinet takes by default
// Counts are below 2^31 on every build, the most a 32-bit long holds.
#define OPT_COUNT_END 2147483648.0
// The power-off timer sleeps the time in 32-bit milliseconds.
#define OPT_MAX_SECONDS 4294967.0

namespace
{
// The kind decides whether an option takes a value at all, and which checks _Apply makes before it
// looks at the name.
enum OptKind_e
{
    OPT_SWITCH, // no value
    OPT_TEXT,
    OPT_COUNT, // whole number >= 0
    OPT_TIME,  // seconds >= 0
    OPT_UNIT,  // 0-3
};

// One option as both the settings file and the command line know it. The help text starts with the
// value's placeholder and carries its own padding, since cabinet_Usage puts just one space after
// the name.
struct OptDef_s
{
    const char* pszName;
    OptKind_e kind;
    const char* pszHelp;
};

// An entry here makes a name known to both parsers and lists it in the usage, in this order. Its
// effect comes from the branch of the same name in _Apply; an entry without one would be accepted
// and do nothing.
const OptDef_s kOptions[] = {
    {"root", OPT_TEXT, "DIR      root folder with the drives c, d, a (default ./cabinet-root)"},
    {"headless", OPT_SWITCH, "     no window, even with a display"},
    {"window", OPT_SWITCH, "       a window (needs a display)"},
    {"fast", OPT_SWITCH, "         simulated time: as fast as the machine runs, deterministic"},
    {"frames", OPT_COUNT, "N      power off after N frames"},
    {"seconds", OPT_TIME, "S     power off after S seconds of cabinet time"},
    {"shots", OPT_TEXT, "DIR     write frames as PNG pictures into DIR"},
    {"shot-every", OPT_COUNT, "N  write every Nth frame (default: the last frame only)"},
    {"draw-shots-only", OPT_SWITCH,
     "headless with --shot-every: fill only the frames written, no last frame"},
    {"script", OPT_TEXT,
     "FILE   timed inputs for the I/O board (coins, buttons, wheel, pedals, DIP switches)"},
    {"archive", OPT_TEXT, "FILE  data archive to install on drive C: (default: pz3.r2 beside the program)"},
    {"unit", OPT_UNIT, "N        linked-play unit 0-3, in place of the operator settings' unit"},
    {"net-pattern", OPT_TEXT, "P cabinet addresses, printf pattern of 10 + unit (default 127.0.200.%d)"},
    {"sound", OPT_TEXT, "OUT     sound output: sdl, wav:FILE or none (default sdl)"},
    {"cpu", OPT_TEXT, "WHICH     processor the hardware check reads: sim (a 400 MHz family 6) or host"},
    {"cpu-vendor-check", OPT_SWITCH, "measure only a \"GenuineIntel\" processor's clock, as the board did"},
    {"draw-threads", OPT_COUNT, "N 3D board drawing threads 1-16 (default: one per core, at most 4)"},
    {"race-log", OPT_TEXT,
     "FILE write each lockstep checksum of a linked race to FILE (frame, contestant, sum, lap, finished)"},
    {"race", OPT_TEXT,
     "T,K,D     start a race at once on track T (0-18), truck K (0-15), D computer trucks (0-15)"},
    {"drones", OPT_COUNT, "N    computer trucks in the races the selection screens start, 0-15 (default 11)"},
    {"laps", OPT_COUNT, "N      laps of every race, 1-9 (default: each track's own count)"},
    {"autodrive", OPT_SWITCH,
     "    for unattended runs: a computer driver steers the player's truck through its controls"},
    {"debug-prints", OPT_SWITCH,
     " the modules' debug prints (a refused race's reason, a missing object) to stderr"},
};

bool _ParseNumber(const std::string& s, double* out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    *out = strtod(s.c_str(), &end);
    // The whole string must be used up, so "12x" fails while "1e3" passes as 1000. The comparison
    // turns away negatives and NaN; an infinity passes here and is stopped by the range checks in
    // _Apply.
    return end && *end == 0 && *out >= 0;
}

// Applies one option; returns "" or what is wrong with it.
std::string _Apply(const OptDef_s& def, const std::string& value, CabinetOptions_s* opt)
{
    double n = 0;
    if ((def.kind == OPT_COUNT || def.kind == OPT_TIME || def.kind == OPT_UNIT) && !_ParseNumber(value, &n))
        return std::string(def.pszName) + " needs a number, not \"" + value + "\"";
    // Ranges first: a double converts to a long only when the long can hold it.
    if (def.kind == OPT_UNIT && n > 3)
        return "unit must be 0-3";
    if (def.kind == OPT_COUNT && !(n < OPT_COUNT_END))
        return std::string(def.pszName) + " must be below 2147483648";
    // 2.5 converts to 2, differs and is refused; 1e3 is 1000 both ways and passes.
    if ((def.kind == OPT_COUNT || def.kind == OPT_UNIT) && n != (long)n)
        return std::string(def.pszName) + " needs a whole number";
    // Fractions are allowed. At the limit the timer's sum is 4294967 * 1000 = 4294967000 ms, still
    // under the 4294967295 that 32 bits hold; one second more would wrap.
    if (def.kind == OPT_TIME && !(n <= OPT_MAX_SECONDS))
        return std::string(def.pszName) + " must be at most 4294967";
    if (def.kind == OPT_TEXT && value.empty())
        return std::string(def.pszName) + " needs a value";

    std::string name = def.pszName;
    // The headless and window branches write the same field, so the later of the two wins. With
    // neither given the field stays negative, and main decides by whether there is a display.
    if (name == "root")
        opt->root = value;
    else if (name == "headless")
        opt->headless = 1;
    else if (name == "window")
        opt->headless = 0;
    else if (name == "fast")
        opt->fast = true;
    // 0 is how "no limit" is kept: asked for, it would run for ever.
    else if (name == "frames" || name == "seconds")
    {
        if (n == 0)
            return name + " must be above 0";
        if (name == "frames")
            opt->frames = (long)n;
        else
            opt->seconds = n;
    }
    else if (name == "shots")
        opt->shotsDir = value;
    else if (name == "shot-every")
        opt->shotEvery = (long)n;
    else if (name == "draw-shots-only")
        opt->drawShotsOnly = true;
    else if (name == "autodrive")
        opt->autodrive = true;
    else if (name == "debug-prints")
        opt->debugPrints = true;
    else if (name == "drones")
    {
        // Only the upper end needs a test: the checks by kind have already refused negatives and
        // fractions.
        if (n > 15)
            return "drones must be 0-15";
        opt->drones = (int)n;
    }
    else if (name == "laps")
    {
        if (n < 1 || n > 9)
            return "laps must be 1-9";
        opt->laps = (int)n;
    }
    else if (name == "script")
        opt->script = value;
    else if (name == "archive")
        opt->archive = value;
    else if (name == "race-log")
        opt->raceLog = value;
    else if (name == "unit")
        opt->unit = (int)n;
    else if (name == "net-pattern")
    {
        // Exactly one %d and no other conversion: the pattern feeds a printf-style format.
        const char* p = strchr(value.c_str(), '%');
        // The tests run left to right, so p + 2 is reached only after a 'd' and points at the
        // terminator at worst. "127.0.200.%d" passes; "%02d", "%%" and a second %d are refused.
        if (!p || p[1] != 'd' || strchr(p + 2, '%'))
            return "net-pattern needs exactly one %d";
        // A pattern as long as the field leaves no room for the terminator, and main's snprintf
        // would cut it short without a word.
        if (value.size() >= NET_PATTERN_MAX)
            return "net-pattern is too long";
        opt->netPattern = value;
    }
    else if (name == "sound")
    {
        // The size test refuses a bare "wav:", which names no file.
        if (value != "sdl" && value != "none" && !(value.rfind("wav:", 0) == 0 && value.size() > 4))
            return "sound must be sdl, wav:FILE or none";
        opt->sound = value;
    }
    else if (name == "cpu")
    {
        if (value != "sim" && value != "host")
            return "cpu must be sim or host";
        opt->cpu = value;
    }
    else if (name == "cpu-vendor-check")
        opt->cpuVendorCheck = true;
    else if (name == "race")
    {
        int track = -1, truck = -1, drones = -1;
        char end = 0;
        // The %c catches anything after the third number: "3,2,5" fills three fields and passes,
        // "3,2,5x" fills four and "3,2" only two, and both are refused.
        if (sscanf(value.c_str(), "%d,%d,%d%c", &track, &truck, &drones, &end) != 3 || track < 0 ||
            track > 18 || truck < 0 || truck > 15 || drones < 0 || drones > 15)
            return "race needs TRACK,TRUCK,DRONES: a track 0-18, a truck 0-15 and 0-15 computer trucks";
        // Stored only once all three are good. A track of 0 or more is what tells main to start a
        // race at once, and raceDrones then takes the place of the drones option.
        opt->raceTrack = track;
        opt->raceTruck = truck;
        opt->raceDrones = drones;
    }
    else if (name == "draw-threads")
    {
        // 0 must stay out, because cabinet_DrawThreads reads it as no choice made.
        if (n < 1 || n > GLIDESIM_MAX_THREADS)
            return "draw-threads must be 1-" + std::to_string(GLIDESIM_MAX_THREADS);
        opt->drawThreads = (int)n;
    }
    return "";
}

// Matches the exact name, without dashes. The result points into the constant table, so it stays
// valid for the whole run; nullptr means the name is unknown.
const OptDef_s* _Find(const std::string& name)
{
    for (const OptDef_s& def : kOptions)
        if (name == def.pszName)
            return &def;
    return nullptr;
}
} // namespace

// Stops at the first bad line, with the lines before it already applied. A later line overrides an
// earlier one for the same option, and empty text is no error.
std::string cabinet_ParseSettings(const std::string& text, CabinetOptions_s* opt)
{
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line))
    {
        lineNo++;
        // A '#' starts a comment wherever it stands, even inside a value, so a path holding one
        // can only come from the command line.
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string name, value, extra;
        // Blank and comment-only lines are skipped after being counted, so the number in an error
        // matches the file.
        if (!(words >> name))
            continue;
        words >> value;
        words >> extra;
        const OptDef_s* def = _Find(name);
        std::string err;
        // The comparison catches both mistakes at once: "fast yes" is a switch with a value,
        // "root" alone is a text option without one. A path with a space splits into value and
        // extra and is refused too.
        if (!def)
            err = "unknown setting " + name;
        else if ((def->kind == OPT_SWITCH) != value.empty() || !extra.empty())
            err = def->kind == OPT_SWITCH ? name + " takes no value" : name + " takes one value";
        else
            err = _Apply(*def, value, opt);
        if (!err.empty())
            return "line " + std::to_string(lineNo) + ": " + err;
    }
    return "";
}

// Takes "--name value" and "--name=value", and returns "help" as a marker, not an error. main
// calls it twice, first to learn the root folder and again after the settings file, so applying
// the same arguments over again must give the same result.
std::string cabinet_ParseArgs(int argc, const char* const* argv, CabinetOptions_s* opt)
{
    for (int i = 1; i < argc; i++)
    {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return "help";
        if (arg.rfind("--", 0) != 0)
            return "unexpected argument " + arg;
        std::string name = arg.substr(2), value;
        // Only the first '=' splits, so "--shots=a=b" gives the value "a=b". An empty value after
        // it is left for _Apply to refuse.
        size_t eq = name.find('=');
        bool inlineValue = eq != std::string::npos;
        if (inlineValue)
        {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        const OptDef_s* def = _Find(name);
        if (!def)
            return "unknown option --" + name;
        if (def->kind == OPT_SWITCH && inlineValue)
            return "--" + name + " takes no value";
        if (def->kind != OPT_SWITCH && !inlineValue)
        {
            if (i + 1 >= argc)
                return "--" + name + " needs a value";
            // The next argument is taken whatever it looks like, dashes included, and stepping i
            // keeps the loop from reading it as an option.
            value = argv[++i];
        }
        std::string err = _Apply(*def, value, opt);
        if (!err.empty())
            return err;
    }
    return "";
}

std::string cabinet_Printable(const std::string& text, size_t max)
{
    std::string out;
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, do not turn negative and get
    // escaped as control characters.
    for (unsigned char c : text)
    {
        // Tested before each character, so an escape is never cut in half, though the text can run
        // up to three characters past max before the dots. Text of exactly max plain characters
        // gets no dots.
        if (out.size() >= max)
            return out + "...";
        if (c < 0x20 || c == 0x7F)
        {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
        else
            out += (char)c;
    }
    return out;
}

int cabinet_DrawThreads(const CabinetOptions_s& opt)
{
    if (opt.drawThreads > 0)
        return opt.drawThreads;
    // hardware_concurrency may return 0 when the count is unknown, which the clamp raises to 1; 2
    // cores give 2 threads and 16 give 4.
    return std::clamp((int)std::thread::hardware_concurrency(), 1, DRAW_THREADS_DEFAULT);
}

const char* cabinet_Usage(void)
{
    static std::string s_usage;
    // Built on the first call and kept in the static string, so the returned pointer stays valid
    // for the callers, who must not free it.
    if (s_usage.empty())
    {
        s_usage = "usage: cabinet [options]\n";
        for (const OptDef_s& def : kOptions)
            s_usage += std::string("  --") + def.pszName + " " + def.pszHelp + "\n";
        s_usage += "Options may also stand, without the dashes, one per line in <root>/cabinet.cfg.\n";
        s_usage += "\nThe window's controls:\n";
        s_usage += plat_PresenterKeyHelp();
    }
    return s_usage.c_str();
}
