// The tags over the trucks that tell players which truck is which.
//
// The tags over the trucks: a cell of the tag texture above each truck in view, or at the screen edge with
// an arrow toward a truck out of view, so that players can tell the trucks apart.
#include "gamecore/framework/race.h"
#include "gamecore/race/race.h"
#include "gamecore/framework/racer.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/race/racer_local.h"
#include "vornt/base/xfm.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/engine3d/worldob.h"

#include <cmath>
#include <cstring>

#define RACERTAG_CELL_SIZE 64.0f
#define RACERTAG_TEXTURE_SIZE 256.0f
#define RACERTAG_OFFSCREEN_SIZE 64.0f
#define RACERTAG_OFFSCREEN_SCALE 0.5f
#define RACERTAG_OFFSCREEN_MARGIN 50.0f
#define RACERTAG_FAR 1000.0f          // no edge tag for a truck farther than this
#define RACERTAG_CLOSE_BEHIND 75.0f   // a truck this close behind the camera blinks
#define RACERTAG_LIFT 15.0f           // the tag floats this high over the truck
#define RACERTAG_BILLBOARD_FEET 6.0f  // the size of a tag in view, in feet at the truck
#define RACERTAG_BILLBOARD_MOST 64.0f // pixels: the largest tag in view, a cell's own size
#define RACERTAG_FADE_STEP 12.0f
#define RACERTAG_BLINK_SECONDS 3.0f // the carrier's tag blinks over the last seconds of its countdown

static MaterialState_t _RacerTag_Material;
static float _afRacerTagFade[RACE_MAX_CONTESTANTS];

void racer_ResetTagDrawing(void)
{
    material_SetStateToDefaults(&_RacerTag_Material);
    _RacerTag_Material.nBlendSrc = GR_BLEND_SRC_ALPHA;
    _RacerTag_Material.nBlendDst = GR_BLEND_ONE_MINUS_SRC_ALPHA;
    _RacerTag_Material.nColorFunction = GR_COMBINE_FUNCTION_SCALE_OTHER;
    _RacerTag_Material.nColorFactor = GR_COMBINE_FACTOR_ONE;
    _RacerTag_Material.nColorOther = GR_COMBINE_OTHER_TEXTURE;
    _RacerTag_Material.nAlphaFunction = GR_COMBINE_FUNCTION_SCALE_OTHER;
    _RacerTag_Material.nAlphaFactor = GR_COMBINE_FACTOR_LOCAL;
    _RacerTag_Material.nAlphaLocal = GR_COMBINE_LOCAL_ITERATED;
    _RacerTag_Material.nAlphaOther = GR_COMBINE_OTHER_TEXTURE;
    _RacerTag_Material.bTileS = _RacerTag_Material.bTileT = 0; // the texture clamped
    memset(_afRacerTagFade, 0, sizeof _afRacerTagFade);
}

void racer_NumToST(int cell, float* s, float* t)
{
    *s = (float)(cell & 3) * RACERTAG_CELL_SIZE;
    *t = RACERTAG_TEXTURE_SIZE - (float)(cell >> 2) * RACERTAG_CELL_SIZE;
}

int racer_TagCell(const Racer_t* racer, int gameType, unsigned frame)
{
    int cell = RACERTAG_CELL_COMPUTER, blink = RACERTAG_CELL_COMPUTER_BLINK;
    if (racer->nFlags & RACER_FLAGS_HUMANISH)
    {
        uint32_t unit = gamenet_ContestantToUnit(racer->nSlot);
        cell = unit < 4 ? (int)unit : 0;
        blink = RACERTAG_CELL_HUMAN_BLINK;
        if (gameType == RACE_GAME_TEAM && !(racer->nFlags & RACER_FLAG_TEAM))
            cell += 4;
        else if (gameType == RACE_GAME_SNAG_THE_FLAG && (racer->nFlags & RACER_FLAG_FLAG_HOLDER))
            cell = RACERTAG_CELL_FLAG;
        else if (gameType == RACE_GAME_BOMBS_AWAY && (racer->nFlags & RACER_FLAG_BOMB_HOLDER))
            cell = RACERTAG_CELL_BOMB;
    }
    if ((racer->Nitro.nState & RACER_PUP_BURNING) && ((frame + 3u * racer->nSlot) & 0x100))
        cell = blink;
    return cell;
}

// Four corners of a tag cell as board vertices around (x, y) at depth oow; flipped, the cell's top row is
// drawn at the bottom.
static void _Quad(GrVertex v[4], float x, float y, float half, float oow, int cell, float alpha, int flip)
{
    float s, t;
    racer_NumToST(cell, &s, &t);
    const float xs[4] = {x - half, x + half, x + half, x - half};
    const float ys[4] = {y + half, y + half, y - half, y - half};
    const float ss[4] = {s, s + RACERTAG_CELL_SIZE, s + RACERTAG_CELL_SIZE, s};
    const float top = flip ? t - RACERTAG_CELL_SIZE : t, bottom = flip ? t : t - RACERTAG_CELL_SIZE;
    const float ts[4] = {top, top, bottom, bottom};
    for (int i = 0; i < 4; i++)
    {
        memset(&v[i], 0, sizeof v[i]);
        v[i].x = xs[i];
        v[i].y = ys[i];
        v[i].oow = oow;
        v[i].r = v[i].g = v[i].b = 255.0f;
        v[i].a = alpha;
        for (int tmu = 0; tmu < GLIDE_NUM_TMU; tmu++)
        {
            v[i].tmuvtx[tmu].sow = ss[i] * oow;
            v[i].tmuvtx[tmu].tow = ts[i] * oow;
        }
    }
}

static void _DrawCell(TexDef_t* tex, float x, float y, float size, float oow, int cell, float alpha,
                      int flip = 0)
{
    const int tmu = tmem_Select(tex) == TMEM_TMU1 ? TMEM_TMU1 : TMEM_TMU0;
    tmem_SetTileMode(tex, 0, 0);
    GrVertex v[4];
    _Quad(v, x, y, size * 0.5f, oow, cell, alpha, flip);
    gutil_DrawClippedConvexPolygon_2D(
        v, 4, GUTIL_CLIP_LEFT | GUTIL_CLIP_RIGHT | GUTIL_CLIP_BOTTOM | GUTIL_CLIP_TOP, tmu);
}

int racer_OffscreenTagPlace(const Vec3_t* cam, float size, float scale, float margin, unsigned frame,
                            RacerTagPlace_t* out)
{
    const float depth = vec3_CalcMag(cam);
    if (depth > RACERTAG_FAR)
        return 0;
    if (cam->p[2] < 0.0f && -cam->p[2] < RACERTAG_CLOSE_BEHIND && !(frame & 4))
        return 0;
    out->fSize = size * scale * (0.25f + 0.75f * (1.0f - 0.001f * depth));
    float dx = cam->p[0], dy = cam->p[1];
    if (dx == 0.0f && dy == 0.0f)
        dy = -1.0f;
    const float cx = Viewport_half_hres_f, cy = Viewport_half_vres_f;
    const float hx = fmaxf(cx - margin, 1.0f), hy = fmaxf(cy - margin, 1.0f);
    // The edge whose line the direction from the centre meets first.
    if (fabsf(dx) * hy > fabsf(dy) * hx)
    {
        out->fX = cx + (dx > 0.0f ? hx : -hx);
        out->fY = cy + dy * hx / fabsf(dx);
        out->nArrow = dx > 0.0f ? RACERTAG_CELL_ARROW_RIGHT : RACERTAG_CELL_ARROW_LEFT;
        out->fArrowX = out->fX + (dx > 0.0f ? out->fSize : -out->fSize);
        out->fArrowY = out->fY;
    }
    else
    {
        out->fY = cy + (dy > 0.0f ? hy : -hy);
        out->fX = cx + dx * hy / fabsf(dy);
        out->nArrow = dy > 0.0f ? RACERTAG_CELL_ARROW_TOP : RACERTAG_CELL_ARROW_BOTTOM;
        out->fArrowX = out->fX;
        out->fArrowY = out->fY + (dy > 0.0f ? out->fSize : -out->fSize);
    }
    return 1;
}

static void _DrawOffscreenTag(TexDef_t* tex, const Vec3_t* cam, int cell, float size, float scale,
                              float margin)
{
    RacerTagPlace_t place;
    if (!racer_OffscreenTagPlace(cam, size, scale, margin, Gameloop_nFrameCounter, &place))
        return;
    material_SetState(&_RacerTag_Material);
    _DrawCell(tex, place.fX, place.fY, place.fSize, 1.0f, cell, 255.0f);
    _DrawCell(tex, place.fArrowX, place.fArrowY, place.fSize, 1.0f, place.nArrow, 255.0f);
}

static void _DrawTagBillboard(TexDef_t* tex, const Vec3_t* cam, int cell, float alpha)
{
    Vec3_t screen;
    gutil_TransformCameraPointToScreen(&screen, cam);
    // Nearer trucks show larger tags, up to a cell's own size: a truck beside the camera would otherwise hang
    // a tag across half the picture, over the player's own truck.
    const float size =
        fminf(RACERTAG_BILLBOARD_FEET * Viewport_zscreen / fmaxf(cam->p[2], 1.0f), RACERTAG_BILLBOARD_MOST);
    material_SetState(&_RacerTag_Material);
    _DrawCell(tex, screen.p[0], screen.p[1], size, screen.p[2], cell, alpha);
    // The top edge's arrow, turned over: under the tag it points down at the truck.
    _DrawCell(tex, screen.p[0], screen.p[1] - size, size, screen.p[2], RACERTAG_CELL_ARROW_TOP, alpha, 1);
}

int racer_ShowRacerTag(Racer_t* racer)
{
    TexDef_t* tex = (TexDef_t*)racer_TagTexture();
    WorldOb_t* ob = racer->pWorldOb;
    if (!tex || Viewport_hres <= 0 || !Xfm_pStackTop || !ob ||
        (ob->nFlags & (WORLDOB_FLAG_INACTIVE | WORLDOB_FLAG_NO_DRAW)))
        return 0;
    const int gameType = Race_pCurrentRace ? Race_pCurrentRace->nGameType : RACE_GAME_RACE;
    if (racer == Racer_pPlayer && gameType == RACE_GAME_RACE)
        return 0;
    const int cell = racer_TagCell(racer, gameType, Gameloop_nFrameCounter);
    float* fade = &_afRacerTagFade[racer->nSlot % RACE_MAX_CONTESTANTS];
    Vec3_t at = ob->Orient.Pos, cam;
    at.p[1] += RACERTAG_LIFT;
    gutil_TransformWorldPointToCamera(&cam, &at);
    int inView = cam.p[2] > Viewport_zclip;
    if (inView)
    {
        Vec3_t screen;
        gutil_TransformCameraPointToScreen(&screen, &cam);
        inView = screen.p[0] >= 0.0f && screen.p[0] <= Viewport_hres_f - 1.0f && screen.p[1] >= 0.0f &&
                 screen.p[1] <= Viewport_vres_f - 1.0f;
    }
    if (!inView)
    {
        _DrawOffscreenTag(tex, &cam, cell, RACERTAG_OFFSCREEN_SIZE, RACERTAG_OFFSCREEN_SCALE,
                          RACERTAG_OFFSCREEN_MARGIN);
        *fade = 255.0f;
        return 1;
    }
    if (racer->nFlags & RACER_FLAGS_HUMANISH)
        *fade = 255.0f;
    else
        *fade = fmaxf(*fade - RACERTAG_FADE_STEP, 0.0f);
    if (*fade > 0.0f)
        _DrawTagBillboard(tex, &cam, cell, *fade);
    return 1;
}

void racer_DrawAllRacerTags(void* process)
{
    (void)process;
    RaceDescription_t* race = Race_pCurrentRace;
    if (!race || !racer_TagTexture())
        return;
    material_PushState();
    const int blinkFrames = racer_FramesOf(RACERTAG_BLINK_SECONDS);
    for (int i = 0; i < race->nNumContestants && i < RACE_MAX_CONTESTANTS; i++)
    {
        Racer_t* racer = race->aContestants[i].pRacer;
        if (!racer)
            continue;
        if (racer == Racer_pPlayer && (racer->nFlags & RACER_FLAG_FLAG_HOLDER) &&
            racer->nTagHighlightFrames > 0 && racer->nTagHighlightFrames <= blinkFrames)
        {
            int bit = xmath_Trunc(Gameloop_fTargetFrameTime * (float)racer->nTagHighlightFrames) & 31;
            if (!(Gameloop_nFrameCounter & (1u << bit)))
                continue;
        }
        racer_ShowRacerTag(racer);
    }
    material_PopState(1);
}
