// The game's phrases in five languages, chosen by the operator's language setting.
//
// Phrase table: the game's phrases in five languages (0 English, 1 German, 2 French, 3 Italian, 4 Spanish),
// with the game text escapes ('^' accents, "^S" small letters).
#pragma once

#define STRINGTAB_NUM_LANGUAGES 5
#define STRINGTAB_NUM_PHRASES 75

// Returns 1.
int stringtab_ModuleInit(void);
// Makes language 0..4 current; other values are ignored.
void stringtab_SetLanguage(unsigned language);
// The slot of phrase index in the current language (English until a language is set); null above 74.
const char* const* stringtab_GetPhrase(unsigned index);
// The phrase table of one language (STRINGTAB_NUM_PHRASES phrases and a null), or null outside 0..4.
const char* const* stringtab_GetLanguageTable(unsigned language);
// The credits-to-play prompt (phrase 43, "%d CREDITS TO PLAY") of the current language for a number of
// credits: for one credit its singular form ("%d CREDIT TO PLAY").
const char* stringtab_CreditsToPlay(int credits);
