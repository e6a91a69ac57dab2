// Strobes' records, intensities and drawing.
//
// Strobes: the record from the instance's args, the intensity of each frame from the on/off cycle or a
// light motif, and the glow cards and lights set to it when drawn.
#include "gamecore/track/strobe.h"

#include "vornt/base/dbgprint.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/mesh3d.h"

#include <cstring>

// Turns a packed argument word into a brightness for each frame and applies it to an object's glow
// cards and lights. strobe_Init decodes the word and saves the mesh's resting values, strobe_Work
// computes fIntensity, and strobe_Draw multiplies the saved values by it, so a frame's work must
// precede its draw. Strobe_fScale is a common factor on the strobes' intensity, taken up at their
// next work.
float Strobe_fScale = 1.0f;

int strobe_ModuleInit(void)
{
    strobe_Reset();
    return 1;
}

void strobe_Reset(void)
{
    Strobe_fScale = 1.0f;
}

// The phase is a 5-bit count times a 5-bit step stored less one. Args 0x00430A14 give 20 frames
// on, 10 off, phase 3 * 3 = 9 and motif 0, which means the on/off cycle is used.
void strobe_Decode(Strobe_t* strobe, uint32_t args)
{
    memset(strobe, 0, sizeof *strobe);
    strobe->nOn = args & 0xFF;
    strobe->nOff = (args >> 8) & 0xFF;
    strobe->nPhase = ((args >> 16) & 0x1F) * (((args >> 21) & 0x1F) + 1);
    strobe->nMotif = args >> 26;
    strobe->fIntensity = 1.0f;
}

void strobe_Init(WorldOb_t* ob, WorldInstance_t* instance)
{
    if (!ob || !instance)
        return;
    Strobe_t* strobe = (Strobe_t*)sysmem_fSafeAlloc(sizeof(Strobe_t));
    if (!strobe)
    {
        dbgprint_Printf("Strobe_Init: Not enough memory to init data\n");
        return;
    }
    strobe_Decode(strobe, instance->args);
    const Mesh3d_t* mesh = ob->pMesh;
    if (mesh && mesh->nGlowCardArrayCount && mesh->pGlowCardArray)
    {
        // The first card stands for all of them. Its values are kept because drawing overwrites
        // the cards; scaling the current values instead would compound the dimming frame after
        // frame.
        strobe->fCardAlpha = mesh->pGlowCardArray[0].UnitColor.a;
        strobe->fCardScale = mesh->pGlowCardArray[0].fScale;
        const ARGBf_t* c = &mesh->pGlowCardArray[0].UnitColor;
        strobe->CardColor = {c->b, c->g, c->r};
        strobe->nFlags |= STROBE_FLAG_HAS_CARD;
    }
    if (mesh && mesh->nLtCount && mesh->pLt)
    {
        strobe->fLightIntensity = mesh->pLt[0].fIntensity;
        strobe->nFlags |= STROBE_FLAG_HAS_LIGHT;
        if (strobe->nMotif)
            strobe->nFlags |= STROBE_FLAG_GIVE_MOTIF;
    }
    ob->pUserObject = strobe;
}

// Brightness climbs through the on frames and falls through the off frames, each along 2f - f*f,
// quick at first and then levelling. With 10 on and 20 off, t = 5 gives 0.75, t = 10 gives 1 and t
// = 20 gives 0.25.
float strobe_CycleIntensity(const Strobe_t* strobe, uint32_t frame)
{
    const uint32_t period = strobe->nOn + strobe->nOff;
    if (!period)
        return 1.0f; // no cycle: always on
    const uint32_t t = (frame + strobe->nPhase) % period;
    if (t <= strobe->nOn)
    {
        const float f = strobe->nOn ? (float)t / (float)strobe->nOn : 1.0f;
        return 2.0f * f - f * f;
    }
    // Reached only when t exceeds nOn, which needs a nonzero nOff, so the division is sound.
    const float f = (float)(t - strobe->nOn) / (float)strobe->nOff;
    return 1.0f - (2.0f * f - f * f);
}

void strobe_Work(WorldOb_t* ob)
{
    Strobe_t* strobe = (Strobe_t*)ob->pUserObject;
    if (!strobe)
        return;
    float intensity;
    if (strobe->nMotif)
    {
        intensity =
            strobe->nMotif < LIGHT_NUM_MOTIFS ? light_GetMotifIntensity((int)strobe->nMotif, 1.0f) : 1.0f;
        // The lights need the motif number just once, so the flag is dropped after the first pass
        // over the list.
        if (strobe->nFlags & STROBE_FLAG_GIVE_MOTIF)
        {
            for (WorldLight_t* l = (WorldLight_t*)linklist_GetHead(&ob->LightList); l;
                 l = (WorldLight_t*)linklist_GetNext(&ob->LightList, l))
                l->Light.nMotif = (uint8_t)strobe->nMotif;
            strobe->nFlags &= ~STROBE_FLAG_GIVE_MOTIF;
        }
    }
    else
        intensity = strobe_CycleIntensity(strobe, Gameloop_nFrameCounter);
    strobe->fIntensity = intensity * Strobe_fScale;
}

void strobe_Draw(WorldOb_t* ob)
{
    Mesh3d_t* mesh = ob->pMesh;
    const Strobe_t* strobe = (const Strobe_t*)ob->pUserObject;
    if (!mesh)
        return;
    if (strobe && (strobe->nFlags & STROBE_FLAG_HAS_CARD))
        for (uint32_t c = 0; c < mesh->nGlowCardArrayCount; c++)
        {
            LightGlowCard_t* card = &mesh->pGlowCardArray[c];
            card->UnitColor.a = strobe->fCardAlpha * strobe->fIntensity;
            card->fScale = strobe->fCardScale * strobe->fIntensity;
            if (strobe->nMotif && strobe->nMotif < LIGHT_NUM_MOTIFS)
            {
                RGBf_t out;
                light_GetMotifColor(&out, (int)strobe->nMotif, strobe->fIntensity, &strobe->CardColor);
                card->UnitColor.b = out.b, card->UnitColor.g = out.g, card->UnitColor.r = out.r;
            }
        }
    // Lights with a motif are left out, as they were given its number in strobe_Work; the cycle's
    // intensity is written only to those without one.
    if (strobe && (strobe->nFlags & STROBE_FLAG_HAS_LIGHT) && !strobe->nMotif)
        for (WorldLight_t* l = (WorldLight_t*)linklist_GetHead(&ob->LightList); l;
             l = (WorldLight_t*)linklist_GetNext(&ob->LightList, l))
            l->Light.fIntensity = strobe->fLightIntensity * strobe->fIntensity;
    mesh3d_DrawWithLod(mesh, MESH3D_ALL_PLANES, 1, (int)(ob->nFlags & WORLDOB_FLAG_LOD_RECEIVER));
}
