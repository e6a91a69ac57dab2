// The operator's screens: the menu tree, the adjustment screens, the clock and the power-on self test.
#pragma once

#include "menus/menuutil.h"

#include <cstddef>
#include <cstdint>

// The nUser of a field line: the address of the int it edits.
#define MENU_INT(v) ((int)(intptr_t) & (v))

// Help texts of the menu lines.
extern const char* const Mt_enter_menu;   // "Press TEST to enter this menu"
extern const char* const Mt_execute;      // "Press TEST to execute this command"
extern const char* const Mt_run_diag;     // "Press TEST to run this diagnostic"
extern const char* const Mt_change_value; // "Press TEST to change this value"
extern const char* const Mt_return;       // "Press TEST to return to previous menu"

// The operator menu: the top of the tree (entry codes 0 and 1).
void menu_operator(int nMessage, int x);
// The diagnostics menu (entry code 2).
void menu_diag(int nMessage, int x);
// Forgets whether the diagnostics menu was the entry screen, as a power-on does.
void menu_diag_Reset(void);
// The adjustments menu and its screens; each adjustment screen writes the settings when it is left.
void menu_adjustment(int nMessage, int x);
void menu_adjustment_gen(int nMessage, int x);
void menu_adjustment_net(int nMessage, int x);
void menu_adjustment_dif(int nMessage, int x);
// The per-track difficulties of every visible track of the track table, built on every enter.
void menu_adjustment_dif_track(int nMessage, int x);
// Master, attract and minimum volume with a test sound that plays while a value is edited.
void menu_volume(int nMessage, int x);
// The eight debug ints, edited in steps that grow while a button is held.
void menu_programmer(int nMessage, int x);
// The cabinet's clock.
void menu_timedate(int nMessage, int x);
// The clock screen's calendar: the weekday of a date (0 Sunday ... 6 Saturday) and the days of a month.
int menu_timedate_Weekday(int nYear, int nMonth, int nDay);
int menu_timedate_MonthDays(int nMonth, int nYear);
// The power-on self test (entry code 3): leaves the menus by itself unless the graphics test failed.
void menu_post(int nMessage, int x);
