// Stand-in for the announcer until its module exists.
#pragma once

#include <cstdint>

// PLACEHOLDER: the announcer replaces this header and its file.
int announce_ModuleInit(void);
void announce_Reset(void);
// PLACEHOLDER: a line is played at once instead of queued: 0, or -1 when the sample is not in a bank.
int announce_Announce(int priority, int flush, int earliest, int latest, uint32_t sampleId);
// PLACEHOLDER: nothing is queued, so there is nothing to clear.
void announce_ClearAnnounceQueue(int stopCurrent);
// PLACEHOLDER: the queue is always empty: 0.
int announce_GetAnnounceQueueLength(void);
// PLACEHOLDER: the announcer's frame step; nothing.
void announce_Work(void);
