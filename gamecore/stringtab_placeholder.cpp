// Stand-in for the phrase table's language switch until the phrase table exists.
#include "gamecore/stringtab.h"

// PLACEHOLDER: the phrase table makes the language current for every phrase it hands out.
void stringtab_SetLanguage(unsigned language)
{
    (void)language;
}
