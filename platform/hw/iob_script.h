// Timed inputs for the simulated I/O board, read from a small text file (the cabinet's --script FILE).
//
// The format, one event per line:   WHEN ACTION [ARGUMENTS]
//   WHEN     "f<N>": at frame N of the game loop (f120), or "<T>s" / "<T>ms": at T seconds (2.5s) or T
//            milliseconds (1500ms) of cabinet time since start. Events due together apply in file order.
//   ACTION   coin SLOT [COUNT]      COUNT coins (1-6, default 1) on coin slot 0-4
//            press BITS             close switches, as bits of the 32-bit button word (switch byte 0 in
//                                   bits 0-7: 0x10 service, 0x80 test; 0x800 and 0x1000 start)
//            release BITS           open them again
//            analog CHANNEL VALUE   analog input 0-3 (wheel, gas, brake, spare) to 0-255
//            dip BANK SWITCHES      DIP bank 1 or 2, a set bit is a switch that is on (dip 1 0x04)
//            powercycle             switch the board off and on
//   Numbers are decimal or 0x hexadecimal; '#' starts a comment; blank lines are skipped.
// Example:
//   0s    dip 1 0x00
//   2s    coin 0 2
//   f300  press 0x800
//   f302  release 0x800
//   10s   analog 0 40
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum IobScriptAction_e
{
    IOBSCRIPT_COIN,
    IOBSCRIPT_PRESS,
    IOBSCRIPT_RELEASE,
    IOBSCRIPT_ANALOG,
    IOBSCRIPT_DIP,
    IOBSCRIPT_POWERCYCLE,
};

typedef struct IobScriptEvent_s
{
    uint64_t when; // frame number, or nanoseconds of cabinet time
    IobScriptAction_e action;
    uint32_t arg1, arg2;
    int nLine;
} IobScriptEvent_t;

typedef struct IobScript_s
{
    std::vector<IobScriptEvent_t> frameEvents; // in order of frame, then of the file
    std::vector<IobScriptEvent_t> timeEvents;  // in order of time, then of the file
    size_t nNextFrame = 0;
    size_t nNextTime = 0;
} IobScript_t;

// Reads a script from text; 0, or -1 with "line N: what is wrong" in error (the script is then empty).
int iob_ScriptParse(const char* text, IobScript_t* script, std::string* error);
// Reads a script from a file on the host; 0, or -1 with the reason in error.
int iob_ScriptLoad(const char* path, IobScript_t* script, std::string* error);
// Applies to the board every event due at this frame or time that has not run yet; returns how many ran.
int iob_ScriptRun(IobScript_t* script, uint32_t frame, uint64_t nowNs);
// Nonzero when every event has run.
int iob_ScriptDone(const IobScript_t* script);
