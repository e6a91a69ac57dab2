// The engine's drawing modules started on a fresh software 3D board.
#include "testsupport/enginerig.h"

#include "tools/gamerig.h"

bool enginerig_Start(LowVector<unsigned char>& arena)
{
    return gamerig_StartEngine(arena);
}
