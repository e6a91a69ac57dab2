// The sound test on a recording audio driver: the endless tone on one side until a button ends it.
#include "menus/menu.h"
#include "menus/menusound.h"
#include "menus/tests/audio_recorder.h"
#include "menus/tests/menus_fixture.h"

#include "ymf/audiolib.h"

namespace
{

// Replaces the audio driver with a recorder, so the tests can look at which voices were allocated,
// how loud each side was and when a voice was freed.
class SoundTest : public MenusTest
{
  protected:
    void SetUp() override
    {
        MenusTest::SetUp();
        g_audioCalls.clear();
        g_nInitResult = 0;
        g_nNextVoice = 10;
        // Set before a test opens the menus, so that the sound code finds the recorder. TearDown
        // puts the real opener back after the fixture's own teardown.
        Menusound_pfnDriverOpen = InstallRecorder;
    }
    void TearDown() override
    {
        MenusTest::TearDown();
        Menusound_pfnDriverOpen = audiolib_ymf_ModuleOpen;
    }
    // The last voice allocated to loop for ever (the button clicks play once): the tone's record.
    static const AudioCall* LastTone()
    {
        // Searched from the end, so that an older tone in the record is not taken for the current
        // one.
        for (auto it = g_audioCalls.rbegin(); it != g_audioCalls.rend(); ++it)
            if (it->what == "alloc" && it->attr.loopCount == 0)
                return &*it;
        return nullptr;
    }
};

TEST_F(SoundTest, EachLineSoundsItsSideUntilAButtonEndsIt)
{
    Open(2);
    ASSERT_TRUE(ChooseLine("SOUND TEST"));
    for (const char* line : {"BEEP FRONT SPEAKER", "BEEP SEAT SPEAKER"})
    {
        SCOPED_TRACE(line);
        const bool seat = std::string(line) == "BEEP SEAT SPEAKER";
        ASSERT_TRUE(MoveToLine(line));
        // Drops the clicks of the cursor moves and the previous line's tone from the record.
        g_audioCalls.clear();
        ASSERT_FALSE(Press(ScriptedBoard::kTest));
        const AudioCall* tone = LastTone();
        ASSERT_NE(nullptr, tone);
        EXPECT_EQ(seat ? 0 : 1, tone->attr.volLeft > 0);
        EXPECT_EQ(seat ? 1 : 0, tone->attr.volRight > 0);
        // Copied now, since the frames below may add to the record that tone points into.
        const int voice = tone->voice;
        for (int i = 0; i < 5; i++)
            Frame();
        for (const AudioCall& c : g_audioCalls)
            EXPECT_FALSE(c.what == "free" && c.voice == voice) << "still sounding";
        ASSERT_FALSE(Press(ScriptedBoard::kVolDown));
        bool freed = false;
        for (const AudioCall& c : g_audioCalls)
            freed = freed || (c.what == "free" && c.voice == voice);
        EXPECT_TRUE(freed);
        // The press that ends the tone is used up by it: the sound test stays on the screen.
        EXPECT_EQ(menu_sound, mess_HandlerGet());
    }
}

} // namespace
