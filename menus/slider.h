// Developer slider facility: values tuned live on a slider page.
#pragma once

// Starts the slider facility; returns 0.
int slider_Init(void);
// Clears all sliders and the message and sets the facility's active flag; returns 0.
int slider_ResetAll(int active);
// Switches the slider overlay off (console overlay mode off, not started); returns 0.
int slider_UnInit(void);
