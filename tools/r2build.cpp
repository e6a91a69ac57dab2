// Archive builder: the description reader and the table of generators, one per kind of entry.
//
// Archive builder: the description reader, its parameter and number words, and the generators of each
// object kind, registered in one table.
#include "tools/r2build.h"

#include "tools/fontgen.h"
#include "tools/picgen.h"
#include "tools/r2synth.h"
#include "tools/skygen.h"
#include "tools/taggen.h"
#include "tools/texgen.h"
#include "tools/demoaim.h"
#include "tools/demogen.h"
#include "tools/moviegen.h"
#include "tools/trackgen.h"
#include "tools/truckgen.h"
#include "tools/worldgen.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace r2gen
{
// Numbers and parameters --------------------------------------------------------------------------------

uint32_t ParseInteger(const std::string& word, const std::string& where)
{
    // Decimal, or hexadecimal after "0x"; a leading zero does not make it octal.
    size_t sign = !word.empty() && word[0] == '-' ? 1 : 0;
    // The sign is stepped over first, so "-0x10" is seen as hexadecimal and gives -16. compare
    // allows a start equal to the word's length, so an empty word or a lone "-" raises no
    // out-of-range error here.
    bool hex = word.compare(sign, 2, "0x") == 0 || word.compare(sign, 2, "0X") == 0;
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good word look out of range.
    errno = 0;
    char* end = nullptr;
    // An empty word does not reach strtoll and leaves end null, which is why the test below asks
    // word.empty() before it looks at *end.
    long long v = word.empty() ? 0 : strtoll(word.c_str(), &end, hex ? 16 : 10);
    // Refuses trailing text as in "12px", a word without digits, where end stays at its start, and
    // values outside -2147483648 to 4294967295. That range takes in both signed and unsigned
    // 32-bit numbers.
    if (word.empty() || *end || errno || v < INT32_MIN || v > (long long)UINT32_MAX)
        throw DescError(where, "not a 32-bit whole number: \"" + word + "\"");
    // A negative number leaves as its 32-bit pattern: -1 becomes 4294967295. Callers that want a
    // signed value cast the result back to int; for an unsigned caller with an upper limit it is
    // simply far too large.
    return (uint32_t)v;
}

// Reads a floating-point number that must fill the whole word. strtod takes exponents, so "1e3" is
// 1000; it also takes "inf" and "nan" and turns an overflowing number into infinity, and the
// isfinite test refuses all of these, so callers get finite values only.
double ParseNumber(const std::string& word, const std::string& where)
{
    char* end = nullptr;
    double v = word.empty() ? 0 : strtod(word.c_str(), &end);
    if (word.empty() || *end || !std::isfinite(v))
        throw DescError(where, "not a number: \"" + word + "\"");
    return v;
}

// Sorts the words from index first on into key=value pairs and bare flags. The caller picks first
// so that the words before it, such as kind and name, are not taken for parameters; a first past
// the end of the line just gives an empty set.
Params::Params(const DescLine& line, size_t first) : m_where(line.where)
{
    for (size_t i = first; i < line.words.size(); i++)
    {
        const std::string& w = line.words[i];
        // Only the first '=' splits the word, so "a=b=c" is key a with the value "b=c", and "a="
        // is a key with an empty value rather than a flag.
        size_t eq = w.find('=');
        std::string key = eq == std::string::npos ? w : w.substr(0, eq);
        // Values and flags share one set of names: "loop loop=1" counts as given twice, just like
        // "ms=5 ms=6". A word that begins with '=' has an empty key and is refused too.
        if (key.empty() || m_values.count(key) || m_flags.count(key))
            throw DescError(m_where, "a parameter without a name, or given twice: \"" + w + "\"");
        if (eq == std::string::npos)
            m_flags.insert(w);
        else
            m_values[key] = w.substr(eq + 1);
    }
}

// Tells whether key was given with a value; a bare word of that name does not count. Asking does
// not mark the key as read, so a generator that only tests a key and then ignores it still gets
// the error from finish.
bool Params::has(const std::string& key) const
{
    return m_values.count(key) != 0;
}

// The required form: throws when the key is absent. The other typed readers fetch their value
// through it, so this is the place where a key=value parameter is recorded as read for finish.
std::string Params::text(const std::string& key) const
{
    auto it = m_values.find(key);
    if (it == m_values.end())
        throw DescError(m_where, "needs " + key + "=...");
    m_read.insert(key);
    return it->second;
}

// The optional form. The default stands in only when the key is absent: an explicit "key=" gives
// the empty string, not the default.
std::string Params::text(const std::string& key, const std::string& otherwise) const
{
    return has(key) ? text(key) : otherwise;
}

// The key is added to the position handed to ParseNumber, so the error names the parameter as well
// as the line.
double Params::number(const std::string& key) const
{
    return ParseNumber(text(key), m_where + ": " + key);
}

// The default is returned as it is, without a check, so a caller's range test applies to defaults
// and given values alike.
double Params::number(const std::string& key, double otherwise) const
{
    return has(key) ? number(key) : otherwise;
}

// Splits the value at commas, so "1,2,3" gives three numbers. The count is left to the caller,
// since some keys take a fixed number of values and others a list of free length.
std::vector<double> Params::numbers(const std::string& key) const
{
    std::vector<double> v;
    std::stringstream list(text(key));
    std::string word;
    // An empty item between two commas, as in "1,,2", reaches ParseNumber as an empty word and is
    // refused there.
    while (std::getline(list, word, ','))
        v.push_back(ParseNumber(word, m_where + ": " + key));
    // "key=" alone leaves the list without a single item, so callers can count on at least one
    // element.
    if (v.empty())
        throw DescError(m_where, key + " needs at least one number");
    return v;
}

// Like number with a default, but for 32-bit whole numbers. The default is unsigned, so callers
// with signed fields cast it on the way in and cast the result on the way out; a negative number
// survives that round trip.
uint32_t Params::integer(const std::string& key, uint32_t otherwise) const
{
    return has(key) ? ParseInteger(text(key), m_where + ": " + key) : otherwise;
}

// Marks the word as read whether or not it was given, so asking for a flag is what makes it a
// known word to finish.
bool Params::flag(const std::string& word) const
{
    m_read.insert(word);
    return m_flags.count(word) != 0;
}

// Turns whatever was given but not asked for into an error, so a misspelled key is reported
// instead of silently leaving its default in force. It must come after the last read of a
// parameter, optional ones included; any key read later would be refused here as unknown.
void Params::finish() const
{
    for (const auto& [key, value] : m_values)
        if (!m_read.count(key))
            throw DescError(m_where, "unknown parameter " + key + "=" + value);
    for (const std::string& f : m_flags)
        if (!m_read.count(f))
            throw DescError(m_where, "unknown word " + f);
}

// Reading descriptions ------------------------------------------------------------------------------------

#define R2BUILD_MAX_INCLUDE_DEPTH 16

// The words of one line, without its comment; a double-quoted part of a word keeps its spaces and '#'.
static std::vector<std::string> _SplitWords(const std::string& line, const std::string& where)
{
    // inWord is kept apart from word being non-empty, because a pair of quotes with nothing
    // between them is a real, empty word and must still be pushed.
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : line)
    {
        // Inside quotes every character but the closing quote is taken literally; there is no
        // escape, so a word cannot hold a quote itself. The quotes may open in the middle of a
        // word: desc="big thud" becomes the single word desc=big thud.
        if (quoted)
        {
            if (c == '"')
                quoted = false;
            else
                word += c;
        }
        else if (c == '"')
            quoted = inWord = true;
        else if (c == '#')
            break;
        else if (c == ' ' || c == '\t' || c == '\r')
        {
            // Only a finished word is pushed, so a run of blanks gives no empty words. '\r' counts
            // as a blank so that a file with CRLF line ends leaves no stray character on its last
            // word.
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        }
        else
        {
            word += c;
            inWord = true;
        }
    }
    // A quote does not run on to the next line, because each line is split by itself.
    if (quoted)
        throw DescError(where, "a quote is not closed");
    // The last word has no blank after it when the line ends, or when a '#' breaks off the loop,
    // so it is pushed here.
    if (inWord)
        words.push_back(word);
    return words;
}

// The lines of in that hold words, each with where it stands and whether it is indented.
static std::vector<std::pair<DescLine, bool>> _Lines(std::istream& in, const std::string& name)
{
    std::vector<std::pair<DescLine, bool>> lines;
    std::string line;
    // The number grows for each line read, blank and comment lines included, so that the positions
    // in errors match what an editor shows.
    for (int number = 1; std::getline(in, line); number++)
    {
        DescLine l{{}, name + ":" + std::to_string(number)};
        l.words = _SplitWords(line, l.where);
        // Indentation is judged on the raw line, since the words have lost their blanks. A line
        // with words has at least one character, so line[0] is there to read.
        if (!l.words.empty())
            lines.push_back({l, line[0] == ' ' || line[0] == '\t'});
    }
    return lines;
}

// Declared ahead because _Read and _Parse call each other: a file is parsed, and each include in
// it reads another file.
static std::vector<Entry> _Parse(const std::string& text, const std::string& name, const std::string& dir,
                                 int depth);

// Loads a file whole and parses it. where is the place that asked for the file, so a missing
// include is reported at its include line, while errors within the file carry the file's own path.
static std::vector<Entry> _Read(const std::string& path, const std::string& where, int depth)
{
    // The top file has depth 0 and each include adds one, so sixteen levels below it are allowed
    // and the seventeenth is refused. This is what ends a file that includes itself, directly or
    // through another.
    if (depth > R2BUILD_MAX_INCLUDE_DEPTH)
        throw DescError(where, "includes nest too deep (a file including itself?)");
    std::ifstream f(path);
    if (!f)
        throw DescError(where, "cannot read " + path);
    std::stringstream text;
    text << f.rdbuf();
    // The file's own folder goes along as dir, so the relative names inside it are resolved from
    // there and not from the folder the program was started in.
    return _Parse(text.str(), path, std::filesystem::path(path).parent_path().string(), depth);
}

// Builds the entries in the order they are written: an unindented line starts an entry or includes
// a file, an indented one joins the body of the entry before it. name is used for error positions
// only and dir for relative includes.
static std::vector<Entry> _Parse(const std::string& text, const std::string& name, const std::string& dir,
                                 int depth)
{
    std::vector<Entry> entries;
    std::istringstream in(text);
    for (const auto& [l, indented] : _Lines(in, name))
    {
        if (indented)
        {
            // Without this test an indented first line would call back() on an empty vector, which
            // is undefined.
            if (entries.empty())
                throw DescError(l.where, "an indented line before any entry");
            entries.back().body.push_back(l);
        }
        else if (l.words[0] == "include")
        {
            if (l.words.size() != 2)
                throw DescError(l.where, "include takes one file");
            // A relative include is looked up beside the including file. Nested includes therefore
            // each start from their own folder: "parts/a.txt" that includes "b.txt" reads
            // "parts/b.txt".
            std::filesystem::path p(l.words[1]);
            std::vector<Entry> more = _Read(
                p.is_absolute() ? p.string() : (std::filesystem::path(dir) / p).string(), l.where, depth + 1);
            // The included entries go in at the place of the include line, which matters because
            // entries are built in order and some generators need objects made by earlier ones.
            entries.insert(entries.end(), more.begin(), more.end());
        }
        else
        {
            // Checked here so that the generators can use kind and name without testing for them;
            // words from index 2 on are the head's parameters.
            if (l.words.size() < 2)
                throw DescError(l.where, "an entry needs a kind and a name");
            // The entry keeps the folder of the file it was written in, so a generator can find
            // files it names beside that description even when the entry came in through an
            // include.
            entries.push_back(Entry{l, {}, dir});
        }
    }
    return entries;
}

// For text already in memory: name only labels errors, and dir is the folder its includes start
// from.
std::vector<Entry> ParseDescription(const std::string& text, const std::string& name, const std::string& dir)
{
    return _Parse(text, name, dir, 0);
}

// No description line asks for the top file, so the program's name stands as the position if it
// cannot be read.
std::vector<Entry> ReadDescription(const std::string& path)
{
    return _Read(path, "r2build", 0);
}

// Runs the generators one entry after another in the given order, so an entry can use what earlier
// ones put into archive. It stops at the first error by throwing, and what was added up to then
// stays in archive and files.
void BuildEntries(const std::vector<Entry>& entries, Archive& archive, SideFiles& files)
{
    for (const Entry& e : entries)
    {
        // The table ends with a row whose kind is null; the loop tests for that row before it
        // compares, and stopping on it means that no generator has the name.
        const GeneratorDef* def = kGenerators;
        while (def->kind && e.kind() != def->kind)
            def++;
        if (!def->kind)
            throw DescError(e.head.where, "unknown kind " + e.kind());
        try
        {
            def->make(e, archive, files);
        }
        catch (const DescError&)
        {
            // An error that already names its place leaves unchanged, so a fault in a body line is
            // reported at that line and not at the head of its entry.
            throw;
        }
        catch (const std::exception& x)
        {
            // The archive writer's refusals (names, sizes, a second object of one name) name no line.
            throw DescError(e.head.where, x.what());
        }
    }
}

// Generators ----------------------------------------------------------------------------------------------

// Refuses parameters on the head line of an entry whose kind takes none.
static void _NoHeadParams(const Entry& e)
{
    // The first two head words are the kind and the name. Nothing is read from the rest, so finish
    // refuses any further word, be it a flag or key=value.
    Params(e.head, 2).finish();
}

// The numbers after a body line's first word: exactly count of them.
static std::vector<std::string> _Values(const DescLine& l, size_t count)
{
    // The line's first word is its key, hence one word more than count. Callers index the result
    // up to count - 1 without further tests, relying on this check.
    if (l.words.size() != count + 1)
        throw DescError(l.where, l.words[0] + " takes " + std::to_string(count) + " value(s)");
    return std::vector<std::string>(l.words.begin() + 1, l.words.end());
}

// tagged NAME: body lines "record [KEY]" and "TAG TYPE VALUE...".
static void _MakeTagged(const Entry& e, Archive& archive, SideFiles&)
{
    // The options of this kind stand in body lines, so anything extra on the head is a mistake and
    // is refused before the body is read.
    _NoHeadParams(e);
    // clang-format off
    static const struct { const char* name; uint8_t type; size_t count; } kTypes[] = {
        {"float", 1, 1}, {"vec2", 3, 2}, {"vec3", 4, 3}, {"mat3", 5, 9}, {"mat4", 6, 16},
    };
    // clang-format on
    Tagged t;
    for (const DescLine& l : e.body)
    {
        const std::string& tag = l.words[0];
        // The word record always starts a record, so it cannot serve as the tag of an item.
        if (tag == "record")
        {
            if (l.words.size() > 2)
                throw DescError(l.where, "record takes at most a key");
            t.record(l.words.size() == 2 ? l.words[1] : "NO_KEY");
            continue;
        }
        // An item needs at least one value; an empty string has to be written as a pair of quotes,
        // which counts as a word.
        if (l.words.size() < 3)
            throw DescError(l.where, "an item is TAG TYPE VALUE...");
        const std::string& type = l.words[1];
        std::vector<std::string> values(l.words.begin() + 2, l.words.end());
        try
        {
            // string and int need exactly one value. With another count they fall through to the
            // table below, which does not list them, and so end in the same error as an unknown
            // type.
            if (type == "string" && values.size() == 1)
                t.str(tag, values[0]);
            else if (type == "int" && values.size() == 1)
                t.i(tag, ParseInteger(values[0], l.where));
            else
            {
                const auto* row = std::find_if(std::begin(kTypes), std::end(kTypes),
                                               [&](const auto& r) { return type == r.name; });
                // The order of the two tests matters: row points past the table when the type is
                // unknown, and only a found row may be asked for its count.
                if (row == std::end(kTypes) || values.size() != row->count)
                    throw DescError(l.where,
                                    "types are string, int (one value), float, vec2, vec3, mat3, mat4 "
                                    "(1, 2, 3, 9, 16 values)");
                // The values are packed one after another as 32-bit floats behind the type code
                // from the table: "POS vec3 1 2 3" becomes an item POS of type 4 holding three
                // floats.
                Bytes b;
                for (const std::string& v : values)
                    b.f32((float)ParseNumber(v, l.where));
                t.item(tag, row->type, b.v);
            }
        }
        catch (const std::invalid_argument& x)
        {
            // A refusal from the tagged-data writer has no position of its own, so it is given the
            // one of the body line that caused it.
            throw DescError(l.where, x.what());
        }
    }
    archive.tagged(e.name(), t);
}

// soundprofile NAME: body lines "volumes MAIN C0..C6", "floors MAIN C0..C6", "microphone RADIUS FRONT REAR",
// and optionally "spare N", "flags N".
static void _MakeSoundProfile(const Entry& e, Archive& archive, SideFiles&)
{
    // Everything a profile holds comes from its body lines; their order is free, since each is
    // stored under its own key.
    _NoHeadParams(e);
    SoundProfileEntry p;
    auto volume = [](const std::string& word, const std::string& where)
    {
        // One upper limit is enough, because ParseInteger returns a negative number as a huge
        // unsigned one: -1 arrives as 4294967295 and is refused.
        uint32_t v = ParseInteger(word, where);
        if (v > 255)
            throw DescError(where, "volumes are 0-255");
        return v;
    };
    std::set<std::string> seen;
    for (const DescLine& l : e.body)
    {
        const std::string& key = l.words[0];
        // Each line may stand once; a second one would otherwise quietly overwrite the first. The
        // set also serves the check for required lines after the loop.
        if (!seen.insert(key).second)
            throw DescError(l.where, key + " given twice");
        if (key == "volumes" || key == "floors")
        {
            // Eight values: the main volume and seven categories. "floors 10 20 .." puts 10 into
            // categoryVolume[7] and 20 into [8], and the last value lands in [14], so the floors
            // never touch the volumes in [0] to [6].
            std::vector<std::string> v = _Values(l, 8);
            // The main volume, then categories 0-6; the floors follow in keys 7-14.
            size_t first = key == "volumes" ? 0 : 8;
            (key == "volumes" ? p.mainVolume : p.categoryVolume[7]) = volume(v[0], l.where);
            for (size_t c = 0; c < 7; c++)
                p.categoryVolume[first + c] = volume(v[1 + c], l.where);
        }
        else if (key == "microphone")
        {
            std::vector<std::string> v = _Values(l, 3);
            p.midRadius = (float)ParseNumber(v[0], l.where);
            p.fwdBias = (float)ParseNumber(v[1], l.where);
            p.rearBias = (float)ParseNumber(v[2], l.where);
            // The test is on the stored float, so a number too small for a float, which has become
            // 0 by the cast, is refused as well.
            if (!(*p.midRadius > 0))
                throw DescError(l.where, "the microphone radius must be above 0");
        }
        else if (key == "spare")
            p.categoryVolume[15] = volume(_Values(l, 1)[0], l.where);
        else if (key == "flags")
            p.flags = ParseInteger(_Values(l, 1)[0], l.where);
        else
            throw DescError(l.where, "unknown line " + key);
    }
    // Only these three lines are required; spare and flags keep the entry's initial state when
    // left out. No single body line is at fault here, so the error points at the head.
    for (const char* needed : {"volumes", "floors", "microphone"})
        if (!seen.count(needed))
            throw DescError(e.head.where, std::string("a sound profile needs its ") + needed + " line");
    archive.tagged(e.name(), SoundProfile(p));
}

// One synthesized sample: its waveform from a sample line's parameters.
typedef Wave (*SynthFn)(const Params& p, uint32_t rate, uint32_t seed);

// Turns the ms parameter into a number of samples, rounded to the nearest: 250 ms at 22050 Hz is
// 5512.5 and gives 5513. With the limit of 60000 ms and a rate of at most 48000 the result stays
// at or below 2,880,000.
static uint32_t _Count(const Params& p, uint32_t rate)
{
    double ms = p.number("ms");
    if (!(ms > 0) || ms > 60000)
        throw DescError(p.where(), "ms must be above 0 and at most 60000");
    return (uint32_t)std::lround(ms * rate / 1000.0);
}

// A frequency parameter, above 0 and below half the rate.
static double _Hz(const Params& p, const std::string& key, uint32_t rate)
{
    // The upper bound is half the sample rate because a sampled signal cannot carry higher
    // frequencies; they would fold back as other tones. At 22050 Hz a frequency must be below
    // 11025. Dividing by 2.0 keeps the half of an odd rate.
    double hz = p.number(key);
    if (!(hz > 0) || hz >= rate / 2.0)
        throw DescError(p.where(), key + " must lie between 0 and half the sample rate");
    return hz;
}

// A steady tone is a sweep that starts and ends on the same frequency. The seed is part of the
// common signature and has no use here.
static Wave _SynthTone(const Params& p, uint32_t rate, uint32_t)
{
    double hz = _Hz(p, "hz", rate);
    return SineSweep(hz, hz, _Count(p, rate), rate);
}

// Both ends are checked against the half-rate limit by _Hz, so the frequencies between them lie
// within it too.
static Wave _SynthSweep(const Params& p, uint32_t rate, uint32_t)
{
    return SineSweep(_Hz(p, "from", rate), _Hz(p, "to", rate), _Count(p, rate), rate);
}

// ms is the length of each note, so three notes with ms=200 last 600 ms together.
static Wave _SynthNotes(const Params& p, uint32_t rate, uint32_t)
{
    std::vector<double> hz = p.numbers("hz");
    // hz is a list here, which _Hz cannot read, so its limits are applied to each frequency in
    // turn.
    for (double f : hz)
        if (!(f > 0) || f >= rate / 2.0)
            throw DescError(p.where(), "hz must lie between 0 and half the sample rate");
    return Notes(hz, _Count(p, rate), rate);
}

// The caller's seed is only the default: it lets each sample have its own noise and still come out
// the same on every build, while seed= in the description fixes it by hand.
static Wave _SynthNoise(const Params& p, uint32_t rate, uint32_t seed)
{
    Wave w = WhiteNoise(_Count(p, rate), p.integer("seed", seed));
    // The filter is optional and its cutoff has the same limits as any frequency. The key is read
    // only when present, which is enough for finish, since finish looks only at what was given.
    return p.has("lowpass") ? LowPass(w, _Hz(p, "lowpass", rate), rate) : w;
}

// ms is a minimum rather than an exact length: the loop is rounded up to whole cycles, so the
// returned wave may hold more samples than _Count asked for.
static Wave _SynthEngine(const Params& p, uint32_t rate, uint32_t)
{
    return EngineLoop(_Hz(p, "hz", rate), _Count(p, rate), rate);
}

// clang-format off
static const struct { const char* name; SynthFn make; } kSynths[] = {
    {"tone", _SynthTone},     // hz= ms=
    {"sweep", _SynthSweep},   // from= to= ms=
    {"notes", _SynthNotes},   // hz=A,B,... ms= (each note)
    {"noise", _SynthNoise},   // ms= [lowpass=] [seed=]
    {"engine", _SynthEngine}, // hz= ms= (rounded up to whole cycles, so it loops without a seam)
};
// clang-format on

#define R2BUILD_SAMPLE_FLAG_LOOP 0x4
#define R2BUILD_MAX_PATH 119       // characters of a sample path the bank's record holds
#define R2BUILD_MAX_DESCRIPTION 39 // characters of a sample description
#define R2BUILD_MENU_RATE 44100    // the rate the operator menus play their samples at

// A synthesized sound.
struct Sound
{
    // The final 16-bit samples, level and fades included; their number divided by rate is the
    // length in seconds.
    std::vector<int16_t> samples;
    uint32_t rate;
    bool loop;
};

// The sound of a line whose word synth names the synthesizer; p holds the words after it: the
// synthesizer's own keys and [amp=] [drive=] [decay=] [rate=] [loop]. The caller finishes p.
static Sound _Synthesize(const DescLine& l, size_t synth, const Params& p, uint32_t defaultRate,
                         uint32_t seed)
{
    // synth is 1 on a bank's body line, after the id, and 2 on a sample entry's head, after kind
    // and name. Testing the length here lets both callers build their Params first even from a
    // line that ends too early.
    if (l.words.size() <= synth)
        throw DescError(l.where, "a sound names its synthesizer: tone, sweep, notes, noise or engine");
    const auto* s = std::find_if(std::begin(kSynths), std::end(kSynths),
                                 [&](const auto& k) { return l.words[synth] == k.name; });
    // The name is matched exactly, so upper case letters are not accepted.
    if (s == std::end(kSynths))
        throw DescError(l.where, "sounds are tone, sweep, notes, noise or engine, not " + l.words[synth]);
    // The rate must be settled before the wave is made, since the number of samples and the
    // frequency limits depend on it. The default passes the same range check, so a bad rate on a
    // bank's head is reported at the first sample that uses it.
    uint32_t rate = p.integer("rate", defaultRate);
    if (rate < 4000 || rate > 48000)
        throw DescError(l.where, "rate must be 4000-48000");
    double amp = p.number("amp", 0.5), decay = p.number("decay", 0), drive = p.number("drive", 0);
    // Asked for here for every synthesizer, so loop is a known word whichever one is named.
    bool loop = p.flag("loop");
    // amp is a share of full scale, so 0, which would be silence, and anything above 1 are
    // refused.
    if (!(amp > 0 && amp <= 1) || decay < 0)
        throw DescError(l.where, "amp is above 0 and at most 1, decay at least 0");
    // A drive of 0, the default, is allowed and stands for no extra drive.
    if (!(drive >= 0 && drive <= 20))
        throw DescError(l.where, "drive is 0-20");
    // The synthesizer reads its own keys from p, so the caller may call p.finish only after this;
    // before it, keys such as hz and ms would still count as unknown.
    Wave w = s->make(p, rate, seed);
    // Drive comes before the envelope: it raises the quieter parts, and applied afterwards it
    // would lift the decay and the fades again.
    Saturate(w, drive);
    // A loop plays round without fades; other sounds fade in and out over 2 ms against clicks.
    Envelope(w, rate, decay, loop ? 0 : rate / 500);
    // The level is applied last, as the wave becomes 16-bit samples. The sound's own rate goes
    // with it, because a line's rate= may differ from the bank's.
    return {Quantize(w, amp), rate, loop};
}

// The data of a sample object: the samples' byte count, then the samples.
static std::vector<uint8_t> _SampleObject(const std::vector<int16_t>& samples)
{
    return SampleData(samples, SampleBytes(samples));
}

// samplebank NAME [rate=HZ]: body lines "ID SYNTH key=value... [amp=] [decay=] [rate=] [desc=] [loop]"; each
// sample becomes the object "S" + the id in hexadecimal + "__", listed in the bank with its path, size and
// rate.
static void _MakeSampleBank(const Entry& e, Archive& archive, SideFiles&)
{
    // The head is read and finished before any sample is made, so a wrong head parameter is
    // reported first.
    Params head(e.head, 2);
    uint32_t bankRate = head.integer("rate", 22050);
    head.finish();
    std::vector<SampleEntry> list;
    std::set<uint32_t> ids;
    for (const DescLine& l : e.body)
    {
        // The id may be decimal or hexadecimal; 16 and 0x10 are the same id and the second one is
        // refused. Ids are compared within this bank only, as other banks may list the same
        // sample.
        uint32_t id = ParseInteger(l.words[0], l.where);
        if (id == 0 || !ids.insert(id).second)
            throw DescError(l.where, "sample ids are not 0 and appear once per bank");
        Params p(l, 2);
        // The id serves as the noise seed. This call also refuses a line that has only an id, so
        // the l.words[1] taken as the default description on the next line is sure to exist.
        Sound sound = _Synthesize(l, 1, p, bankRate, id);
        std::string desc = p.text("desc", l.words[1]);
        // The limit counts bytes as stored, so a character that takes several bytes in the file
        // uses up several of the 39.
        if (desc.size() > R2BUILD_MAX_DESCRIPTION)
            throw DescError(l.where, "desc at most 39 characters");
        // All keys have been read by now, the synthesizer's and the common ones in _Synthesize and
        // desc just above, so whatever remains is a mistake.
        p.finish();

        // Exactly large enough: "S", eight hexadecimal digits, two underscores and the terminating
        // zero make 12 characters. Id 42 gives S0000002A__.
        char name[12];
        snprintf(name, sizeof name, "S%08X__", id);
        std::vector<uint8_t> data = _SampleObject(sound.samples);
        // Several banks may list one sample. The object is stored once and shared when the bytes
        // agree; the same id with different sound is an error, since both banks would refer to a
        // single object name.
        if (Object* o = archive.find(name))
        {
            if (o->data != data)
                throw DescError(l.where, std::string("sample ") + name + " is already made with other sound");
        }
        else
            archive.object(name, data);
        // Id 42 gives C:\SOUNDS\S0000002A__.RAW. Each such path has 25 characters, because the id
        // is always padded to eight digits, so the compile-time check below holds for every sample
        // and no test is needed at run time.
        std::string path = std::string("C:\\SOUNDS\\") + name + ".RAW";
        static_assert(sizeof "C:\\SOUNDS\\S00000000__.RAW" - 1 <= R2BUILD_MAX_PATH,
                      "sample paths fit the record");
        // Every field in every record: the reader's one record would carry a left-out field over.
        list.push_back({path, desc, id, SampleBytes(sound.samples), sound.rate,
                        sound.loop ? R2BUILD_SAMPLE_FLAG_LOOP : 0u, 0u});
    }
    // Written after the loop, so every object the list refers to is already in the archive.
    archive.tagged(e.name(), SampleList(list));
}

#define R2BUILD_TEXFMT_ARGB_4444 0xC

// font NAME face=FILE [size=PIXELS] [baseline=ROW] [accents=FILE]: the game font's texture drawn from a
// scalable font; with accents also the accent image beside the archive (the texture with the accent marks).
static void _MakeFont(const Entry& e, Archive& archive, SideFiles& files)
{
    // The style's own initial values serve as the defaults for size and baseline; face has none
    // and must be given.
    Params p(e.head, 2);
    FontStyle style;
    style.face = p.text("face");
    style.size = p.number("size", style.size);
    // The round trip through unsigned keeps a negative number: -1 comes back as -1 and is refused
    // by the range check below.
    style.baseline = (int)p.integer("baseline", (uint32_t)style.baseline);
    std::string accents = p.text("accents", "");
    p.finish();
    // size is tested in a negated form and baseline by its two limits; both ends of each range are
    // allowed.
    if (!(style.size >= 8 && style.size <= 64) || style.baseline < 1 || style.baseline > 41)
        throw DescError(e.head.where, "size is 8-64 pixels and baseline a row 1-41 of the 42-row cell");
    if (!e.body.empty())
        throw DescError(e.body[0].where, "a font entry has no body");
    // The name becomes a key among the side files, so it has to be a bare file name: separators, a
    // drive colon and the two dot names are refused. An empty name passes, as it means that no
    // accent image is wanted.
    if (accents.find_first_of("/\\:") != std::string::npos || accents == "." || accents == "..")
        throw DescError(e.head.where, "accents names a file beside the archive, without a folder");
    try
    {
        // The archive's texture is drawn without the accent marks; the image with them is a
        // second, separate drawing and goes to the side files only.
        archive.texture(e.name(), kFontSide, kFontSide, R2BUILD_TEXFMT_ARGB_4444,
                        FontTexelBytes(DrawFontTexels(style, false)));
        if (!accents.empty())
            files[accents] = FontAccentFile(DrawFontTexels(style, true));
    }
    catch (const std::runtime_error& x)
    {
        throw DescError(e.head.where, x.what());
    }
}

// sample NAME SYNTH key=value... [amp=] [decay=] [rate=] [loop]: one sample object of that name, outside any
// bank, as the operator menus read their samples by name (at 44100 Hz by default, the rate they play at).
static void _MakeSample(const Entry& e, Archive& archive, SideFiles&)
{
    if (!e.body.empty())
        throw DescError(e.body[0].where, "a sample has no body lines");
    // Names are accepted with a small s as well, unlike the bank, which builds its names with a
    // capital one.
    if (e.name()[0] != 'S' && e.name()[0] != 's')
        throw DescError(e.head.where, "a sample object's name begins with S");
    // Kind, name and synthesizer take the first three words, so the parameters begin at index 3.
    Params p(e.head, 3);
    // There is no id to seed the noise with, so the CRC of the name is used: the same name gives
    // the same noise on every build, and differently named samples differ.
    Sound sound = _Synthesize(e.head, 2, p, R2BUILD_MENU_RATE, Crc32(e.name().data(), e.name().size()));
    p.finish();
    // Stricter than in a bank: a name already in the archive is refused even if the sound would be
    // the same.
    if (archive.find(e.name()))
        throw DescError(e.head.where, "object " + e.name() + " is already made");
    archive.object(e.name(), _SampleObject(sound.samples));
}

// One field of a truck tuning record: its name, one value (a float) or three (a vector), and where it stands.
struct TuningField
{
    // Looked up by exact name when a truck's own line replaces a value of the base.
    std::string name;
    std::vector<float> values;
    std::string where;
};

// A tuning field line "NAME VALUE" or "NAME X Y Z".
static TuningField _TuningField(const DescLine& l)
{
    // The name and one value make 2 words, the name and a vector 4. Refusing 3 words and
    // everything else guarantees that values holds one or three floats, which _MakeTruckPhys
    // relies on when it writes them.
    if (l.words.size() != 2 && l.words.size() != 4)
        throw DescError(l.where, "a tuning field is NAME VALUE or NAME X Y Z");
    TuningField f{l.words[0], {}, l.where};
    for (size_t i = 1; i < l.words.size(); i++)
        f.values.push_back((float)ParseNumber(l.words[i], l.where));
    return f;
}

// The fields of a tuning base file, in order; each name once.
static std::vector<TuningField> _ReadTuningBase(const std::string& path, const std::string& where)
{
    std::ifstream in(path);
    if (!in)
        throw DescError(where, "cannot read " + path);
    std::vector<TuningField> fields;
    std::set<std::string> names;
    // The base file goes through the same line reader as a description, so comments, quotes and
    // blank lines work alike. Indentation has no meaning in it.
    for (const auto& [l, indented] : _Lines(in, path))
    {
        fields.push_back(_TuningField(l));
        // A repeated name would make it unclear which field a truck's line replaces, because the
        // search there stops at the first match.
        if (!names.insert(l.words[0]).second)
            throw DescError(l.where, l.words[0] + " given twice");
    }
    return fields;
}

// truckphys NAME base=FILE: a truck's tagged tuning record holding every field of the base file, in its
// order, with the values of the body's lines "FIELD VALUE..." in place of the base's.
static void _MakeTruckPhys(const Entry& e, Archive& archive, SideFiles&)
{
    Params head(e.head, 2);
    // A relative base is taken from the folder of the description that holds the entry, not from
    // the program's working folder, so a description can be built from anywhere.
    std::filesystem::path base(head.text("base"));
    head.finish();
    std::vector<TuningField> fields = _ReadTuningBase(
        base.is_absolute() ? base.string() : (std::filesystem::path(e.dir) / base).string(), e.head.where);
    // Names already replaced by this entry, so that a second line for the same field is an error
    // instead of silently winning.
    std::set<std::string> changed;
    for (const DescLine& l : e.body)
    {
        TuningField f = _TuningField(l);
        auto it = std::find_if(fields.begin(), fields.end(),
                               [&](const TuningField& b) { return b.name == f.name; });
        // A truck can change fields but not add them; this also catches misspelled names, which
        // would otherwise have no effect.
        if (it == fields.end())
            throw DescError(l.where, f.name + " is not a field of the base");
        // The base decides the shape of a field: one value cannot replace a vector, nor three a
        // single float. The size is compared first, and only a fitting line enters its name into
        // changed.
        if (it->values.size() != f.values.size() || !changed.insert(f.name).second)
            throw DescError(l.where,
                            f.name + " takes " + std::to_string(it->values.size()) + " value(s), once");
        // Only the values change. Name and place stay those of the base, so every truck's record
        // has the same fields in the same order.
        it->values = f.values;
    }
    Tagged t;
    t.record();
    // A single value is written as a float, anything else as a vector. Reading values[2] is in
    // range because _TuningField lets through one or three values only.
    for (const TuningField& f : fields)
        f.values.size() == 1 ? t.f(f.name, f.values[0])
                             : t.vec3(f.name, f.values[0], f.values[1], f.values[2]);
    archive.tagged(e.name(), t);
}

// truckanim NAME: a truck's animation data holding its four wheels, from the body's lines
// "wheel N X Y Z radius= width= up= down=" (N 0..3: 0 and 1 front, 2 and 3 rear, 1 and 2 on +x), as the
// truck generator writes it, without the axles and the body.
static void _MakeTruckAnim(const Entry& e, Archive& archive, SideFiles&)
{
    _NoHeadParams(e);
    truckgen::Wheels wheels{};
    // Set by ParseWheel as it fills the wheels; a wheel left out would otherwise be written with
    // the zeros that wheels starts from.
    std::array<bool, 4> seen{};
    for (const DescLine& l : e.body)
        truckgen::ParseWheel(l, wheels, seen);
    // The body lines may come in any order, so the check waits until all of them are read.
    if (std::count(seen.begin(), seen.end(), true) != 4)
        throw DescError(e.head.where, "truck animation needs wheels 0-3");
    archive.object(e.name(), truckgen::AnimData(wheels, false));
}

// world NAME ...: a generated loop track's world block (an H name) with the scenery the parameters ask for
// and the textures and meshes it uses; a sector parameter counts from 0, -1 leaves the part out.
static void _MakeWorld(const Entry& e, Archive& archive, SideFiles&)
{
    if (!e.body.empty())
        throw DescError(e.body[0].where, "a world has no body lines");
    if (e.name()[0] != 'H')
        throw DescError(e.head.where, "a world block's name begins with H");
    Params p(e.head, 2);
    worldgen::World w;
    // A negative count keeps its sign through the casts and then fails the test for at least 3
    // sectors.
    w.sectors = (int)p.integer("sectors", (uint32_t)w.sectors);
    w.radius = (float)p.number("radius", w.radius);
    w.width = (float)p.number("width", w.width);
    w.fenceSectors = (int)p.integer("fence", 0);
    // Reads one sector parameter. It compares with w.sectors and so may only be called after that
    // has been read. With 8 sectors, 0 to 7 name a sector, and -1, which is also the default,
    // leaves the part out.
    auto sector = [&](const char* key)
    {
        int s = (int)p.number(key, -1);
        if (s < -1 || s >= w.sectors)
            throw DescError(e.head.where,
                            std::string(key) + " is a sector 0-" + std::to_string(w.sectors - 1));
        return s;
    };
    w.lightSector = sector("light");
    w.crateSector = sector("crate");
    w.glassSector = sector("glass");
    w.fogEdge = sector("fog"); // a loop has an edge before each sector
    p.finish();
    // These checks follow finish, so a misspelled parameter is reported before a value out of
    // range.
    if (w.sectors < 3 || w.sectors > 256 || w.fenceSectors > w.sectors)
        throw DescError(e.head.where, "a world has 3-256 sectors, and fence at most as many");
    // width must be smaller than radius and above 0, which also makes radius positive without a
    // test of its own.
    if (!(w.radius > w.width && w.width > 0))
        throw DescError(e.head.where, "width is above 0 and radius above width");
    worldgen::Write(archive, e.name(), w);
}

// skydome NAME texture=T [radius=] [rings=] [segments=] [lowest=]: the sky's dome mesh (a G name) and its
// shading texture.
static void _MakeSkyDome(const Entry& e, Archive& archive, SideFiles&)
{
    if (!e.body.empty())
        throw DescError(e.body[0].where, "a sky dome has no body lines");
    if (e.name()[0] != 'G')
        throw DescError(e.head.where, "a sky dome's name begins with G");
    Params p(e.head, 2);
    skygen::Dome d;
    // The texture has no default, so an entry without texture= is refused here. The dome's other
    // settings start from the initial values of skygen::Dome.
    d.texture = p.text("texture");
    d.radius = (float)p.number("radius", d.radius);
    d.rings = (int)p.integer("rings", (uint32_t)d.rings);
    d.segments = (int)p.integer("segments", (uint32_t)d.segments);
    d.lowest = (float)p.number("lowest", d.lowest);
    p.finish();
    if (d.texture.empty() || d.texture[0] != 'T')
        throw DescError(e.head.where, "texture names a T texture");
    // rings and segments are signed here, so a negative number fails the lower limits. lowest
    // excludes both 0 and 180 degrees.
    if (!(d.radius > 0) || d.rings < 1 || d.rings > 32 || d.segments < 3 || d.segments > 64 ||
        !(d.lowest > 0 && d.lowest < 180))
        throw DescError(
            e.head.where,
            "radius is above 0, rings 1-32, segments 3-64 and lowest 0-180 degrees from the zenith");
    skygen::WriteDome(archive, e.name(), d);
}

// block NAME size=X,Y,Z [colour=R,G,B]: a loose part's model (a G name): one box of one colour about its
// centre, with its bounding sphere as the collision sphere.
static void _MakeBlock(const Entry& e, Archive& archive, SideFiles&)
{
    if (!e.body.empty())
        throw DescError(e.body[0].where, "a block has no body lines");
    if (e.name()[0] != 'G')
        throw DescError(e.head.where, "a block's name begins with G");
    Params p(e.head, 2);
    std::vector<double> size = p.numbers("size");
    // Without colour= the block is a middle grey.
    std::vector<double> colour = p.has("colour") ? p.numbers("colour") : std::vector<double>{0.5, 0.5, 0.5};
    p.finish();
    if (size.size() != 3 || colour.size() != 3)
        throw DescError(e.head.where, "size is X,Y,Z and colour R,G,B");
    // A size of 0 would flatten the box and a negative one would swap its opposite corners, so
    // both are refused.
    for (double v : size)
        if (!(v > 0 && v <= 100))
            throw DescError(e.head.where, "each size is above 0 and at most 100 feet");
    // Unlike the sizes, colour parts may be 0: black is a valid colour.
    for (double v : colour)
        if (!(v >= 0 && v <= 1))
            throw DescError(e.head.where, "each colour is 0-1");
    meshgen::Mesh m;
    m.materials.push_back({0, "", (float)colour[0], (float)colour[1], (float)colour[2], 1, 0, 0, 0, 1});
    m.groups.resize(1);
    m.groups[0].id = 1;
    // Half sizes, because the box is centred on the origin: size=2,4,6 gives corners at -1,-2,-3
    // and 1,2,3.
    const float x = (float)size[0] / 2, y = (float)size[1] / 2, z = (float)size[2] / 2;
    meshgen::AddBox(m.groups[0], 0, {-x, -y, -z}, {x, y, z});
    // Worked out from the mesh itself, so it has to follow AddBox; before that, the group has no
    // box to enclose.
    m.spheres.push_back(meshgen::BoundingSphere(m, 0));
    meshgen::Write(archive, e.name(), m);
}

// skytexture NAME picture=P [size=64] [colour=R,G,B] [seed=N]: one of the sky's pictures as a T texture, or
// as an M texture with its mip chain.
static void _MakeSkyTexture(const Entry& e, Archive& archive, SideFiles&)
{
    if (!e.body.empty())
        throw DescError(e.body[0].where, "a sky texture has no body lines");
    // The first letter decides the form as well as the name: it is handed on to PictureTexels,
    // which adds the mip chain for an M.
    const char kind = e.name()[0];
    if (kind != 'T' && kind != 'M')
        throw DescError(e.head.where, "a sky texture's name begins with T or M");
    // clang-format off
    static const struct { const char* name; skygen::Picture picture; } kPictures[] = {
        {"sun", skygen::Picture::Sun}, {"glow", skygen::Picture::Glow}, {"ring", skygen::Picture::Ring},
        {"spot", skygen::Picture::Spot}, {"clouds", skygen::Picture::Clouds},
    };
    // clang-format on
    Params p(e.head, 2);
    std::string picture = p.text("picture");
    uint32_t size = p.integer("size", 64);
    std::vector<double> colour = p.has("colour") ? p.numbers("colour") : std::vector<double>{1, 1, 1};
    // The seed is fixed at 1 unless given, so repeated builds draw the same picture.
    uint32_t seed = p.integer("seed", 1);
    p.finish();
    const auto* row = std::find_if(std::begin(kPictures), std::end(kPictures),
                                   [&](const auto& r) { return picture == r.name; });
    // Must come before row is used below, since an unknown name leaves it pointing past the table.
    if (row == std::end(kPictures))
        throw DescError(e.head.where, "picture is sun, glow, ring, spot or clouds");
    // A power of two has a single bit set, so size & (size - 1) is 0: 64 & 63 gives 0, while 96 &
    // 95 gives 64 and is refused.
    if (size < 8 || size > 256 || (size & (size - 1)))
        throw DescError(e.head.where, "size is a power of two 8-256");
    // The count is tested first; only a list of three in range may be indexed below. The default
    // of three ones is white.
    if (colour.size() != 3 ||
        std::any_of(colour.begin(), colour.end(), [](double c) { return c < 0 || c > 1; }))
        throw DescError(e.head.where, "colour is three values 0-1");
    // The texture is square, and the same size goes to the archive and to the drawing, so the
    // texels match the dimensions they are stored with.
    archive.texture(e.name(), size, size, R2BUILD_TEXFMT_ARGB_4444,
                    skygen::PictureTexels(row->picture, kind, size,
                                          {(float)colour[0], (float)colour[1], (float)colour[2]}, seed));
}

// clang-format off
const GeneratorDef kGenerators[] = {
    {"tagged", _MakeTagged,
     "tagged NAME\n"
     "    record [KEY]                 starts a record (key NO_KEY by default)\n"
     "    TAG TYPE VALUE...            an item: string, int, float, vec2, vec3, mat3, mat4"},
    {"soundprofile", _MakeSoundProfile,
     "soundprofile NAME               a sound volume profile\n"
     "    volumes MAIN C0 .. C6        main and category 0-6 volumes at full scale (0-255)\n"
     "    floors MAIN C0 .. C6         the same at the operator's volume 0\n"
     "    microphone RADIUS FRONT REAR the default microphone\n"
     "    [spare N] [flags N]"},
    {"samplebank", _MakeSampleBank,
     "samplebank NAME [rate=HZ]       a sample list and its sample objects (rate 22050 by default)\n"
     "    ID tone hz= ms=              a sine tone\n"
     "    ID sweep from= to= ms=       a sine gliding from one frequency to another\n"
     "    ID notes hz=A,B,.. ms=       sine notes of ms each, one after another\n"
     "    ID noise ms= [lowpass=] [seed=]  white or low-passed noise\n"
     "    ID engine hz= ms=            an engine-like hum that loops without a seam\n"
     "    each also [amp=0..1] [drive=0..20] [decay=PER_SECOND] [rate=HZ] [desc=TEXT] [loop]\n"
     "                                 (drive: a soft limit that raises the quieter parts toward the peaks)"},
    {"font", _MakeFont,
     "font NAME face=FILE [size=40] [baseline=35] [accents=FILE]\n"
     "                                the game font's 256x256 texture drawn from a scalable font file into\n"
     "                                the glyph table's cells; accents= also writes the accent image beside\n"
     "                                the archive"},
    {"sample", _MakeSample,
     "sample NAME SYNTH key=value...  one sample object named NAME (an S name), no list: a sound as in a\n"
     "                                sample bank, at 44100 Hz by default; [amp=] [drive=] [decay=] [rate=]\n"
     "                                [loop]"},
    {"truckphys", _MakeTruckPhys,
     "truckphys NAME base=FILE        a truck's tuning record: every field of FILE (lines NAME VALUE or\n"
     "                                NAME X Y Z, read beside the description), in its order\n"
     "    FIELD VALUE...               the truck's own value of a field"},
    {"truckanim", _MakeTruckAnim,
     "truckanim NAME                  a truck's animation data: its four wheels and their suspension\n"
     "    wheel N X Y Z radius= width= up= down=   wheel 0-3 (0, 1 front; 1, 2 on +x) at its pivot; up and\n"
     "                                down: travel in feet at suspension -1 and +1"},
    {"truck", truckgen::MakeTruck,
     "truck STEM id=C flame=XYZ tire=T paint=BODY/TRIM[,..] [style=pickup|wagon|buggy|hotrod] [ride=] [height=]\n"
     "      [cab=FRONT,BACK] [cabh=] [nose=] [tail=] [width=] [engine=0-2] [pitch=0-255]\n"
     "    wheel N X Y Z radius= width= up= down=   wheels 0-3 as for truckanim\n"
     "                                a truck's models (each paint: full, low detail, wreck), animation data,\n"
     "                                shadow, sounds, cameras and flame frames, named from its stem"},
    {"trucktire", truckgen::MakeTire,
     "trucktire NAME [pattern=0-3]    a tyre texture and its blurred companion"},
    {"truckmud", truckgen::MakeMud, "truckmud NAME                   the mud texture thrown onto the trucks"},
    {"flametrail", truckgen::MakeFlameTrail,
     "flametrail NAME                 the ten flame-trail frames, NAME's last character 0-9"},
    {"predictions", truckgen::MakePredictions,
     "predictions XVD [step=10] [settings=4] speeds=V,..\n"
     "    MODEL                        a truck of the game's truck table, by its model's name\n"
     "                                the computer drivers' prediction data of each truck (XVD and its model's\n"
     "                                name from the fourth character): driven with the physics on a flat plane\n"
     "                                of ground type 0 at each speed (ft/s) with each steering setting, sampled\n"
     "                                every step degrees of its turn; after the trucks' tuning records, models,\n"
     "                                animation data and the default surfaces D_TSURFACE0"},
    {"world", _MakeWorld,
     "world NAME [sectors=8] [radius=200] [width=40] [fence=N] [light=S] [crate=S] [glass=S] [fog=S]\n"
     "                                a generated loop track's world block (an H name): a fence along the\n"
     "                                first N sectors, a terrain light, a crate, a glass panel in sector S,\n"
     "                                fog on the edge before sector S; with their textures and meshes"},
    {"block", _MakeBlock,
     "block NAME size=X,Y,Z [colour=R,G,B]\n"
     "                                a loose part's model (a G name): one box of one colour about its\n"
     "                                centre, its bounding sphere the collision sphere"},
    {"skydome", _MakeSkyDome,
     "skydome NAME texture=T [radius=1000] [rings=8] [segments=16] [lowest=100]\n"
     "                                the sky's dome (a G name): rings from the zenith down to lowest degrees,\n"
     "                                facing inward, shaded by its texture T from the zenith to the horizon"},
    {"skytexture", _MakeSkyTexture,
     "skytexture NAME picture=sun|glow|ring|spot|clouds [size=64] [colour=R,G,B] [seed=1]\n"
     "                                a picture of the sky as a square ARGB 4444 texture (a T name) or with its\n"
     "                                mip chain (an M name): a sun, lens-flare sprites, or clouds that tile"},
    {"racertags", taggen::Make,
     "racertags NAME [team]           the racer-tag texture (a T name): sixteen 64 x 64 cells, units in both\n"
     "                                colours, blink cells, computer trucks, the flag carrier, edge arrows"},
    {"texture", texgen::Make,
     "texture NAME pattern=P [size=64] [height=] [colour=R,G,B] [accent=R,G,B] [seed=1] [frame=0]\n"
     "                                a texture drawn at build time (a T name, or M with its mip chain); P is\n"
     "                                asphalt, dirt, mud, gravel, water, ground, blocks, rock, planks, fence,\n"
     "                                chequer or foliage"},
    {"track", trackgen::Make,
     "track NAME letter=L [mirror=NAME] [sector=50] [width=40] [wallheight=6] [ground=asphalt] [grip=1]\n"
     "                                a track's world block (and its mirror's) from its centre line, and the\n"
     "                                letter's surfaces, checkpoints and cameras; positions count control points\n"
     "      [scale=1] [lapline=X,Y,Z [heading=DEG]]   the drawing scaled about point 0 (the sector length and the\n"
     "                                feet between scenery and lamps too), point 0 put at the lap line, the loop\n"
     "                                turned to run along the heading there (degrees from +z toward +x)\n"
     "    point X Z [width=] [bank=DEG] [height=]   the centre line, closing into a loop at point 0 (the lap line)\n"
     "    zone FROM TO asphalt|dirt|mud|gravel|water\n"
     "    walls FROM TO left|right|both wall|fence|rock|tunnel [height=] [lamps=FEET]\n"
     "    jump AT [height=6] [ramp=60]\n"
     "    shortcut FROM TO left|right [width=30] via=X,Z,...   a branch forking from the loop and joining it,\n"
     "                                saving the racers less than 1,800 ft over the loop\n"
     "    scenery tree|rock|post|lamp|tower|tyres FROM TO left|right|both [every=80] [offset=25] [size=1]\n"
     "    textures road= dirt= mud= gravel= water= ramp= wall= rock= fence= ground= foliage= bark= banner=\n"
     "    fog [colour=R,G,B] [near=400] [far=2400]\n"
     "    light [ambient=R,G,B] [ground=R,G,B] [lamp=R,G,B] [radius=60]   the sectors' light; the ground's\n"
     "                                own (the ambient unless given), 0,0,0 where the sky lights the track\n"
     "    water [puddles=AT,..] [lake=AT,ACROSS,MODE] [falls=AT,..] [clouds=N]   puddles across the road, a lake,\n"
     "                                waterfalls over the walls (left with mist, then right as a curtain), clouds"},
    {"soundlist", trackgen::MakeSoundList,
     "soundlist NAME files=LIST,... [music=ID:VOL:PITCH:PRIORITY,...] [voices=...]\n"
     "                                a track's sound list: the sample lists it loads, its music and voices"},
    {"movie", moviegen::Make,
     "movie FILE scene=road|flag|hills [bits=16] [seconds=4] [sound=drive|fanfare|cruise|none]\n"
     "                                an attract movie written beside the archive: its pictures drawn (8-bit\n"
     "                                palettised or 16-bit, a new one every third frame), its sound synthesized"},
    {"demoscript", demogen::Make,
     "demoscript ONAME world=HNAME [seconds=50] [speed=80] [drive=1]\n"
     "                                a demo race's camera script for a world block a track entry wrote before:\n"
     "                                racers followed, turns ahead of the leaders (a demo truck driven round\n"
     "                                the world at up to speed ft/s, after the trucks and surfaces; drive=0: at\n"
     "                                a steady speed), and the signals for the boards, a freeze, the all-out\n"
     "                                drivers and the slogans"},
    {"demoaim", demoaim::Make,
     "demoaim NAME [check=1]\n"
     "                                after every object a demo race loads: each demo script's race run\n"
     "                                through the game, undrawn, and the script's turn shots aimed at where its\n"
     "                                trucks are at the cuts; check=1 runs the races again on the aimed scripts\n"
     "                                and fails when a cut finds no truck near the turn"},
    {"picture", picgen::MakePicture,
     "picture NAME size=W,H [tiles=NAME,..] [national] [face=FILE]\n"
     "                                a picture (a T name, ARGB 4444, row 0 at the top) drawn from layers;\n"
     "                                tiles: drawn two W x H tiles wide (one more name) or two by two (three)\n"
     "                                national also writes it in German, French, Italian and Spanish\n"
     "                                (character 2 G, F, I, S) from the texts' de= fr= it= es=\n"
     "    fill COLOUR | gradient TOP BOTTOM [across] | frame WIDTH COLOUR | bar X Y W H COLOUR\n"
     "    disc X Y R COLOUR | ring X Y R WIDTH COLOUR | arrow X Y SIZE left|right|up|down COLOUR\n"
     "    text X Y SIZE COLOUR \"WORDS\" [left] [shadow=COLOUR] [de= fr= it= es=]\n"
     "                                colours RRGGBB or AARRGGBB; text centred on X, Y unless left"},
    {"glyphmodel", picgen::MakeGlyphModel,
     "glyphmodel NAME symbol=C [height=3.2] [depth=0.6] [colour=RRGGBB] [face=FILE]\n"
     "                                a symbol of the font built of blocks (a G name), facing +y, standing on z 0"},
    {"tyre", picgen::MakeTyre,
     "tyre NAME [radius=4.9] [height=3] [segments=32] [colour=RRGGBB]\n"
     "                                a tyre lying on its side (a G name), its axis along y"},
    {"modelcopy", picgen::MakeModelCopy,
     "modelcopy NAME from=OTHER       a copy of a G model made earlier, under another name"},
    {"script", picgen::MakeScript,
     "script NAME file=FILE           a text object (an X name) read from a plain-text file beside the\n"
     "                                description"},
    {nullptr, nullptr, nullptr},
};
// clang-format on
} // namespace r2gen
