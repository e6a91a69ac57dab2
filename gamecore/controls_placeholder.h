// Controls latch calls the credit gate needs until the controls latch is built.
#pragma once

#include <atomic>

// The latched controls: press-edge bits set on the I/O thread, taken by the game.
typedef struct
{
    std::atomic<unsigned> nEdges;
} ControlsInputState_t;

extern ControlsInputState_t Controls_InputState;

// Returns the bits of mask set in *pEdges and clears them.
unsigned controls_Click(std::atomic<unsigned>* pEdges, unsigned mask);
