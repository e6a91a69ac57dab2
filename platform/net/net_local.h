// What the socket drivers share: WSAStartup's bookkeeping.
#pragma once

#include "platform/net/net.h"

#include <atomic>

// WSAStartup for a driver whose start count is *count: fills data for WinSock 1.1 and counts the start;
// returns 0 or a WinSock error number.
int netlocal_Startup(std::atomic<int>* count, uint16_t version, WSADATA* data, const char* description);
// WSACleanup: uncounts one start; 0, or -1 when none was counted.
int netlocal_Cleanup(std::atomic<int>* count);
