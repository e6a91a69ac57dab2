// Scissor: the board's clip window and the rectangle it was last set to.
#include "vornt/engine3d/scissor.h"

#include "platform/glide/glide.h"
#include "vornt/engine3d/viewport.h"

int Scissor_nLeftX, Scissor_nRightX, Scissor_nBottomY, Scissor_nTopY;

void scissor_Set(int left, int right, int bottom, int top)
{
    Scissor_nLeftX = left;
    Scissor_nRightX = right;
    Scissor_nBottomY = bottom;
    Scissor_nTopY = top;
    grClipWindow((FxU32)left, (FxU32)bottom, (FxU32)right, (FxU32)top);
}

void scissor_SetToViewport(void)
{
    scissor_Set(0, Viewport_hres - 1, 0, Viewport_vres - 1);
}
