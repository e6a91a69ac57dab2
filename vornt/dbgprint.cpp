// The empty debug print: the cabinet has no place to show module chatter, so it goes nowhere.
#include "vornt/dbgprint.h"

void _printfEmpty(const char* format, ...)
{
    (void)format;
}
