// The menus' message queue and the current screen handler that its messages go to.
#pragma once

// A screen: takes (message, param); params may carry a pointer (the program is 32-bit).
typedef void (*mess_Handler_t)(int nMessage, int nParam);

#define MESS_QUEUE 100 // pairs the queue holds, one kept free

// Message codes.
#define MESS_ENTER 1
#define MESS_DRAW 2
#define MESS_LEAVE 3
#define MESS_INPUT 4
#define MESS_TICK 7
#define MESS_SLOW_TICK 8
#define MESS_CONFIRM_DATA 9
#define MESS_QUIT 10

extern mess_Handler_t Mess_cur_handler;

// The current handler.
mess_Handler_t mess_HandlerGet(void);
// Clears the queue, sends (3, 0) to the previous handler, makes handler current and sends it (1, 0) and
// (2, 1); returns the previous handler.
mess_Handler_t mess_HandlerSet(mess_Handler_t handler);
// As mess_HandlerSet, but the previous handler gets (3, 1) and the new one (1, previous handler).
mess_Handler_t mess_HandlerPush(mess_Handler_t handler);
// Clears the queue and swaps the current handler without any message; returns the previous one.
mess_Handler_t mess_HandlerSetRaw(mess_Handler_t handler);
// Calls the current handler with the pair, if there is one.
void mess_Dispatch(int nMessage, int nParam);
// Appends the pair; refused when MESS_QUEUE - 1 pairs are waiting.
void mess_QueueAdd(int nMessage, int nParam);
// 1 with the oldest pair, 0 when the queue is empty.
int mess_PendingGet(int* pnMessage, int* pnParam);
// Drops every pending pair.
void mess_QueueClear(void);
