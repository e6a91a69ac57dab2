// A small reader for 16-bit PCM WAV files.
#include "testsupport/wavfile.h"

#include <cstring>
#include <fstream>
#include <iterator>

// Its own byte order on purpose, apart from platform/sys/le.h that the WAV writer uses, so that a fault there
// shows.
static uint32_t _Le(const std::string& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--)
        v = (v << 8) | (uint8_t)b[at + i];
    return v;
}

bool ReadWavFile(const std::string& path, WavFile* wav)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        return false;
    bool haveFormat = false;
    for (size_t at = 12; at + 8 <= b.size();)
    {
        uint32_t size = _Le(b, at + 4, 4);
        if (size > b.size() - at - 8)
            return false;
        if (b.compare(at, 4, "fmt ") == 0 && size >= 16)
        {
            if (_Le(b, at + 8, 2) != 1 || _Le(b, at + 22, 2) != 16)
                return false;
            wav->channels = (int)_Le(b, at + 10, 2);
            wav->rate = (int)_Le(b, at + 12, 4);
            haveFormat = true;
        }
        else if (b.compare(at, 4, "data") == 0 && haveFormat)
        {
            wav->samples.resize(size / 2);
            memcpy(wav->samples.data(), b.data() + at + 8, size / 2 * 2);
            return true;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}
