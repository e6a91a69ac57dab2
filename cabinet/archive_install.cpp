// The cabinet's data archive: found beside the program or named, compared with drive C:'s copy, installed.
#include "cabinet/archive_install.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

#define ARCHIVE_CHUNK 65536
#define ARCHIVE_NAME "pz3.r2"
#define FONT_IMAGE_NAME "NEWFONT.RAW"

// A file the build writes beside the program, as a host path; "" when the program's own path cannot be read.
static std::string _BesideProgram(const char* name)
{
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : (self.parent_path() / name).string();
}

std::string cabinet_BuiltArchive(void)
{
    return _BesideProgram(ARCHIVE_NAME);
}

std::string cabinet_BuiltFontImage(void)
{
    return _BesideProgram(FONT_IMAGE_NAME);
}

const char* const Cabinet_apszMovieFiles[CABINET_NUM_MOVIES] = {"movie2.omf", "movie3.omf", "movie4.omf"};

std::string cabinet_BuiltMovie(int i)
{
    return i >= 0 && i < CABINET_NUM_MOVIES ? _BesideProgram(Cabinet_apszMovieFiles[i]) : std::string();
}

// 1 when both files hold the same bytes.
static bool _SameBytes(const std::string& a, const std::string& b)
{
    std::error_code ea, eb;
    if (fs::file_size(a, ea) != fs::file_size(b, eb) || ea || eb)
        return false;
    FILE* fa = fopen(a.c_str(), "rb");
    FILE* fb = fopen(b.c_str(), "rb");
    bool same = fa && fb;
    std::vector<char> ba(ARCHIVE_CHUNK), bb(ARCHIVE_CHUNK);
    while (same)
    {
        size_t na = fread(ba.data(), 1, ba.size(), fa), nb = fread(bb.data(), 1, bb.size(), fb);
        same = na == nb && std::equal(ba.begin(), ba.begin() + na, bb.begin());
        if (na < ba.size())
            break;
    }
    if (fa)
        fclose(fa);
    if (fb)
        fclose(fb);
    return same;
}

// Copies from to to, leaving holes where whole chunks are zero (the archive's gap before its directory);
// false when a read or write fails.
static bool _CopySparse(const std::string& from, const std::string& to)
{
    FILE* in = fopen(from.c_str(), "rb");
    FILE* out = fopen(to.c_str(), "wb");
    bool ok = in && out;
    std::vector<char> buf(ARCHIVE_CHUNK);
    uint64_t size = 0;
    while (ok)
    {
        size_t n = fread(buf.data(), 1, buf.size(), in);
        if (n == 0)
        {
            ok = !ferror(in);
            break;
        }
        bool zero = std::all_of(buf.begin(), buf.begin() + n, [](char c) { return c == 0; });
        ok = zero ? fseeko(out, (off_t)n, SEEK_CUR) == 0 : fwrite(buf.data(), 1, n, out) == n;
        size += n;
    }
    if (in)
        fclose(in);
    if (out)
        ok = fclose(out) == 0 && ok;
    std::error_code ec;
    if (ok)
        fs::resize_file(to, size, ec); // a file ending in a hole gets its length
    return ok && !ec;
}

// Copies source over target unless target holds the same bytes, through a file beside it renamed over it:
// 0, or -2 when the copy fails; *note says what was done.
static int _Install(const std::string& source, const std::string& target, const std::string& what,
                    std::string* note)
{
    std::error_code ec;
    if (fs::exists(target, ec) && _SameBytes(source, target))
        return 0;
    std::string partial = target + ".new";
    bool ok = _CopySparse(source, partial);
    if (ok)
    {
        fs::rename(partial, target, ec);
        ok = !ec;
    }
    if (!ok)
    {
        fs::remove(partial, ec);
        *note = "cannot install " + what + " " + source + " as " + target;
        return -2;
    }
    *note = "installed " + what + " " + source + " on drive C: (" + target + ")";
    return 0;
}

int cabinet_PrepareArchive(const std::string& named, const std::string& built, const std::string& target,
                           std::string* note)
{
    note->clear();
    const std::string& source = named.empty() ? built : named;
    std::error_code ec;
    if (source.empty() || !fs::is_regular_file(source, ec))
    {
        if (!named.empty())
        {
            *note = "no data archive " + named;
            return -1;
        }
        if (!fs::exists(target, ec))
            *note = "no data archive at " + (built.empty() ? std::string("the program's folder") : built) +
                    "; the game starts without one";
        return 0;
    }
    return _Install(source, target, "the data archive", note);
}

// A file the build writes beside the program, installed when it is there.
static int _InstallBuilt(const std::string& built, const std::string& target, const std::string& what,
                         std::string* note)
{
    note->clear();
    std::error_code ec;
    if (built.empty() || !fs::is_regular_file(built, ec))
        return 0;
    return _Install(built, target, what, note);
}

int cabinet_PrepareFontImage(const std::string& built, const std::string& target, std::string* note)
{
    return _InstallBuilt(built, target, "the font's accent image", note);
}

int cabinet_PrepareMovie(const std::string& built, const std::string& target, std::string* note)
{
    return _InstallBuilt(built, target, "the movie", note);
}
