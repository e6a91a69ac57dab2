// Attract mode's pictures and its logo, high-score and credit screens.
//
// Attract mode's screens: the picture table and its loading, quads and four-tile backgrounds, the draw
// process, the logo and high-score screens with their marquee board, and the start and credits texts.
#include "gamecore/framework/coins.h"
#include "gamecore/framework/highscore.h"
#include "gamecore/framework/money.h"
#include "gamecore/framework/stringtab.h"
#include "gamecore/frontend/attract_internal.h"
#include "gamecore/frontend/attract_movie.h"
#include "gamecore/frontend/camera.h"
#include "gamecore/track/tracks.h"
#include "vornt/base/obsys.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/scissor.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/engine3d/viewport.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#define ATTRACT_ZFAR 12000.0f
#define ATTRACT_FOV 14563
#define ATTRACT_BOARD_DEPTH 250.0f
#define ATTRACT_BOARD_LETTERS 32
// Positions are marquee ticks, and these steps are the furthest a line moves in one
// attract_WorkHighScores call. The title leaves at twice the speed of the entries.
#define ATTRACT_ENTRY_STEP 512
#define ATTRACT_TITLE_STEP 1024
// Screen lengths are compared with Attract_nCounter using greater-than, so a limit of 90 ends the
// screen on count 91. ATTRACT_AD_FRAMES is tied to the advert's slide in attract_Draw, which
// reaches x = 768 on count 245; change the two together.
#define ATTRACT_LOGO_FRAMES 90
#define ATTRACT_AD_FRAMES 245
#define ATTRACT_HS_FRAMES 270
#define ATTRACT_HS_SLIDE_FRAME 45
// These two are table keys, not rows of Attract_HighScoreOptions: key 18 sits in row 16 and key 20
// in row 17.
#define ATTRACT_TABLE_SNAG 18
#define ATTRACT_TABLE_DERBY 20
#define ATTRACT_PHRASE_PRESS_START 40
#define ATTRACT_PHRASE_INSERT_COIN 41
#define ATTRACT_PHRASE_TO_PLAY 43
#define ATTRACT_PHRASE_FREE_PLAY 44
#define ATTRACT_PHRASE_CREDITS 46

// clang-format off
AttractAsset_t Attract_aAsset[ATTRACT_NUM_ASSETS + 1] = {
    // group  name            key
    {2,  "TW_LOGO_A10", -1, 0, 0, nullptr},                                    // 0 logo over demo races
    {1,  "TW_PRES_A10", -1, 0, 0, nullptr}, {1,  "TW_PRES_A11", -1, 0, 0, nullptr},  // 1-4 presents
    {1,  "TW_PRES_A12", -1, 0, 0, nullptr}, {1,  "TW_PRES_A13", -1, 0, 0, nullptr},
    {3,  "TW_STR1_A90", -1, 0, 0, nullptr}, {3,  "TW_STR2_A90", -1, 0, 0, nullptr},  // 5-8 title
    {3,  "TW_STR3_A90", -1, 0, 0, nullptr}, {3,  "TW_STR4_A90", -1, 0, 0, nullptr},
    {1,  "TW_HSG1_A10", -1, 0, 0, nullptr}, {1,  "TW_HSG2_A10", -1, 0, 0, nullptr},  // 9, 10 ornaments
    {1,  "TW_JOIN_A90", -1, 0, 0, nullptr}, {1,  "TW_JOIN_A91", -1, 0, 0, nullptr},  // 11-14 join now
    {1,  "TW_JOIN_A92", -1, 0, 0, nullptr}, {1,  "TW_JOIN_A93", -1, 0, 0, nullptr},
    {11, "TW_CHMP_A90", -1, 0, 0, nullptr}, {11, "TW_CHMP_A91", -1, 0, 0, nullptr},  // 15, 16 best race
    {11, "TW_LAPS_A90", -1, 0, 0, nullptr}, {11, "TW_LAPS_A91", -1, 0, 0, nullptr},  // 17, 18 best laps
    {11, "TW_HSPB_A90", -1, 0, 0, nullptr},                                    // 19 score heading, row 16
    {11, "TW_HSPC_A90", -1, 0, 0, nullptr},                                    // 20 score heading, others
    {3,  "TW_WNGL_A10", -1, 0, 0, nullptr}, {3,  "TW_WNGR_A10", -1, 0, 0, nullptr},  // 21, 22 wings
    {3,  "TW_BULB_A10", -1, 0, 0, nullptr},                                    // 23 bulb border
    {3,  "TW_HSBRDA10", -1, 0, 0, nullptr},                                    // 24 board
    {1,  "TW_3DFX_A10", -1, 0, 0, nullptr}, {1,  "TW_3DFX_A11", -1, 0, 0, nullptr},  // 25-28 3D chip logo
    {1,  "TW_3DFX_A12", -1, 0, 0, nullptr}, {1,  "TW_3DFX_A13", -1, 0, 0, nullptr},
    {1,  "TW_BRDL_A10", -1, 0, 0, nullptr}, {1,  "TW_BRDL_A11", -1, 0, 0, nullptr},  // 29-32 board logo
    {1,  "TW_BRDL_A12", -1, 0, 0, nullptr}, {1,  "TW_BRDL_A13", -1, 0, 0, nullptr},
    {11, "TW_2PLY_A90", -1, 0, 0, nullptr}, {11, "TW_3PLY_A90", -1, 0, 0, nullptr},  // 33-35 badges
    {11, "TW_4PLY_A90", -1, 0, 0, nullptr},
    {1,  "TW_SCBG_A10", -1, 0, 0, nullptr}, {1,  "TW_SCBG_A11", -1, 0, 0, nullptr},  // 36-39 score background
    {1,  "TW_SCBG_A12", -1, 0, 0, nullptr}, {1,  "TW_SCBG_A13", -1, 0, 0, nullptr},
    {1,  "TW_MUL1_A10", -1, 0, 0, nullptr}, {1,  "TW_MUL2_A10", -1, 0, 0, nullptr},  // 40-43 multiplayer
    {1,  "TW_MUL3_A10", -1, 0, 0, nullptr}, {1,  "TW_MUL4_A10", -1, 0, 0, nullptr},
    {1,  "TW_MLO2_A10", -1, 0, 0, nullptr}, {1,  "TW_MLO3_A10", -1, 0, 0, nullptr},  // 44-46 adverts
    {1,  "TW_MLO4_A10", -1, 0, 0, nullptr},
    {0,  "",            0,  0, 0, nullptr},
};

// Backgrounds: four tiles each.
static const uint16_t _BackgroundImage[ATTRACT_NUM_BACKGROUNDS][4] = {
    {1, 2, 3, 4}, {5, 6, 7, 8}, {11, 12, 13, 14}, {25, 26, 27, 28}, {29, 30, 31, 32}, {36, 37, 38, 39},
    {40, 41, 42, 43},
};

// Rows and keys differ, because keys 8, 17 and 19 have no row: key 9 is row 8. Keys 9 to 16 reuse
// titles 0 to 7, and the two rows with title 0xFFFF get fixed wording from _TitleText. The row
// with key -1 ends the table and must stay last, since attract_ScreensInit counts up to it.
const HighScoreOption_t Attract_HighScoreOptions[ATTRACT_NUM_HS_OPTIONS + 1] = {
    // key title flags
    {0,  0, 0x03}, {1,  1, 0x03}, {2,  2, 0x03}, {3,  3, 0x03},
    {4,  4, 0x03}, {5,  5, 0x03}, {6,  6, 0x03}, {7,  7, 0x03},
    {9,  0, 0x1B}, {10, 1, 0x1B}, {11, 2, 0x1B}, {12, 3, 0x1B},
    {13, 4, 0x1B}, {14, 5, 0x1B}, {15, 6, 0x1B}, {16, 7, 0x1B},
    {18, 0xFFFF, 0x0C}, {20, 0xFFFF, 0x0C},
    {-1, 0, 0},
};
// clang-format on

int Attract_nNumHighScoreOptions;
// Zero or more picks a row of _BackgroundImage, ATTRACT_BG_CLEAR asks for a black frame, and any
// other negative value makes attract_Draw leave the frame buffer as it is.
int Attract_nBackgroundImage = ATTRACT_BG_CLEAR;
GameText_t* Attract_pStartText;
GameText_t* Attract_pCreditsText;
int Attract_bHSBuilt, Attract_bHSScoresIn, Attract_bHSMoving, Attract_bHSVisible;
// Row and kind (race or laps) of the board now held by the marquees. Together with
// Attract_bHSBuilt they let attract_BuildHighScores return early when the same board is asked for
// again.
int Attract_nHSTrack = -1, Attract_nHSWhat = -1, Attract_bHSHalfHeight, Attract_bHSHalfHeightRequest;
static Marquis_t* _attract_pHighScoreTitle;
static Marquis_t* _attract_apHighScoreCookie[ATTRACT_HS_ENTRIES];

// Texture repeats across a quad. They stay at 1 except while _attract_DrawBoardFrame draws the
// bulb border, and whoever changes them must put them back, since each textured quad reads them.
static float _attract_fTileS = 1.0f, _attract_fTileT = 1.0f;
// Shared by all quads: attract_ScreensInit sets the combine and blend modes once, and each draw
// changes only the texture and tiling.
static MaterialState_t _attract_MaterialState;
static Camera_t _attract_Camera = {0,
                                   nullptr,
                                   {{0.0f, 0.0f, 0.0f}},
                                   nullptr,
                                   {{0.0f, 0.0f, -500.0f}},
                                   {{0.0f, 1.0f, 0.0f}},
                                   0.75f,
                                   0.75f,
                                   0.5f,
                                   0.5f,
                                   1.0f,
                                   0.0f,
                                   0};
static int _attract_nHSBlinkIndex;
// Phrase last written to the start text, or -1 when nothing has been written yet. It saves
// rewriting an unchanged text and remembers which of the two alternating phrases is up.
static int _attract_nStartPhraseShown = -1;

// Must run before any board is looked up or built. Until it has counted the option table,
// Attract_nNumHighScoreOptions is 0, so every key lookup gives -1 and attract_BuildHighScores
// refuses every row.
void attract_ScreensInit(void)
{
    material_SetStateToDefaults(&_attract_MaterialState);
    _attract_MaterialState.nColorFunction = GR_COMBINE_FUNCTION_SCALE_OTHER;
    _attract_MaterialState.nAlphaFactor = GR_COMBINE_FACTOR_LOCAL;
    // Ordinary transparency: the picture is weighted by its alpha and the frame behind by the
    // remainder, so the alpha passed to attract_DrawAsset can fade a whole picture.
    _attract_MaterialState.nBlendSrc = GR_BLEND_SRC_ALPHA;
    _attract_MaterialState.nBlendDst = GR_BLEND_ONE_MINUS_SRC_ALPHA;
    Attract_nNumHighScoreOptions = 0;
    while (Attract_HighScoreOptions[Attract_nNumHighScoreOptions].nKey != -1)
        Attract_nNumHighScoreOptions++;
    attract_ForgetHighScores();
}

// Pictures
// ---------------------------------------------------------------------------------------------------------

void attract_ClearAssetFlags(void)
{
    // Clearing the loaded bit is enough to stop a row being drawn and to make the next
    // attract_LoadAssets fetch it again, even though pObject keeps its old value.
    for (int i = 0; i < ATTRACT_NUM_ASSETS; i++)
        Attract_aAsset[i].nFlags = 0;
}

// Turns a texture's size into the index used for the Tmem_afTexScale tables: 8:1 gives 0, 1:1
// gives 3 and 1:8 gives 6. Any other shape gives ATTRACT_ASPECT_NONE.
uint16_t attract_AspectCode(unsigned width, unsigned height)
{
    if (!width || !height)
        return ATTRACT_ASPECT_NONE;
    if (width >= height)
    {
        // The comparison is 1 or 0, so a ratio with a remainder becomes 0 and falls to the
        // default. 256 by 64 gives 4 * 1 and code 1, while 200 by 64 gives 3 * 0 and no code.
        switch (width / height * (width % height == 0))
        {
            case 8:
                return 0;
            case 4:
                return 1;
            case 2:
                return 2;
            case 1:
                return 3;
            default:
                return ATTRACT_ASPECT_NONE;
        }
    }
    // Height is greater than width here, so an exact ratio is at least 2 and no case for 1 is
    // needed.
    switch (height / width * (height % width == 0))
    {
        case 2:
            return 4;
        case 4:
            return 5;
        case 8:
            return 6;
        default:
            return ATTRACT_ASPECT_NONE;
    }
}

// The group is a bit mask, and a row is loaded when it shares any bit with it: a row of group 11
// (8 + 2 + 1) answers to 1, 2 or 8. The result is 1 even when pictures could not be found, so it
// does not tell the caller what was loaded.
int attract_LoadAssets(uint32_t group, int key)
{
    for (int i = 0; i < ATTRACT_NUM_ASSETS; i++)
    {
        AttractAsset_t* a = &Attract_aAsset[i];
        // Rows already loaded are passed over, so overlapping groups can be requested one after
        // another without loading a picture twice.
        if ((a->nFlags & 1) || !(a->nGroup & group))
            continue;
        // The key must match exactly here. Unlike in attract_UnloadAssets, -1 is not a wildcard
        // and matches only rows whose own key is -1.
        if ((group & ATTRACT_GROUP_TRACK) && a->nKey != key)
            continue;
        // A picture the archive lacks is skipped quietly: the screens show the rest.
        void* ob = obsys_ObjectExists(a->szName) ? obsys_Load(a->szName) : nullptr;
        if (!ob)
        {
            // "Attract: Failed to load asset %d (%s)\n"
            continue;
        }
        // The first letter of the name tells what kind of object was loaded. It is written back in
        // upper case because attract_DrawAsset compares it with a capital T only.
        char kind = (char)toupper((unsigned char)a->szName[0]);
        if (kind == 'T')
        {
            a->szName[0] = 'T';
            a->pObject = ob;
            const TexDef_t* t = (const TexDef_t*)ob;
            // The aspect is worked out once at load time, so drawing only has to check the stored
            // code.
            a->nAspect = attract_AspectCode(t->nWidth, t->nHeight);
            a->nFlags |= 1;
        }
        else if (kind == 'G')
        {
            a->szName[0] = 'G';
            a->pObject = ob;
            a->nFlags |= 1;
        }
    }
    return 1;
}

// Unloading is bookkeeping in the table: with the bit and pointer cleared, draws skip the row and
// a later load fetches it again. For track groups a key of -1 takes in every key.
void attract_UnloadAssets(uint32_t group, int key)
{
    for (int i = 0; i < ATTRACT_NUM_ASSETS; i++)
    {
        AttractAsset_t* a = &Attract_aAsset[i];
        if (!(a->nGroup & group))
            continue;
        if ((group & ATTRACT_GROUP_TRACK) && key != -1 && a->nKey != key)
            continue;
        // Only the loaded bit goes; the other flag bits of the row survive.
        a->nFlags &= (uint16_t)~1u;
        a->pObject = nullptr;
    }
}

// Draws one texture as two flat triangles. Screen y grows upwards, so x and y name the top left
// corner, or the middle when centred is set, and the size is the texture's own size times the
// scale.
static void _attract_AttractDrawQuadScaleXY(const AttractAsset_t* a, float x, float y, float sx, float sy,
                                            int grey, int alpha, int centred)
{
    TexDef_t* tex = (TexDef_t*)a->pObject;
    // An aspect code that is not one of the board's is never used as an index.
    if (!tex || a->nAspect >= 7)
        return;
    float w = (float)tex->nWidth * sx, h = (float)tex->nHeight * sy;
    // With y = 200 and a height of 100, a centred quad has its top at 250 and its bottom at 150;
    // an uncentred one runs from 200 down to 100.
    float left = centred ? x - w / 2 : x, top = centred ? y + h / 2 : y;
    float right = left + w, bottom = top - h;
    // Paired with material_PopState at the end, so the caller's material is back in force after
    // the quad. An early return added between the two would have to pop as well.
    material_PushState();
    _attract_MaterialState.pTexture = tex;
    _attract_MaterialState.bTileS = _attract_MaterialState.bTileT = 1;
    material_SetState(&_attract_MaterialState);
    // Only rows in the chroma group are keyed, with colour value 0 as the key. The mode is
    // switched off again after the triangles so that it does not carry over to other drawing.
    if (a->nGroup & ATTRACT_GROUP_CHROMA)
    {
        material_ChromakeyValue(0);
        material_ChromakeyMode(1);
    }
    // Tiling has to be on in both directions because S and T can exceed one texture width: with
    // the tile factors at 12 the picture repeats twelve times each way.
    tmem_SetTileMode(tex, 1, 1);
    float S = Tmem_afTexScale_S[a->nAspect] * _attract_fTileS,
          T = Tmem_afTexScale_T[a->nAspect] * _attract_fTileT;
    GrVertex v[4];
    memset(v, 0, sizeof v);
    const float xs[4] = {left, right, left, right}, ys[4] = {top, top, bottom, bottom};
    // T is largest at the top edge and 0 at the bottom, following the upward y axis. Swapping them
    // would turn every picture upside down.
    const float ss[4] = {0.0f, S, 0.0f, S}, ts[4] = {T, T, 0.0f, 0.0f};
    for (int i = 0; i < 4; i++)
    {
        v[i].x = xs[i];
        v[i].y = ys[i];
        // With 1/w fixed at 1 there is no perspective, and sow and tow are simply the texture
        // coordinates.
        v[i].oow = 1.0f;
        // The mask wraps rather than clamps: 255 is full strength, but 256 becomes 0.
        v[i].r = v[i].g = v[i].b = (float)(grey & 255);
        v[i].a = (float)(alpha & 255);
        // Every texture unit gets the same coordinates, so it does not matter which one the
        // texture was placed in.
        for (GrTmuVertex& unit : v[i].tmuvtx)
            unit.sow = ss[i], unit.tow = ts[i];
    }
    int tmu = tex->nTmuSelIndex == 1 ? 1 : 0;
    // The triangles share the edge from top right to bottom left. The second winds the opposite
    // way to the first, which matters if culling is ever applied to them.
    GrVertex first[3] = {v[0], v[1], v[2]}, second[3] = {v[1], v[2], v[3]};
    gutil_DrawClippedConvexPolygon_2D(first, 3, 15, tmu);
    gutil_DrawClippedConvexPolygon_2D(second, 3, 15, tmu);
    if (a->nGroup & ATTRACT_GROUP_CHROMA)
        material_ChromakeyMode(0);
    material_PopState(1);
}

// A row that is out of range or not loaded is skipped without a word, so the screens can draw
// their pictures without checking what was loaded. The orientation is ignored, and G rows draw
// nothing here.
void attract_DrawAsset(int row, float x, float y, const void* orientation, float sx, float sy, int grey,
                       int alpha, int centred)
{
    (void)orientation;
    if (row < 0 || row >= ATTRACT_NUM_ASSETS)
        return;
    const AttractAsset_t* a = &Attract_aAsset[row];
    if (!(a->nFlags & 1))
        return;
    if (a->szName[0] == 'T')
        _attract_AttractDrawQuadScaleXY(a, x, y, sx, sy, grey, alpha, centred);
}

void attract_Draw2DAssetEZ(int row, float x, float y)
{
    attract_DrawAsset(row, x, y, nullptr, 1.0f, 1.0f, 255, 255, 0);
}

void attract_DrawBackground(int image, int alpha, int grey, int clear)
{
    // The clear comes before the range check, so an invalid image with clear set gives a black
    // frame instead of leaving the old one.
    if (clear)
        gutil_ClearFrameBuffer3(0, 0, 0);
    if (image < 0 || image >= ATTRACT_NUM_BACKGROUNDS)
        return;
    // Top left corners in the order of the tile table: upper left, upper right, lower left, lower
    // right. They lie 256 apart, so tiles of 256 by 256 meet without a gap.
    static const float corners[4][2] = {{0.0f, 399.0f}, {256.0f, 399.0f}, {0.0f, 143.0f}, {256.0f, 143.0f}};
    for (int i = 0; i < 4; i++)
        attract_DrawAsset(_BackgroundImage[image][i], corners[i][0], corners[i][1], nullptr, 1.0f, 1.0f,
                          grey % 256, alpha % 256, 0);
}

// Draws at once, outside the normal draw pass, and also stores the image so that the next
// attract_Draw keeps showing it.
void attract_ForceDisplay(int image)
{
    Attract_nBackgroundImage = image;
    camera_SetFadeLevel(0);
    attract_DrawBackground(image, 255, 255, 1);
}

void attract_SetupDisplay(void)
{
    // The viewport must be set first, because the scissor at the end is taken from it.
    viewport_InitToFullScreen(ATTRACT_ZFAR, ATTRACT_FOV);
    camera_SetFadeLevel(0);
    camera_SetCamera(&_attract_Camera);
    scissor_SetToViewport();
}

// Start and credits texts
// ---------------------------------------------------------------------------------------------------------

static const char* _Phrase(int n)
{
    // The result is never null: a missing phrase or an empty first entry becomes an empty string,
    // so callers can pass it straight to a %s format.
    const char* const* p = stringtab_GetPhrase((unsigned)n);
    return p && *p ? *p : "";
}

// The start text's phrase for the credit state: 40 press start, 41 insert coin, 43 credits to play.
static int _attract_StartPhrase(int freePlay, int missing, int creditsToPlay, int wholeCredits)
{
    (void)wholeCredits;
    if (freePlay || missing == 0)
        return ATTRACT_PHRASE_PRESS_START;
    // Part of the price has been paid, so the player is only asked for more coins. With 2 credits
    // to play, 2 missing gives -1 below, 1 missing gives insert coin, and 0 missing has already
    // given press start.
    if (missing != creditsToPlay)
        return ATTRACT_PHRASE_INSERT_COIN;
    return -1; // alternates between the credits to play and insert coin
}

// New strings take their look from the global Text_EZDefaults. The defaults are reset before the
// changes, so nothing old leaks in, and again after creation, so later strings do not inherit this
// colour, scale or blinking.
static GameText_t* _attract_NewInsertText(uint32_t flags, int period, float x)
{
    text_gametext_SetEZDefaults();
    Text_EZDefaults.nFlags |= flags;
    Text_EZDefaults.nBlinkOn = Text_EZDefaults.nBlinkOff = (uint16_t)period;
    Text_EZDefaults.fScale = 0.5f;
    material_SetARGBf(&Text_EZDefaults.Color, 240.0f, 240.0f, 16.0f, 255.0f);
    // The text starts as blanks; attract_InsertCoinsMessage writes the real wording. Callers check
    // the result for null.
    GameText_t* t = text_gametext_AddStringEZ("                                ", x, 25.0f);
    text_gametext_SetEZDefaults();
    return t;
}

// Meant to be called once per frame with a nonzero argument: it creates the two texts when they
// are absent and then keeps them current. Zero removes both and forgets them, so the next show
// starts afresh.
void attract_InsertCoinsMessage(int show)
{
    if (!show)
    {
        if (Attract_pStartText)
            text_gametext_RemoveString(Attract_pStartText);
        if (Attract_pCreditsText)
            text_gametext_RemoveString(Attract_pCreditsText);
        Attract_pStartText = Attract_pCreditsText = nullptr;
        _attract_nStartPhraseShown = -1;
        return;
    }
    if (!Attract_pStartText)
    {
        Attract_pStartText = _attract_NewInsertText(
            GAMETEXT_FLAG_PULSE | GAMETEXT_FLAG_LAYER1 | GAMETEXT_FLAG_BLINK, 15, 330.0f);
        // A new text is blank, so the remembered phrase is dropped to force the first write below.
        _attract_nStartPhraseShown = -1;
    }
    if (Attract_pStartText)
    {
        GameText_t* t = Attract_pStartText;
        int phrase = _attract_StartPhrase(money_GetFreePlay(), (int)money_CreditsMissing(),
                                          Attract_nCreditsToPlay, coins_GetCurrentFullCredits());
        if (phrase < 0)
        {
            // Alternates in the last frame of each on phase of the blink.
            phrase = _attract_nStartPhraseShown == ATTRACT_PHRASE_TO_PLAY ? ATTRACT_PHRASE_TO_PLAY
                                                                          : ATTRACT_PHRASE_INSERT_COIN;
            // Starting from -1, the credits to play come first. After that the phrase flips once
            // per full blink, 15 counts on and 15 off, and the off phase hides the gap. A second
            // call in the same frame would flip it back.
            if (_attract_nStartPhraseShown < 0)
                phrase = ATTRACT_PHRASE_TO_PLAY;
            else if ((t->nState & GAMETEXT_STATE_BLINK_ON) && t->nBlinkCounter == 1)
                phrase = _attract_nStartPhraseShown == ATTRACT_PHRASE_TO_PLAY ? ATTRACT_PHRASE_INSERT_COIN
                                                                              : ATTRACT_PHRASE_TO_PLAY;
        }
        // The text is rewritten only when the phrase changes. A new value of
        // Attract_nCreditsToPlay therefore appears the next time the credits to play phrase comes
        // round.
        if (phrase != _attract_nStartPhraseShown)
        {
            if (phrase == ATTRACT_PHRASE_TO_PLAY)
                text_gametext_SetText(t, stringtab_CreditsToPlay(Attract_nCreditsToPlay),
                                      Attract_nCreditsToPlay);
            else
                text_gametext_SetText(t, "%s", _Phrase(phrase));
            // Has to follow the text change, because the right-justified x depends on the new
            // wording.
            t->fX = (float)text_gametext_CalcXToRJust(t);
            _attract_nStartPhraseShown = phrase;
        }
    }
    if (!Attract_pCreditsText)
        Attract_pCreditsText = _attract_NewInsertText(GAMETEXT_FLAG_LAYER1, 8, 24.0f);
    if (Attract_pCreditsText)
    {
        GameText_t* t = Attract_pCreditsText;
        int units = 0, perCredit = 0;
        coins_GetCurrentPartialCreditsFraction(&units, &perCredit);
        // Unlike the start text, this one is rewritten on every call, since the coin counts can
        // change without a change of phrase. With 2 full credits and 1 unit of 4 the label is
        // followed by "2  1/4"; with no units left over, by "2" alone.
        if (money_GetFreePlay())
            text_gametext_SetText(t, "%s", _Phrase(ATTRACT_PHRASE_FREE_PLAY));
        else if (coins_GetShowFractionsSetting() && units)
            text_gametext_SetText(t, "%s: %d  %d/%d", _Phrase(ATTRACT_PHRASE_CREDITS),
                                  coins_GetCurrentFullCredits(), units, perCredit);
        else
            text_gametext_SetText(t, "%s: %d", _Phrase(ATTRACT_PHRASE_CREDITS),
                                  coins_GetCurrentFullCredits());
    }
}

// The high-score board
// ---------------------------------------------------------------------------------------------------------

int attract_FindHSIndexFor(int table)
{
    // Turns a table key into a row of the option table, for example 18 into 16. Keys without a
    // board, such as 8, give -1, which the callers and attract_BuildHighScores treat as no board.
    if (table < 0)
        return -1;
    for (int i = 0; i < Attract_nNumHighScoreOptions; i++)
        if (Attract_HighScoreOptions[i].nKey == table)
            return i;
    return -1;
}

// Everything is checked before anything is stored, so a refused call leaves the current choice
// alone. The result names the bad argument: -1 for race or laps, -2 for the table, -3 for the
// entry. Entry -1 is valid and means no line is highlighted.
int attract_SetHSDisplayInfo(int table, int entry, int raceOrLaps)
{
    if (raceOrLaps != 0 && raceOrLaps != 1)
        return -1;
    int row = attract_FindHSIndexFor(table);
    if (row < 0)
        return -2;
    if (entry > 9 || entry < -1)
        return -3;
    // This holds the row, not the key, despite its name; attract_BuildHighScores and attract_Draw
    // rely on that.
    Attract_nHighScoreTrack = row;
    Attract_nScoreToHighlight = entry;
    Attract_nRaceOrLaps = raceOrLaps;
    return 0;
}

// A negative table asks for the number of boards instead. Any of the three output pointers may be
// null when that value is not wanted.
int attract_ExportHSOptions(int table, int* key, int* titleTrack, int* flags)
{
    if (table < 0)
        return Attract_nNumHighScoreOptions;
    int row = attract_FindHSIndexFor(table);
    if (row < 0)
        return -1;
    const HighScoreOption_t* o = &Attract_HighScoreOptions[row];
    if (key)
        *key = o->nKey;
    if (titleTrack)
        *titleTrack = o->nTitleTrack;
    if (flags)
        *flags = o->nFlags;
    return 0;
}

// Nulling the marquee pointers matters as much as clearing the flags: attract_BuildHighScores
// makes a marquee only where the pointer is null, so this is what lets a different board height
// take effect.
void attract_ForgetHighScores(void)
{
    Attract_bHSBuilt = 0;
    Attract_nHSTrack = Attract_nHSWhat = -1;
    Attract_bHSHalfHeight = 0;
    Attract_bHSScoresIn = Attract_bHSMoving = Attract_bHSVisible = 0;
    _attract_pHighScoreTitle = nullptr;
    memset(_attract_apHighScoreCookie, 0, sizeof _attract_apHighScoreCookie);
}

void attract_FormatHSLine(char* out, unsigned size, int place, const char initials[3], uint32_t value,
                          int score)
{
    // A bounded copy: entries merged from linked cabinets may hold any bytes and have no terminator.
    char name[4];
    for (int i = 0; i < 3; i++)
    {
        unsigned char c = (unsigned char)initials[i];
        name[i] = c >= 0x20 && c < 0x7F ? (char)c : ' ';
    }
    name[3] = '\0';
    // The first three places have a letter of their own after the number, and all later places
    // share d.
    char marker = place == 1 ? 'a' : place == 2 ? 'b' : place == 3 ? 'c' : 'd';
    // Times are in hundredths of a second: 7523 is 1 minute, 15 seconds and 23 hundredths, printed
    // as 01:15:23. Minutes are taken modulo 60, so a full hour wraps to 00.
    if (score)
        snprintf(out, size, "%2d%c %s %06u", place, marker, name, (unsigned)value);
    else
        snprintf(out, size, "%2d%c %s %02u:%02u:%02u", place, marker, name, (unsigned)(value / 6000 % 60),
                 (unsigned)(value / 100 % 60), (unsigned)(value % 100));
}

static void _Corners(Vec3_t c[4], float top, float height, float right)
{
    const float left = -99.0f;
    // Corners run from top left to top right, bottom right and bottom left, all at the same depth;
    // marquis_New is given them in this order.
    c[0] = {{left, top, ATTRACT_BOARD_DEPTH}};
    c[1] = {{right, top, ATTRACT_BOARD_DEPTH}};
    c[2] = {{right, top - height, ATTRACT_BOARD_DEPTH}};
    c[3] = {{left, top - height, ATTRACT_BOARD_DEPTH}};
}

static void _TitleText(int row, char* out, unsigned size)
{
    const HighScoreOption_t* o = &Attract_HighScoreOptions[row];
    if (o->nKey == ATTRACT_TABLE_SNAG)
        snprintf(out, size, "SNAG THE FLAG");
    else if (o->nKey == ATTRACT_TABLE_DERBY)
        snprintf(out, size, "DEMOLITION DERBY");
    else
    {
        unsigned n = 0;
        // A title number outside the track table leaves the title empty. The name is cut at 24
        // characters or at the buffer's size less its terminator, whichever is shorter.
        if (o->nTitleTrack < RACE_NUM_TRACKS)
            for (const char* p = Tracks_aInfo[o->nTitleTrack].pszTrackName;
                 *p && n + 1 < size && p < Tracks_aInfo[o->nTitleTrack].pszTrackName + 24; p++)
                out[n++] = (char)toupper((unsigned char)*p);
        out[n] = '\0';
    }
}

static void _attract_SetHighScoresToStartPos(void);

// Fills the title and entry marquees for one board and parks them at their start positions. It
// returns 0 when the board is ready and -1 when there is no such row or table, in which case a
// board built earlier stays up.
int attract_BuildHighScores(int row, int laps)
{
    // Going from half to full height needs new marquees, because existing ones are reused with the
    // corners they were created with.
    if (Attract_bHSBuilt && Attract_bHSHalfHeight && !Attract_bHSHalfHeightRequest)
        attract_ForgetHighScores();
    // This makes it cheap to call every frame. It also means changed scores in the same table show
    // only after Attract_bHSBuilt has been cleared or another board has been built.
    if (Attract_bHSBuilt && Attract_nHSTrack == row && Attract_nHSWhat == laps)
        return 0;
    // Row -1 (a table without a board) never indexes the option table.
    if (row < 0 || row >= Attract_nNumHighScoreOptions)
        return -1;
    const HighScoreOption_t* o = &Attract_HighScoreOptions[row];
    // The tables are fetched by the option's key; passing the row would pick a different table
    // from row 8 onwards.
    HighScoreTable_t* table = laps ? highscore_GetLapTimes(o->nKey) : highscore_GetTrackTimes(o->nKey);
    if (!table)
        return -1;
    const int half = Attract_bHSHalfHeightRequest;
    const float titleHeight = half ? 12.0f : 20.0f;
    const float band = half ? 9.0f : 15.0f;
    Vec3_t c[4];
    if (!_attract_pHighScoreTitle)
    {
        _Corners(c, 60.0f, titleHeight, 98.0f);
        float letter = (o->nFlags & ATTRACT_HS_SMALL_TITLE) ? 12.0f : 13.5f;
        _attract_pHighScoreTitle = marquis_New(c, letter, ATTRACT_BOARD_LETTERS);
        marquis_Camspace(_attract_pHighScoreTitle);
    }
    char line[64];
    _TitleText(row, line, sizeof line);
    marquis_SetText(_attract_pHighScoreTitle, line);
    const int score = (o->nFlags & ATTRACT_HS_SCORE) != 0;
    for (int i = 0; i < ATTRACT_HS_ENTRIES; i++)
    {
        if (!_attract_apHighScoreCookie[i])
        {
            // Entries stack downwards below the title. At full height entry 3 has its top at 60 -
            // 20 - 45 = -5; at half height it is 60 - 12 - 27 = 21.
            _Corners(c, 60.0f - titleHeight - band * (float)i, band, 96.0f);
            _attract_apHighScoreCookie[i] = marquis_New(c, 12.0f, ATTRACT_BOARD_LETTERS);
            marquis_Camspace(_attract_apHighScoreCookie[i]);
        }
        const HighScoreEntry_t* e = &table->aHotTimes[i];
        attract_FormatHSLine(line, sizeof line, i + 1, e->aInitials, e->nTimeHundredths, score);
        marquis_SetText(_attract_apHighScoreCookie[i], line);
    }
    Attract_bHSBuilt = 1;
    Attract_nHSTrack = row;
    Attract_nHSWhat = laps;
    Attract_bHSHalfHeight = half;
    // Comes after all texts are set, because the start positions depend on the width of each line.
    _attract_SetHighScoresToStartPos();
    return 0;
}

static uint16_t _EntryStart(int i)
{
    Marquis_t* m = _attract_apHighScoreCookie[i];
    // Even entries start one tick beyond their own text width before 0, wrapped to 16 bits: a
    // width of 3000 gives 65536 - 3001 = 62535. Odd entries start at 0, so neighbouring lines
    // slide in from different places.
    return i % 2 == 0 ? (uint16_t)(0 - marquis_GetTextWidthInTicks(m) - 1) : (uint16_t)0;
}

static void _attract_SetHighScoresToStartPos(void)
{
    marquis_SetPos(_attract_pHighScoreTitle, marquis_GetPosOffscreenLeft(_attract_pHighScoreTitle));
    for (int i = 0; i < ATTRACT_HS_ENTRIES; i++)
        marquis_SetPos(_attract_apHighScoreCookie[i], _EntryStart(i));
}

// Moves a position toward target by at most step; the distance that was left before the move.
static int _MoveToward(Marquis_t* m, int target, int step)
{
    int pos = marquis_GetPos(m);
    int d = target - pos;
    int left = d < 0 ? -d : d;
    // Clamping both ways lands exactly on the target without overshooting. From 1000 to 2000 with
    // step 512, the first call moves to 1512 and returns 1000; the second arrives and returns 488.
    // A result no larger than the step therefore means the line has arrived.
    if (d > step)
        d = step;
    if (d < -step)
        d = -step;
    marquis_SetPos(m, (uint16_t)(pos + d));
    return left;
}

// Moves the board by one step per call. Attract_bHSScoresIn chooses the direction: set, the
// entries slide to the centre; clear, they return to their start positions while the title leaves
// to the right.
void attract_WorkHighScores(void)
{
    if (!Attract_bHSBuilt)
        return;
    Attract_bHSVisible = 1;
    if (Attract_bHSScoresIn)
    {
        int row = Attract_nHSTrack;
        // A mirrored board shares its track name with the normal one, so its title alternates
        // between the word and the name every 32 frames.
        if (row >= 0 && (Attract_HighScoreOptions[row].nFlags & ATTRACT_HS_MIRRORED))
        {
            char line[64];
            if (!(Gameloop_nFrameCounter & 32))
                snprintf(line, sizeof line, "MIRRORED");
            else
                _TitleText(row, line, sizeof line);
            marquis_SetText(_attract_pHighScoreTitle, line);
        }
        // The title is centred afresh on each call rather than slid, since the text just set may
        // have a different width.
        marquis_SetPos(_attract_pHighScoreTitle, marquis_GetPosToCenter(_attract_pHighScoreTitle));
        int left = 0;
        for (Marquis_t* m : _attract_apHighScoreCookie)
            left = _MoveToward(m, marquis_GetPosToCenter(m), ATTRACT_ENTRY_STEP);
        // Tests the last entry's distance before its move, so the flag already drops in the call
        // that brings that entry home.
        Attract_bHSMoving = left > ATTRACT_ENTRY_STEP;
        return;
    }
    _MoveToward(_attract_pHighScoreTitle, marquis_GetPosOffscreenRight(_attract_pHighScoreTitle),
                ATTRACT_TITLE_STEP);
    int left = 0;
    for (int i = 0; i < ATTRACT_HS_ENTRIES; i++)
    {
        left = _MoveToward(_attract_apHighScoreCookie[i], _EntryStart(i), ATTRACT_ENTRY_STEP);
        if (left <= ATTRACT_ENTRY_STEP)
            Attract_bHSVisible = 0;
    }
    Attract_bHSMoving = left > ATTRACT_ENTRY_STEP;
}

void attract_DrawHighScores(void)
{
    if (!Attract_bHSBuilt)
        return;
    marquis_Draw(_attract_pHighScoreTitle);
    int skip = -1;
    // The chosen line blinks, hidden for 8 frames and shown for 8, while the others stay steady.
    if (Attract_nScoreToHighlight >= 0)
        skip = (Gameloop_nFrameCounter & 8) ? -1 : Attract_nScoreToHighlight;
    else
    {
        // Without a chosen line a gap runs down the board, one entry every fourth count. It keeps
        // advancing while the entries slide, but a line is left out only once they have settled.
        if (Attract_nCounter % 4 == 0)
            _attract_nHSBlinkIndex = (_attract_nHSBlinkIndex + 1) % ATTRACT_HS_ENTRIES;
        if (!Attract_bHSMoving)
            skip = _attract_nHSBlinkIndex;
    }
    for (int i = 0; i < ATTRACT_HS_ENTRIES; i++)
        if (i != skip)
            marquis_Draw(_attract_apHighScoreCookie[i]);
}

// Handlers and drawing
// ---------------------------------------------------------------------------------------------------------

static void _attract_FadeSteps(void)
{
    // Both steps test for an exact count, so the counter has to pass through 0 and
    // ATTRACT_FADE_FRAMES for the fade to be complete. The handlers change the background from
    // that second count on, when the old screen has faded out.
    if (Attract_nCounter == 0)
        camera_FadeOut(ATTRACT_FADE_FRAMES);
    else if (Attract_nCounter == ATTRACT_FADE_FRAMES)
        camera_FadeIn(ATTRACT_FADE_FRAMES);
}

int attract_mode_Logo(void)
{
    // Indexed by Attract_nCurrentMode, so the order follows the mode numbers, and a further mode
    // that uses this handler needs an entry here.
    static const int backgrounds[] = {0, 1, 3, -1, -1, -1, -1, -1, -1, -1, -1, 4, 6};
    _attract_FadeSteps();
    if (Attract_nCounter >= ATTRACT_FADE_FRAMES)
        Attract_nBackgroundImage = backgrounds[Attract_nCurrentMode];
    attract_MonitorHighScoreUpdating();
    attract_InsertCoinsMessage(1);
    // Someone joining ends the screen at once; otherwise the nonzero result comes when the time is
    // up.
    if (attract_SomeoneJoining())
        return 1;
    int frames = Attract_nCurrentMode == ATTRACT_MODE_MULTIPLAYER ? ATTRACT_AD_FRAMES : ATTRACT_LOGO_FRAMES;
    return Attract_nCounter > frames;
}

int attract_mode_HighScores(void)
{
    Attract_bHSHalfHeightRequest = 0;
    // Called every frame, but it does work only when the board changes. It comes before
    // attract_WorkHighScores, which does nothing until a board has been built.
    attract_BuildHighScores(Attract_nHighScoreTrack, Attract_nCurrentMode == ATTRACT_MODE_BEST_LAPS);
    _attract_FadeSteps();
    // Until this count the lines wait at their start positions, so the slide begins only after the
    // screen has been set up.
    if (Attract_nCounter == ATTRACT_HS_SLIDE_FRAME)
        Attract_bHSScoresIn = 1;
    if (Attract_nCounter >= ATTRACT_HS_SLIDE_FRAME)
        attract_WorkHighScores();
    if (Attract_nCounter >= ATTRACT_FADE_FRAMES)
        Attract_nBackgroundImage = 5;
    attract_MonitorHighScoreUpdating();
    attract_InsertCoinsMessage(1);
    if (attract_SomeoneJoining())
        return 1;
    return Attract_nCounter > ATTRACT_HS_FRAMES;
}

static void _attract_DrawBoardFrame(void)
{
    // The border's small texture is repeated 12 times each way over a quad 8 times its size. The
    // factors go back to 1 straight afterwards, or every later picture would be tiled too.
    _attract_fTileS = _attract_fTileT = 12.0f;
    attract_DrawAsset(23, 256.0f, 155.0f, nullptr, 8.0f, 8.0f, 255, 255, 1);
    _attract_fTileS = _attract_fTileT = 1.0f;
    attract_DrawAsset(24, 256.0f, 155.0f, nullptr, 1.0f, 1.0f, 255, 255, 1);
    attract_DrawAsset(9, 64.0f, 155.0f, nullptr, 1.0f, 1.0f, 255, 255, 1);
    attract_DrawAsset(10, 448.0f, 155.0f, nullptr, 1.0f, 1.0f, 255, 255, 1);
    // Drawn last so that the lettering lies over the border, board and ornaments.
    attract_DrawHighScores();
}

void attract_Draw(void)
{
    // While a master task is set nothing is drawn here, not even the background.
    if (Attract_nMasterTask)
        return;
    if (Attract_nBackgroundImage >= 0)
        attract_DrawBackground(Attract_nBackgroundImage, 255, 255, 1);
    else if (Attract_nBackgroundImage == ATTRACT_BG_CLEAR)
        gutil_ClearFrameBuffer3(0, 0, 0);
    const int frame = Attract_nCounter;
    switch (Attract_nCurrentMode)
    {
        case ATTRACT_MODE_BEST_RACE:
        case ATTRACT_MODE_BEST_LAPS:
            // Until the fade-out is over, the frame still shows the previous screen's background,
            // so this mode's pictures are held back. The other timed modes below do the same.
            if (frame < ATTRACT_FADE_FRAMES)
                break;
            attract_Draw2DAssetEZ(Attract_nCurrentMode == ATTRACT_MODE_BEST_RACE ? 15 : 17, 0.0f, 400.0f);
            attract_Draw2DAssetEZ(Attract_nCurrentMode == ATTRACT_MODE_BEST_RACE ? 16 : 18, 256.0f, 400.0f);
            _attract_DrawBoardFrame();
            break;
        case ATTRACT_MODE_BEST_SCORE:
            if (frame < ATTRACT_FADE_FRAMES)
                break;
            attract_Draw2DAssetEZ(21, 24.0f, 389.0f);
            attract_Draw2DAssetEZ(22, 360.0f, 389.0f);
            // Row 16 is the option with key 18, the flag table; it has its own heading and the
            // other score boards share picture 20.
            attract_DrawAsset(Attract_nHighScoreTrack == 16 ? 19 : 20, 256.0f, 335.0f, nullptr, 1.0f, 1.0f,
                              255, 255, 1);
            _attract_DrawBoardFrame();
            break;
        case ATTRACT_MODE_MULTIPLAYER:
        {
            if (frame < ATTRACT_FADE_FRAMES)
                break;
            int row = Attract_nCurrentModeArg == 0 ? 44 : Attract_nCurrentModeArg == 1 ? 45 : 46;
            // The advert slides in, rests and slides out. Count 30 gives x = 0, 44 about 239, 45
            // to 225 the centre at 256, and 245 gives 768. Both formulas meet 256 at the joins, so
            // there is no jump.
            float x = frame < 45     ? (float)(frame - 30) * 17.066668f
                      : frame <= 224 ? 256.0f
                                     : 256.0f + (float)(frame - 225) * 25.6f;
            attract_DrawAsset(row, x, 200.0f, nullptr, 1.5f, 1.5f, 255, 255, 1);
            break;
        }
        case ATTRACT_MODE_DEMO:
            attract_draw_Demo();
            break;
        case ATTRACT_MODE_JOIN_NOW:
            attract_draw_JoinNow();
            break;
        case ATTRACT_MODE_CONTINUE:
            attract_draw_Continue();
            break;
        case ATTRACT_MODE_CREDITS:
            attract_draw_Credits();
            break;
        case ATTRACT_MODE_POWER_ON:
            attract_draw_PowerOn();
            break;
        default:
            break;
    }
}
