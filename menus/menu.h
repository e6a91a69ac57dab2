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

// A screen of lines: the standard background on every draw, everything through menuutil_AutoHandler.
void menu_Screen(menuutil_Header_t* pHeader, int nMessage, int x);
// A screen of lines that paints the standard background and, when it is left, writes the operator settings.
void menu_SettingsScreen(menuutil_Header_t* pHeader, int nMessage, int x);

// The track table's index of the n-th visible track (not hidden), or -1.
int menu_VisibleTrack(int n);
// The number of visible tracks in the track table.
int menu_VisibleTrackCount(void);

// The operator menu: the top of the tree (entry codes 0 and 1).
void menu_operator(int nMessage, int x);
// The diagnostics menu (entry code 2).
void menu_diag(int nMessage, int x);
// Forgets whether the diagnostics menu was the entry screen, as a power-on does.
void menu_diag_Reset(void);
// The adjustments menu and its screens; each adjustment screen writes the settings when it is left.
void menu_adjustment(int nMessage, int x);
// General adjustments: free play and its awards, miles or km per hour, adult mode, all tracks unlocked.
void menu_adjustment_gen(int nMessage, int x);
// Linked-play adjustments: the cabinet's unit id (1-4).
void menu_adjustment_net(int nMessage, int x);
// Difficulty adjustments: the free-race limit, the start and checkpoint bonus times, the per-track table.
void menu_adjustment_dif(int nMessage, int x);
// The per-track difficulties of every visible track of the track table, built on every enter.
void menu_adjustment_dif_track(int nMessage, int x);
// Master, attract and minimum volume with a test sound that plays while a value is edited.
void menu_volume(int nMessage, int x);
// The eight debug ints, edited in steps that grow while a button is held.
void menu_programmer(int nMessage, int x);
// The cabinet's clock.
void menu_timedate(int nMessage, int x);
// The clock screen's calendar: the weekday of a date (0 Sunday ... 6 Saturday).
int menu_timedate_Weekday(int nYear, int nMonth, int nDay);
// The days of month nMonth (1-12) of nYear, February's leap day counted; 31 for a month out of range.
int menu_timedate_MonthDays(int nMonth, int nYear);
// The power-on self test (entry code 3): leaves the menus by itself unless the graphics test failed.
void menu_post(int nMessage, int x);
// The pricing menu: custom pricing, the standard tables by continent, country and table, the defaults.
void menu_coinage(int nMessage, int x);
// The credits a start costs by the operator's pricing: the custom value, or the chosen table's (0: none).
int menu_coinage_GetCreditsToStart(void);
// The audits menu and its page viewer (entry code 5 names its return line START THE GAME).
void menu_audits(int nMessage, int x);
// The percentage num is of den, rounded; 0 when den is 0.
int menu_audits_CalcPercent(int nNum, int nDen);
// Writes every audit page to a new report file on drive A: (its name in szDumpFilename): 0, or 1 when the
// file could not be opened or written completely.
int menu_audits_SaveToDisk(void);
// The utilities menu: clear credits, reset settings, high scores and audits, the floppy report.
void menu_utility(int nMessage, int x);
// System information: monitor patterns, the EEPROM dump, the PCI devices, the disk directory and the
// console's character set; TEST or CREDIT goes back to the screen that entered each.
// The monitor patterns menu: colour bars, a cross hatch or a full-screen colour, stepped with VOL- and VOL+.
void menu_monitor(int nMessage, int x);
// The EEPROM dump, read one address a frame and grown to the first address that cannot be read.
void menu_eeprom(int nMessage, int x);
// The PCI devices by class: vendor, id, revision, interrupt line and first base address of each.
void menu_pci(int nMessage, int x);
// The disk directory browser: the cabinet's drives, then a drive's folders and files; the current
// directories come back when it is left.
void menu_directory(int nMessage, int x);
// The console's 256 characters in a 16 x 16 table.
void menu_charset(int nMessage, int x);
// The coin tests: coins per slot since the last clear (or the enter) and a pulse of the mechanical counter.
void menu_coins(int nMessage, int x);
// The lamp test: lamps, tachometer bars and speedometer digits; all lamps and dials go off when it is left.
void menu_lamps(int nMessage, int x);
// The gas value (0-255) as lit tachometer bars (0-13 from the first) and as three seven-segment digits.
void menu_lamps_MapGas(int nGas, unsigned* pnTachometer, unsigned* pnSpeedometer);
// The sound test: an endless tone on the front (left output) or seat (right output) speaker.
void menu_sound(int nMessage, int x);
// Calibration of steering, gas and brake: centre, then ranges; stores them only when every range is sound.
void menu_calibrate(int nMessage, int x);
// Paints the wheel, gas and brake gauges from the cursor; with bShowRange also the raw readings and limits.
void menu_switches_DrawAnalogGauges(int bShowRange);
// The switch tests (the cooked buttons with the gauges, or the raw words and pots): left by three TEST
// presses with the same other buttons held; without a previous screen they end only with the menus.
// The cooked switch test: the buttons, the shifter's gate, the analog gauges and the DIP switches.
void menu_switches(int nMessage, int x);
// The raw switch test: the raw and cooked button words, each pot's value, raw reading, range and force, and
// the DIP switches.
void menu_switches_raw(int nMessage, int x);
// The force-feedback adjustment: the wheel pulls to its centre by the tension while the screen is shown.
void menu_forcefeedback(int nMessage, int x);
// The centring force for the wheel at val (0-255) and a tension of 0-100: -128..127.
int menu_forcefeedback_Force(int nVal, int nTension);
