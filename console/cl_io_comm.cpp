// The I/O-board thread that keeps the link to the board running every 16 ms.
//
// I/O-board thread: brings the link up, then every 16 ms sends a frame, moves the critical audits to or from
// the board's EEPROM one byte a tick, drives the heartbeat LED and, while the game keeps petting its
// watchdog, runs the control driver's tick callback.
#include "console/cl_io_comm.h"

#include "console/main.h"
#include "console/nvram2.h"
#include "corvlink/corvlink.h"
#include "platform/ets/ets.h"
#include "platform/hw/hwsched.h"
#include "platform/sys/le.h"
#include "platform/sys/sys.h"
#include "platform/win32/win32.h"
#include "vornt/base/dbgprint.h"

#include <cstdio>
#include <cstring>

#define CLIO_STACK_SIZE 8096
#define CLIO_START_FRAMES 10 // frames sent before the first read, 10 ms apart
#define CLIO_START_TIMEOUT_MS 1000
#define CLIO_READ_TRIES 10 // attempts to start a read while the link is busy, 1 ms apart
#define CLIO_POLL_MS 10
#define CLIO_LATE_BOARD_FACTOR 10 // a read gives up when the board is this many time-outs behind the host
#define CLIO_CLOSE_WAITS 10       // closedown waits this many times 100 ms for the thread

#define CLIO_CRITICAL_BYTES (CL_IO_COMM_CRITICAL_IMAGE - 4) // the audits after their CRC

enum
{
    NVT_IDLE,
    NVT_WRITING,
    NVT_READING
};

ClIoCommHooks_t ClIoComm_Hooks;
std::atomic<uint32_t> cl_io_comm_nRunTicks;
std::atomic<uint32_t> cl_io_comm_nLastWDPet{CL_IO_COMM_FIRST_PET};
std::atomic<int> nvtrans_pending_writes;
std::atomic<int> nvtrans_pending_reads;

// LED 0 walks this pattern, two ticks a step, back to the start at the 0xFF marker.
static const unsigned char ClIo_aHeartbeat[] = {0x01, 0x02, 0x04, 0x08, 0x04, 0x02, 0xFF};

// The module's state. What the UART interrupt (the completion) or the game touches is atomic.
typedef struct
{
    unsigned char nDipSwitches;
    unsigned short nWatchdogResets;
    std::atomic<Cl_io_comm_CallbackFcn_t> pfnCallback;
    std::atomic<int> nPeriodMs;
    std::atomic<int> bCommEnabled;
    int nHeartbeatPos;
    int nHeartbeatCountdown;

    // The EEPROM transfer of the critical audits: the image is the CRC then the four bytes.
    std::atomic<int> nTransferState;
    int nTransferPos; // -1 = not started, else the next byte
    unsigned char aImage[CL_IO_COMM_CRITICAL_IMAGE];
    std::atomic<int> bWriteInFlight;
    std::atomic<int> bReadInFlight;

    // A blocking read waits for the answer for this address (-1: none waited for).
    std::atomic<int> nBlockingAddress;
    std::atomic<int> nBlockingData;
    std::atomic<int> bBlockingDone;

    HANDLE hThread;
    HANDLE hTimer;
    CRITICAL_SECTION csRearm; // guards re-arming the timer (thread and closedown)
    int bCsMade;
    std::atomic<int> bStop;
    std::atomic<int> bRunning;
} ClIoComm_t;

static ClIoComm_t ClIo;

// Messages of the two blocking reads: the start-up's own and the one for use while the thread runs.
typedef struct
{
    const char* pszBusy;
    const char* pszTimedOut;
} ClIoReadMessages_t;

static const ClIoReadMessages_t ClIo_StartupRead = {
    "cl_io_comm: _eeprom_Read failed to start the read from the Corvlink. The Corvlink was busy.\n",
    "cl_io_comm: _eeprom_Read: Failed to read to eeprom from the Corvlink. Timed out.\n"};
static const ClIoReadMessages_t ClIo_RunningRead = {
    "cl_io_comm_eeprom_Read: failed to start the read from the Corvlink. The Corvlink was busy.\n",
    "cl_io_comm_eeprom_Read: Failed to read to eeprom from the Corvlink. Timed out.\n"};

// The link's completion, in the UART interrupt: ends the write or read in flight.
static void _EepromDone(int address, int data, int success)
{
    ClIo.bWriteInFlight = 0;
    if (success && ClIo.nTransferState == NVT_READING && address >= CL_IO_COMM_EEPROM_CRITICAL &&
        address < CL_IO_COMM_EEPROM_CRITICAL + CL_IO_COMM_CRITICAL_IMAGE)
    {
        ClIo.aImage[address - CL_IO_COMM_EEPROM_CRITICAL] = (unsigned char)data;
        ClIo.bReadInFlight = 0;
    }
    if (success && address == ClIo.nBlockingAddress)
    {
        ClIo.nBlockingData = data;
        ClIo.nBlockingAddress = -1;
        ClIo.bBlockingDone = 1;
    }
}

// Says why a read failed: a start-up read's failure keeps the cabinet down, so it is said in every build;
// the running read's goes to the empty debug print.
static void _SayReadFailed(int sendFrames, const char* message)
{
    if (sendFrames)
        plat_DebugPrintf("%s", message);
    else
        dbgprint_Printf("%s", message);
}

// The board's time that counts toward a read's time-out since *boardAt, which moves on: what the board did,
// but no more than one poll of the host, so that neither a device pump nor a host thread scheduled late
// makes the board's answer miss the wait.
static uint64_t _BoardPoll(uint64_t* boardAt)
{
    const uint64_t now = hw_ServedNs();
    const uint64_t step = now > *boardAt ? now - *boardAt : 0;
    if (now > *boardAt)
        *boardAt = now;
    return step < CLIO_POLL_MS * 1000000ull ? step : CLIO_POLL_MS * 1000000ull;
}

// Reads one EEPROM byte, waiting up to timeoutMs of the board's time; with sendFrames it sends the frames
// itself (nothing else does before the thread runs). 1 with the byte stored, else 0 with the message printed.
static int _ReadEeprom(int address, unsigned char* byte, int timeoutMs, int sendFrames,
                       const ClIoReadMessages_t* messages)
{
    ClIo.bBlockingDone = 0;
    ClIo.nBlockingAddress = address;
    int tries = 0;
    while (cl_read_eeprom(address) != 0)
    {
        if (++tries == CLIO_READ_TRIES)
        {
            ClIo.nBlockingAddress = -1;
            _SayReadFailed(sendFrames, messages->pszBusy);
            return 0;
        }
        Sleep(1);
    }
    // The time-out counts the board's time from the first frame that carries the request, at most one poll
    // of it each poll: the simulated board answers on the device pump's thread, and neither that thread nor
    // this one scheduled late by the host may cost the read. Only a pump held many times the time-out ends
    // the wait by the host's clock.
    const uint64_t timeoutNs = (uint64_t)timeoutMs * 1000000;
    const DWORD start = GetTickCount();
    if (sendFrames)
        cl_flush();
    uint64_t boardAt = hw_ServedNs(), boardWaited = 0;
    while (!ClIo.bBlockingDone && boardWaited < timeoutNs &&
           GetTickCount() - start < (DWORD)timeoutMs * CLIO_LATE_BOARD_FACTOR)
    {
        Sleep(CLIO_POLL_MS);
        boardWaited += _BoardPoll(&boardAt);
        if (sendFrames && !ClIo.bBlockingDone)
            cl_flush();
    }
    if (!ClIo.bBlockingDone)
    {
        ClIo.nBlockingAddress = -1;
        _SayReadFailed(sendFrames, messages->pszTimedOut);
        return 0;
    }
    *byte = (unsigned char)ClIo.nBlockingData;
    return 1;
}

// Arms the timer once, ms from now.
static void _ArmTimer(HANDLE timer, int ms)
{
    LARGE_INTEGER due;
    due.QuadPart = -(int64_t)ms * 10000;
    SetWaitableTimer(timer, &due, 0, NULL, NULL, FALSE);
}

static void _ClIoTimerCallback(void* arg)
{
    HANDLE timer = (HANDLE)arg;
    // The UART's interrupts that the thread's own frames raise run here as it enables interrupts again, as on
    // the cabinet's one processor, rather than on a thread woken for each of them.
    plat_IrqTakeDeliveries();
    for (;;)
    {
        if (WaitForSingleObject(timer, INFINITE) != WAIT_OBJECT_0 || ClIo.bStop)
            break;
        if (!cl_io_comm_Tick())
            break;
        EnterCriticalSection(&ClIo.csRearm);
        _ArmTimer(timer, ClIo.nPeriodMs);
        LeaveCriticalSection(&ClIo.csRearm);
    }
    ClIo.bRunning = 0;
    cl_io_comm_ThreadDump();
}

// An erased (or new) chip reads 0xFF in every byte. Such bytes hold nothing: the CRC-32 of four 0xFF bytes
// is four 0xFF bytes, so an erased image would otherwise pass its check and grant 255 credits.
static int _Erased(const unsigned char* bytes, int count)
{
    for (int i = 0; i < count; i++)
        if (bytes[i] != 0xFF)
            return 0;
    return 1;
}

int cl_io_comm_IsRunning(void)
{
    return ClIo.bRunning;
}

int cl_io_comm_StartLink(void)
{
    ClIo.pfnCallback = NULL;
    ClIo.nPeriodMs = CL_IO_COMM_TICK_MS;
    ClIo.bCommEnabled = 0;
    ClIo.nDipSwitches = 0;
    ClIo.nWatchdogResets = 0;
    ClIo.nHeartbeatPos = 0;
    ClIo.nHeartbeatCountdown = 0;
    ClIo.nTransferState = NVT_IDLE;
    ClIo.nTransferPos = -1;
    ClIo.bWriteInFlight = 0;
    ClIo.bReadInFlight = 0;
    ClIo.nBlockingAddress = -1;
    ClIo.hThread = NULL;
    ClIo.hTimer = NULL;
    ClIo.bCsMade = 0;
    ClIo.bStop = 0;
    ClIo.bRunning = 0;
    nvtrans_pending_writes = 0;
    nvtrans_pending_reads = 0;
    cl_io_comm_nLastWDPet = CL_IO_COMM_FIRST_PET;
    cl_io_comm_nRunTicks = 0;

    cl_init(_EepromDone);
    for (int i = 0; i < CLIO_START_FRAMES; i++)
    {
        cl_flush();
        Sleep(CLIO_POLL_MS);
    }
    unsigned char dip, low, high;
    if (!_ReadEeprom(CL_IO_COMM_EEPROM_DIP, &dip, CLIO_START_TIMEOUT_MS, 1, &ClIo_StartupRead))
    {
        cl_io_comm_ClosedownClIoAndDestroyBackgroundThread();
        return 0;
    }
    ClIo.nDipSwitches = (unsigned char)~dip;
    if (!_ReadEeprom(CL_IO_COMM_EEPROM_WD_RESETS, &low, CLIO_START_TIMEOUT_MS, 1, &ClIo_StartupRead) ||
        !_ReadEeprom(CL_IO_COMM_EEPROM_WD_RESETS + 1, &high, CLIO_START_TIMEOUT_MS, 1, &ClIo_StartupRead))
    {
        cl_io_comm_ClosedownClIoAndDestroyBackgroundThread();
        return 0;
    }
    // An erased count (0xFFFF) is no count: the board's next reset makes it 0 anyway.
    unsigned char count[2] = {low, high};
    ClIo.nWatchdogResets = _Erased(count, 2) ? 0 : le_Get16(count);
    return 1;
}

int cl_io_comm_InitClIoAndCreateBackgroundThread(void)
{
    if (ClIo.hThread)
        return 1;
    if (!cl_io_comm_StartLink())
        return 0;

    InitializeCriticalSection(&ClIo.csRearm);
    ClIo.bCsMade = 1;
    ClIo.hTimer = CreateWaitableTimer(NULL, FALSE, NULL);
    ClIo.bRunning = 1;
    uintptr_t thread =
        ClIo.hTimer ? _beginthread(_ClIoTimerCallback, CLIO_STACK_SIZE, ClIo.hTimer) : (uintptr_t)-1;
    if (thread == (uintptr_t)-1)
    {
        ClIo.bRunning = 0;
        cl_io_comm_ClosedownClIoAndDestroyBackgroundThread();
        return 0;
    }
    ClIo.hThread = (HANDLE)thread;
    plat_SetThreadName(ClIo.hThread, "_ClIoTimerCallback");
    main_AddThreadHandle(ClIo.hThread);
    EnterCriticalSection(&ClIo.csRearm);
    _ArmTimer(ClIo.hTimer, ClIo.nPeriodMs);
    LeaveCriticalSection(&ClIo.csRearm);
    return 1;
}

void cl_io_comm_ClosedownClIoAndDestroyBackgroundThread(void)
{
    printf("Thread Kill?!?: Last %x Run %x\n", (unsigned)cl_io_comm_nLastWDPet,
           (unsigned)cl_io_comm_nRunTicks);
    if (ClIo.hThread)
    {
        if (ClIo.bRunning)
        {
            ClIo.bStop = 1;
            EnterCriticalSection(&ClIo.csRearm);
            _ArmTimer(ClIo.hTimer, 1);
            LeaveCriticalSection(&ClIo.csRearm);
            for (int i = 0; i < CLIO_CLOSE_WAITS && WaitForSingleObject(ClIo.hThread, 100) != WAIT_OBJECT_0;
                 i++)
            {
            }
        }
        CloseHandle(ClIo.hThread);
        ClIo.hThread = NULL;
    }
    if (ClIo.hTimer)
    {
        CancelWaitableTimer(ClIo.hTimer);
        CloseHandle(ClIo.hTimer);
        ClIo.hTimer = NULL;
    }
    if (ClIo.bCsMade)
    {
        DeleteCriticalSection(&ClIo.csRearm);
        ClIo.bCsMade = 0;
    }
    cl_init(NULL);
}

int cl_io_comm_EnableComm(int flag)
{
    return ClIo.bCommEnabled.exchange(flag);
}

unsigned char cl_io_comm_GetCachedDIPSwitches(void)
{
    return ClIo.nDipSwitches;
}

unsigned short cl_io_comm_GetCachedWatchdogResets(void)
{
    return ClIo.nWatchdogResets;
}

void cl_io_comm_WatchDogPet(void)
{
    cl_io_comm_nLastWDPet = (uint32_t)cl_io_comm_nRunTicks;
}

void cl_io_comm_SetCallbackFunction(Cl_io_comm_CallbackFcn_t function)
{
    ClIo.pfnCallback = function;
}

void cl_io_comm_SetCallbackPeriodInMilliseconds(int ms)
{
    ClIo.nPeriodMs = ms;
}

// LED 0 shows the next heartbeat step.
static void _Heartbeat(void)
{
    cl_write_led(0, ClIo_aHeartbeat[ClIo.nHeartbeatPos]);
    if (ClIo.nHeartbeatCountdown-- == 0)
    {
        ClIo.nHeartbeatCountdown = 1;
        if (ClIo_aHeartbeat[++ClIo.nHeartbeatPos] == 0xFF)
            ClIo.nHeartbeatPos = 0;
    }
}

int cl_io_comm_Tick(void)
{
    if (ClIo.bCommEnabled)
    {
        Cl_io_comm_CallbackFcn_t callback = ClIo.pfnCallback;
        if (cl_io_comm_nLastWDPet + CL_IO_COMM_CALLBACK_WINDOW >= cl_io_comm_nRunTicks && callback)
            callback();
        _Heartbeat();
        cl_io_comm_NVTransfer();
        cl_flush();
    }
    uint32_t last = cl_io_comm_nLastWDPet, run = cl_io_comm_nRunTicks;
    if (last + CL_IO_COMM_WATCHDOG_TICKS < run)
    {
        printf("WD Kill: Last %x Run %x", (unsigned)last, (unsigned)run);
        ClIo.bStop = 1;
    }
    else
        cl_io_comm_nRunTicks++;
    if (ClIo.bStop)
    {
        printf("WD Dying: Last %x Run %x", (unsigned)cl_io_comm_nLastWDPet, (unsigned)cl_io_comm_nRunTicks);
        return 0;
    }
    return 1;
}

// The image to write: the critical audits as the audits hand them over (under their own lock, so that a
// change on the game thread cannot tear them), and the CRC of that copy.
static void _BuildImage(void)
{
    unsigned char data[CLIO_CRITICAL_BYTES] = {};
    if (ClIoComm_Hooks.pfnCopyCritical)
        ClIoComm_Hooks.pfnCopyCritical(data);
    le_Put32(ClIo.aImage, nvram2_CrcData(data, sizeof data));
    memcpy(ClIo.aImage + 4, data, sizeof data);
}

// All eight bytes are read: the audits take them when the CRC matches, else (also for an erased image)
// restore their defaults, which asks for a write of them.
static void _TakeImage(void)
{
    unsigned stored = le_Get32(ClIo.aImage);
    int valid = !_Erased(ClIo.aImage, CL_IO_COMM_CRITICAL_IMAGE) &&
                nvram2_CrcData(ClIo.aImage + 4, CLIO_CRITICAL_BYTES) == stored;
    if (!valid)
        dbgprint_Printf("> cl_io_comm_NVTransfer: CRCs after read don't match!  Using defaults!\n");
    if (ClIoComm_Hooks.pfnTakeCritical)
        ClIoComm_Hooks.pfnTakeCritical(valid ? ClIo.aImage + 4 : NULL);
}

// One step a tick. The eight bytes are written in place over eight ticks or more, so a power cut in the
// middle leaves an image that fails its CRC, and the next start falls back to the defaults.
void cl_io_comm_NVTransfer(void)
{
    switch (ClIo.nTransferState)
    {
        case NVT_IDLE:
            if (nvtrans_pending_writes.exchange(0))
            {
                ClIo.nTransferState = NVT_WRITING;
                ClIo.nTransferPos = -1;
            }
            else if (nvtrans_pending_reads.exchange(0))
            {
                ClIo.nTransferState = NVT_READING;
                ClIo.nTransferPos = -1;
                ClIo.bReadInFlight = 0;
                dbgprint_Printf("> nvram starting read operations...\n");
            }
            break;

        case NVT_WRITING:
            if (ClIo.bWriteInFlight)
                break;
            if (ClIo.nTransferPos >= CL_IO_COMM_CRITICAL_IMAGE)
            {
                ClIo.nTransferPos = -1;
                ClIo.nTransferState = NVT_IDLE;
                break;
            }
            if (ClIo.nTransferPos < 0)
            {
                ClIo.nTransferPos = 0;
                _BuildImage();
            }
            ClIo.bWriteInFlight = 1;
            if (cl_write_eeprom(CL_IO_COMM_EEPROM_CRITICAL + ClIo.nTransferPos,
                                ClIo.aImage[ClIo.nTransferPos]) != 0)
                ClIo.bWriteInFlight = 0; // the link is busy: again next tick
            else
                ClIo.nTransferPos++;
            break;

        case NVT_READING:
            if (ClIo.bReadInFlight)
                break;
            if (ClIo.nTransferPos < 0)
                ClIo.nTransferPos = 0;
            if (ClIo.nTransferPos >= CL_IO_COMM_CRITICAL_IMAGE)
            {
                ClIo.nTransferPos = -1;
                ClIo.nTransferState = NVT_IDLE;
                _TakeImage();
                break;
            }
            ClIo.bReadInFlight = 1;
            if (cl_read_eeprom(CL_IO_COMM_EEPROM_CRITICAL + ClIo.nTransferPos) != 0)
                ClIo.bReadInFlight = 0;
            else
                ClIo.nTransferPos++;
            break;
    }
}

int cl_io_comm_eeprom_Read(int address, unsigned char* byte, int timeoutMs)
{
    return _ReadEeprom(address, byte, timeoutMs, 0, &ClIo_RunningRead);
}

int critauditsio_Write(void)
{
    return ++nvtrans_pending_writes;
}

int critauditsio_Read(void)
{
    ++nvtrans_pending_reads;
    return 1;
}

void cl_io_comm_ThreadDump(void)
{
    for (int i = 0; i < main_numThreadHandles; i++)
    {
        char text[160];
        if (plat_DescribeThread(main_threadHandles[i], text, sizeof text) == 0)
            printf("\r\n%08X %s", (unsigned)i, text);
    }
    printf("\r\n");
    fflush(stdout);
    plat_Halt("the I/O thread stopped");
}
