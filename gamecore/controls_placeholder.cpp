// Stand-in for the controls latch's press edges.
#include "gamecore/controls_placeholder.h"

// PLACEHOLDER: the controls latch owns the latched controls and sets the edges from each sample.
ControlsInputState_t Controls_InputState;

// PLACEHOLDER: the controls latch's own edge take.
unsigned controls_Click(std::atomic<unsigned>* pEdges, unsigned mask)
{
    return pEdges->fetch_and(~mask) & mask;
}
