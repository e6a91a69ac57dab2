// The LED panel's arc and three-character display, shown through the control driver.
//
// LED panel: the 13-segment arc and the three seven-segment characters, drawn through the control driver's
// LEDs.
#pragma once

#define LEDPANEL_ARC_SEGMENTS 13
#define LEDPANEL_ARC_BITS 0x1F00FF00u   // LED word A: segments 1-8 on bits 8-15, 9-13 on bits 24-28
#define LEDPANEL_DIGIT_BITS 0x00FFFFFFu // LED word B: left bits 16-23, middle 8-15, right 0-7
#define LEDPANEL_TEXT_SIZE 256

// Panel modes.
#define LEDPANEL_MODE_CLEAR 0
#define LEDPANEL_MODE_NUMBER 1
#define LEDPANEL_MODE_TEXT 2

// The arc's fill pattern for 0..13 lit segments.
extern const unsigned Ledpanel_anArcPatterns[LEDPANEL_ARC_SEGMENTS + 1];
// Segments (bit 0 = a, top .. bit 6 = g, middle) of the digits 0-9 and the letters A-Z.
extern const unsigned char Ledpanel_anDigitFont[10];
extern const unsigned char Ledpanel_anLetterFont[26];

// The segments of a character: letters (either case) and digits through the fonts, anything else blank.
unsigned char ledpanel_CharSegments(char c);
// Lights value (0..1) × 13 segments of the arc and darkens the others.
void ledpanel_ArcSet(float value);
// Shows number (limited to 0..999) on the digits, leading zeros blank unless asked for.
void ledpanel_DigitsIntegerSet(int number, int bLeadingZeros);
// Shows the first three characters of text (kept upper-cased, at most 255 characters) on the digits.
void ledpanel_DigitsStringSet(const char* text, int bLoop);
// Blanks the digits and forgets the text.
void ledpanel_DigitsClear(void);
// Advances the panel clock by 0.03 s; shows the text again while one is shown.
void ledpanel_Work(void);
// The panel mode (LEDPANEL_MODE_*).
int ledpanel_ModeGet(void);
