// Runs the cabinet program for end-to-end tests and reads its power-off line.
#pragma once

#include "platform/hw/iob.h"
#include "testsupport/buildpaths.h"
#include "testsupport/runprogram.h"
#include "testsupport/temproot.h"
#include "tools/r2gen.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

struct RunResult
{
    int status;
    std::string output;
    std::string eeprom;             // the I/O board's EEPROM file after the run (RunCabinet only)
    std::vector<std::string> shots; // the pictures in <root>/shots after the run (RunCabinet only)
};

// A fresh root folder for one run, removed afterwards.
struct RunRoot
{
    std::string path = (std::filesystem::temp_directory_path() / "trelvane-run-XXXXXX").string();
    RunRoot()
    {
        if (!mkdtemp(path.data()))
            path.clear();
    }
    ~RunRoot()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// Writes a script file for --script in the temporary folder and returns its path.
inline std::string WriteScript(const std::string& name, const std::string& text)
{
    // The process id keeps the scripts of test runs side by side apart.
    std::string path =
        (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "-" + name)).string();
    std::ofstream(path) << text;
    return path;
}

// Writes an archive of one tagged record ("D_GAME_DATA") and nothing else, no sample banks, trucks or tracks,
// into the root's drive folder as name, for --archive; returns its host path.
inline std::string WriteBareArchive(const TempRoot& root, const char* drive, const char* name)
{
    r2gen::Archive bare;
    bare.tagged("D_GAME_DATA", r2gen::Tagged().record().i("MAIN_VOLUME", 200));
    const std::string path = root.host(drive, name);
    bare.write(path);
    return path;
}

// The cabinet program of this build.
inline std::string CabinetProgram()
{
    return buildpaths_Binary("cabinet/cabinet");
}

// The host seconds a cabinet run of args may take before it is ended as hung: generous for a slow build on a
// busy host, from the cabinet time its --seconds or --frames give (a run with neither gets RunProgram's).
inline int CabinetBoundSeconds(const std::string& args)
{
    double cabinetSeconds = 0.0;
    size_t at = args.find("--seconds ");
    if (at != std::string::npos)
        cabinetSeconds = atof(args.c_str() + at + 10);
    else if ((at = args.find("--frames ")) != std::string::npos)
        cabinetSeconds = atof(args.c_str() + at + 9) / 30.0;
    return cabinetSeconds > 0.0 ? 120 + (int)(6.0 * cabinetSeconds) : RUNPROGRAM_DEFAULT_SECONDS;
}

// Runs the cabinet in the root folder root, the command behind prefix (e.g. "env -u DISPLAY "); a shell
// command beside runs next to the cabinet, whose process is $p and root folder $r (e.g. "sleep 1; kill $p").
inline RunResult RunCabinetIn(const std::string& root, const std::string& args,
                              const std::string& prefix = "", const std::string& beside = "")
{
    // Cabinets on one host share its ports: each run takes loopback addresses of its own, so tests running
    // side by side do not take each other's.
    unsigned pid = (unsigned)getpid();
    std::string net = "127." + std::to_string(1 + pid % 250) + "." + std::to_string(pid / 250 % 250) + ".%d";
    std::string command =
        prefix + CabinetProgram() + " --root '" + root + "' --net-pattern " + net + " " + args;
    if (!beside.empty())
        command = "r='" + root + "'; " + command + " 2>&1 & p=$!; " + beside + "; wait $p";
    RunResult r = {-1, "", "", {}};
    r.status = RunProgram(command, &r.output, CabinetBoundSeconds(args));
    return r;
}

// Runs the cabinet in a fresh root folder, its I/O board's EEPROM file given when eeprom is not empty, and
// collects the EEPROM file and the pictures the run left.
inline RunResult RunCabinet(const std::string& args, const std::string& eeprom = "",
                            const std::string& prefix = "", const std::string& beside = "")
{
    std::string root = (std::filesystem::temp_directory_path() / "trelvane-cabinet-XXXXXX").string();
    if (!mkdtemp(root.data()))
        return {-1, "mkdtemp failed", "", {}};
    if (!eeprom.empty())
        std::ofstream(root + "/" IOB_EEPROM_FILE, std::ios::binary) << eeprom;
    RunResult r = RunCabinetIn(root, args, prefix, beside);
    std::ifstream f(root + "/" IOB_EEPROM_FILE, std::ios::binary);
    r.eeprom.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    std::error_code ec;
    for (const auto& shot : std::filesystem::directory_iterator(root + "/shots", ec))
        r.shots.push_back(shot.path().filename().string());
    std::filesystem::remove_all(root, ec);
    return r;
}

// The figures of the power-off line: frames shown, the game loop's frames, the games that ended in the
// operator menus, the code checksum and the archive checksum.
struct PowerOff
{
    unsigned shown = 0, frames = 0, passes = 0, checksum = 0, archive = 0;
    bool found = false;
};

inline PowerOff ReadPowerOff(const std::string& output)
{
    PowerOff p;
    size_t at = output.find("power-off after ");
    p.found =
        at != std::string::npos &&
        sscanf(
            output.c_str() + at,
            "power-off after %u frames shown (the pictures' numbers), %u of them the game loop's; %u games "
            "ended in the operator menus; code checksum %x, archive checksum %x",
            &p.shown, &p.frames, &p.passes, &p.checksum, &p.archive) == 5;
    return p;
}

// The pixels of a PNG file as RGB rows, top row first; empty when it cannot be read.
inline std::vector<uint8_t> ReadPng(const std::string& path, unsigned* width, unsigned* height)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return {};
    *width = image.width;
    *height = image.height;
    return rgb;
}

// The coins of the left slot in an audits file: the first five-word array of the system statistics (the
// record database writes each array as "_int", 1, its count, 4 and its words); 0xFFFFFFFF when not found.
inline unsigned AuditsLeftSlotCoins(const std::string& file)
{
    static const char kArray[] = {'_', 'i', 'n', 't', 1, 0, 0, 0, 5, 0, 0, 0, 4, 0, 0, 0};
    const size_t system = file.find("Syst");
    const size_t at =
        system == std::string::npos ? system : file.find(std::string(kArray, sizeof kArray), system);
    if (at == std::string::npos || file.size() < at + sizeof kArray + 4)
        return 0xFFFFFFFFu;
    const size_t v = at + sizeof kArray;
    return (unsigned char)file[v] | (unsigned char)file[v + 1] << 8 | (unsigned char)file[v + 2] << 16 |
           (unsigned)(unsigned char)file[v + 3] << 24;
}
