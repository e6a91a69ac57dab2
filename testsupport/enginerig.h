// Starts the engine's drawing modules on a fresh software 3D board for tests and benchmarks.
//
// The engine's drawing modules started on a fresh software 3D board, for tests and benchmarks that draw
// through the real engine without the cabinet.
#pragma once

#include "platform/sys/lowmem.h"

// Over arena: the game arena, the object loader and archive reader, the board opened in the arcade mode,
// texture memory, transforms, graphics utilities, fog, meshes and lights; false when the board did not open.
bool enginerig_Start(LowVector<unsigned char>& arena);
