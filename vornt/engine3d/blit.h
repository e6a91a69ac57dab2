// Blit: drawing straight into the frame buffer (a circle outline, for debugging).
#pragma once

#include <cstdint>

// The outline of a circle of radius pixels around (cx, cy) in the 16-bit 1-5-5-5 colour, only inside the
// scissor rectangle; nothing for a negative radius, a circle wholly outside it or a frame buffer that cannot
// be locked.
void blit_DrawCircle(int radius, int cx, int cy, uint16_t colour);
// Nothing to do: the circle locks the frame buffer itself.
void blit_OpenFrameBuffer(void);
// Does nothing: the circle unlocks the frame buffer itself.
void blit_CloseFrameBuffer(void);
