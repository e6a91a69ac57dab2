// The program's entry: starts the game thread and then only sleeps; the thread list and the frame count.
#include "console/main.h"

#include "platform/sys/sys.h"

HANDLE main_threadHandles[MAIN_MAX_THREADS];
int main_numThreadHandles;
unsigned Main_nFrames;
static unsigned Main_nFrameLimit;

#define MAIN2_STACK_SIZE 0x80000

void main_AddThreadHandle(HANDLE thread)
{
    if (main_numThreadHandles < MAIN_MAX_THREADS)
        main_threadHandles[main_numThreadHandles++] = thread;
}

static unsigned _Main2Thread(void* modules)
{
    main2(modules);
    return 0;
}

int main_Start(const MainModules_t* modules)
{
    main_numThreadHandles = 0;
    // Held until it is listed and named, so it is the list's first entry.
    uintptr_t thread =
        _beginthreadex(NULL, MAIN2_STACK_SIZE, _Main2Thread, (void*)modules, CREATE_SUSPENDED, NULL);
    if (thread != (uintptr_t)-1)
    {
        main_AddThreadHandle((HANDLE)thread);
        plat_SetThreadName((HANDLE)thread, "main2");
        ResumeThread((HANDLE)thread);
    }
    Sleep(INFINITE);
    return Main_pszDownReason ? 1 : 0;
}

void main_SetFrameLimit(unsigned frames)
{
    Main_nFrameLimit = frames;
}

void main_CountFrame(void)
{
    if (++Main_nFrames == Main_nFrameLimit)
        plat_RequestPowerOff();
}
