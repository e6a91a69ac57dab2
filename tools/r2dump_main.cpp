// r2dump: lists a data archive and checks it against the format, independently of the game's reader.
#include "tools/r2check.h"

#include <cstdio>
#include <cstring>
#include <iostream>

int main(int argc, char** argv)
{
    r2gen::CheckOptions options;
    const char* path = nullptr;
    for (int i = 1; i < argc; i++)
    {
        if (strcmp(argv[i], "--refs") == 0)
            options.listRefs = true;
        else if (strcmp(argv[i], "--tagged") == 0)
            options.listTagged = true;
        else if (strcmp(argv[i], "--quiet") == 0)
            options.quiet = true;
        else if (argv[i][0] != '-' && !path)
            path = argv[i];
        else
            path = nullptr, i = argc;
    }
    if (!path)
    {
        fprintf(stderr, "usage: r2dump [--refs] [--tagged] [--quiet] ARCHIVE\n"
                        "Lists the archive's directory and checks every image, reference and tagged record.\n"
                        "Exit status 0 when no errors were found, 1 otherwise, 2 for bad usage.\n");
        return 2;
    }
    return r2gen::CheckArchive(path, std::cout, options).errors ? 1 : 0;
}
