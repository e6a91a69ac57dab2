// Value fields: menu lines that show one int and let the operator change it.
//
// Value fields: the editor of menu lines that show and change one int (a number, a number with a bar
// graph, or a pick from a list of named values).
#pragma once

#include "menus/menuutil.h"

#define FIELDS_INT 0
#define FIELDS_INT_BAR 1
#define FIELDS_LIST 2

// Notifications to Fields_Callback.
#define FIELDS_NOTE_START 1
#define FIELDS_NOTE_STEP 2
#define FIELDS_NOTE_ACCEPT 3
#define FIELDS_NOTE_CANCEL 9

typedef struct
{
    int nType; // FIELDS_INT or FIELDS_INT_BAR
    const char* pszFormat;
    int nMin, nMax;
    int nIncrement;
    int nAddThis;                                   // added for display only
    int (*PosCallback)(menuutil_BodyLine_t* pLine); // places the cursor, when set
} fields_Int_t;

typedef struct
{
    const char* pszTag; // null ends a list
    int nVal;
} fields_StringVal_t;

typedef struct
{
    int nType; // FIELDS_LIST
    const char* pszFormat;
    const fields_StringVal_t* pList;
} fields_StringList_t;

extern fields_StringList_t Fields_OffOn;
extern fields_StringList_t Fields_OnOffReversed;
extern fields_StringList_t Fields_NoYes;
// The help text while a field is edited.
extern const char* Mt_field_edit;
// One-shot notification of the editing (message, line): set to null before each call.
extern void (*Fields_Callback)(int nMessage, menuutil_BodyLine_t* pLine);

// The handler of every field line.
void fields_Edit(int nMessage, int x);
// The tag of the list's entry with nVal, formatted, or "<INVALID: nVal>"; valid until the next formatting.
const char* fields_GetStringFromList(int nVal, const fields_StringList_t* pStringList);
