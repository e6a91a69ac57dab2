// The virtual interrupt controller, which delivers device interrupts to their handlers.
//
// The virtual interrupt controller: handlers per vector, line masks, in-service bits and level-triggered
// lines, delivered on the interrupt thread (or by the caller in unit tests) under the interrupt lock.
#include "platform/ets/ets.h"

#include "platform/clock/kernel.h"

using namespace platk;

namespace
{
struct Controller_s : Object
{
    Controller_s() : Object("an interrupt") {}
    // The lowest line that may be delivered now, or -1.
    int NextLine();
    bool Signalled(Thread* t) override
    {
        return !bManual && t == pThread && IrqLock()->pOwner == nullptr && NextLine() >= 0;
    }
    // Delivery starts: the line goes in service and the interrupt thread takes the interrupt lock.
    void Acquire(Thread* t) override
    {
        nDeliverLine = NextLine();
        nInService |= (uint16_t)(1u << nDeliverLine);
        IrqLock()->Acquire(t);
    }
    // One bit per line. Changed under the kernel lock; device models that find their line as they want
    // it read nAsserted, bManual and pThread without it.
    std::atomic<uint16_t> nAsserted{0};
    uint16_t nEnabled = 0;
    uint16_t nInService = 0;
    uint16_t nHandled = 0; // the line's vector has a handler
    EtsInterruptHandler_t apfnVectors[256] = {};
    std::atomic<bool> bManual{false};
    std::atomic<Thread*> pThread{nullptr}; // the interrupt thread, once a handler was installed
    int nDeliverLine = -1;
};

Controller_s& C()
{
    static Controller_s* c = []
    {
        Controller_s* p = new Controller_s();
        SetIrqWatcher(p);
        return p;
    }();
    return *c;
}
} // namespace

int plat_IrqVector(int line)
{
    if (line < 0 || line >= PLAT_IRQ_LINES)
        return -1;
    return line < 8 ? 0x08 + line : 0x70 + line - 8;
}

// The lines that may be delivered now, one bit each.
static unsigned _ReadyLines(const Controller_s& c)
{
    return (unsigned)(c.nAsserted & c.nEnabled & ~c.nInService & c.nHandled);
}

static bool _LineReady(const Controller_s& c, int line)
{
    return (_ReadyLines(c) >> line) & 1;
}

int Controller_s::NextLine()
{
    unsigned ready = _ReadyLines(*this);
    return ready ? __builtin_ctz(ready) : -1;
}

// Which lines' vectors have a handler, after a vector changed.
static void _CountHandlers(Controller_s& c)
{
    c.nHandled = 0;
    for (int line = 0; line < PLAT_IRQ_LINES; line++)
        if (c.apfnVectors[plat_IrqVector(line)])
            c.nHandled |= (uint16_t)(1u << line);
}

static void _IrqThreadMain(void*);

static void _EnsureThread(Guard& lk)
{
    Controller_s& c = C();
    if (c.bManual || c.pThread)
        return;
    bool any = false;
    for (EtsInterruptHandler_t h : c.apfnVectors)
        any = any || h;
    if (any)
        c.pThread = StartThread(lk, {_IrqThreadMain, nullptr, nullptr, 0, false, true, true, "interrupts"});
}

// A line, mask or handler changed: wake the interrupt thread and, in simulated time, let it deliver now.
static void _Changed(Guard& lk)
{
    Notify(lk, &C());
    _EnsureThread(lk);
    Preempt(lk, Self(lk));
}

static void _IrqThreadMain(void*)
{
    // However the thread ends, it gives up the interrupt lock and its place as the interrupt thread.
    struct Leaving_s
    {
        ~Leaving_s()
        {
            Guard lk = Lock();
            Thread* self = Self(lk);
            Unlock(lk, IrqLock(), self, true);
            if (C().pThread == self)
                C().pThread = nullptr;
        }
    } leaving;
    for (;;)
    {
        EtsInterruptHandler_t handler;
        {
            Guard lk = Lock();
            if (Wait(lk, Self(lk), &C(), kNever) != KWAIT_SIGNALLED)
                return;
            handler = C().apfnVectors[plat_IrqVector(C().nDeliverLine)];
        }
        handler();
        Guard lk = Lock();
        Unlock(lk, IrqLock(), Self(lk), true);
    }
}

static void _StopThread(Guard& lk)
{
    Controller_s& c = C();
    if (c.pThread)
        AbandonAndWait(lk, c.pThread);
    c.pThread = nullptr;
}

int EtsSaveInterruptHandler(EtsSavedHandler_t* saved, int vector)
{
    if (!saved || vector < 0 || vector > 255)
        return -1;
    Guard lk = Lock();
    saved->pfnHandler = C().apfnVectors[vector];
    return 0;
}

int EtsSetInterruptHandler(int vector, EtsInterruptHandler_t handler)
{
    if (vector < 0 || vector > 255)
        return -1;
    Guard lk = Lock();
    C().apfnVectors[vector] = handler;
    _CountHandlers(C());
    _Changed(lk);
    return 0;
}

int EtsRestoreInterruptHandler(const EtsSavedHandler_t* saved, int vector)
{
    if (!saved)
        return -1;
    return EtsSetInterruptHandler(vector, saved->pfnHandler);
}

// Sets one of a line's flags and tells delivery.
static void _SetLineFlag(uint16_t Controller_s::*flags, int line, bool value)
{
    if (line < 0 || line >= PLAT_IRQ_LINES)
        return;
    Guard lk = Lock();
    uint16_t bit = (uint16_t)(1u << line);
    C().*flags = value ? (uint16_t)(C().*flags | bit) : (uint16_t)(C().*flags & ~bit);
    _Changed(lk);
}

// Drives a line. A device model driving it as it already is, with interrupts disabled (as models run),
// changes nothing, and nothing can be delivered before they are enabled again: that needs no lock.
static void _DriveLine(int line, bool value)
{
    if (line < 0 || line >= PLAT_IRQ_LINES)
        return;
    Controller_s& c = C();
    uint16_t bit = (uint16_t)(1u << line);
    Thread* self = CurrentThread();
    if (((c.nAsserted & bit) != 0) == value && self && IrqLock()->pOwner == self && (c.pThread || c.bManual))
        return;
    Guard lk = Lock();
    c.nAsserted.store(value ? (uint16_t)(c.nAsserted | bit) : (uint16_t)(c.nAsserted & ~bit),
                      std::memory_order_relaxed);
    _Changed(lk);
}

void EtsPicEnable(int line)
{
    _SetLineFlag(&Controller_s::nEnabled, line, true);
}

void EtsPicDisable(int line)
{
    _SetLineFlag(&Controller_s::nEnabled, line, false);
}

void EtsPicEOI(int line)
{
    _SetLineFlag(&Controller_s::nInService, line, false);
}

void plat_IrqAssert(int line)
{
    _DriveLine(line, true);
}

void plat_IrqDeassert(int line)
{
    _DriveLine(line, false);
}

int plat_IrqDisable(void)
{
    Mutex* m = IrqLock();
    Thread* self = CurrentThread();
    if (self && m->pOwner == self)
    {
        m->nDepth++; // nested: the owner alone counts, without the kernel lock
        return 0;
    }
    Guard lk = Lock();
    self = Self(lk);
    if (m->pOwner == self)
    {
        m->nDepth++;
        return 0;
    }
    Wait(lk, self, m, kNever);
    return 1;
}

// Real time: a thread that takes deliveries runs, before its outermost restore frees the interrupt lock, the
// handlers of the lines ready then, as a processor does when interrupts are enabled again; the interrupt
// thread is not woken for them. The lock stays held from the restore through the handlers.
static void _DeliverHere(Guard& lk, Thread* self)
{
    Controller_s& c = C();
    for (;;)
    {
        if (c.bManual || !c.pThread || plat_ClockMode() != PLATCLOCK_REAL || IrqLock()->pOwner != self)
            return;
        const int line = c.NextLine();
        if (line < 0)
            return;
        c.nInService |= (uint16_t)(1u << line);
        EtsInterruptHandler_t handler = c.apfnVectors[plat_IrqVector(line)];
        lk.unlock();
        handler();
        lk.lock();
    }
}

void plat_IrqRestore(int previous)
{
    (void)previous; // each restore undoes one disable; the outermost one enables
    Mutex* m = IrqLock();
    Thread* self = CurrentThread();
    if (self && m->pOwner == self && m->nDepth > 1)
    {
        m->nDepth--; // not the outermost: nothing is freed, nobody looks
        return;
    }
    Guard lk = Lock();
    self = Self(lk);
    if (self->bDelivers && m->pOwner == self && m->nDepth == 1)
        _DeliverHere(lk, self);
    if (Unlock(lk, m, self, false))
        Preempt(lk, self);
}

void plat_IrqTakeDeliveries(void)
{
    Guard lk = Lock();
    Self(lk)->bDelivers = true;
}

void plat_IrqSetManualDelivery(int bManual)
{
    Guard lk = Lock();
    C().bManual = bManual != 0;
    if (bManual)
        _StopThread(lk);
    else
        _Changed(lk);
}

int plat_IrqDeliverPending(void)
{
    Controller_s& c = C();
    int lines[PLAT_IRQ_LINES];
    int count = 0;
    {
        Guard lk = Lock();
        if (IrqLock()->pOwner == Self(lk))
            return 0; // interrupts are disabled on this thread
        for (int line = 0; line < PLAT_IRQ_LINES; line++)
            if (_LineReady(c, line))
                lines[count++] = line;
    }
    int delivered = 0;
    for (int i = 0; i < count; i++)
    {
        EtsInterruptHandler_t handler;
        {
            Guard lk = Lock();
            Thread* self = Self(lk);
            Wait(lk, self, IrqLock(), kNever);
            if (!_LineReady(c, lines[i]))
            {
                Unlock(lk, IrqLock(), self, true);
                continue;
            }
            c.nInService |= (uint16_t)(1u << lines[i]);
            handler = c.apfnVectors[plat_IrqVector(lines[i])];
        }
        handler();
        delivered++;
        Guard lk = Lock();
        Unlock(lk, IrqLock(), Self(lk), true);
    }
    return delivered;
}

uint64_t plat_IrqThreadWakeups(void)
{
    Guard lk = Lock();
    Thread* t = C().pThread;
    return t ? t->nHostWakes : 0;
}

void plat_IrqReset(void)
{
    Guard lk = Lock();
    _StopThread(lk);
    Controller_s& c = C();
    c.nAsserted = 0;
    c.nEnabled = c.nInService = c.nHandled = 0;
    for (EtsInterruptHandler_t& h : c.apfnVectors)
        h = nullptr;
    c.bManual = false;
    c.nDeliverLine = -1;
}
