// Sound output to a WAV file: 16-bit stereo PCM at 48 kHz, sizes written when the file is closed.
#include "platform/host/sound.h"

#include "platform/sys/le.h"
#include <cstdio>
#include <cstring>

static FILE* Wav_pFile;
static uint32_t Wav_nDataBytes;

// The 44-byte RIFF header for dataBytes bytes of samples.
static void _WriteHeader(uint32_t dataBytes)
{
    uint8_t h[44];
    memcpy(h, "RIFF", 4);
    le_Put32(h + 4, 36 + dataBytes);
    memcpy(h + 8, "WAVEfmt ", 8);
    le_Put32(h + 16, 16);
    le_Put16(h + 20, 1); // PCM
    le_Put16(h + 22, 2);
    le_Put32(h + 24, PLAT_SOUND_RATE);
    le_Put32(h + 28, PLAT_SOUND_RATE * 4);
    le_Put16(h + 32, 4);
    le_Put16(h + 34, 16);
    memcpy(h + 36, "data", 4);
    le_Put32(h + 40, dataBytes);
    fseek(Wav_pFile, 0, SEEK_SET);
    fwrite(h, 1, sizeof h, Wav_pFile);
}

static void _WavWrite(const int16_t* frames, int count)
{
    uint8_t buf[4 * 256];
    while (count > 0)
    {
        int n = count < 256 ? count : 256;
        for (int i = 0; i < 2 * n; i++)
            le_Put16(buf + 2 * i, (uint16_t)frames[i]);
        // A RIFF file holds at most 4 GB; past that the samples are dropped.
        if (Wav_nDataBytes + 4u * n < Wav_nDataBytes || Wav_nDataBytes + 4u * n > 0xFFFFFF00u)
            return;
        fwrite(buf, 1, 4 * n, Wav_pFile);
        Wav_nDataBytes += 4 * n;
        frames += 2 * n;
        count -= n;
    }
}

static void _WavClose(void)
{
    _WriteHeader(Wav_nDataBytes);
    fclose(Wav_pFile);
    Wav_pFile = nullptr;
}

int plat_SoundOutOpenWav(const char* arg, PlatSoundOut_t* out)
{
    if (!arg || !*arg)
        return -1;
    Wav_pFile = fopen(arg, "wb");
    if (!Wav_pFile)
        return -1;
    Wav_nDataBytes = 0;
    _WriteHeader(0);
    out->write = _WavWrite;
    out->close = _WavClose;
    return 0;
}
