// PLACEHOLDER: the start-up cycle replaces this game thread; until then it idles a frame at a time.
#include "console/main.h"
#include "platform/sys/sys.h"

void main2(void*)
{
    while (!plat_PowerOffRequested())
        Sleep(33);
}
