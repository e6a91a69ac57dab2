// System information screens: EEPROM, PCI devices, disk directories and the character set.
//
// System information: the EEPROM dump, the PCI device list, the disk directory browser over the cabinet's
// drives and the console's character set.
#include "menus/menu.h"

#include "platform/ets/ets.h"
#include "platform/fs/fs.h"
#include "platform/win32/win32.h"
#include "textlib/textlib.h"

#include <cstdio>
#include <cstring>
#include <ctime>

static const char* const _pszReturn = "Press TEST or CREDIT to return to previous menu";

// Enter of a screen that paints itself: keeps the screen to return to, sets the title and paints the
// standard background.
static void _EnterInfoScreen(mess_Handler_t* ppPrev, const char* pszTitle, int x)
{
    // An enter with x == 0 does not wipe the handler kept from an earlier one.
    if (x)
        *ppPrev = (mess_Handler_t)(intptr_t)x;
    menuutil_Title(pszTitle);
    menuutil_PaintStandardBackground();
}

// TEST or CREDIT go back to the screen that entered this one, when there is one.
static void _ReturnOnTestOrCredit(mess_Handler_t pPrev, int x)
{
    if ((x == BUTTONLIB_EVENT_SELECT || x == BUTTONLIB_EVENT_BACK) && pPrev)
        mess_HandlerSet(pPrev);
}

// A screen that paints itself on every draw under its help, and goes back on TEST or CREDIT.
static void _InfoScreen(mess_Handler_t* ppPrev, const char* pszTitle, void (*pfnDraw)(void), int nMessage,
                        int x)
{
    // ppPrev points at a static of the calling screen, so each screen remembers its own way back.
    // Ticks are not handled: such a screen is repainted only when something else queues a
    // MESS_DRAW.
    switch (nMessage)
    {
        case MESS_ENTER:
            _EnterInfoScreen(ppPrev, pszTitle, x);
            break;
        case MESS_DRAW:
            menuutil_PaintStandardBackground();
            pfnDraw();
            menuutil_DrawMessage(_pszReturn);
            break;
        case MESS_INPUT:
            _ReturnOnTestOrCredit(*ppPrev, x);
            break;
        default:
            break;
    }
}

// EEPROM dump ---------------------------------------------------------------------------------------

#define _EEPROM_SIZE 128

static mess_Handler_t _pEepromPrev;
// The address to read next, and the number of bytes to show counted from address 0.
static int _nCurrentOffset, _nMaxSize;

// nCount bytes as rows of 16 with their address, in groups of four.
static void _MemDump(int nCount, int nBaseAddress, unsigned char* pBuf)
{
    for (int i = 0; i < nCount; i++)
    {
        if (i % 16 == 0)
            textlib_printf("%06x  ", nBaseAddress + i);
        textlib_printf("%02x ", pBuf[i]);
        // After byte 3 of a row comes an extra blank, after byte 15 a new line instead. The
        // newline after the loop ends a part row; after a full row it leaves an empty line.
        if (i % 16 == 15)
            textlib_PutString("\n");
        else if (i % 4 == 3)
            textlib_PutString(" ");
    }
    textlib_PutString("\n");
}

void menu_eeprom(int nMessage, int x)
{
    // The big buffer is shared with the disk directory, which keeps its file list there. The bytes
    // are therefore good only while this screen is up.
    unsigned char* pBytes = Menuutil_aBigBuf;
    switch (nMessage)
    {
        case MESS_ENTER:
            _EnterInfoScreen(&_pEepromPrev, "EEPROM DUMP", x);
            // With a size of 0 nothing left in the shared buffer by another screen is shown; the
            // dump fills again from address 0.
            _nCurrentOffset = _nMaxSize = 0;
            break;
        case MESS_DRAW:
        {
            // One address a frame: the dump grows to the first address that cannot be read.
            const int value = buttonlib_GetEeprom(_nCurrentOffset);
            // A negative value means the address could not be read. The byte is then not stored,
            // and a longer dump is cut back to end before this address.
            if (value < 0)
            {
                if (_nMaxSize > _nCurrentOffset)
                    _nMaxSize = _nCurrentOffset;
            }
            else
            {
                pBytes[_nCurrentOffset] = (unsigned char)value;
                if (_nMaxSize < _nCurrentOffset + 1)
                    _nMaxSize = _nCurrentOffset + 1;
            }
            // After address 127 the scan starts again at 0, so it never ends and later changes to
            // the contents show up on the next pass.
            _nCurrentOffset = (_nCurrentOffset + 1) % _EEPROM_SIZE;
            menuutil_PaintStandardBackground();
            _MemDump(_nMaxSize, 0, pBytes);
            textlib_printf("\nScanning: %06x\n", _nCurrentOffset);
            menuutil_DrawMessage(_pszReturn);
            break;
        }
        // The tick does no reading itself. It queues the draw, and the draw reads one byte, so a
        // full pass takes 128 draws.
        case MESS_TICK:
            mess_QueueAdd(MESS_DRAW, 0);
            break;
        case MESS_INPUT:
            mess_QueueAdd(MESS_DRAW, 0);
            _ReturnOnTestOrCredit(_pEepromPrev, x);
            break;
        default:
            break;
    }
}

// PCI devices -----------------------------------------------------------------------------------------

#define _PCI_INDEXES 8
// Byte offsets in the standard PCI configuration header.
#define _PCI_PIN 0x3D
#define _PCI_LINE 0x3C
#define _PCI_BAR0 0x10
#define _PCI_REVISION 0x08

// The parts are stored already shifted, so that OR-ing them gives the 24-bit class code: 0x01 <<
// 16, 0x01 << 8 and 0x8A make 0x01018A. Code that compares class_ must shift its value too. A
// class_ of -1 ends the list.
typedef struct
{
    int class_, subclass, interface_;
} classlist;

// The class codes listed, in order (base class, subclass, programming interface).
// clang-format off
static const classlist pcilist[] = {
    {0x00 << 16, 0x00 << 8, 0x00}, {0x00 << 16, 0x01 << 8, 0x00}, {0x01 << 16, 0x00 << 8, 0x00}, {0x01 << 16, 0x01 << 8, 0x00},
    {0x01 << 16, 0x01 << 8, 0x01}, {0x01 << 16, 0x01 << 8, 0x02}, {0x01 << 16, 0x01 << 8, 0x03}, {0x01 << 16, 0x01 << 8, 0x04},
    {0x01 << 16, 0x01 << 8, 0x05}, {0x01 << 16, 0x01 << 8, 0x06}, {0x01 << 16, 0x01 << 8, 0x07}, {0x01 << 16, 0x01 << 8, 0x08},
    {0x01 << 16, 0x01 << 8, 0x09}, {0x01 << 16, 0x01 << 8, 0x0A}, {0x01 << 16, 0x01 << 8, 0x0B}, {0x01 << 16, 0x01 << 8, 0x0C},
    {0x01 << 16, 0x01 << 8, 0x0D}, {0x01 << 16, 0x01 << 8, 0x0E}, {0x01 << 16, 0x01 << 8, 0x0F}, {0x01 << 16, 0x01 << 8, 0x81},
    {0x01 << 16, 0x01 << 8, 0x82}, {0x01 << 16, 0x01 << 8, 0x83}, {0x01 << 16, 0x01 << 8, 0x84}, {0x01 << 16, 0x01 << 8, 0x85},
    {0x01 << 16, 0x01 << 8, 0x86}, {0x01 << 16, 0x01 << 8, 0x87}, {0x01 << 16, 0x01 << 8, 0x88}, {0x01 << 16, 0x01 << 8, 0x89},
    {0x01 << 16, 0x01 << 8, 0x8A}, {0x01 << 16, 0x01 << 8, 0x8B}, {0x01 << 16, 0x01 << 8, 0x8C}, {0x01 << 16, 0x01 << 8, 0x8D},
    {0x01 << 16, 0x01 << 8, 0x8E}, {0x01 << 16, 0x01 << 8, 0x8F}, {0x01 << 16, 0x02 << 8, 0x00}, {0x01 << 16, 0x03 << 8, 0x00},
    {0x01 << 16, 0x04 << 8, 0x00}, {0x01 << 16, 0x80 << 8, 0x00}, {0x02 << 16, 0x00 << 8, 0x00}, {0x02 << 16, 0x01 << 8, 0x00},
    {0x02 << 16, 0x02 << 8, 0x00}, {0x02 << 16, 0x03 << 8, 0x00}, {0x02 << 16, 0x80 << 8, 0x00}, {0x03 << 16, 0x00 << 8, 0x00},
    {0x03 << 16, 0x00 << 8, 0x01}, {0x03 << 16, 0x01 << 8, 0x00}, {0x03 << 16, 0x80 << 8, 0x00}, {0x04 << 16, 0x00 << 8, 0x00},
    {0x04 << 16, 0x01 << 8, 0x00}, {0x04 << 16, 0x80 << 8, 0x00}, {0x05 << 16, 0x00 << 8, 0x00}, {0x05 << 16, 0x01 << 8, 0x00},
    {0x05 << 16, 0x80 << 8, 0x00}, {0x06 << 16, 0x00 << 8, 0x00}, {0x06 << 16, 0x01 << 8, 0x00}, {0x06 << 16, 0x02 << 8, 0x00},
    {0x06 << 16, 0x03 << 8, 0x00}, {0x06 << 16, 0x04 << 8, 0x00}, {0x06 << 16, 0x05 << 8, 0x00}, {0x06 << 16, 0x06 << 8, 0x00},
    {0x06 << 16, 0x07 << 8, 0x00}, {0x06 << 16, 0x80 << 8, 0x00}, {0x07 << 16, 0x00 << 8, 0x00}, {0x07 << 16, 0x00 << 8, 0x01},
    {0x07 << 16, 0x00 << 8, 0x02}, {0x07 << 16, 0x01 << 8, 0x00}, {0x07 << 16, 0x01 << 8, 0x01}, {0x07 << 16, 0x01 << 8, 0x02},
    {0x07 << 16, 0x80 << 8, 0x00}, {0x08 << 16, 0x00 << 8, 0x00}, {0x08 << 16, 0x00 << 8, 0x01}, {0x08 << 16, 0x00 << 8, 0x02},
    {0x08 << 16, 0x01 << 8, 0x00}, {0x08 << 16, 0x01 << 8, 0x01}, {0x08 << 16, 0x01 << 8, 0x02}, {0x08 << 16, 0x03 << 8, 0x00},
    {0x08 << 16, 0x03 << 8, 0x01}, {0x08 << 16, 0x80 << 8, 0x00}, {0x09 << 16, 0x00 << 8, 0x00}, {0x09 << 16, 0x01 << 8, 0x00},
    {0x09 << 16, 0x02 << 8, 0x00}, {0x09 << 16, 0x80 << 8, 0x00}, {0x0A << 16, 0x00 << 8, 0x00}, {0x0A << 16, 0x80 << 8, 0x00},
    {0x0B << 16, 0x00 << 8, 0x00}, {0x0B << 16, 0x01 << 8, 0x00}, {0x0B << 16, 0x02 << 8, 0x00}, {0x0B << 16, 0x10 << 8, 0x00},
    {0x0B << 16, 0x20 << 8, 0x00}, {0x0B << 16, 0x40 << 8, 0x00}, {0x0B << 16, 0x80 << 8, 0x00}, {0x0C << 16, 0x00 << 8, 0x00},
    {0x0C << 16, 0x01 << 8, 0x00}, {0x0C << 16, 0x02 << 8, 0x00}, {0x0C << 16, 0x03 << 8, 0x00}, {0x0C << 16, 0x04 << 8, 0x00},
    {0x0C << 16, 0x80 << 8, 0x00},
    {-1, 0, 0},
};
// clang-format on

static mess_Handler_t _pPciPrev;

// One device's line. Only reads: the configuration space is never written.
static void _DrawPCIConfig(int index, EtsPciDevice_t device, const classlist* pClass)
{
    (void)index;
    const unsigned vendor = EtsPCIReadCfgWord(device, 0x00);
    const unsigned id = EtsPCIReadCfgWord(device, 0x02);
    char line[80];
    // n is the length so far and the place where the next part goes. The fixed parts come to 19 +
    // 5 + 9 = 33 characters, well inside the 80 of the buffer.
    int n = snprintf(line, sizeof line, "    %04X %04X %04x ", vendor, id,
                     EtsPCIReadCfgByte(device, _PCI_REVISION));
    // An interrupt pin of 0 means that the device uses no interrupt, so its line number would say
    // nothing. Both texts are five characters wide, which keeps the next column in place.
    if (EtsPCIReadCfgByte(device, _PCI_PIN))
        n += snprintf(line + n, sizeof line - n, "  %02x ", EtsPCIReadCfgByte(device, _PCI_LINE));
    else
        n += snprintf(line + n, sizeof line - n, "none ");
    // The two forms are nine characters wide each, so the description starts in the same column
    // for every device.
    const unsigned bar0 = EtsPCIReadCfgDWord(device, _PCI_BAR0);
    if (bar0)
        n += snprintf(line + n, sizeof line - n, "%08x ", bar0);
    else
        n += snprintf(line + n, sizeof line - n, "    none ");
    const char* pszWhat = "";
    // The two known devices are named by vendor and device id before the class is looked at, so
    // they get their own text whatever class they report. A device of another class gets no
    // description.
    if (vendor == 0x121A && id == 0x0002)
        pszWhat = "Graphics hardware";
    else if (vendor == 0x1073 && id == 0x000A)
        pszWhat = "Audio hardware";
    else if (pClass->class_ == 0x01 << 16)
        pszWhat = "mass storage device";
    else if (pClass->class_ == 0x02 << 16)
        pszWhat = "network device";
    else if (pClass->class_ == 0x03 << 16)
        pszWhat = "display device";
    if (n < (int)sizeof line)
        snprintf(line + n, sizeof line - n, "%s", pszWhat);
    textlib_printf("%s\n", line);
}

// Runs the whole bus search again on each draw. If EtsPCIInit fails, only the background and the
// help line appear.
static void _DrawPCIAll(void)
{
    if (EtsPCIInit() != 0)
        return;
    textlib_PosSet(2, 10);
    textlib_ColorSet(MENUUTIL_GREY, MENUUTIL_BLACK);
    textlib_PutString("    VEND   ID  REV  IRQ BASEADR1 (all hex)\n"
                      "    ---- ---- ---- ---- --------\n");
    // Devices are found by exact class code, so one whose code is not in pcilist is not shown. The
    // index tells devices of the same class apart, up to eight of them; an index without a device
    // is passed over and the next one still tried.
    for (const classlist* c = pcilist; c->class_ != -1; c++)
        for (int index = 0; index < _PCI_INDEXES; index++)
        {
            EtsPciDevice_t device;
            if (EtsPCIFindDeviceByClass((uint32_t)(c->class_ | c->subclass | c->interface_), index, &device))
                _DrawPCIConfig(index, device, c);
        }
}

void menu_pci(int nMessage, int x)
{
    _InfoScreen(&_pPciPrev, "PCI DEVICE INFO", _DrawPCIAll, nMessage, x);
}

// Character set ---------------------------------------------------------------------------------------

static mess_Handler_t _pCharsetPrev;

// The three blanks before the heading match the width of the row label, and each cell is two wide,
// so digits stand above their columns. Code 0x41 is in the row labelled 40, under 1.
static void _DrawCharset(void)
{
    textlib_PutString("   ");
    for (int c = 0; c < 16; c++)
        textlib_printf("%1x ", c);
    textlib_PutString("\n");
    for (int r = 0; r < 16; r++)
    {
        textlib_printf("%02x ", 16 * r);
        for (int c = 16 * r; c < 16 * r + 16; c++)
        {
            // The codes that move the pen (back a column, down a row) or end a string show as blanks.
            textlib_Put(c == 0 || c == '\b' || c == '\n' ? ' ' : c);
            textlib_Put(' ');
        }
        textlib_PutString("\n");
    }
}

void menu_charset(int nMessage, int x)
{
    _InfoScreen(&_pCharsetPrev, "VIEW CHARACTER SET", _DrawCharset, nMessage, x);
}

// Disk directory ----------------------------------------------------------------------------------------

#define _DRIVES 5
#define _LIST_ROWS 30
#define _MODE_SCANNING 0
#define _MODE_DRIVES 1
#define _MODE_FILES 2
#define _HIGHLIGHT_BG 0x0200
#define _CYAN 0x07FF

typedef struct
{
    int nID; // 1 = A:
    // Room for 32 characters and the terminator; _GetDrivePath cuts longer paths.
    char pszPath[33];
} _Drive_t;

// State of the browser. nDataLines counts drives or files depending on nMode, and nCurLine and
// nScrollPos refer to that list. Movement keeps nCurLine within the nScreenLines rows that begin
// at nScrollPos. nCurrentDrive is an index into aDriveInfo, not a drive number.
typedef struct
{
    int nDataLines;
    int nCurLine;
    int nScrollPos;
    int nScreenLines;
    int nMode;
    int nDriveCount;
    int nCurrentDrive;
    _Drive_t aDriveInfo[_DRIVES];
} _Info_t;

// These records lie side by side in the shared big buffer. The name takes 261 bytes, padded to
// 264, and the three fields after it 12, so each record is 276 bytes; a larger one lowers
// _nMaxFileCount.
typedef struct
{
    char szName[261];
    unsigned nSize;
    unsigned nDate; // seconds of the calendar clock
    int bIsDir;
} _FileInfo_t;

static const int _nMaxFileCount = (int)(MENUUTIL_BIG_BUF_BYTES / sizeof(_FileInfo_t)); // 237
static _Info_t _Info;
// Points into Menuutil_aBigBuf from MESS_ENTER on; there is nothing to free.
static _FileInfo_t* _pFileInfo;
// _nCount counts the ticks of the scanning screen.
static int _nFileCount, _nCount;
// Scratch space shared by _GetDrivePath, for the path, and _PaintScreen, for the title. Neither
// expects its contents to last.
static char _Buf[PLAT_MAX_PATH];
static mess_Handler_t _pDirPrev;
// The current drive and directories when the screen was entered: the browser puts them back when it is
// left, so that the game's relative paths keep their meaning.
static int _nSavedDrive;
// Indexed by position in _anDriveIds and not by drive number: entry 1 belongs to C:.
static char _aszSavedDir[_DRIVES][PLAT_MAX_PATH];
static const int _anDriveIds[] = {1, 3, 4}; // A:, C:, D: (no B:)

// Writes into the entry nCurrentDrive points at, so that must be set before the call.
static void _GetDrivePath(int nDrive)
{
    char szPath[PLAT_MAX_PATH + 32];
    // Drive 3 gives 'A' + 3 - 1 = 'C'. The failure text takes the place of the path, so the drive
    // still has a line in the list.
    if (!_getdcwd(nDrive, _Buf, PLAT_MAX_PATH - 1))
        snprintf(szPath, sizeof szPath, "%c:( Couldn't get path )", 'A' + nDrive - 1);
    else
    {
        const size_t n = strlen(_Buf);
        snprintf(szPath, sizeof szPath, "%s%s", _Buf, n && _Buf[n - 1] != '\\' ? "\\" : "");
    }
    // The first 32 characters.
    char* pDest = _Info.aDriveInfo[_Info.nCurrentDrive].pszPath;
    const size_t n = strnlen(szPath, sizeof _Info.aDriveInfo[0].pszPath - 1);
    memcpy(pDest, szPath, n);
    pDest[n] = 0;
}

static void _GetDrives(void)
{
    _Info.nDriveCount = 0;
    for (int nDrive : _anDriveIds)
    {
        // _chdrive is the test for whether a drive exists, and it also makes that drive current.
        // After the loop the last drive found is the current one, which _RestoreCurrentDirectories
        // puts right when the screen is left. Missing drives leave no hole: without A:, C: becomes
        // entry 0.
        if (_Info.nDriveCount >= _DRIVES || _chdrive(nDrive) != 0)
            continue;
        // The path goes into the entry just added.
        _Info.nCurrentDrive = _Info.nDriveCount++;
        _Info.aDriveInfo[_Info.nCurrentDrive].nID = nDrive;
        _GetDrivePath(nDrive);
    }
}

// Lists the current directory of the current drive, so both must be set beforehand, as _InitMode
// and _DirectoryInput do.
static void _GetFileInfo(void)
{
    struct _finddata_t fd;
    int n = 0;
    intptr_t h = _findfirst("*.*", &fd);
    // A handle of -1 means nothing was found and the list stays empty. Entries beyond
    // _nMaxFileCount are left out, as the buffer has no room for them.
    for (int more = h != -1; more && n < _nMaxFileCount; more = _findnext(h, &fd) == 0)
    {
        // The entry for the directory itself is dropped, but ".." is kept: selecting it is the way
        // up.
        if (strcmp(fd.name, ".") == 0)
            continue;
        _FileInfo_t* f = &_pFileInfo[n++];
        snprintf(f->szName, sizeof f->szName, "%s", fd.name);
        f->nSize = (unsigned)fd.size;
        f->nDate = (unsigned)fd.time_write;
        f->bIsDir = (fd.attrib & _A_SUBDIR) != 0;
    }
    // Also reached when the list filled up before the search was over, so the handle is closed in
    // that case too.
    if (h != -1)
        _findclose(h);
    _nFileCount = _Info.nDataLines = n;
}

// Switches mode and puts the cursor and the scroll position back to the top. Selecting a directory
// calls it with the mode unchanged, to read the new list.
static void _InitMode(int nMode)
{
    _Info.nMode = nMode;
    if (nMode == _MODE_DRIVES)
        _Info.nDataLines = _Info.nDriveCount;
    else if (nMode == _MODE_FILES)
    {
        const int nDrive = _Info.aDriveInfo[_Info.nCurrentDrive].nID;
        // The order matters: the drive is made current first, then its path is noted for the
        // title, and then its files are read from the current directory.
        _chdrive(nDrive);
        _GetDrivePath(nDrive);
        _GetFileInfo();
    }
    _Info.nCurLine = _Info.nScrollPos = 0;
}

static void _PrintCurrentTime(void)
{
    SYSTEMTIME t;
    GetSystemTime(&t);
    // 37 is the width of the name, size and gap in a file row, 25 + 9 + 3, so the clock stands
    // above the column of file dates.
    textlib_PutRepeat(' ', 37);
    textlib_printf("%02i/%02i/%04i %02i:%02i:%02i\n", t.wMonth, t.wDay, t.wYear, t.wHour, t.wMinute,
                   t.wSecond);
}

static void _PaintRow(int nEntry)
{
    const int highlighted = nEntry == _Info.nCurLine;
    const int fg = highlighted ? MENUUTIL_GREEN : MENUUTIL_GREY;
    const int bg = highlighted ? _HIGHLIGHT_BG : MENUUTIL_BLACK;
    textlib_ColorSet(fg, bg);
    if (_Info.nMode == _MODE_DRIVES)
    {
        textlib_printf(" %s \n", _Info.aDriveInfo[nEntry].pszPath);
        return;
    }
    const _FileInfo_t* f = &_pFileInfo[nEntry];
    // A host file's name may hold control bytes: shown as blanks, they neither move the cursor nor split the
    // row.
    char szName[sizeof f->szName];
    // Blanking is done on a copy, because _DirectoryInput passes the stored name to _chdir and
    // needs it unchanged.
    memcpy(szName, f->szName, sizeof szName);
    szName[sizeof szName - 1] = '\0';
    for (char* c = szName; *c; c++)
        if ((unsigned char)*c < ' ' || *c == 0x7F)
            *c = ' ';
    if (f->bIsDir)
    {
        // Only the name and the mark get the directory colour; the usual colours are back before
        // the date is printed.
        textlib_ColorSet(highlighted ? MENUUTIL_YELLOW : _CYAN, bg);
        textlib_printf("%-25.25s%9s   ", szName, "<DIR>");
        textlib_ColorSet(fg, bg);
    }
    else
        textlib_printf("%-25.25s%9i   ", szName, (int)f->nSize);
    // A date past a 32-bit time_t (from 2038) is broken down in 64 bits (as the clock counts, no zone).
    const time_t when = (time_t)f->nDate;
    struct tm local;
    // Stays empty if the time cannot be broken down, and the row then still ends with its newline.
    char szWhen[32] = "";
    // Checks that the value survived the cast. Where time_t has 32 bits, 0x80000000 turns negative
    // and takes the other branch; with 64 bits each value passes.
    if (when >= 0 && (unsigned)when == f->nDate)
    {
        if (localtime_r(&when, &local))
            strftime(szWhen, sizeof szWhen, "%m/%d/%Y %H:%M:%S", &local);
    }
    else
    {
        menuutil_BreakDownSeconds((long long)f->nDate, &local);
        strftime(szWhen, sizeof szWhen, "%m/%d/%Y %H:%M:%S", &local);
    }
    textlib_printf("%s\n", szWhen);
}

static void _PaintScreen(void)
{
    if (_Info.nMode == _MODE_SCANNING)
        snprintf(_Buf, sizeof _Buf, "%s: Scanning Drives . . .", "DISK DIRECTORY");
    else if (_Info.nMode == _MODE_DRIVES)
    {
        // In the drive list the current drive follows the cursor.
        _Info.nCurrentDrive = _Info.nCurLine;
        snprintf(_Buf, sizeof _Buf, "%s: Available Drives", "DISK DIRECTORY");
    }
    else
        snprintf(_Buf, sizeof _Buf, "%s: %s", "DISK DIRECTORY",
                 _Info.aDriveInfo[_Info.nCurrentDrive].pszPath);
    menuutil_Title(_Buf);
    menuutil_PaintStandardBackground();
    textlib_PosSet(2, 10);
    _PrintCurrentTime();
    textlib_ColorSet(MENUUTIL_GREY, MENUUTIL_BLACK);
    // The line is used up whether or not there is something above, so the list does not jump when
    // scrolling begins. The line below the list works the same way.
    if (_Info.nScrollPos > 0)
        textlib_printf(" \x18 %i More\n", _Info.nScrollPos);
    else
        textlib_PutString("\n");
    // Always puts out nScreenLines rows, with empty ones after the end of the list, so that the
    // line below stays in its place.
    for (int row = 0; row < _Info.nScreenLines; row++)
    {
        const int entry = _Info.nScrollPos + row;
        if (_Info.nMode != _MODE_SCANNING && entry < _Info.nDataLines)
            _PaintRow(entry);
        else
        {
            textlib_ColorSet(MENUUTIL_GREY, MENUUTIL_BLACK);
            textlib_PutString("\n");
        }
    }
    textlib_ColorSet(MENUUTIL_GREY, MENUUTIL_BLACK);
    // With 50 entries, a scroll position of 5 and 30 rows, 50 - 5 - 30 = 15 are left below.
    // Scanning has no list yet although nDataLines starts at 1, hence the fixed 0.
    const int below =
        _Info.nMode == _MODE_SCANNING ? 0 : _Info.nDataLines - _Info.nScrollPos - _Info.nScreenLines;
    if (below > 0)
        textlib_printf(" \x19 %i More\n", below);
    else
        textlib_PutString("\n");
}

// An empty string marks a drive whose directory could not be read; restoring passes over it.
static void _SaveCurrentDirectories(void)
{
    _nSavedDrive = _getdrive();
    for (int i = 0; i < (int)(sizeof _anDriveIds / sizeof _anDriveIds[0]); i++)
        if (!_getdcwd(_anDriveIds[i], _aszSavedDir[i], PLAT_MAX_PATH))
            _aszSavedDir[i][0] = 0;
}

static void _RestoreCurrentDirectories(void)
{
    for (int i = 0; i < (int)(sizeof _anDriveIds / sizeof _anDriveIds[0]); i++)
        if (_aszSavedDir[i][0])
            _chdir(_aszSavedDir[i]);
    // The drive comes last, because _chdir to a path with a drive letter can change the current
    // drive as well.
    _chdrive(_nSavedDrive);
}

// Each case checks the mode, so while the drives are being scanned TEST and CREDIT do nothing but
// ask for a repaint. The cursor stops at both ends of the list and does not wrap.
static void _DirectoryInput(int x)
{
    _Info_t* i = &_Info;
    if (x == BUTTONLIB_EVENT_UP && i->nCurLine > 0)
    {
        if (--i->nCurLine < i->nScrollPos)
            i->nScrollPos = i->nCurLine;
    }
    else if (x == BUTTONLIB_EVENT_DOWN && i->nCurLine < i->nDataLines - 1)
    {
        if (++i->nCurLine >= i->nScrollPos + i->nScreenLines)
            i->nScrollPos = i->nCurLine - i->nScreenLines + 1;
    }
    else if (x == BUTTONLIB_EVENT_SELECT && i->nMode == _MODE_DRIVES && i->nDataLines > 0)
    {
        i->nCurrentDrive = i->nCurLine;
        _InitMode(_MODE_FILES);
    }
    else if (x == BUTTONLIB_EVENT_SELECT && i->nMode == _MODE_FILES && i->nCurLine < _nFileCount &&
             _pFileInfo[i->nCurLine].bIsDir)
    {
        // The name is relative to the current directory that was just listed. If the change fails,
        // _InitMode simply lists the same directory again.
        _chdir(_pFileInfo[i->nCurLine].szName);
        _InitMode(_MODE_FILES);
    }
    else if (x == BUTTONLIB_EVENT_BACK && i->nMode == _MODE_DRIVES)
    {
        if (_pDirPrev)
            mess_HandlerSet(_pDirPrev);
        // Leaves without the repaint at the end, as the screen is being handed back.
        return;
    }
    else if (x == BUTTONLIB_EVENT_BACK && i->nMode == _MODE_FILES)
        _InitMode(_MODE_DRIVES);
    mess_QueueAdd(MESS_DRAW, 0);
}

void menu_directory(int nMessage, int x)
{
    switch (nMessage)
    {
        case MESS_ENTER:
            // Starts over in scanning mode with no drives known; _GetDrives fills the list later.
            _Info = _Info_t{1, 0, 0, _LIST_ROWS, _MODE_SCANNING, 0, 0, {}};
            _nCount = 0;
            _nFileCount = 0;
            _pFileInfo = (_FileInfo_t*)Menuutil_aBigBuf;
            // Handler and directories are saved together, and only when there is a screen to go
            // back to. An enter with x == 0 keeps what was saved before, so directories reached by
            // browsing do not replace the game's own.
            if (x)
            {
                _pDirPrev = (mess_Handler_t)(intptr_t)x;
                _SaveCurrentDirectories();
            }
            break;
        case MESS_DRAW:
            _PaintScreen();
            break;
        case MESS_TICK:
            // The scanning screen is shown before the drives are read.
            if (_Info.nMode == _MODE_SCANNING && ++_nCount == 2)
            {
                // The drives must be read before _InitMode, which takes the length of the list
                // from nDriveCount.
                _GetDrives();
                _InitMode(_MODE_DRIVES);
                mess_QueueAdd(MESS_DRAW, 0);
            }
            break;
        // Repaints now and then without any input, which keeps the clock at the top running.
        case MESS_SLOW_TICK:
            mess_QueueAdd(MESS_DRAW, 0);
            break;
        case MESS_INPUT:
            _DirectoryInput(x);
            break;
        case MESS_LEAVE:
            _RestoreCurrentDirectories();
            break;
        default:
            break;
    }
}
