// r2dump: lists and checks a data archive or a movie file, independently of the game's reader.
//
// r2dump: lists a data archive and checks it against the format, independently of the game's reader; or
// lists and checks a movie file.
#include "tools/omfcheck.h"
#include "tools/r2check.h"

#include <cstdio>
#include <cstring>
#include <iostream>

int main(int argc, char** argv)
{
    r2gen::CheckOptions options;
    const char* path = nullptr;
    bool movie = false, blocks = false;
    for (int i = 1; i < argc; i++)
    {
        if (strcmp(argv[i], "--refs") == 0)
            options.listRefs = true;
        else if (strcmp(argv[i], "--tagged") == 0)
            options.listTagged = true;
        else if (strcmp(argv[i], "--scripts") == 0)
            options.listScripts = true;
        else if (strcmp(argv[i], "--quiet") == 0)
            options.quiet = true;
        else if (strcmp(argv[i], "--movie") == 0)
            movie = true;
        else if (strcmp(argv[i], "--blocks") == 0)
            blocks = true;
        else if (argv[i][0] != '-' && !path)
            path = argv[i];
        else
            path = nullptr, i = argc;
    }
    if (!path)
    {
        fprintf(stderr, "usage: r2dump [--refs] [--tagged] [--scripts] [--quiet] ARCHIVE\n"
                        "       r2dump --movie [--blocks] MOVIE\n"
                        "Lists the archive's directory and checks every image, reference, tagged record and\n"
                        "demo script (--scripts lists their keyframes); or lists a movie's header, streams\n"
                        "and block table (--blocks: every block's size) and checks its size equation.\n"
                        "Exit status 0 when no errors were found, 1 otherwise, 2 for bad usage.\n");
        return 2;
    }
    if (movie)
        return omfcheck_Dump(path, std::cout, blocks).errors ? 1 : 0;
    return r2gen::CheckArchive(path, std::cout, options).errors ? 1 : 0;
}
