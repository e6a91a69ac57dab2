// Game text: what the letter layer and the text objects share inside the module.
#pragma once

#include "gamecore/text/text.h"

// Letters take their corner colours from Text_aVertexColor while set (entries as _BuildTextColor fills them
// for a string of Text_nVertexColorLength characters).
extern int Text_bUseColorArray;
extern ARGBf_t Text_aVertexColor[TEXT_COLOR_ENTRIES];
extern int Text_nVertexColorLength;
extern ARGBf_t Text_DefaultColor;

// Empties the active list and fills the object and light pools again.
void text_ResetGameTextLists(void);
