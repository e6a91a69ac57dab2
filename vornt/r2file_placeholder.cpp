// Stand-in for opening the data archive until the archive reader exists.
#include "vornt/r2file.h"

// PLACEHOLDER: the archive reader opens the archive through the platform's drives and reads its directory.
int r2file_OpenForRead(const char* name)
{
    (void)name;
    return 1;
}
