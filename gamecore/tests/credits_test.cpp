// Tests of the credits screen alone.
//
// The credits screen alone: its script parsed from an archive object (a table of the parser's edge cases),
// the limit of lines alive, the hold with its fade, and a roll that always ends.
#include "gamecore/frontend/credits.h"

#include "testsupport/lowtest.h"
#include "platform/sys/lowmem.h"
#include "gamecore/frontend/camera.h"
#include "gamecore/text/text.h"
#include "platform/glide/glidesim.h"
#include "testsupport/enginerig.h"
#include "testsupport/temproot.h"
#include "tools/r2gen.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/init3dfx.h"
#include "vornt/engine3d/viewport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Each test writes a small credits script into an archive, opens it as the game would, and steps
// the screen frame by frame while watching its public state. SetUp starts the engine rig,
// viewport, text, camera and credits modules, but opens no archive, so a test calls Open before
// credits_CreditsInit. credits_Work advances the script and text_gametext_Work moves the lines it
// made; a test that needs lines to rise must call both. The credits state is global, so it has to
// be released between scripts as well as between tests.
class Credits : public LowTest
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(enginerig_Start(arena));
        viewport_InitToFullScreen(12000.0f, 14563);
        text_ModuleInit();
        camera_ModuleInit();
        credits_ModuleInit();
    }
    // Undoes SetUp in reverse: the credits go first, while the archive and the renderer still
    // stand, then the archive, the object system and the renderer.
    void TearDown() override
    {
        credits_UnInit();
        r2file_Close();
        obsys_Reset();
        init3dfx_Shutdown();
        glidesim_Reset();
    }
    // An archive whose credits script is text, opened as the game's.
    void Open(const std::string& script)
    {
        r2gen::Archive a;
        a.object("X_CREDITS__", std::vector<uint8_t>(script.begin(), script.end())).asText();
        // The file is written as CREDITS.R2 in the temporary root's c directory and opened through
        // the game path c:\credits.r2, so the path lookup has to map the drive and bridge the
        // difference in case.
        a.write(root.host("c", "CREDITS.R2"));
        ASSERT_EQ(0, r2file_OpenForRead("c:\\credits.r2"));
    }
    // Frames of the screen with the text objects' motion, until the credits end: the frames run.
    static int RunUntilFinished(int max)
    {
        // Counting starts at 1, so the result is the number of credits_Work calls including the
        // one that reported the end. Reaching max gives -1, which fails every expectation made on
        // the result.
        for (int frame = 1; frame <= max; frame++)
        {
            if (credits_Work())
                return frame;
            text_gametext_Work();
        }
        return -1;
    }
    TempRoot root;
    // Handed to the engine rig as its memory. As a member it outlives TearDown, so the modules can
    // still touch it while they shut down.
    LowVector<unsigned char> arena = LowVector<unsigned char>(4u << 20);
};

TEST_F(Credits, TheParsersEdgeCases)
{
    // The two texts sit on either side of the length limit: 80 characters make a line, 81 make
    // none.
    const std::string text81(81, 'x'), text80(80, 'x'), keyword40(40, 'K');
    struct Case
    {
        const char* what;
        std::string script;
        // The state expected once the script has been read. A row whose command is refused repeats
        // the defaults 128, 128, 128, 255, 300, 10 and 0.5, which shows that a bad value leaves
        // the old one in place instead of storing part of it.
        int red, green, blue, alpha, speed, separation;
        float size;
        int lines;
    } cases[] = {
        {"defaults", "", 128, 128, 128, 255, 300, 10, 0.5f, 0},
        {"clamped colour", "Color 300 -5 128 255\n", 255, 0, 128, 255, 300, 10, 0.5f, 0},
        {"keywords without case", "cOLOR 1 2 3 4\nSPEED 7\n", 1, 2, 3, 4, 7, 10, 0.5f, 0},
        {"three colour values", "Color 1 2 3\n", 128, 128, 128, 255, 300, 10, 0.5f, 0},
        {"a text of 81 characters", "Text " + text81 + "\n", 128, 128, 128, 255, 300, 10, 0.5f, 0},
        {"a text of 80 characters", "Text " + text80 + "\n", 128, 128, 128, 255, 300, 10, 0.5f, 1},
        {"a keyword of 40 characters", keyword40 + " 5\nSpeed 9", 128, 128, 128, 255, 9, 10, 0.5f, 0},
        {"unknown keyword and comments", "# Speed 3\n  # x\nBlink 4\n", 128, 128, 128, 255, 300, 10, 0.5f, 0},
        {"no argument", "Speed\nSeparation   \n", 128, 128, 128, 255, 300, 10, 0.5f, 0},
        {"CR, LF and a last line without one", "Speed 5\r\nSeparation 3\rSize 0.75", 128, 128, 128, 255, 5, 3,
         0.75f, 0},
        {"out of range", "Speed 0\nSeparation -2\nSize nan\nSignal 32 1\nSignal 3 -1\n", 128, 128, 128, 255,
         300, 10, 0.5f, 0},
        {"a format in a text", "Text %s%s%n\n", 128, 128, 128, 255, 300, 10, 0.5f, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Open(c.script);
        ASSERT_EQ(0, credits_CreditsInit());
        // The first 30 frames are quiet, so it takes the 31st call to read the script. Without
        // text_gametext_Work the lines do not move, and the count below is what the parser made.
        for (int i = 0; i < 31; i++)
            credits_Work();
        const CreditsState_t& s = credits_creditState;
        EXPECT_EQ(c.red, s.nRed);
        EXPECT_EQ(c.green, s.nGreen);
        EXPECT_EQ(c.blue, s.nBlue);
        EXPECT_EQ(c.alpha, s.nAlpha);
        EXPECT_EQ(c.speed, s.nSpeed);
        EXPECT_EQ(c.separation, s.nSeparation);
        EXPECT_FLOAT_EQ(c.size, s.fSize);
        EXPECT_EQ(c.lines, credits_numUsedText);
        // The next row writes and opens an archive under the same name, so this one must be
        // released and closed first.
        credits_UnInit();
        r2file_Close();
    }
}

TEST_F(Credits, OnlyCommentsEndTheScreenAtIts31stFrame)
{
    Open("# nothing\n# at all\n");
    ASSERT_EQ(0, credits_CreditsInit());
    // 30 quiet frames, then one that finds nothing to show and ends the screen.
    EXPECT_EQ(31, RunUntilFinished(100));
}

TEST_F(Credits, AMissingScriptIsAFailedStart)
{
    r2gen::Archive a;
    a.object("X_OTHER____", std::vector<uint8_t>{1, 2, 3, 4});
    a.write(root.host("c", "CREDITS.R2"));
    // The archive itself opens, so the failure below comes from the absent script object and not
    // from the file.
    ASSERT_EQ(0, r2file_OpenForRead("c:\\credits.r2"));
    EXPECT_EQ(1, credits_CreditsInit());
}

TEST_F(Credits, EighteenLinesAliveHoldBackTheRest)
{
    std::string script;
    // Two lines more than the limit. The 40 frames below are the 30 quiet ones and ten more, too
    // few at the default speed of 300 for a line to finish and free its place.
    for (int i = 0; i < 20; i++)
        script += "Text LINE " + std::to_string(i) + "\n";
    Open(script);
    ASSERT_EQ(0, credits_CreditsInit());
    for (int i = 0; i < 40; i++)
    {
        credits_Work();
        text_gametext_Work();
    }
    EXPECT_EQ(18, credits_numUsedText);
}

TEST_F(Credits, AHoldingLastLineHoldsThenFadesAndTheCreditsEnd)
{
    Open("Speed 60\nSignal 0 200\nText THE END\n");
    ASSERT_EQ(0, credits_CreditsInit());
    int frames = RunUntilFinished(1000);
    // 30 quiet frames, 60 rising, then 140 held.
    EXPECT_GE(frames, 30 + 60 + 140);
    // The sum is 230 frames, and the 60 rising and 140 held ones together make the 200 of the
    // Signal line. Five spare frames allow for the steps between the phases.
    EXPECT_LE(frames, 30 + 60 + 140 + 5);
    EXPECT_EQ(0, credits_holdTimer);
}

// A holding line parsed late, when the line above it has already risen past its end, still rises and ends
// the roll.
TEST_F(Credits, AHoldingLineBelowItsStartStillEndsTheRoll)
{
    std::string script = "Speed 60\n";
    // Eighteen lines use up the limit, so LAST has to wait for a place and is parsed late.
    for (int i = 0; i < 18; i++)
        script += "Text LINE\n";
    script += "Signal 0 10\nText LAST\n";
    Open(script);
    ASSERT_EQ(0, credits_CreditsInit());
    // A roll that never ended would give -1 after 2000 frames.
    EXPECT_GT(RunUntilFinished(2000), 0);
}

TEST_F(Credits, VolumeAndPanAreCheckedAndKeptForTheMusic)
{
    // A value below the range gives -1 and one above it gives -2, for volume and pan alike.
    EXPECT_EQ(-1, credits_SetCreditsVol(-1.0f));
    EXPECT_EQ(-2, credits_SetCreditsVol(256.0f));
    EXPECT_EQ(-1, credits_SetCreditsPan(-0.5f));
    EXPECT_EQ(-2, credits_SetCreditsPan(300.0f));
    EXPECT_EQ(0, credits_SetCreditsVol(70.0f));
    EXPECT_EQ(0, credits_SetCreditsPan(15.0f));
    EXPECT_FLOAT_EQ(70.0f, credits_GetCreditsVol());
    // Setting the volume and pan starts no music.
    EXPECT_FALSE(credits_IsMusicPlaying());
}

TEST_F(Credits, EatWhiteCountsCarriageReturnsAndStopsAtTheEnd)
{
    const char text[] = " \t\r\n\rX";
    // The six characters before the terminator. Five are skipped, leaving 1 for the X; the two
    // carriage returns count as lines and the line feed does not.
    unsigned n = 6;
    int lines = 0;
    const char* p = credits_EatWhite(text, &n, &lines);
    EXPECT_EQ('X', *p);
    EXPECT_EQ(1u, n);
    EXPECT_EQ(2, lines);
    n = 3;
    // The line counter is optional, and the count n ends the scan when the text is all blanks.
    p = credits_EatWhite("   ", &n, nullptr);
    EXPECT_EQ(0u, n);
    n = 5;
    p = credits_EatUntilNextLine("ab\ncd", &n);
    // The scan stops on the line feed without consuming it: "ab" is gone and 3 of the 5 characters
    // remain.
    EXPECT_EQ('\n', *p);
    EXPECT_EQ(3u, n);
}

} // namespace
