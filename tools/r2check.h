// Archive checker: lists a data archive and checks it against the format, without the game's reader.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace r2gen
{
struct CheckOptions
{
    bool listRefs = false;    // print each object's references
    bool listTagged = false;  // print the items of tagged-record objects
    bool quiet = false;       // print only findings and the summary
    bool listScripts = false; // print the keyframes of demo scripts (O objects)
};

struct CheckReport
{
    int errors = 0;        // breaks the format or the game's reader
    int warnings = 0;      // readable, but not what the writer produces
    int missingRefs = 0;   // references to names the archive lacks (the loader patches 0)
    int used = 0;          // objects
    int slots = 0;         // directory entries, used and empty
    uint32_t checksum = 0; // the directory checksum
};

// Lists the archive at hostPath to out and checks header, directory, every image, reference, tagged-record
// stream and demo script (its size 4 + 152 x count, frames ascending to ten minutes, floats finite); findings
// are lines starting "error: " or "warning: ".
CheckReport CheckArchive(const std::string& hostPath, std::ostream& out, const CheckOptions& options = {});
} // namespace r2gen
