// The PC keyboard as the development drivers read it, fed by the window or by tests.
//
// The PC keyboard as a DOS program reads it (kbhit and getch codes), for the development drivers: fed by
// the window's key presses while it is open, and by tests.
#pragma once

// DOS key codes: plain keys are their character (Esc 27, Enter 13); other keys come as a 0 or 0xE0 byte
// followed by their scan code.
#define PLAT_KEY_EXTENDED 0xE0
#define PLAT_KEY_ESC 27
#define PLAT_KEY_ENTER 13
#define PLAT_KEY_F1 0x3B // F1-F10 are 0x3B-0x44
#define PLAT_KEY_F11 0x85
#define PLAT_KEY_F12 0x86
#define PLAT_KEY_UP 0x48
#define PLAT_KEY_DOWN 0x50
#define PLAT_KEY_LEFT 0x4B
#define PLAT_KEY_RIGHT 0x4D
#define PLAT_KEY_PAGE_UP 0x49
#define PLAT_KEY_PAGE_DOWN 0x51

// Opens the key source, empty: from now on the window's key presses go to it instead of their usual
// meaning on the cabinet.
void plat_KeysOpen(void);
// Closes the key source: the keys get their usual meaning back and unread keys are dropped.
void plat_KeysClose(void);
// Nonzero while the key source is open.
int plat_KeysIsOpen(void);
// kbhit: non-zero when a byte is waiting.
int plat_KeysHit(void);
// getch: the next byte (0 when none is waiting).
int plat_KeysGet(void);
// Queues a plain key's byte, or for an extended scan code (PLAT_KEY_F1 ...) with bExtended the prefix
// 0xE0 and then the code. Works whether or not the source is open.
void plat_KeysPush(int nCode, int bExtended);
