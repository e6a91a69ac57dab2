// Sound output through SDL2 audio: the samples are queued to the host's audio device as they come.
#include "platform/host/sound.h"

#include <SDL.h>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#define SDL_QUEUE_MAX_BYTES (PLAT_SOUND_RATE * 4 / 4) // a quarter second; beyond it new samples are dropped
#define SDL_PREFILL_BYTES (PLAT_SOUND_RATE * 4 / 50)  // 20 ms of silence absorbs the chip clock's jitter

static SDL_AudioDeviceID Sdl_device;

static void _SdlWrite(const int16_t* frames, int count)
{
    // Faster-than-real-time runs produce more than the device plays: keep the queue short.
    if (SDL_GetQueuedAudioSize(Sdl_device) > SDL_QUEUE_MAX_BYTES)
        return;
    SDL_QueueAudio(Sdl_device, frames, (Uint32)count * 4);
}

static void _SdlClose(void)
{
    SDL_CloseAudioDevice(Sdl_device);
    Sdl_device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The audio libraries below SDL print their own complaints on standard error when the host has no sound
// device; the caller says in one line that there is no sound, so standard error is quiet while the device
// opens.
class QuietStderr
{
  public:
    QuietStderr()
    {
        fflush(stderr);
        m_saved = dup(2);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
        {
            dup2(null, 2);
            close(null);
        }
    }
    ~QuietStderr()
    {
        fflush(stderr);
        if (m_saved >= 0)
        {
            dup2(m_saved, 2);
            close(m_saved);
        }
    }

  private:
    int m_saved;
};

int plat_SoundOutOpenSdl(const char*, PlatSoundOut_t* out)
{
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return -1;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = PLAT_SOUND_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    Sdl_device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (Sdl_device == 0)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return -1;
    }
    static const uint8_t silence[SDL_PREFILL_BYTES] = {};
    SDL_QueueAudio(Sdl_device, silence, sizeof silence);
    SDL_PauseAudioDevice(Sdl_device, 0);
    out->write = _SdlWrite;
    out->close = _SdlClose;
    return 0;
}
