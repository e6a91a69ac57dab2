// Stand-in for the announcer until its module exists.
#include "gamecore/frontend/announce_placeholder.h"

#include "vornt/base/trace_placeholder.h"
#include "vornt/sound/sample.h"
#include "vornt/sound/sound.h"

// PLACEHOLDER: the announcer's init and reset replace these; each reports the call.
int announce_ModuleInit(void)
{
    return placeholder_Trace("announce_ModuleInit");
}

void announce_Reset(void)
{
    placeholder_Trace("announce_Reset");
}

// PLACEHOLDER: reports the line and plays its sample at once.
int announce_Announce(int priority, int flush, int earliest, int latest, uint32_t sampleId)
{
    (void)earliest;
    (void)latest;
    placeholder_Trace("announce_Announce(%d,%d,0x%08X)", priority, flush, (unsigned)sampleId);
    if (!sample_GetSampleById(sampleId))
        return -1;
    sound_SetEZToDefaults();
    sound_PlayEZ(sampleId, 255, 128, priority & 255, 1, nullptr);
    sound_SetEZToDefaults();
    return 0;
}

void announce_ClearAnnounceQueue(int stopCurrent)
{
    placeholder_Trace("announce_ClearAnnounceQueue(%d)", stopCurrent);
}

int announce_GetAnnounceQueueLength(void)
{
    return 0;
}

void announce_Work(void) {}
