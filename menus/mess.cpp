// The menus' message queue and handler switching.
#include "menus/mess.h"

#include <cstdint>

typedef struct queue_s
{
    int message;
    int param;
} queue_s;

mess_Handler_t Mess_cur_handler;
static queue_s Queue[MESS_QUEUE];
static int Queue_head, Queue_tail; // read and write index

mess_Handler_t mess_HandlerGet(void)
{
    return Mess_cur_handler;
}

// Switches handlers: the previous one leaves with leaveParam, the new one enters with enterParam and draws.
static mess_Handler_t _Switch(mess_Handler_t handler, int leaveParam, int bPush)
{
    mess_QueueClear();
    mess_Handler_t previous = Mess_cur_handler;
    if (previous)
        previous(MESS_LEAVE, leaveParam);
    Mess_cur_handler = handler;
    if (handler)
    {
        handler(MESS_ENTER, bPush ? (int)(intptr_t)previous : 0);
        handler(MESS_DRAW, 1);
    }
    return previous;
}

mess_Handler_t mess_HandlerSet(mess_Handler_t handler)
{
    return _Switch(handler, 0, 0);
}

mess_Handler_t mess_HandlerPush(mess_Handler_t handler)
{
    return _Switch(handler, 1, 1);
}

mess_Handler_t mess_HandlerSetRaw(mess_Handler_t handler)
{
    mess_QueueClear();
    mess_Handler_t previous = Mess_cur_handler;
    Mess_cur_handler = handler;
    return previous;
}

void mess_Dispatch(int nMessage, int nParam)
{
    if (Mess_cur_handler)
        Mess_cur_handler(nMessage, nParam);
}

void mess_QueueAdd(int nMessage, int nParam)
{
    const int next = (Queue_tail + 1) % MESS_QUEUE;
    if (next == Queue_head)
        return; // full: an add would make the queue look empty
    Queue[Queue_tail] = queue_s{nMessage, nParam};
    Queue_tail = next;
}

int mess_PendingGet(int* pnMessage, int* pnParam)
{
    if (Queue_head == Queue_tail)
        return 0;
    *pnMessage = Queue[Queue_head].message;
    *pnParam = Queue[Queue_head].param;
    Queue_head = (Queue_head + 1) % MESS_QUEUE;
    return 1;
}

void mess_QueueClear(void)
{
    Queue_tail = Queue_head;
}
