// The streaming thread: read-ahead of a file into a ring buffer for the movie player.
#pragma once

#include "platform/win32/win32.h"

// Guards the stream's shared state; created by the start-up before the thread starts.
extern CRITICAL_SECTION stream_critSection;

// Body of the streaming thread; runs until power-off.
void stream_EntryPoint(void* arg);
