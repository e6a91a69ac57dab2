// The sound output in use, chosen by name from a table of outputs, and the output that discards.
#include "platform/host/sound.h"

#include <cstring>
#include <mutex>
#include <vector>

// Keeps one sound output open at a time and passes stereo frames to it, adding a device's own
// sound on the way when one is set. Opening looks the name up in the table and stores the write
// and close functions which that output fills in. One mutex guards this state and stays held
// during the callbacks, so an output cannot be closed in the middle of a write.
static const struct
{
    const char* name;
    int (*open)(const char* arg, PlatSoundOut_t* out);
} Sound_aOutputs[] = {
    {"none", plat_SoundOutOpenNone},
    {"wav", plat_SoundOutOpenWav},
    {"sdl", plat_SoundOutOpenSdl},
};

static void _NoneWrite(const int16_t*, int) {}

static std::mutex Sound_mutex;
static PlatSoundOut_t Sound_out;
static bool Sound_bOpen;
static PlatSoundMix_t Sound_pfnMix;

// The caller must hold Sound_mutex; a second call does nothing.
static void _CloseLocked(void)
{
    if (Sound_bOpen && Sound_out.close)
        Sound_out.close();
    Sound_bOpen = false;
}

int plat_SoundOutOpen(const char* choice)
{
    std::lock_guard<std::mutex> lock(Sound_mutex);
    // Comes before the new open because an output may keep its device in a single static variable.
    _CloseLocked();
    if (!choice)
        return -1;
    const char* colon = strchr(choice, ':');
    // "wav:a.wav" gives length 3 and the argument "a.wav".
    size_t nameLen = colon ? (size_t)(colon - choice) : strlen(choice);
    const char* arg = colon ? colon + 1 : "";
    for (const auto& o : Sound_aOutputs)
    {
        // The length test rejects prefixes: "wa" would pass strncmp alone.
        if (strlen(o.name) != nameLen || strncmp(o.name, choice, nameLen) != 0)
            continue;
        PlatSoundOut_t out = {};
        if (o.open(arg, &out) != 0)
            return -1;
        Sound_out = out;
        Sound_bOpen = true;
        return 0;
    }
    return -1;
}

void plat_SoundOutWrite(const int16_t* frames, int count)
{
    std::lock_guard<std::mutex> lock(Sound_mutex);
    if (!Sound_bOpen || !Sound_out.write || Sound_out.write == _NoneWrite || count <= 0)
        return;
    if (!Sound_pfnMix)
    {
        Sound_out.write(frames, count);
        return;
    }
    // The caller's frames are const, so mixing works on a copy; 480 pairs make 960 samples.
    std::vector<int16_t> mixed(frames, frames + 2 * count);
    Sound_pfnMix(mixed.data(), count);
    Sound_out.write(mixed.data(), count);
}

bool plat_SoundOutHeard(void)
{
    std::lock_guard<std::mutex> lock(Sound_mutex);
    return Sound_bOpen && Sound_out.write && Sound_out.write != _NoneWrite;
}

void plat_SoundOutSetMix(PlatSoundMix_t pfnMix)
{
    std::lock_guard<std::mutex> lock(Sound_mutex);
    Sound_pfnMix = pfnMix;
}

void plat_SoundOutClose(void)
{
    std::lock_guard<std::mutex> lock(Sound_mutex);
    _CloseLocked();
}

int plat_SoundOutOpenNone(const char*, PlatSoundOut_t* out)
{
    out->write = _NoneWrite;
    out->close = nullptr;
    return 0;
}
