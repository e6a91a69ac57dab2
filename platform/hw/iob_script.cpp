// The board script: parsing the timed-input file and applying its events to the simulated board.
#include "platform/hw/iob_script.h"

#include "platform/hw/iob.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// Turns a text of timed inputs into two sorted event lists, one keyed by frame number and one by
// nanoseconds, and plays them into the simulated board. Loading reads a file and hands its text to
// the parser, which checks each line against a table of actions before an event is stored. After
// that the caller polls the run function with its current frame and time; a cursor per list, kept
// in the script itself, marks what has already been applied. The done check compares those cursors
// with the list sizes.
#define IOBSCRIPT_MAX_COINS 6 // more steps between two frames than the link can tell apart

// Every character the word split takes as a space (the C locale's), so a line of only these is blank.
static const char kSpaces[] = " \t\n\v\f\r";

// One row of the action table. The argument ranges are checked while parsing, so applying an event
// needs no error path.
typedef struct IobScriptWord_s
{
    const char* pszName;
    IobScriptAction_e action;
    int nArgs, nOptional; // arguments required, and optional ones after them
    uint32_t min1, max1;  // range of the first argument
    uint32_t min2, max2;  // range of the second argument
} IobScriptWord_t;

// Required plus optional arguments must not exceed two in a row, because an event holds only arg1
// and arg2. The coin limit follows from the board's counter, which steps 1..7 and round: seven
// coins on a counter at 3 bring it back to 3, which looks like no coin at all.
static const IobScriptWord_t s_aWords[] = {
    {"coin", IOBSCRIPT_COIN, 1, 1, 0, IOB_COIN_SLOTS - 1, 1, IOBSCRIPT_MAX_COINS},
    {"press", IOBSCRIPT_PRESS, 1, 0, 0, UINT32_MAX, 0, 0},
    {"release", IOBSCRIPT_RELEASE, 1, 0, 0, UINT32_MAX, 0, 0},
    {"analog", IOBSCRIPT_ANALOG, 2, 0, 0, IOB_ANALOGS - 1, 0, 255},
    {"dip", IOBSCRIPT_DIP, 2, 0, 1, 2, 0, 255},
    {"powercycle", IOBSCRIPT_POWERCYCLE, 0, 0, 0, 0, 0, 0},
};

// A whole decimal or 0x-hexadecimal number that fits 32 bits.
static bool _ParseNumber(const std::string& word, uint32_t* value)
{
    // strtoull accepts a sign and wraps a negative value round to a large unsigned one, so signs
    // are refused first.
    if (word.empty() || word[0] == '-' || word[0] == '+')
        return false;
    char* end;
    // strtoull sets errno on overflow but does not clear it on success, so an old error would
    // reject a good number.
    errno = 0;
    unsigned long long v = strtoull(word.c_str(), &end, 0);
    if (errno || *end || v > UINT32_MAX)
        return false;
    *value = (uint32_t)v;
    return true;
}

// Decimal digits only, fitting 32 bits.
static bool _ParseDecimal(const std::string& digits, uint32_t* value)
{
    return !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos &&
           _ParseNumber(digits, value);
}

static bool _EndsWith(const std::string& word, const char* suffix)
{
    size_t n = strlen(suffix);
    // The word must be longer than the suffix, so a bare "s" or "ms" without a number is no match.
    return word.size() > n && word.compare(word.size() - n, n, suffix) == 0;
}

// "f<N>" is a frame; "<T>ms" and "<T>s" (up to nine decimals) are times in nanoseconds.
static bool _ParseWhen(const std::string& word, bool* pbFrame, uint64_t* when)
{
    uint32_t n;
    *pbFrame = word[0] == 'f';
    if (*pbFrame)
    {
        if (!_ParseDecimal(word.substr(1), &n))
            return false;
        *when = n;
        return true;
    }
    // Tested before "s", since "5ms" also ends in "s" and would then be rejected as the number
    // "5m".
    if (_EndsWith(word, "ms"))
    {
        if (!_ParseDecimal(word.substr(0, word.size() - 2), &n))
            return false;
        *when = n * 1000000ull;
        return true;
    }
    if (!_EndsWith(word, "s"))
        return false;
    std::string number = word.substr(0, word.size() - 1);
    size_t dot = number.find('.');
    std::string fraction = dot == std::string::npos ? "0" : number.substr(dot + 1);
    uint32_t fractionValue;
    if (!_ParseDecimal(number.substr(0, dot), &n) || fraction.size() > 9 ||
        !_ParseDecimal(fraction, &fractionValue))
        return false;
    // Padding on the right to nine digits turns the fraction into nanoseconds: for "1.5s", "5"
    // becomes "500000000" and the result is 1,500,000,000.
    fraction.resize(9, '0');
    *when = n * 1000000000ull + strtoull(fraction.c_str(), nullptr, 10);
    return true;
}

// Parses one line into an event; false with the reason in error.
static bool _ParseLine(const std::string& line, bool* pbFrame, IobScriptEvent_t* event, std::string* error)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    if (words.empty())
    {
        *error = "no time";
        return false;
    }
    if (!_ParseWhen(words[0], pbFrame, &event->when))
    {
        *error = "bad time '" + words[0] + "' (f<frame>, <seconds>s or <milliseconds>ms)";
        return false;
    }
    if (words.size() < 2)
    {
        *error = "no action";
        return false;
    }
    const IobScriptWord_t* word = nullptr;
    for (const IobScriptWord_t& w : s_aWords)
        if (words[1] == w.pszName)
            word = &w;
    if (!word)
    {
        *error = "unknown action '" + words[1] + "'";
        return false;
    }
    // The time and the action are the two words not counted, so "f10 coin 2" has one argument.
    int nArgs = (int)words.size() - 2;
    if (nArgs < word->nArgs || nArgs > word->nArgs + word->nOptional)
    {
        *error = "wrong number of arguments for '" + words[1] + "'";
        return false;
    }
    event->action = word->action;
    event->arg1 = 0;
    // An omitted count means one coin; the loop below overwrites it when a second argument is
    // given.
    event->arg2 = word->nOptional ? 1 : 0; // the optional coin count
    uint32_t* args[2] = {&event->arg1, &event->arg2};
    const uint32_t mins[2] = {word->min1, word->min2}, maxs[2] = {word->max1, word->max2};
    for (int i = 0; i < nArgs; i++)
    {
        if (!_ParseNumber(words[2 + i], args[i]) || *args[i] < mins[i] || *args[i] > maxs[i])
        {
            *error = "bad argument '" + words[2 + i] + "' for '" + words[1] + "' (" +
                     std::to_string(mins[i]) + ".." + std::to_string(maxs[i]) + ")";
            return false;
        }
    }
    return true;
}

// Stops at the first bad line, puts its number before the reason and leaves the script empty, so a
// caller gets all events or none.
int iob_ScriptParse(const char* text, IobScript_t* script, std::string* error)
{
    *script = IobScript_t{};
    std::istringstream in(text);
    std::string line;
    for (int nLine = 1; std::getline(in, line); nLine++)
    {
        // Cuts a comment off; without a '#', find gives npos and the whole line stays. Skipped
        // lines still count towards the line number.
        line = line.substr(0, line.find('#'));
        if (line.find_first_not_of(kSpaces) == std::string::npos)
            continue;
        bool bFrame;
        IobScriptEvent_t event = {};
        event.nLine = nLine;
        if (!_ParseLine(line, &bFrame, &event, error))
        {
            *error = "line " + std::to_string(nLine) + ": " + *error;
            *script = IobScript_t{};
            return -1;
        }
        (bFrame ? script->frameEvents : script->timeEvents).push_back(event);
    }
    auto byWhen = [](const IobScriptEvent_t& a, const IobScriptEvent_t& b) { return a.when < b.when; };
    // Running stops at the first event not yet due, so the lists must ascend. The stable sort
    // keeps file order for equal times, so a press written before a release at the same frame is
    // still applied first.
    std::stable_sort(script->frameEvents.begin(), script->frameEvents.end(), byWhen);
    std::stable_sort(script->timeEvents.begin(), script->timeEvents.end(), byWhen);
    return 0;
}

int iob_ScriptLoad(const char* path, IobScript_t* script, std::string* error)
{
    std::ifstream file(path);
    if (!file)
    {
        *error = std::string("cannot read ") + path;
        *script = IobScript_t{};
        return -1;
    }
    std::stringstream text;
    text << file.rdbuf();
    if (iob_ScriptParse(text.str().c_str(), script, error) != 0)
    {
        *error = std::string(path) + ": " + *error;
        return -1;
    }
    return 0;
}

static void _Apply(const IobScriptEvent_t* event)
{
    switch (event->action)
    {
        case IOBSCRIPT_COIN:
            for (uint32_t i = 0; i < event->arg2; i++)
                iob_InsertCoin((int)event->arg1);
            break;
        case IOBSCRIPT_PRESS:
            iob_Press(event->arg1);
            break;
        case IOBSCRIPT_RELEASE:
            iob_Release(event->arg1);
            break;
        case IOBSCRIPT_ANALOG:
            iob_SetAnalog((int)event->arg1, (int)event->arg2);
            break;
        case IOBSCRIPT_DIP:
            iob_SetDip((int)event->arg1, (int)event->arg2);
            break;
        case IOBSCRIPT_POWERCYCLE:
            iob_PowerCycle();
            break;
    }
}

// Applies the events of one list that are due at now, in order.
static int _RunDue(const std::vector<IobScriptEvent_t>& events, size_t* next, uint64_t now)
{
    int ran = 0;
    // The cursor only moves forward, so an event is applied once even if a later call passes a
    // smaller now. A jump in time applies everything passed over in one call.
    for (; *next < events.size() && events[*next].when <= now; (*next)++, ran++)
        _Apply(&events[*next]);
    return ran;
}

int iob_ScriptRun(IobScript_t* script, uint32_t frame, uint64_t nowNs)
{
    // C++ does not fix which operand of + runs first, so no order holds between frame and time
    // events due in the same call.
    return _RunDue(script->frameEvents, &script->nNextFrame, frame) +
           _RunDue(script->timeEvents, &script->nNextTime, nowNs);
}

int iob_ScriptDone(const IobScript_t* script)
{
    // An empty list counts as finished, so a script without events is done from the start.
    return script->nNextFrame == script->frameEvents.size() && script->nNextTime == script->timeEvents.size();
}
