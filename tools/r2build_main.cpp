// r2build: writes a data archive from its text description.
#include "tools/r2build.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

// Writes bytes to a host file; throws std::runtime_error when it cannot.
static void _WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Binary mode keeps the bytes as they are on platforms that translate line ends, and an
    // existing file at path is emptied first.
    FILE* f = fopen(path.c_str(), "wb");
    bool ok = f && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write. The result of fclose counts too, because
    // buffered bytes may only fail to reach the disk at that point.
    if (f)
        ok = fclose(f) == 0 && ok;
    if (!ok)
        throw std::runtime_error("cannot write " + path);
}

// Hands status back so that main can print and return in one statement: 0 with stdout for --help,
// 2 with stderr for bad usage.
static int _Usage(FILE* out, int status)
{
    fprintf(out, "usage: r2build DESCRIPTION -o ARCHIVE\n"
                 "Writes the data archive that the description names, the same bytes on every run, and\n"
                 "the files its entries put beside it (a font's accent image).\n"
                 "Exit status 0 when it was written, 1 when it was not (a fault in the description or the\n"
                 "file), 2 for bad usage.\n\n"
                 "A description is lines of words; '#' starts a comment and double quotes keep spaces.\n"
                 "An entry starts at the left margin with KIND NAME [key=value ...]; the indented lines\n"
                 "below it are its body. \"include FILE\" reads another description. The kinds:\n\n");
    for (const r2gen::GeneratorDef* def = r2gen::kGenerators; def->kind; def++)
        fprintf(out, "%s\n\n", def->usage);
    return status;
}

int main(int argc, char** argv)
{
    const char* description = nullptr;
    const char* output = nullptr;
    for (int i = 1; i < argc; i++)
    {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0)
            return _Usage(stdout, 0);
        // A second -o, or one with no word after it, fails this test, and its leading dash fails
        // the next one, so it ends in the usage text.
        if (strcmp(argv[i], "-o") == 0 && i + 1 < argc && !output)
            output = argv[++i];
        else if (argv[i][0] != '-' && !description)
            description = argv[i];
        else
            return _Usage(stderr, 2);
    }
    if (!description || !output)
        return _Usage(stderr, 2);

    // Each file is written beside its target and renamed over it, so that a failed run leaves no half file.
    std::vector<std::string> partials;
    // The whole image is built in memory before any file is opened, so a fault in the description
    // leaves the disk untouched.
    try
    {
        r2gen::Archive archive;
        r2gen::SideFiles files;
        r2gen::BuildEntries(r2gen::ReadDescription(description), archive, files);
        r2gen::Image image = archive.build();
        // For a bare file name the parent path is empty, and folder / name is then just name, in
        // the current directory.
        const std::filesystem::path folder = std::filesystem::path(output).parent_path();
        for (const auto& [name, bytes] : files)
        {
            std::string target = (folder / name).string();
            // Noted before the write starts, so that the handler below also removes a file that
            // was only partly written.
            partials.push_back(target + ".partial");
            _WriteFile(partials.back(), bytes);
            std::filesystem::rename(partials.back(), target);
            printf("r2build: %s: %zu bytes\n", target.c_str(), bytes.size());
        }
        // The archive goes last, so a new one appears only once its side files are in place.
        partials.push_back(std::string(output) + ".partial");
        image.write(partials.back());
        std::filesystem::rename(partials.back(), output);
        printf("r2build: %s: %zu objects, %llu bytes, checksum %08x\n", output, image.objects.size(),
               (unsigned long long)image.length, image.checksum);
    }
    catch (const std::exception& x)
    {
        // Partials already renamed are gone by now. The error_code form of remove does not throw
        // for them, nor for a file it cannot delete.
        std::error_code ec;
        for (const std::string& partial : partials)
            std::filesystem::remove(partial, ec);
        fprintf(stderr, "r2build: %s\n", x.what());
        return 1;
    }
    return 0;
}
