// Blit: a midpoint-circle outline written through a frame-buffer lock, clipped to the scissor rectangle.
#include "vornt/engine3d/blit.h"

#include "platform/glide/glide.h"
#include "vornt/engine3d/scissor.h"

#include <cstddef>

// Plots one point when it lies inside the scissor rectangle.
static void _Plot(const GrLfbInfo_t* info, int x, int y, uint16_t colour)
{
    if (x < Scissor_nLeftX || x >= Scissor_nRightX || y < Scissor_nBottomY || y >= Scissor_nTopY)
        return;
    uint16_t* row = (uint16_t*)((char*)info->lfbPtr + (size_t)y * info->strideInBytes);
    row[x] = colour;
}

void blit_DrawCircle(int radius, int cx, int cy, uint16_t colour)
{
    if (radius < 0 || cx + radius < Scissor_nLeftX || cx - radius >= Scissor_nRightX ||
        cy + radius < Scissor_nBottomY || cy - radius >= Scissor_nTopY)
        return;
    GrLfbInfo_t info;
    info.size = sizeof info;
    if (!grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_1555, GR_ORIGIN_LOWER_LEFT,
                   FXFALSE, &info))
        return; // a stalled board was re-opened: nothing to draw into this frame
    int x = radius, y = 0, err = 1 - radius;
    while (x >= y)
    {
        const int pts[8][2] = {{x, y}, {y, x}, {-y, x}, {-x, y}, {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
        for (int i = 0; i < 8; i++)
            _Plot(&info, cx + pts[i][0], cy + pts[i][1], colour);
        y++;
        if (err < 0)
            err += 2 * y + 1;
        else
        {
            x--;
            err += 2 * (y - x) + 1;
        }
    }
    grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
}

void blit_OpenFrameBuffer(void) {}

void blit_CloseFrameBuffer(void) {}
