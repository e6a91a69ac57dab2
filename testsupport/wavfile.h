// Reads back a 16-bit PCM WAV file written by the sound output, for tests that check the sound exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WavFile
{
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples; // interleaved
};

// Parses the RIFF header and data chunk; false when the file is missing, not 16-bit PCM or cut short.
bool ReadWavFile(const std::string& path, WavFile* wav);
