// Tests the menu sounds on the demo archive the build writes.
//
// The menu sounds on the demo archive the build writes: the three samples the archive builder makes for
// the menus are found by the menus' own reader and play whole, not as the sine tone.
#include "menus/menusound.h"

#include "gamecore/framework/operator.h"
#include "menus/menuutil.h"
#include "menus/tests/audio_recorder.h"
#include "testsupport/buildpaths.h"
#include "testsupport/temproot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

TEST(MenuSoundArchive, TheDemoArchiveHoldsTheMenuSamples)
{
    TempRoot root;
    std::ifstream built(buildpaths_Binary("cabinet/pz3.r2"), std::ios::binary);
    ASSERT_TRUE(built.good()) << "the build writes the demo archive";
    std::stringstream bytes;
    bytes << built.rdbuf();
    root.write("c", "pz3.r2", bytes.str());

    std::vector<unsigned char> heap(4 << 20);
    Menuutil_Settings.pHeap = heap.data();
    Menuutil_Settings.nHeapMax = (int)heap.size();
    Menuutil_Settings.nHeapAlloced = 0;
    Menusound_pfnDriverOpen = InstallRecorder;
    g_nInitResult = 0;
    OperatorSettings.nMasterVolume = 100;
    menusound_Init();
    for (int id = 0; id < MENUSOUND_NUM_GAME_SOUNDS; id++)
    {
        SCOPED_TRACE(id);
        g_audioCalls.clear();
        menusound_VolumeTest(id, 65535);
        ASSERT_FALSE(g_audioCalls.empty());
        const audiolib_Attr_t& a = g_audioCalls[g_audioCalls.size() - 2].attr;
        EXPECT_EQ(44100, a.rate);
        EXPECT_GT(a.numSamples, 44100 / 10) << "a real sample, not the 50-sample sine";
        const int16_t* s = (const int16_t*)a.soundStart;
        int peak = 0;
        for (long i = 0; i < a.numSamples; i++)
            peak = std::max(peak, std::abs((int)s[i]));
        EXPECT_GT(peak, 4000);
    }
    menusound_Term();
    Menusound_pfnDriverOpen = audiolib_ymf_ModuleOpen;
    Menuutil_Settings.pHeap = nullptr;
    Menuutil_Settings.nHeapMax = 0;
}
