// Scissor: the board's clip window, remembered; drawing stays left <= x < right, bottom <= y < top.
#pragma once

// The clip rectangle last set (y grows upward from the bottom of the screen).
extern int Scissor_nLeftX, Scissor_nRightX, Scissor_nBottomY, Scissor_nTopY;

// Stores the rectangle and sets the board's clip window to it.
void scissor_Set(int left, int right, int bottom, int top);
// The rectangle 0..hres - 1, 0..vres - 1: the last column and row stay undrawn.
void scissor_SetToViewport(void);
