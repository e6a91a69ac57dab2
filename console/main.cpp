// The program's entry: starts the game thread and then only sleeps.
#include "console/main.h"

HANDLE main_threadHandles[MAIN_MAX_THREADS];
int main_numThreadHandles;

#define MAIN2_STACK_SIZE 0x80000

void main_AddThreadHandle(HANDLE thread)
{
    if (main_numThreadHandles < MAIN_MAX_THREADS)
        main_threadHandles[main_numThreadHandles++] = thread;
}

int main_Start(void)
{
    main_numThreadHandles = 0;
    uintptr_t thread = _beginthread(main2, MAIN2_STACK_SIZE, nullptr);
    if (thread != (uintptr_t)-1)
    {
        main_AddThreadHandle((HANDLE)thread);
        plat_SetThreadName((HANDLE)thread, "main2");
    }
    Sleep(INFINITE);
    return 0;
}
