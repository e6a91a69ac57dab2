// Billboard cards' bases, pools, groups, steps and drawing.
//
// Billboard cards: the bases of the 2-D animations, the card pools and groups, the flipbook and alpha steps
// and the cards' drawing.
#include "gamecore/track/cardanim.h"

#include "vornt/base/dbgprint.h"
#include "vornt/base/obsys.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/tmem.h"

#include <cstring>

// Turns placed billboard objects into animated cards and steps them as they are drawn.
// cardanim_CardInit empties the pools and fills the intensity map, then cardanim_AllocBaseAnims
// builds the frame tables that cardanim_AllocInstance matches against a mesh's texture. A card
// comes from a fixed pool, hangs on its object's pUserObject and, when grouped, joins its group's
// list. Time runs with drawing: an ungrouped card steps at each draw, a group once per value of
// Gameloop_nFrameCounter. Both draw functions change the mesh's material for one call and put it
// back.
CardAnimBase_t cardanim_Bases[CARDANIM_MAX_BASES];
int cardanim_numBases;
uint8_t cardanim_intensityMap[CARDANIM_NUM_LEVELS];

static const char Cardanim_szFrameChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// A kind of card: its pool and its groups with the frame each last stepped at.
static CardAnim_t Cardanim_aCards[CARDANIM_MAX_CARDS];
static int Cardanim_nCards;
static CardAnim_t* Cardanim_apGroups[CARDANIM_MAX_GROUPS];
static uint32_t Cardanim_anGroupFrame[CARDANIM_MAX_GROUPS];
static CardAnimAlpha_t Cardanim_aAlphaCards[CARDANIM_MAX_CARDS];
static int Cardanim_nAlphaCards;
static CardAnimAlpha_t* Cardanim_apAlphaGroups[CARDANIM_MAX_GROUPS];
static uint32_t Cardanim_anAlphaGroupFrame[CARDANIM_MAX_GROUPS];

// The pools are emptied by count alone, since the decoders clear each card handed out. The group
// lists must go too, because they point into the pools and would mix old cards with new.
int cardanim_CardInit(void)
{
    Cardanim_nCards = Cardanim_nAlphaCards = 0;
    memset(Cardanim_apGroups, 0, sizeof Cardanim_apGroups);
    memset(Cardanim_apAlphaGroups, 0, sizeof Cardanim_apAlphaGroups);
    // A group's frame stamp starts where no frame counter stands yet.
    memset(Cardanim_anGroupFrame, 0xFF, sizeof Cardanim_anGroupFrame);
    memset(Cardanim_anAlphaGroupFrame, 0xFF, sizeof Cardanim_anAlphaGroupFrame);
    memset(cardanim_Bases, 0, sizeof cardanim_Bases);
    cardanim_numBases = 0;
    // Level 4 gives 32.77, stored as 32. The cards' four-bit fields reach levels 0 to 15, so the
    // highest alpha they read here is 122.
    for (int i = 0; i < CARDANIM_NUM_LEVELS; i++)
        cardanim_intensityMap[i] = (uint8_t)(i * 8.193548f);
    return 1;
}

int cardanim_FrameCountOf(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0' + 1;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 11;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 11;
    return 0;
}

// A texture by name, loaded when it is in the archive; NULL when neither.
static TexDef_t* _Texture(const char* name)
{
    TexDef_t* def = tmem_FindTexture(name);
    if (!def && obsys_ObjectExists(name))
    {
        obsys_Load(name);
        def = tmem_FindTexture(name);
    }
    return def;
}

void cardanim_AllocBaseAnims(void)
{
    cardanim_numBases = 0;
    for (int i = 0; i < obsys_numSpecialFixups2DAnim && cardanim_numBases < CARDANIM_MAX_BASES; i++)
    {
        const char* ref = obsys_specialFixup2DAnim[i];
        const int frames = strlen(ref) >= 10 ? cardanim_FrameCountOf(ref[9]) : 0;
        if (!frames)
        {
            dbgprint_Printf("\ncardanim: %s names no frame count!\n", ref);
            continue;
        }
        CardAnimBase_t* base = &cardanim_Bases[cardanim_numBases++];
        memset(base, 0, sizeof *base);
        strncpy(base->szName, ref, sizeof base->szName - 1);
        base->nFrames = (uint32_t)frames;
        // Holds eleven characters and the terminator. A reference with '3' at index 9 asks for
        // four textures, with '0' to '3' in that place.
        char name[12];
        strncpy(name, ref, sizeof name - 1);
        name[sizeof name - 1] = '\0';
        name[0] = 'T';
        for (int f = 0; f < frames; f++)
        {
            name[9] = Cardanim_szFrameChars[f];
            TexDef_t* def = _Texture(name);
            if (!def)
            {
                dbgprint_Printf("\nTexture %s not found - Using basic blah...", name);
                def = _Texture(CARDANIM_FALLBACK_TEXTURE);
            }
            base->apFrames[f] = def;
        }
        // name still carries the last frame's character after the loop. No fallback is used here:
        // a missing texture leaves pKey NULL, which cardanim_FindBase never matches.
        base->pKey = _Texture(name); // the last frame: the texture the card's material names
    }
}

CardAnimBase_t* cardanim_FindBase(const TexDef_t* key)
{
    for (int i = 0; key && i < cardanim_numBases; i++)
        if (cardanim_Bases[i].pKey == key)
            return &cardanim_Bases[i];
    return NULL;
}

// The flag tells group 0 from no group: 0x80C00000 gives group 3, 0x80000000 group 0 and
// 0x00C00000 none. Seven bits keep the number inside the group tables.
static int _Group(uint32_t args)
{
    return (args & CARDANIM_ARG_GROUPED) ? (int)((args >> 22) & 0x7F) : CARDANIM_NO_GROUP;
}

void cardanim_DecodeFrameCard(CardAnim_t* card, CardAnimBase_t* base, uint32_t args, uint16_t args2)
{
    memset(card, 0, sizeof *card);
    const int last = base && base->nFrames ? (int)base->nFrames - 1 : 0;
    card->pBase = base;
    card->nLoopStart = (int)(args & 0x1F) < last ? (int)(args & 0x1F) : last;
    card->bHold = (args & CARDANIM_ARG_HOLD) ? 1 : 0;
    card->nFrame = (int)((args >> 6) & 0x1F) < last ? (int)((args >> 6) & 0x1F) : last;
    card->nDelay = (int)((args >> 11) & 0x1F);
    // A zero delay still starts at 1, so the first step comes on the second cardanim_Work call;
    // after that every call steps.
    card->nCountdown = card->nDelay ? card->nDelay : 1;
    // Ping-pong needs two frames, because cardanim_Work turns back at frames - 2, which would be
    // -1 for a single frame.
    card->nStep = (args & CARDANIM_ARG_PING_PONG) && last > 0 ? 1 : 0;
    card->nPause = args2 & 0x7F;
    card->nGroup = _Group(args);
    card->bFirstPass = 1;
}

void cardanim_DecodeAlphaCard(CardAnimAlpha_t* card, uint32_t args, uint16_t args2)
{
    memset(card, 0, sizeof *card);
    card->nAlpha = cardanim_intensityMap[args & 0xF];
    card->nDelay = (int)((args >> 6) & 7);
    card->nCountdown = card->nDelay ? card->nDelay : 1;
    card->nLow = cardanim_intensityMap[(args >> 9) & 0xF];
    card->nStep = (int)((((args >> 13) & 0x7F) + 1) * 2);
    card->bHold = (args & CARDANIM_ARG_ALPHA_HOLD) ? 1 : 0;
    card->bPingPong = (args & CARDANIM_ARG_ALPHA_PING_PONG) ? 1 : 0;
    card->nPause = args2 & 0x7F;
    card->nGroup = _Group(args);
    card->bFirstPass = 1;
}

// Counts down, moves one step, then handles the ends. With four frames, loop start 0 and
// ping-pong, the frames run 0, 1, 2, 3, 2, 1, 0, 1; without ping-pong, 3 is followed by the loop
// start. Hold wins over ping-pong, as the card stops on the last frame before it can turn.
int cardanim_Work(CardAnim_t* card)
{
    const int frames = card->pBase ? (int)card->pBase->nFrames : 1;
    if (card->nFrame >= frames - 1 && card->bHold)
        return 0;
    // The step comes when the count falls below zero, so a delay of 2 keeps a frame for three
    // calls.
    if (--card->nCountdown >= 0)
        return 1;
    card->nFrame += card->nStep ? card->nStep : 1;
    if (card->nFrame < frames)
    {
        // Going back past the loop start turns the card forward at the frame after it, so the loop
        // start does not show twice running. The pause is added only at this turn.
        if (card->nStep < 0 && card->nFrame < card->nLoopStart && !card->bFirstPass)
        {
            card->nStep = 1;
            card->nFrame = card->nLoopStart + 1 < frames ? card->nLoopStart + 1 : frames - 1;
            card->nCountdown = card->nDelay + card->nPause;
        }
        else
            card->nCountdown = card->nDelay;
        return 1;
    }
    if (card->bHold)
    {
        card->nFrame = frames - 1;
        return 0;
    }
    if (card->nStep)
    {
        card->nFrame = frames - 2;
        card->nStep = -1;
    }
    else
        card->nFrame = card->nLoopStart;
    card->nCountdown = card->nDelay;
    card->bFirstPass = 0;
    return 1;
}

// With step 64, low 32 and ping-pong, a start at 0 runs 64, 128, 192; then 256 overshoots and
// turns it to 191, 127, 63 and 32, where the pause is added. Without ping-pong it jumps from the
// top to the low value.
int cardanim_WorkAlpha(CardAnimAlpha_t* card)
{
    if (card->nAlpha >= 255 && card->bHold)
        return 0;
    if (--card->nCountdown >= 0)
        return 1;
    card->nAlpha += card->nStep;
    card->nCountdown = card->nDelay;
    if (card->nAlpha > 255)
    {
        card->bFirstPass = 0;
        if (card->bHold)
        {
            card->nAlpha = 255;
            return 0;
        }
        if (card->bPingPong)
        {
            card->nStep = -card->nStep;
            // The first downward step is taken from 255 at once, and a step too large for the
            // range lands on the low value.
            card->nAlpha = 255 + card->nStep > card->nLow ? 255 + card->nStep : card->nLow;
        }
        else
            card->nAlpha = card->nLow;
    }
    else if (card->nStep < 0 && card->nAlpha < card->nLow && !card->bFirstPass)
    {
        card->nStep = -card->nStep;
        card->nAlpha = card->nLow;
        card->nCountdown = card->nDelay + card->nPause;
    }
    return 1;
}

void cardanim_AllocInstance(WorldOb_t* ob, WorldInstance_t* instance)
{
    if (!ob || !instance)
        return;
    if (instance->args & CARDANIM_ARG_ALPHA)
    {
        cardanim_AllocInstanceAlpha(ob, instance);
        return;
    }
    const Mesh3d_t* mesh = ob->pMesh;
    CardAnimBase_t* base = mesh && mesh->nMtlCount ? cardanim_FindBase(mesh->pMtl[0].pTexDef) : NULL;
    if (!base || Cardanim_nCards == CARDANIM_MAX_CARDS)
        return; // plain scenery
    CardAnim_t* card = &Cardanim_aCards[Cardanim_nCards++];
    cardanim_DecodeFrameCard(card, base, instance->args, instance->args2);
    if (card->nGroup != CARDANIM_NO_GROUP)
    {
        card->pNextInGroup = Cardanim_apGroups[card->nGroup];
        Cardanim_apGroups[card->nGroup] = card;
    }
    ob->pUserObject = card;
}

void cardanim_AllocInstanceAlpha(WorldOb_t* ob, WorldInstance_t* instance)
{
    if (!ob || !instance || Cardanim_nAlphaCards == CARDANIM_MAX_CARDS)
        return;
    CardAnimAlpha_t* card = &Cardanim_aAlphaCards[Cardanim_nAlphaCards++];
    cardanim_DecodeAlphaCard(card, instance->args, instance->args2);
    if (card->nGroup != CARDANIM_NO_GROUP)
    {
        card->pNextInGroup = Cardanim_apAlphaGroups[card->nGroup];
        Cardanim_apAlphaGroups[card->nGroup] = card;
    }
    ob->pUserObject = card;
    ob->pDrawFcn = cardanim_DrawAlpha;
}

// The card stepped: alone at each draw, or its whole group at the first draw of a frame. 1 when it shows an
// animated state.
static int _StepFrameCard(CardAnim_t* card)
{
    if (card->nGroup == CARDANIM_NO_GROUP)
        return cardanim_Work(card);
    // Members that are not drawn step too, which keeps the group together; in a frame where no
    // member is drawn, the whole group stands still.
    if (Cardanim_anGroupFrame[card->nGroup] != Gameloop_nFrameCounter)
    {
        Cardanim_anGroupFrame[card->nGroup] = Gameloop_nFrameCounter;
        for (CardAnim_t* c = Cardanim_apGroups[card->nGroup]; c; c = c->pNextInGroup)
            cardanim_Work(c);
    }
    // The loop drops the results of cardanim_Work, so the card's own is worked out again. pBase is
    // set here, because cardanim_AllocInstance makes no card without a base.
    return !(card->bHold && card->nFrame >= (int)card->pBase->nFrames - 1);
}

static void _StepAlphaCard(CardAnimAlpha_t* card)
{
    if (card->nGroup == CARDANIM_NO_GROUP)
    {
        cardanim_WorkAlpha(card);
        return;
    }
    if (Cardanim_anAlphaGroupFrame[card->nGroup] != Gameloop_nFrameCounter)
    {
        Cardanim_anAlphaGroupFrame[card->nGroup] = Gameloop_nFrameCounter;
        for (CardAnimAlpha_t* c = Cardanim_apAlphaGroups[card->nGroup]; c; c = c->pNextInGroup)
            cardanim_WorkAlpha(c);
    }
}

void cardanim_Draw(WorldOb_t* ob)
{
    if (!ob->pMesh)
        return;
    Mesh3d_t* lod = mesh3d_DetermineLod(ob->pMesh, NULL);
    CardAnim_t* card = (CardAnim_t*)ob->pUserObject;
    Mesh3dMtlDef_t* mtl = lod->nMtlCount ? &lod->pMtl[0] : NULL;
    TexDef_t* frame = NULL;
    // The level of detail chosen may name another texture than the key, and is then drawn as it
    // stands. A stopped card takes the same path, since its material already names the last frame.
    if (card && _StepFrameCard(card) && mtl && mtl->pTexDef == card->pBase->pKey)
        frame = card->pBase->apFrames[card->nFrame];
    if (!frame)
    {
        mesh3d_Draw(lod, MESH3D_ALL_PLANES, 1);
        return;
    }
    TexDef_t* own = mtl->pTexDef;
    // The frame is lent to the material for one call. Left there, it would fail the key test at
    // the next draw and the animation would no longer show.
    mtl->pTexDef = frame;
    mesh3d_Draw(lod, MESH3D_ALL_PLANES, 1);
    mtl->pTexDef = own;
}

void cardanim_DrawAlpha(WorldOb_t* ob)
{
    if (!ob->pMesh)
        return;
    Mesh3d_t* lod = mesh3d_DetermineLod(ob->pMesh, NULL);
    CardAnimAlpha_t* card = (CardAnimAlpha_t*)ob->pUserObject;
    if (!card || !lod->nMtlCount)
    {
        mesh3d_Draw(lod, MESH3D_ALL_PLANES, 1);
        return;
    }
    _StepAlphaCard(card);
    const ARGBf_t* c = &lod->pMtl[0].ConstColor;
    mesh3d_SetAlphaLightColor(c->r, c->g, c->b, (float)card->nAlpha * 0.003921569f);
    uint16_t flags[8];
    const uint32_t n = lod->nMtlCount < 8 ? lod->nMtlCount : 8;
    for (uint32_t m = 0; m < n; m++)
    {
        flags[m] = lod->pMtl[m].nFlags;
        lod->pMtl[m].nFlags |= MESH3D_MTL_ALPHA_LIT;
    }
    mesh3d_Draw(lod, MESH3D_ALL_PLANES, 1);
    // The materials belong to the mesh and not to the card, so the flag must not outlast this
    // draw.
    for (uint32_t m = 0; m < n; m++)
        lod->pMtl[m].nFlags = flags[m];
}
