// Archive builder: builds an archive from a text description by the generator of each entry's kind.
//
// Archive builder: reads a text description of an archive's objects and hands each entry to the generator
// registered for its kind, which adds the entry's objects to an archive.
//
// A description is lines of words. '#' starts a comment; a word may hold double-quoted parts with spaces.
// An entry starts at the left margin with "KIND NAME [key=value ...]"; the indented lines below it are its
// body, read by the kind's generator. "include FILE" reads another description (relative to this one).
#pragma once

#include "tools/r2gen.h"

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace r2gen
{
// A fault in a description; the message starts with where it stands ("file:line: ").
class DescError : public std::runtime_error
{
  public:
    DescError(const std::string& where, const std::string& what) : std::runtime_error(where + ": " + what) {}
};

// One line of a description: its words and where it stands ("file:line").
struct DescLine
{
    std::vector<std::string> words;
    std::string where;
};

// Named parameters ("key=value" words) and flags (bare words) of a line; every one must be read, so that a
// misspelt key is refused rather than silently ignored.
class Params
{
  public:
    // The words of line from index first on.
    Params(const DescLine& line, size_t first);
    // True when key=value is given (the key is not marked read).
    bool has(const std::string& key) const;
    // key's value, marked read; throws DescError when key is missing.
    std::string text(const std::string& key) const;
    // key's value, marked read, or otherwise when key is missing.
    std::string text(const std::string& key, const std::string& otherwise) const;
    // key's value as a finite number (ParseNumber); throws DescError when key is missing.
    double number(const std::string& key) const;
    // key's value as a finite number, or otherwise when key is missing.
    double number(const std::string& key, double otherwise) const;
    // key's comma-separated finite numbers, at least one; throws DescError when key is missing.
    std::vector<double> numbers(const std::string& key) const;
    // key's value as a 32-bit integer (ParseInteger), or otherwise when key is missing.
    uint32_t integer(const std::string& key, uint32_t otherwise) const;
    // 1 when the bare word is present.
    bool flag(const std::string& word) const;
    // Refuses any parameter or flag that was not read.
    void finish() const;
    // Where the parameters stand ("file:line"), for messages.
    const std::string& where() const
    {
        return m_where;
    }

  private:
    std::map<std::string, std::string> m_values;
    std::set<std::string> m_flags;
    mutable std::set<std::string> m_read;
    std::string m_where;
};

// One entry: its head line "KIND NAME ..." and its body lines.
struct Entry
{
    DescLine head;
    std::vector<DescLine> body;
    std::string dir; // the folder of the description it stands in: files it names are read from there
    // The entry's kind, its head line's first word.
    const std::string& kind() const
    {
        return head.words[0];
    }
    // The entry's name, its head line's second word.
    const std::string& name() const
    {
        return head.words[1];
    }
};

// Files an entry writes beside the archive, by name (such as a font's accent image).
typedef std::map<std::string, std::vector<uint8_t>> SideFiles;

// A generator adds an entry's objects to the archive and its files to the side files; it throws DescError
// for what it cannot make.
typedef void (*Generator)(const Entry& entry, Archive& archive, SideFiles& files);

// One row of the generator table.
struct GeneratorDef
{
    const char* kind;
    Generator make;
    const char* usage; // the head line and body it reads, for --help
};

// The generator table, ended by a row with a null kind.
extern const GeneratorDef kGenerators[];

// Number words: decimal or 0x hexadecimal integers (negative ones as their 32-bit two's complement), and
// finite decimal numbers. Throw DescError naming where.
// The integer word's 32 bits; from INT32_MIN to UINT32_MAX, "0x" for hexadecimal, a leading zero not octal.
uint32_t ParseInteger(const std::string& word, const std::string& where);
// The finite number word (strtod's forms, the whole word); infinities and NaN are refused.
double ParseNumber(const std::string& word, const std::string& where);

// The entries of description text; name stands in messages, includes are read relative to dir.
std::vector<Entry> ParseDescription(const std::string& text, const std::string& name, const std::string& dir);
// The entries of the description file at path and of the files it includes.
std::vector<Entry> ReadDescription(const std::string& path);
// Adds every entry's objects to the archive and its files to the side files, in order.
void BuildEntries(const std::vector<Entry>& entries, Archive& archive, SideFiles& files);
} // namespace r2gen
