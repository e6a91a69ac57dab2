// Tests of the render-state cache and stack.
//
// Render state: only changes reach the board, whole states round-trip through the stack, the stack is
// bounded, and colour floats sit in the board's word order.
#include "vornt/engine3d/material.h"

#include "board_fixture.h"

#include <cstring>
#include <functional>

namespace
{
using Material = BoardTest;

TEST_F(Material, EachSetterReachesTheBoardOnlyWhenAValueChanges)
{
    struct Case
    {
        const char* name;
        std::function<void()> set; // sets a value other than the default
        const char* call;          // the board call it makes once
    };
    const Case cases[] = {
        {"blend", [] { material_AlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ONE); },
         "grAlphaBlendFunction(4, 4, 0, 0)"},
        {"alpha combine", [] { material_AlphaCombine(1, 8, 0, 2, 0); }, "grAlphaCombine(1, 8, 0, 2, 0)"},
        {"ITRGB", [] { material_AlphaControlsITRGBLighting(1); }, "grAlphaControlsITRGBLighting(1)"},
        {"alpha test", [] { material_AlphaTestFunction(GR_CMP_ALWAYS); }, "grAlphaTestFunction(7)"},
        {"alpha reference", [] { material_AlphaTestReferenceValue(17); }, "grAlphaTestReferenceValue(17)"},
        {"chroma key", [] { material_ChromakeyMode(1); }, "grChromakeyMode(1)"},
        {"key value", [] { material_ChromakeyValue(0x00FF00FF); }, "grChromakeyValue(0x00ff00ff)"},
        {"colour combine", [] { material_ColorCombine(1, 8, 0, 2, 0); }, "grColorCombine(1, 8, 0, 2, 0)"},
        {"constant colour", [] { material_ConstantColorValue(0x80102030); },
         "grConstantColorValue(0x80102030)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        material_Reset();
        // Calls() hands over the board calls traced so far and empties the trace, so what the
        // reset sent is not counted below.
        Calls();
        material_Defaults(); // every value already on the board
        EXPECT_TRUE(Calls().empty());
        c.set();
        // The repeat carries the same value and must be swallowed by the cache; the comparison
        // with a one-entry list fails if it reaches the board.
        c.set();
        EXPECT_EQ(std::vector<std::string>{c.call}, Calls());
    }
}

TEST_F(Material, TheAlphaReferenceIsComparedByItsLowByte)
{
    // 272 is 0x110, whose low byte is 0x10, or 16. That equals the cached value, so nothing is
    // sent, whereas 17 differs in the low byte.
    material_AlphaTestReferenceValue(272); // 16, the default
    EXPECT_TRUE(Calls().empty());
    material_AlphaTestReferenceValue(17);
    EXPECT_EQ(std::vector<std::string>{"grAlphaTestReferenceValue(17)"}, Calls());
}

TEST_F(Material, AStateReadBackAfterAResetIsTheDefaultsAndAppliesWithoutABoardCall)
{
    MaterialState_t state, defaults;
    // The pattern marks whatever material_GetState leaves unwritten. The tile flags keep
    // 0x55555555, so the expected record gets the same value before all its bytes are compared.
    memset(&state, 0x55, sizeof state);
    material_GetState(&state);
    material_SetStateToDefaults(&defaults);
    // Without a current texture the record's tile flags are left as they were.
    defaults.bTileS = defaults.bTileT = 0x55555555;
    EXPECT_EQ(0, memcmp(&defaults, &state, sizeof state));
    EXPECT_EQ(nullptr, state.pTexture);
    // Each value in the record already matches the cache, so applying a whole state costs no board
    // call either.
    material_SetState(&state);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(Material, PushAndPopRestoreTheStateAndTheTexture)
{
    TexDef_t* tex = tmem_FindTexture("TDUMMYTEX10");
    ASSERT_NE(nullptr, tex);
    tmem_Select(tex);
    tmem_SetTileMode(tex, 1, 0);
    material_ConstantColorValue(0xFF00FF00);
    ASSERT_NE(nullptr, material_PushState());
    // The stack starts at depth 1 with a bottom record, so a single push gives 2.
    EXPECT_EQ(2, material_GetStackDepth());

    tmem_ReleaseAll(); // nothing current, every texture shadow forgotten
    material_ConstantColorValue(0xFF0000FF);
    material_AlphaTestFunction(GR_CMP_ALWAYS);
    // The trace is emptied after the changes, so the counts at the end of the test cover the pop
    // alone.
    Calls();
    MaterialState_t* popped = material_PopState(1);
    EXPECT_EQ(1, material_GetStackDepth());
    EXPECT_EQ(tex, popped->pTexture);
    EXPECT_EQ(tex, tmem_GetCurrentTexdef());
    int s, t;
    // The tile mode comes back with the texture: the saved record carries the flags 1 and 0 that
    // were set before the push.
    tmem_GetTileMode(tex, &s, &t);
    EXPECT_EQ(1, s);
    EXPECT_EQ(0, t);
    // The pop sends one call for each thing that differs: the constant colour goes from 0xFF0000FF
    // back to 0xFF00FF00, the alpha test leaves GR_CMP_ALWAYS, and the texture source is set
    // again.
    EXPECT_EQ(1, glidesim_TraceCount("grConstantColorValue"));
    EXPECT_EQ(1, glidesim_TraceCount("grAlphaTestFunction"));
    EXPECT_EQ(1, glidesim_TraceCount("grTexSource"));
}

TEST_F(Material, APopOfMoreLevelsThanThereAreAppliesTheBottomRecord)
{
    material_ConstantColorValue(0xFF112233);
    material_PushState(); // depth 2
    material_ConstantColorValue(0xFF445566);
    // Five levels are asked for and two exist, so the depth stops at 0. The bottom record is
    // applied, which holds the default colour rather than the pushed 0xFF112233.
    material_PopState(5);
    EXPECT_EQ(0, material_GetStackDepth());
    MaterialState_t state, defaults;
    material_GetState(&state);
    EXPECT_EQ(material_SetStateToDefaults(&defaults)->nConstantColor, state.nConstantColor);
}

TEST_F(Material, APushOnAFullStackIsRefusedAndThePopsStillPair)
{
    // The bottom record takes one place, so MATERIAL_STACK_DEPTH - 1 pushes fill the stack. Each
    // level stores its own number in the colour, which later shows the record a pop applied.
    for (int level = 1; level < MATERIAL_STACK_DEPTH; level++)
    {
        material_ConstantColorValue(0xFF000000u | (unsigned)level);
        ASSERT_NE(nullptr, material_PushState()) << level;
    }
    material_ConstantColorValue(0xFF0000AA);
    EXPECT_EQ(nullptr, material_PushState()); // the eleventh
    EXPECT_EQ(MATERIAL_STACK_DEPTH, material_GetStackDepth());
    material_ConstantColorValue(0xFF0000BB);

    MaterialState_t state;
    // The refused push is still remembered, so this pop uses it up and leaves the depth at 10.
    // Without that, callers that pair their pushes and pops would lose a level they still need.
    material_PopState(1); // pairs with the refused push
    EXPECT_EQ(MATERIAL_STACK_DEPTH, material_GetStackDepth());
    material_PopState(1); // pairs with the tenth push
    EXPECT_EQ(0xFF000009u, material_GetState(&state)->nConstantColor);
    // The depth is 9 after the previous pop, so taking 8 more levels leaves 1 and applies the
    // record pushed first, 0xFF000001.
    material_PopState(MATERIAL_STACK_DEPTH - 2);
    EXPECT_EQ(1, material_GetStackDepth());
    EXPECT_EQ(0xFF000001u, material_GetState(&state)->nConstantColor);
}

TEST_F(Material, TheFixedBoardStateIsSentAsTheEngineAssumesIt)
{
    gfxdefs_SetDefaults();
    // The full list is compared, so an extra or missing call fails as surely as a wrong argument.
    EXPECT_EQ((std::vector<std::string>{"grColorMask(1, 0)", "grCullMode(0)", "grDepthBiasLevel(0)",
                                        "grDepthBufferMode(2)", "grDepthBufferFunction(3)", "grDepthMask(1)",
                                        "grDitherMode(2)", "grFogMode(0)", "grSstSelect(0)"}),
              Calls());
}

TEST(MaterialColor, ColourFloatsAreStoredBlueGreenRedAsTheBoardsColourWord)
{
    ARGBf_t c;
    // The arguments come as red, green, blue, alpha, but memory holds blue first. Packed, alpha 64
    // is 0x40, red 255 is 0xFF, green 128.5 becomes 0x80 and blue is 0x01, giving 0x40FF8001.
    material_SetARGBf(&c, 255.0f, 128.5f, 1.0f, 64.0f);
    const float bgra[4] = {1.0f, 128.5f, 255.0f, 64.0f};
    EXPECT_EQ(0, memcmp(bgra, &c, sizeof bgra));
    EXPECT_EQ(0x40FF8001u, material_ARGBfToColor(&c));
    RGBf_t rgb;
    material_SetRGBf(&rgb, 0.25f, 0.5f, 0.75f);
    const float bgr[3] = {0.75f, 0.5f, 0.25f};
    EXPECT_EQ(0, memcmp(bgr, &rgb, sizeof bgr));
    // Red 300 is held to 255 and green -5 to 0, so neither spills into a neighbouring channel of
    // the packed word.
    material_SetARGBf(&c, 300.0f, -5.0f, 0.0f, 255.0f); // held to 0..255
    EXPECT_EQ(0xFFFF0000u, material_ARGBfToColor(&c));
}
} // namespace
