// PC-speaker beep codes that report fatal start-up failures of the menus, and the speaker itself.
#pragma once

#define BEEP_HAPPY 0   // 660 Hz then 880 Hz
#define BEEP_BUTTONS 1 // three beeps: the button driver did not start
#define BEEP_CONSOLE 2 // four beeps: the text console did not start

// Plays beep code 0 once.
void startup_BeepHappy(void);
// Plays the beep code again and again and never returns (unless the test seam below ends it).
void startup_BeepFatal(int nErrorCode);
// Tests: called after every repetition of a fatal beep code with the number played so far; returning
// non-zero ends startup_BeepFatal. Null (the default): it never ends.
extern int (*Startup_pfnFatalStop)(int nRepeats);
// Starts the speaker at hertz; 0, a negative value or more than 1,193,180 Hz stops it.
void beep(int hertz);
// Silences the speaker (its gate and output off).
void beep_off(void);
// beep(hertz), then sleeps msec milliseconds with the tone sounding.
void beep_wait(int hertz, int msec);
// The speaker's hardware: timer counter 2 with the period (1,193,180 Hz / period), gate and speaker on.
void pcspeaker_on(int period);
// Clears the timer gate and speaker bits, leaving the port's other bits as they are: the speaker stops.
void pcspeaker_off(void);
