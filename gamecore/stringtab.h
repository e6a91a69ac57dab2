// Phrase table: the game's phrases in five languages.
#pragma once

// Makes language 0..4 current; other values are ignored.
void stringtab_SetLanguage(unsigned language);
