// Game text: what the letter layer and the text objects share inside the module.
#pragma once

#include "gamecore/text/text.h"

// Letters take their corner colours from _aVertexColor while set (entries as _BuildTextColor fills them
// for a string of _nVertexColorLength characters).
extern int _bUseColorArray;
extern ARGBf_t _aVertexColor[TEXT_COLOR_ENTRIES];
extern int _nVertexColorLength;
extern ARGBf_t _DefaultTextColor;

// Empties the active list and fills the object and light pools again.
void _GameTextResetLists(void);
