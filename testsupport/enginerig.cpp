// The engine's drawing modules started on a fresh software 3D board.
#include "testsupport/enginerig.h"

#include "gamecore/game/gameinit.h"

bool enginerig_Start(LowVector<unsigned char>& arena)
{
    return gameinit_StartEngine(arena.data(), (unsigned)arena.size()) != 0;
}
