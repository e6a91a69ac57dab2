// Runs the cabinet program for end-to-end tests and reads its power-off line.
#pragma once

#include "platform/hw/iob.h"
#include "testsupport/runprogram.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

struct RunResult
{
    int status;
    std::string output;
};

// The cabinet program of this build.
inline std::string CabinetProgram()
{
    return std::string(TRELVANE_BINARY_DIR) + "/cabinet/cabinet";
}

// Runs the cabinet in the root folder root, the command behind prefix (e.g. "env -u DISPLAY ").
inline RunResult RunCabinetIn(const std::string& root, const std::string& args,
                              const std::string& prefix = "")
{
    // Cabinets on one host share its ports: each run takes loopback addresses of its own, so tests running
    // side by side do not take each other's.
    unsigned pid = (unsigned)getpid();
    std::string net = "127." + std::to_string(1 + pid % 250) + "." + std::to_string(pid / 250 % 250) + ".%d";
    RunResult r = {-1, ""};
    r.status = RunProgram(
        prefix + CabinetProgram() + " --root '" + root + "' --net-pattern " + net + " " + args, &r.output);
    return r;
}

// Runs the cabinet in a fresh root folder, its I/O board's EEPROM file given when eeprom is not empty.
inline RunResult RunCabinet(const std::string& args, const std::string& eeprom = "",
                            const std::string& prefix = "")
{
    std::string root = (std::filesystem::temp_directory_path() / "trelvane-cabinet-XXXXXX").string();
    if (!mkdtemp(root.data()))
        return {-1, "mkdtemp failed"};
    if (!eeprom.empty())
        std::ofstream(root + "/" IOB_EEPROM_FILE, std::ios::binary) << eeprom;
    RunResult r = RunCabinetIn(root, args, prefix);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return r;
}

// The figures of the power-off line: passes, frames, the code checksum and the archive checksum.
struct PowerOff
{
    unsigned passes = 0, frames = 0, checksum = 0, archive = 0;
    bool found = false;
};

inline PowerOff ReadPowerOff(const std::string& output)
{
    PowerOff p;
    size_t at = output.find("power-off after ");
    p.found =
        at != std::string::npos &&
        sscanf(output.c_str() + at,
               "power-off after %u passes of the cycle and %u frames; code checksum %x, archive checksum %x",
               &p.passes, &p.frames, &p.checksum, &p.archive) == 4;
    return p;
}
