// Tests of game text objects.
//
// Game text objects: pools, removal, motion, life, layers, blinking and fading, the colour lights, and their
// letters on the software board.
#include "gamecore/tests/text_fixture.h"

#include <cmath>

namespace
{
// Runs game text objects on the software board and checks them by their state, the pool counts and
// the pixels they light. An object joins the active list through text_gametext_AddString, moves
// and ages in text_gametext_Work, and is drawn by text_gametext_Draw for layer 0 and then layer 1,
// with text_Flush putting queued letters on the board. The second argument of
// text_gametext_AddString asks for a pooled copy of the object and the third for a copy of the
// string; with 0 the test's own record is used, so later changes to it reach the screen.
class GameText : public TextBoard
{
  protected:
    void SetUp() override
    {
        TextBoard::SetUp();
        ASSERT_EQ(1, StartSolid());
        Seen.clear();
    }

    // An object template with a string at (x, y): awake, no motion, white, scale 1.
    static GameText_t Template(const char* s, float x = 100, float y = 300)
    {
        // The defaults are global, so they are reset before being copied. The template keeps the
        // caller's pointer, so the string must outlive it.
        text_gametext_SetEZDefaults();
        GameText_t t = Text_EZDefaults;
        t.pszString = (char*)s;
        t.fScale = 1.0f;
        material_SetARGBf(&t.Color, 255, 255, 255, 255);
        t.fX = x, t.fY = y;
        return t;
    }

    // One frame's drawing: both layers and the flush.
    static void DrawFrame()
    {
        Clear();
        text_gametext_Draw(0);
        text_gametext_Draw(1);
        text_Flush();
    }

    static void Record(GameText_t* t)
    {
        Seen.push_back(t->nState);
    }

    static std::vector<uint32_t> Seen; // the state at each callback
};
std::vector<uint32_t> GameText::Seen;

// The corner colours of a string of L characters built for an object with one light.
std::vector<float> Colors(int L, GameTextLight_t light, float base = 0)
{
    GameText_t t{};
    std::string s(L, 'A');
    t.pszString = s.data();
    t.nFlags = GAMETEXT_FLAG_AWAKE | GAMETEXT_FLAG_NO_MOTION | GAMETEXT_FLAG_HIDDEN;
    material_SetARGBf(&t.Color, base, base, base, base);
    // Added with 0, 0 and lit with 0: the list then holds this function's own object, string and
    // light, so the object is removed before the return.
    EXPECT_NE(nullptr, text_gametext_AddString(&t, 0, 0));
    text_gametext_AttachLight(&t, &light, 0);
    // A hidden object builds no colours: show it once, queued, and read the array it left.
    t.nFlags &= ~GAMETEXT_FLAG_HIDDEN;
    text_gametext_Draw(0);
    text_Flush();
    // L letters have L + 1 corner columns, hence 2 * (L + 1) entries. The top ones run from left
    // to right and the bottom ones back from right to left: for four letters, 0 to 4 along the top
    // and 5 to 9 below, with 7 under 2.
    std::vector<float> red;
    for (int i = 0; i < 2 * (L + 1); i++)
        red.push_back(Text_aVertexColor[i].r);
    text_gametext_RemoveString(&t);
    return red;
}

void ExpectNear(const std::vector<float>& expected, const std::vector<float>& got, const char* what)
{
    ASSERT_EQ(expected.size(), got.size()) << what;
    for (size_t i = 0; i < got.size(); i++)
        EXPECT_NEAR(expected[i], got[i], 0.01f) << what << ", entry " << i;
}

GameTextLight_t Light(int type, float width, float phase, float red = 100)
{
    GameTextLight_t l{};
    material_SetARGBf(&l.Color, red, 0, 0, 0);
    l.nType = (uint16_t)type;
    l.fWidth = width;
    l.fPhase = phase;
    // No speed, because a draw moves the phase and the expected weights are for the phase given.
    l.fSpeed = 0;
    return l;
}

TEST_F(GameText, LightsAddTheirColourToTheCornerEntries)
{
    // Type 0 of width 1.25 on four letters at phase 0.5: centre 2.5, weight 0.6 to top entries 2 and 3 and
    // the bottom entries 7 and 6 below them.
    ExpectNear({0, 0, 60, 60, 0, 0, 60, 60, 0, 0}, Colors(4, Light(0, 1.25f, 0.5f)), "type 0");
    // clang-format off
    struct Case { const char* what; GameTextLight_t light; std::vector<float> red; };
    // The expected values fit a weight of 1 minus distance over width, cut off at 0. For type 1 on
    // two letters the position runs over three columns and back: phase 0.25 gives 2 * 0.25 * 3 =
    // 1.5, half to columns 1 and 2; phase 0.9 gives 2 * 0.1 * 3 = 0.6, so column 0 gets 40 and
    // column 1 gets 60. Type 3 at 0.75 is halfway on its return, so top and bottom both get 50.
    const std::vector<Case> cases = {
        {"2: top to bottom",  Light(2, 1.0f, 0.25f),  {75, 75, 75, 25, 25, 25}},
        {"3: down and back",  Light(3, 1.0f, 0.75f),  {50, 50, 50, 50, 50, 50}},
        {"5: the top",        Light(5, 9.0f, 0.3f),   {100, 100, 100, 0, 0, 0}},
        {"6: the bottom",     Light(6, 9.0f, 0.3f),   {0, 0, 0, 100, 100, 100}},
        {"7: all the way",    Light(7, 1.0f, 0.5f),   {0, 0, 0, 100, 0, 0}},
        {"1: going out",      Light(1, 1.0f, 0.25f),  {0, 50, 50, 50, 50, 0}},
        {"1: coming back",    Light(1, 1.0f, 0.9f),   {40, 60, 0, 0, 60, 40}},
        {"9: no such type",   Light(9, 1.0f, 0.5f),   {0, 0, 0, 0, 0, 0}},
    };
    // clang-format on
    for (const Case& k : cases)
        ExpectNear(k.red, Colors(2, k.light), k.what);
    // Every component stops at 255.
    ExpectNear({255, 255, 255, 100, 100, 100}, Colors(2, Light(5, 1.0f, 0.0f, 200), 100), "clamped");
    // The phase moves by the speed and wraps.
    GameTextLight_t moving = Light(5, 1.0f, 0.98f);
    // 0.98 + 0.05 is 1.03, which wraps to 0.03 in one draw.
    moving.fSpeed = 0.05f;
    GameText_t t = Template("AB");
    text_gametext_AddString(&t, 0, 0);
    GameTextLight_t* attached = text_gametext_AttachLight(&t, &moving, 1);
    ASSERT_NE(nullptr, attached);
    text_gametext_Draw(0);
    EXPECT_NEAR(0.03f, attached->fPhase, 1e-5f);
    EXPECT_NEAR(0.98f, moving.fPhase, 1e-6f) << "the pooled light is a copy";
}

TEST_F(GameText, ThePoolsHold128ObjectsAnd128Lights)
{
    unsigned free = text_gametext_FreeTextCount(), freeLights = text_gametext_FreeLightCount();
    EXPECT_EQ(128u, free);
    std::vector<GameText_t*> all;
    for (int i = 0; i < 128; i++)
        all.push_back(text_gametext_AddStringEZ("X", 10, 10));
    EXPECT_EQ(nullptr, text_gametext_AddStringEZ("X", 10, 10));
    // All the lights go to one object, so no limit per object is met before the pool runs dry;
    // removing that object must bring every one of them back.
    while (text_gametext_FreeLightCount())
        ASSERT_NE(nullptr, text_gametext_AttachLight(all[0], &Text_aStockLight, 1));
    EXPECT_EQ(nullptr, text_gametext_AttachLight(all[1], &Text_aStockLight, 1));
    // Removal gives the object and its lights back; a second removal is refused and changes nothing.
    EXPECT_EQ(1, text_gametext_RemoveString(all[0]));
    EXPECT_EQ(0, text_gametext_RemoveString(all[0]));
    EXPECT_EQ(1u, text_gametext_FreeTextCount());
    EXPECT_EQ(freeLights, text_gametext_FreeLightCount());
    // A mode launch empties the list and fills the pools.
    text_ResetSystem();
    EXPECT_EQ(0u, text_gametext_ActiveCount());
    EXPECT_EQ(free, text_gametext_FreeTextCount());
}

TEST_F(GameText, StringsAreCopiedOrSharedAndNeverUsedAsFormats)
{
    char s[] = "50% %s";
    GameText_t own = Template(s), shared = Template(s);
    GameText_t* copy = text_gametext_AddString(&own, 1, 1);
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(s, copy->pszString);
    EXPECT_EQ(64, copy->nCapacity);
    EXPECT_EQ(6, copy->nLength);
    EXPECT_EQ(&shared, text_gametext_AddString(&shared, 0, 0));
    EXPECT_EQ(s, shared.pszString);
    EXPECT_EQ(nullptr, text_gametext_AddString(&shared, 0, 0)) << "already shown";
    GameText_t none = Template(nullptr);
    // A null string may be copied, giving an empty one, but not shared. The count stays at 127
    // because own's copy holds one record, shared uses the test's own, and the refused add returns
    // what it took.
    EXPECT_EQ(nullptr, text_gametext_AddString(&none, 1, 0));
    EXPECT_EQ(127u, text_gametext_FreeTextCount()) << "the refused add gave its record back";
    GameText_t* empty = text_gametext_AddString(&none, 1, 1);
    ASSERT_NE(nullptr, empty);
    EXPECT_STREQ("", empty->pszString);
    text_gametext_RemoveString(&shared);
    text_gametext_RemoveString(empty);
    // Shown as written: 6 characters, 6 letters ('%' is a blank).
    text_gametext_Draw(0);
    EXPECT_EQ(6, Text_nLetters);
    // A long string shows its first 128 characters at most (80 of them laid out).
    std::string longer(300, 'B');
    GameText_t big = Template(longer.c_str());
    GameText_t* b = text_gametext_AddString(&big, 1, 1);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(128, b->nLength);
    EXPECT_EQ(128, b->nCapacity);
}

TEST_F(GameText, MotionEasesFromStartToEndAndCallsBackOnArrival)
{
    // clang-format off
    struct Case { int type; float at_half; };
    // The share of the way covered at half time. From 100 to 300, type 1 stands at 200, type 2 at
    // 100 + 200 * 0.707 = 241.4 and type 3 at 158.6. Type 0 leaves x at its own 0 and ignores the
    // start, yet still arrives.
    const Case cases[] = {{1, 0.5f}, {2, std::sin(0.25f * 3.14159265f)}, {3, 1 - std::cos(0.25f * 3.14159265f)},
                          {4, 0.5f}, {0, -1}};
    // clang-format on
    for (const Case& k : cases)
    {
        GameText_t t = Template("A", 0, 0);
        t.nFlags = GAMETEXT_FLAG_AWAKE | GAMETEXT_FLAG_ARRIVED_CALLBACK;
        t.nMotionType = (uint8_t)k.type;
        t.fStartX = 100, t.fEndX = 300, t.fStartY = 50, t.fEndY = 50;
        // Four runs of 0.25 make the whole way, so the checks after two runs are at the middle.
        t.fStep = 0.25f;
        t.pfnCallback = Record;
        Seen.clear();
        GameText_t* o = text_gametext_AddString(&t, 1, 0);
        text_gametext_Work();
        text_gametext_Work();
        const float expected = k.type ? 100 + 200 * k.at_half : 0.0f;
        EXPECT_NEAR(expected, o->fX, 0.5f) << k.type;
        EXPECT_TRUE(Seen.empty());
        text_gametext_Work();
        text_gametext_Work();
        EXPECT_TRUE(o->nState & GAMETEXT_STATE_ARRIVED);
        EXPECT_EQ(0.0f, o->fStep);
        EXPECT_NEAR(k.type ? 300 : 0, o->fX, 0.01f) << k.type;
        text_gametext_Work();
        // One call in the fourth run, on arrival, and one in the fifth.
        EXPECT_EQ(2u, Seen.size()) << "every frame once arrived";
        text_gametext_RemoveString(o);
    }
}

TEST_F(GameText, ALifeOf60EndsInThe61stRunAfterItsCallbackSawItFinished)
{
    GameText_t t = Template("A");
    t.nFlags |= GAMETEXT_FLAG_LIFE;
    t.nLife = 60;
    t.pfnCallback = Record;
    text_gametext_AddString(&t, 1, 1);
    // The object is still active after exactly 60 runs; the next one calls back with the finished
    // state and takes the object off the list.
    for (int run = 1; run <= 60; run++)
        text_gametext_Work();
    EXPECT_EQ(1u, text_gametext_ActiveCount());
    EXPECT_TRUE(Seen.empty());
    text_gametext_Work();
    EXPECT_EQ(0u, text_gametext_ActiveCount());
    ASSERT_EQ(1u, Seen.size());
    EXPECT_TRUE(Seen[0] & GAMETEXT_STATE_FINISHED);
    EXPECT_EQ(128u, text_gametext_FreeTextCount());
}

// A callback that takes the next object off the screen while the list is walked.
GameText_t* Victim;
void _RemoveVictim(GameText_t*)
{
    // Removes once and then forgets the pointer, because the callback can run again when the
    // victim's record is already back in the pool.
    if (Victim)
        text_gametext_RemoveString(Victim);
    Victim = nullptr;
}

TEST_F(GameText, ACallbackMayRemoveAnotherObjectDuringTheWalk)
{
    GameText_t t = Template("A");
    t.nFlags |= GAMETEXT_FLAG_DRAW_CALLBACK;
    t.pfnCallback = _RemoveVictim;
    text_gametext_AddString(&t, 1, 0);
    GameText_t v = Template("B", 200, 300);
    Victim = text_gametext_AddString(&v, 1, 0);
    GameText_t* after = text_gametext_AddStringEZ("C", 300, 300);
    DrawFrame();
    EXPECT_EQ(2u, text_gametext_ActiveCount());
    EXPECT_EQ(126u, text_gametext_FreeTextCount());
    EXPECT_FALSE(Lit(210, 280)) << "the removed object is not drawn";
    EXPECT_TRUE(Lit(105, 280));
    EXPECT_NE(nullptr, after);
}

TEST_F(GameText, LayersOneShotsAndSleepDecideWhatIsDrawn)
{
    GameText_t zero = Template("I", 100), one = Template("I", 150), once = Template("I", 200),
               asleep = Template("I", 250), hidden = Template("I", 300);
    one.nFlags |= GAMETEXT_FLAG_LAYER1;
    once.nFlags |= GAMETEXT_FLAG_ONE_SHOT;
    hidden.nFlags |= GAMETEXT_FLAG_HIDDEN;
    for (GameText_t* t : {&zero, &one, &once, &asleep, &hidden})
        text_gametext_AddString(t, 0, 0);
    // Returns the awake bit as it was before the call, so a second sleep gives 0; waking returns 0
    // for the same reason.
    EXPECT_EQ(GAMETEXT_FLAG_AWAKE, text_gametext_SleepString(&asleep));
    EXPECT_EQ(0u, text_gametext_SleepString(&asleep));
    Clear();
    text_gametext_Draw(0);
    EXPECT_EQ(2, Text_nLetters) << "layer 0: the plain one and the one-shot";
    text_gametext_Draw(1);
    // The count runs on until the flush, so layer 1 adds its one letter to the two waiting.
    EXPECT_EQ(3, Text_nLetters);
    text_Flush();
    EXPECT_EQ("###", std::string() + (Lit(105, 280) ? '#' : '.') + (Lit(155, 280) ? '#' : '.') +
                         (Lit(205, 280) ? '#' : '.'));
    EXPECT_FALSE(Lit(255, 280));
    EXPECT_FALSE(Lit(305, 280));
    EXPECT_TRUE(once.nState & GAMETEXT_STATE_FINISHED);
    DrawFrame();
    EXPECT_FALSE(Lit(205, 280)) << "a one-shot is drawn once";
    EXPECT_EQ(0u, text_gametext_WakeString(&asleep));
    DrawFrame();
    EXPECT_TRUE(Lit(255, 280));
}

TEST_F(GameText, ALayerZeroObjectDrawnAtOnceLiesUnderTheFadeAndQueuedOnesOverIt)
{
    GameText_t now = Template("I", 100), queued = Template("I", 150), late = Template("I", 200);
    now.nFlags |= GAMETEXT_FLAG_AT_ONCE;
    late.nFlags |= GAMETEXT_FLAG_LAYER1;
    for (GameText_t* t : {&now, &queued, &late})
        text_gametext_AddString(t, 0, 0);
    Clear();
    // The object with the at-once flag reaches the board here; the plain one waits in the queue
    // until the flush, after the box has covered the screen.
    text_gametext_Draw(0);
    // The fade: an opaque black box over the screen in the constant colour.
    material_PushState();
    material_ColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT,
                          GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    material_AlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT,
                          GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    material_ConstantColorValue(0xFF000000u);
    gutil_DrawSolidBox(0, 511, 0, 399);
    // The queued letters must not be drawn with the fade's constant colour, so the old state
    // returns first.
    material_PopState(1);
    text_gametext_Draw(1);
    text_Flush();
    EXPECT_FALSE(Lit(105, 280));
    EXPECT_TRUE(Lit(155, 280));
    EXPECT_TRUE(Lit(205, 280));
}

TEST_F(GameText, APulseFadesFrom255To0Over30FramesAndBackOverTheNext30)
{
    GameText_t t = Template("I");
    t.nFlags |= GAMETEXT_FLAG_BLINK | GAMETEXT_FLAG_PULSE;
    t.nBlinkOn = t.nBlinkOff = 30;
    text_gametext_AddString(&t, 0, 0);
    std::vector<int> red;
    // Frames 0 to 29 are the on phase, 30 to 59 the off phase, and frame 60 starts over. Falling,
    // frame f has 255 * (30 - f) / 30, so 127.5 at 15 and 8.5 at 29. The tolerances allow for five
    // bits of red, whose steps are about 8.
    for (int frame = 0; frame < 61; frame++)
    {
        DrawFrame();
        red.push_back(Red(105, 280));
    }
    EXPECT_NEAR(255, red[0], 9) << "on in the first frame";
    EXPECT_NEAR(255.0 * 15 / 30, red[15], 12);
    EXPECT_NEAR(255.0 / 30, red[29], 9);
    EXPECT_NEAR(0, red[30], 9) << "the off phase rises from 0";
    EXPECT_NEAR(255.0 * 15 / 30, red[45], 12);
    EXPECT_NEAR(255, red[60], 9);
    for (int f = 1; f < 30; f++)
        EXPECT_LE(red[f], red[f - 1]) << f;
    for (int f = 31; f < 60; f++)
        EXPECT_GE(red[f], red[f - 1]) << f;
    EXPECT_FLOAT_EQ(255.0f, t.Color.a) << "the object's alpha is restored";

    // Plain blinking: shown in the on phase only.
    t.nFlags &= ~GAMETEXT_FLAG_PULSE;
    t.nBlinkOn = 2, t.nBlinkOff = 1;
    // Puts the cycle back to its beginning, so that the next frame starts a new on phase of two
    // frames.
    t.nBlinkCounter = 0;
    t.nState &= ~GAMETEXT_STATE_BLINK_ON;
    std::string shown;
    for (int frame = 0; frame < 6; frame++)
    {
        DrawFrame();
        shown += Lit(105, 280) ? '#' : '.';
    }
    EXPECT_EQ("##.##.", shown);
}

TEST_F(GameText, WidthsHeightsAndJustificationFollowTheObjectsFontAndScale)
{
    GameText_t t = Template("AW");
    t.fScale = 0.5f;
    t.fVScale = 2.0f;
    // A value unlike the object's, to show that the measuring uses the object's own scale and
    // leaves the current one as it was.
    Text_fScale = 3.0f;
    // At half scale 26 and 40 become 13 and 20, while the 1.5 after each letter stays: 36 in all.
    // At scale 2 below, 52 + 80 + 3 is 135.
    EXPECT_EQ((int)(13 + 1.5f + 20 + 1.5f), text_gametext_CalcWidth(&t));
    EXPECT_FLOAT_EQ(3.0f, Text_fScale) << "the current scale is kept";
    EXPECT_EQ(21, text_gametext_CalcHeight(&t));
    t.nFlags |= GAMETEXT_FLAG_VSCALE;
    // With the flag, fVScale replaces fScale for the height instead of multiplying it: 42 * 2 =
    // 84, where 42 * 0.5 * 2 would be 42.
    EXPECT_EQ(84, text_gametext_CalcHeight(&t));
    EXPECT_EQ(256 - 36 / 2, text_gametext_CalcXToCenter(&t));
    EXPECT_EQ(512 - 36, text_gametext_CalcXToRJust(&t));
    EXPECT_EQ((int)(2 * (26 + 40) + 3.0f), text_gametext_CalcWidthCurrentFont("AW", 2.0f));

    // Drawn centred on the screen, as the justification computed it.
    t.fScale = 1.0f;
    t.fX = (float)text_gametext_CalcXToCenter(&t);
    text_gametext_AddString(&t, 0, 0);
    DrawFrame();
    EXPECT_EQ("." + std::string(26, '#') + "." + std::string(40, '#') + ".", Row(280, 220, 289));
}
} // namespace
