// A recording audio driver for the menus' tests.
//
// A recording audio driver for the menus' tests: every call that changes a voice, in order, with the
// record it was given. Voices are handed out in turn, from 10 at first.
#pragma once

#include "ymf/audiolib.h"

#include <string>
#include <vector>

struct AudioCall
{
    std::string what; // alloc, free, set, master
    int voice;
    audiolib_Attr_t attr;
    int mask;
};
inline std::vector<AudioCall> g_audioCalls;
inline int g_nInitResult;
inline int g_nNextVoice;

// The recording driver: voices are handed out in turn from 10.
inline const audiolib_jumptable_t kRecorder = {
    [] { return g_nInitResult; },
    []
    {
        g_audioCalls.push_back({"uninit", -1, {}, 0});
        return 0;
    },
    [] { return 0; },
    [] { return AUDIOLIB_NUM_VOICES; },
    [](audiolib_Attr_t* a)
    {
        g_audioCalls.push_back({"alloc", g_nNextVoice, *a, 0});
        return g_nNextVoice++;
    },
    [](audiolib_Cookie_t v)
    {
        g_audioCalls.push_back({"free", v, {}, 0});
        return 0;
    },
    [](audiolib_Cookie_t, audiolib_Attr_t*) { return 0; },
    [](audiolib_Cookie_t v, audiolib_Attr_t* a, int mask)
    {
        g_audioCalls.push_back({"set", v, *a, mask});
        return 0;
    },
    [](int*, int*) { return 0; },
    [](int l, int r)
    {
        g_audioCalls.push_back({"master", l, {}, r});
        return 0;
    },
    [] { return 0; },
};

inline void InstallRecorder()
{
    Audiolib_jump_table = kRecorder;
}
