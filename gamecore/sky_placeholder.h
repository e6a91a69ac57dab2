// Stand-in header of the sky until its module exists: what the camera calls in it.
#pragma once

// Draws what lies behind the world (once per view, before the world).
void nusky_Draw(void);
