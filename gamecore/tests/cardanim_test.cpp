// Tests of billboard cards and strobes.
//
// Billboard cards and strobes: frame counts, the flipbook and alpha steps, the bases built from the archive's
// textures with the fallback, a group stepped once a frame, and the strobes' cycle, motif-free and empty
// set-ups and their glow cards.
#include "gamecore/track/cardanim.h"
#include "testsupport/lowtest.h"
#include "platform/sys/lowmem.h"
#include "gamecore/track/strobe.h"

#include "platform/glide/glide.h"
#include "platform/glide/glidesim.h"
#include "testsupport/enginerig.h"
#include "testsupport/temproot.h"
#include "tools/meshgen.h"
#include "tools/r2gen.h"
#include "vornt/base/gameheap.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/init3dfx.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/engine3d/viewport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// The frames a card shows over steps, each frame once however long it is held.
std::vector<int> CardFrames(CardAnim_t* card, int steps)
{
    // Seeding with the starting frame before any step makes the list one entry longer than the
    // changes seen.
    std::vector<int> shown = {card->nFrame};
    for (int i = 0; i < steps; i++)
    {
        cardanim_Work(card);
        // Comparing with the last entry only drops consecutive repeats, so waits and pauses vanish
        // from the list while a frame revisited later is listed again. How long a frame is held
        // has to be checked step by step, as the pause test does.
        if (card->nFrame != shown.back())
            shown.push_back(card->nFrame);
    }
    return shown;
}

// Value-initialised, so the frame textures and key stay null. That is enough for tests that only
// step a card and never draw it.
CardAnimBase_t CardBase(uint32_t frames)
{
    CardAnimBase_t base{};
    base.nFrames = frames;
    return base;
}

TEST(Cardanim, FrameCountsComeFromTheTenthCharacter)
{
    // Digits give their value plus one and letters carry on from 11 in either case, so '4' means
    // frames 0 to 4. Anything else gives 0, which marks a name that is not an animation; '\0' is
    // what a nine-character name has in that place.
    const std::pair<char, int> cases[] = {{'0', 1},  {'4', 5},  {'9', 10}, {'A', 11}, {'Z', 36},
                                          {'a', 11}, {'z', 36}, {'-', 0},  {' ', 0},  {'\0', 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.second, cardanim_FrameCountOf(c.first)) << c.first;
}

TEST(Cardanim, FlipbookCardsLoopHoldAndRunBackAndForth)
{
    // The args fields used here are the loop start in the low bits, 0x20 to hold at the end, the
    // start frame from bit 6, the delay from bit 11 and 0x10000 for ping-pong. args2 is the pause
    // in steps at the loop start.
    struct Case
    {
        const char* name;
        uint32_t frames, args;
        uint16_t args2;
        int steps;
        std::vector<int> shown;
    };
    // clang-format off
    const Case cases[] = {
        // name                                   frames args                                    args2 steps shown
        {"a 5-frame ping-pong card",              5,     0x10000,                                3,    24,   {0, 1, 2, 3, 4, 3, 2, 1, 0, 1, 2, 3, 4, 3, 2, 1, 0, 1}},
        {"a forward loop from loop start 2",      5,     2,                                      0,    10,   {0, 1, 2, 3, 4, 2, 3, 4, 2, 3}},
        {"a held card stops at its last frame",   3,     0x20,                                   0,    10,   {0, 1, 2}},
        {"a delay of 2 moves every third step",   4,     2 << 11,                                0,    9,    {0, 1, 2, 3}},
        {"the start frame is clamped",            5,     (31 << 6) | 0x20,                       0,    5,    {4}},
        {"a one-frame card never ping-pongs",     1,     0x10000,                                0,    5,    {0}},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        CardAnimBase_t base = CardBase(c.frames);
        CardAnim_t card;
        cardanim_DecodeFrameCard(&card, &base, c.args, c.args2);
        // The first step is spent on the start countdown, so with no delay 10 steps give at most 9
        // changes. The forward loop shows this: 0 to 4, back to 2, and on to 3 makes ten entries
        // including the starting one.
        EXPECT_EQ(c.shown, CardFrames(&card, c.steps)) << c.name;
    }
}

TEST(Cardanim, APingPongCardPausesAtTheLoopStart)
{
    CardAnimBase_t base = CardBase(5);
    CardAnim_t card;
    cardanim_DecodeFrameCard(&card, &base, 0x10000, 3);
    std::vector<int> frames;
    // Each step is recorded here, repeats included, because the length of the pause is what is
    // being measured. With args2 of 3, frame 1 appears four times after the turn: once on arrival
    // and three more while the pause runs down.
    for (int i = 0; i < 16; i++)
    {
        cardanim_Work(&card);
        frames.push_back(card.nFrame);
    }
    // The first step waits the start countdown; after turning at 0 frame 1 is held for the pause.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 3, 2, 1, 0, 1, 1, 1, 1, 2, 3, 4}), frames);
}

TEST(Cardanim, AHeldCardReportsItStopped)
{
    CardAnimBase_t base = CardBase(2);
    CardAnim_t card;
    cardanim_DecodeFrameCard(&card, &base, 0x20, 0);
    // This first call only uses up the start countdown, yet it returns 1 because the card is still
    // running. The second call moves to frame 1, the last of two, and still returns 1; 0 comes
    // only from the next call, which finds nowhere to go.
    EXPECT_EQ(1, cardanim_Work(&card));
    EXPECT_EQ(1, cardanim_Work(&card));
    EXPECT_EQ(1, card.nFrame);
    EXPECT_EQ(0, cardanim_Work(&card));
    EXPECT_EQ(1, card.nFrame);
}

TEST(Cardanim, AlphaCardsHoldPingPongAndPauseLow)
{
    ASSERT_EQ(1, cardanim_CardInit());
    EXPECT_EQ(0, cardanim_intensityMap[0]);
    EXPECT_EQ(254, cardanim_intensityMap[31]);
    // Start at level 15 (122), low level 4 (32), step (49 + 1) x 2 = 100, no delay.
    const uint32_t common = 15 | (4 << 9) | (49 << 13);
    // Traced from 122 with a step of 100: the second step would reach 322. The held card clamps to
    // 255 and returns 0 from then on. The restarting card jumps to 32 without showing 255. The
    // ping-pong card turns at 255 within the same step, giving 155, then 55, then is clamped at 32
    // and stays there for two further steps before rising to 132.
    struct Case
    {
        const char* name;
        uint32_t args;
        uint16_t args2;
        std::vector<int> alphas;
        std::vector<int> results;
    };
    // clang-format off
    const Case cases[] = {
        {"held at full",  common | 0x100000, 0, {122, 222, 255, 255, 255},           {1, 0, 0, 0, 0}},
        {"restarts low",  common,            0, {122, 222, 32, 132, 232, 32},        {1, 1, 1, 1, 1, 1}},
        {"ping-pong",     common | 0x200000, 2, {122, 222, 155, 55, 32, 32, 32, 132}, {1, 1, 1, 1, 1, 1, 1, 1}},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        CardAnimAlpha_t card;
        cardanim_DecodeAlphaCard(&card, c.args, c.args2);
        card.nCountdown = 0; // no start wait
        std::vector<int> alphas = {card.nAlpha}, results;
        for (size_t i = 1; i < c.alphas.size(); i++)
        {
            results.push_back(cardanim_WorkAlpha(&card));
            alphas.push_back(card.nAlpha);
        }
        // One more call than the alphas need, so that results has as many entries as alphas. The
        // alpha it leaves behind is not compared.
        results.push_back(cardanim_WorkAlpha(&card));
        EXPECT_EQ(c.alphas, alphas) << c.name;
        EXPECT_EQ(c.results, results) << c.name;
    }
}

TEST(Strobe, TheCycleRisesToFullAtTheEndOfOnAndFallsToDarkAtTheEndOfOff)
{
    Strobe_t s;
    strobe_Decode(&s, 10 | (20 << 8));
    // With 10 frames on and 20 off, both halves follow 2t - t². Frame 5 is t = 0.5 on the rise,
    // giving 1 - 0.25 = 0.75. Frame 20 is t = 0.5 on the fall, giving 1 - 0.75 = 0.25, and frame
    // 25 is t = 0.75, giving 0.0625. Frame 40 wraps round the 30-frame cycle to frame 10.
    const std::pair<uint32_t, float> cases[] = {{0, 0.0f},
                                                {5, 0.75f},
                                                {10, 1.0f},
                                                {20, 0.25f},
                                                {30, 0.0f},
                                                {40, 1.0f},
                                                {25, 1.0f - (2 * 0.75f - 0.5625f)}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.second, strobe_CycleIntensity(&s, c.first)) << c.first;
    // A phase of 3 x (1 + 1) = 6 frames ahead.
    strobe_Decode(&s, 10 | (20 << 8) | (3 << 16) | (1 << 21));
    EXPECT_EQ(6u, s.nPhase);
    // Frame 4 plus the phase of 6 lands on frame 10, the end of the on time, where the intensity
    // is full.
    EXPECT_FLOAT_EQ(1.0f, strobe_CycleIntensity(&s, 4));
    EXPECT_EQ(0u, s.nMotif);
    strobe_Decode(&s, 5u << 26);
    EXPECT_EQ(5u, s.nMotif);
}

TEST(Strobe, NoCycleStaysFullAndNoOnTimeSwitchesOnAtOnce)
{
    Strobe_t s;
    // Both times are zero, so there is no cycle length to wrap by, and the intensity must be full
    // for whatever frame is asked.
    strobe_Decode(&s, 0);
    for (uint32_t f : {0u, 1u, 77u})
        EXPECT_FLOAT_EQ(1.0f, strobe_CycleIntensity(&s, f)) << f;
    strobe_Decode(&s, 10 << 8); // on 0, off 10
    EXPECT_FLOAT_EQ(1.0f, strobe_CycleIntensity(&s, 0));
    // One frame into an off time of 10 is t = 0.1, and 2 x 0.1 - 0.01 = 0.19 has been lost.
    EXPECT_FLOAT_EQ(1.0f - 0.19f, strobe_CycleIntensity(&s, 1));
}

TEST(Strobe, WorkTakesTheCycleTimesTheScaleAndAnEmptyMeshRecordsNothing)
{
    // Static storage keeps the heap's memory valid after the test body returns.
    static unsigned char s_arena[1 << 16];
    ASSERT_EQ(1, gameheap_ModuleInit(s_arena, sizeof s_arena, 0));
    LightGlowCard_t cards[2] = {};
    cards[0].UnitColor.a = 0.8f, cards[0].fScale = 2.0f;
    Mesh3d_t mesh{};
    mesh.nGlowCardArrayCount = 2, mesh.pGlowCardArray = cards;
    WorldInstance_t in{};
    in.args = 10 | (20 << 8);
    WorldOb_t ob{};
    ob.pMesh = &mesh;
    ASSERT_EQ(1, strobe_ModuleInit());
    strobe_Init(&ob, &in);
    Strobe_t* s = (Strobe_t*)ob.pUserObject;
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(STROBE_FLAG_HAS_CARD, s->nFlags) << "a card, no light";
    // The frame counter is a global shared with other tests, so it is put back once strobe_Work
    // has read it.
    const unsigned saved = Gameloop_nFrameCounter;
    Gameloop_nFrameCounter = 5;
    Strobe_fScale = 0.5f;
    strobe_Work(&ob);
    // Frame 5 of the 10 on, 20 off cycle gives 0.75, and the scale of 0.5 halves it to 0.375.
    EXPECT_FLOAT_EQ(0.375f, s->fIntensity);
    strobe_Reset();
    EXPECT_FLOAT_EQ(1.0f, Strobe_fScale);
    Gameloop_nFrameCounter = saved;

    // Nothing recorded without cards or lights.
    Mesh3d_t bare{};
    WorldOb_t plain{};
    plain.pMesh = &bare;
    strobe_Init(&plain, &in);
    ASSERT_NE(nullptr, plain.pUserObject);
    EXPECT_EQ(0u, ((Strobe_t*)plain.pUserObject)->nFlags);
}

// ---- Bases from the archive, cards drawn ----

// A card mesh "GCARDSIGN40" (5 frames) textured with its last frame; frames 0, 1, 3 and 4 and the fallback
// in the archive, frame 2 missing.
r2gen::Archive CardArchive()
{
    r2gen::Archive a;
    // Each texture is 2 x 2 texels of two bytes, filled with the tenth character of its name, so
    // the card's frames differ in content. The frame number sits at that same place in the name.
    for (const char* t : {"TCARDSIGN00", "TCARDSIGN10", "TCARDSIGN30", "TCARDSIGN40", "TDUMMYTEX10"})
        a.texture(t, 2, 2, GR_TEXFMT_RGB_565, std::vector<uint8_t>(8, (uint8_t)t[9]));
    meshgen::Mesh card;
    meshgen::Material m;
    m.flags = meshgen::kTextured | meshgen::kTwoSided;
    m.texture = "TCARDSIGN40";
    card.materials.push_back(m);
    card.groups.resize(1);
    // Only the two faces across z are kept, which leaves a thin upright card from y 0 to 2.
    meshgen::AddBox(card.groups[0], 0, {-1, 0, 0}, {1, 2, 0.01f}, meshgen::kMinusZ | meshgen::kPlusZ);
    meshgen::Write(a, "GCARDSIGN40", card);
    a.find("GCARDSIGN40")->asSpecial();
    return a;
}

class CardsOnTheBoard : public LowTest
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(enginerig_Start(arena));
        viewport_InitToFullScreen(55000.0f, 0x38E3);
        ASSERT_EQ(1, cardanim_CardInit());
        CardArchive().write(root.host("c", "CARD.R2"));
        ASSERT_EQ(0, r2file_OpenForRead("c:\\card.r2"));
        mesh = (Mesh3d_t*)obsys_Load("GCARDSIGN40");
        ASSERT_NE(nullptr, mesh);
        // The list of animated meshes is filled by hand here, and cardanim_AllocBaseAnims later
        // builds the bases from it. In the second name the tenth character is '-', which counts as
        // 0 frames.
        strcpy(obsys_specialFixup2DAnim[0], "GCARDSIGN40");
        strcpy(obsys_specialFixup2DAnim[1], "GCARDBADX-0"); // no frame count
        obsys_numSpecialFixups2DAnim = 2;
        // The eye is ten units in front of the card and level with its middle at y = 1, so the
        // card is in view when drawn.
        xfm_InitCameraLook(&cam, 0, 1, -10, 0, 1, 0);
        xfm_BuildLookat(&cam.Xfm, &cam.Eye, &cam.Target, &cam.Up);
        xfm_InitStack(&cam);
    }
    void TearDown() override
    {
        // The list is global, so its count is cleared to stop a later test from building bases out
        // of these names.
        obsys_numSpecialFixups2DAnim = 0;
        r2file_Close();
        obsys_Reset();
        init3dfx_Shutdown();
        glidesim_Reset();
    }
    WorldOb_t* Card(WorldOb_t* ob, uint32_t args)
    {
        WorldInstance_t in{};
        in.args = args;
        in.mesh = mesh;
        worldob_InitMesh(ob, mesh);
        // Set before cardanim_AllocInstance because that call replaces it with cardanim_DrawAlpha
        // for an alpha card; in the other order the replacement would be lost. Cards made here
        // share one mesh and so one material.
        ob->pDrawFcn = cardanim_Draw;
        cardanim_AllocInstance(ob, &in);
        return ob;
    }
    TempRoot root;
    // As a fixture member the arena outlives TearDown, which still resets and shuts down the
    // engine that was started on it.
    LowVector<unsigned char> arena = LowVector<unsigned char>(8u << 20);
    Mesh3d_t* mesh = nullptr;
    XfmCamera_t cam{};
};

TEST_F(CardsOnTheBoard, BasesTakeTheirFramesAndTheFallbackForAMissingOne)
{
    cardanim_AllocBaseAnims();
    ASSERT_EQ(1, cardanim_numBases) << "a name without a frame count gets no base";
    const CardAnimBase_t* base = &cardanim_Bases[0];
    EXPECT_EQ(5u, base->nFrames);
    EXPECT_EQ(tmem_FindTexture("TCARDSIGN00"), base->apFrames[0]);
    EXPECT_EQ(tmem_FindTexture("TCARDSIGN10"), base->apFrames[1]);
    EXPECT_EQ(tmem_FindTexture("tdummyTex10"), base->apFrames[2]);
    // Without this check the comparison above would also pass if the fallback were not found and
    // both sides were null.
    EXPECT_NE(nullptr, base->apFrames[2]);
    EXPECT_EQ(tmem_FindTexture("TCARDSIGN40"), base->apFrames[4]);
    // The key is the texture the mesh's own material carries, here the last frame, and a card
    // finds its base by looking that texture up.
    EXPECT_EQ(mesh->pMtl[0].pTexDef, base->pKey);
    EXPECT_EQ(base, cardanim_FindBase(mesh->pMtl[0].pTexDef));
    EXPECT_EQ(nullptr, cardanim_FindBase(nullptr));
}

TEST_F(CardsOnTheBoard, AGroupStepsOnceAFrameHoweverManyMembersAreDrawn)
{
    cardanim_AllocBaseAnims();
    WorldOb_t a{}, b{}, loose{};
    // The top bit puts a card in a group, and a and b carry the same 7 from bit 22, so they belong
    // together.
    const uint32_t grouped = 0x80000000u | (7u << 22);
    Card(&a, grouped);
    Card(&b, grouped);
    Card(&loose, 0);
    CardAnim_t* ca = (CardAnim_t*)a.pUserObject;
    CardAnim_t* cl = (CardAnim_t*)loose.pUserObject;
    ASSERT_NE(nullptr, ca);
    ASSERT_NE(nullptr, cl);
    // With the start countdowns cleared, the first draw already moves each card, which keeps the
    // expected frames easy to count.
    ca->nCountdown = cl->nCountdown = 0;
    ((CardAnim_t*)b.pUserObject)->nCountdown = 0;
    const unsigned saved = Gameloop_nFrameCounter;
    for (unsigned frame = 0; frame < 3; frame++)
    {
        // A new counter value is what lets the group step again. Six draws of a and b under one
        // value move them one frame, so they show 1, 2 and 3 over the three passes.
        Gameloop_nFrameCounter = 100 + frame;
        for (int draw = 0; draw < 3; draw++)
        {
            cardanim_Draw(&a);
            cardanim_Draw(&b);
            cardanim_Draw(&loose);
        }
        EXPECT_EQ((int)frame + 1, ca->nFrame) << frame;
        EXPECT_EQ(ca->nFrame, ((CardAnim_t*)b.pUserObject)->nFrame);
    }
    EXPECT_EQ(4, cl->nFrame) << "a card without a group steps at each draw (9 draws, wrapping at 5)";
    Gameloop_nFrameCounter = saved;
    // Drawing puts the current frame's texture in the shared material. If it stayed there, the
    // material would no longer match the base's key and later cards on this mesh would not find
    // their animation.
    EXPECT_EQ(tmem_FindTexture("TCARDSIGN40"), mesh->pMtl[0].pTexDef) << "the material's texture is restored";
}

TEST_F(CardsOnTheBoard, ACardWhoseTextureIsNoAnimationsStaysPlain)
{
    cardanim_CardInit(); // no bases
    WorldOb_t ob{};
    Card(&ob, 0);
    EXPECT_EQ(nullptr, ob.pUserObject);
    // The user object is null here, so the draw function has to cope with a card that has no
    // animation state.
    cardanim_Draw(&ob); // drawn as it is
    WorldOb_t alpha{};
    // 0x40000000 asks for an alpha card, which fades the mesh's own texture and so has no frames
    // to look up.
    Card(&alpha, 0x40000000);
    EXPECT_NE(nullptr, alpha.pUserObject) << "an alpha card needs no base";
    EXPECT_EQ(&cardanim_DrawAlpha, alpha.pDrawFcn);
    const uint16_t flags = mesh->pMtl[0].nFlags;
    cardanim_DrawAlpha(&alpha);
    EXPECT_EQ(flags, mesh->pMtl[0].nFlags) << "the alpha-lit flag is for that draw only";
}

TEST_F(CardsOnTheBoard, AStrobeSetsEveryGlowCardFromTheFirstCardsRecordedValues)
{
    LightGlowCard_t cards[2] = {};
    cards[0].UnitColor.a = 0.8f, cards[0].fScale = 2.0f;
    // The second card starts with values unlike the first's, so the checks fail if it is scaled
    // from its own.
    cards[1].UnitColor.a = 0.1f, cards[1].fScale = 9.0f;
    mesh->nGlowCardArrayCount = 2, mesh->pGlowCardArray = cards;
    WorldInstance_t in{};
    in.args = 10 | (20 << 8);
    WorldOb_t ob{};
    worldob_InitMesh(&ob, mesh);
    strobe_Init(&ob, &in);
    Strobe_t* s = (Strobe_t*)ob.pUserObject;
    ASSERT_NE(nullptr, s);
    // The order matters: going from 0.5 up to 1.0 must give 0.8 again. Scaling the live alpha
    // instead of the recorded one would stay at 0.4.
    for (float intensity : {0.5f, 1.0f, 0.0f})
    {
        s->fIntensity = intensity;
        strobe_Draw(&ob);
        for (const LightGlowCard_t& c : cards)
        {
            EXPECT_FLOAT_EQ(0.8f * intensity, c.UnitColor.a) << intensity;
            EXPECT_FLOAT_EQ(2.0f * intensity, c.fScale) << intensity;
        }
    }
    // The glow cards are locals while the mesh lives on into TearDown, so they are detached before
    // they go out of scope.
    mesh->nGlowCardArrayCount = 0, mesh->pGlowCardArray = nullptr;
}
} // namespace
