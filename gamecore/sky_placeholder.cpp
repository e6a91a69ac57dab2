// Stand-in for the sky until its module exists: the camera's call on it.
#include "gamecore/sky_placeholder.h"

#include "vornt/gutil.h"
#include "vornt/trace_placeholder.h"

// PLACEHOLDER: the sky replaces this; meanwhile it draws what the sky draws while none is ready: the frame
// buffer cleared to black.
void nusky_Draw(void)
{
    placeholder_Trace("nusky_Draw");
    gutil_ClearFrameBuffer3(0, 0, 0);
}
