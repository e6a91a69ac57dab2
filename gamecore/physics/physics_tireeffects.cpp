// What the truck's tires leave behind: marks, dust, spray, mud and the wall scrape.
//
// Truck physics: what the tires leave behind each frame: skid marks and flame trails, dust, spray and mud
// thrown from the surface, mud on the truck from sliding and landing, and the wall scrape's countdown.
#include "gamecore/physics/physics_local.h"

#include "gamecore/physics/physcoll.h"
#include "vornt/base/linklist.h"
#include "vornt/base/obsys.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/puddle.h"
#include "vornt/engine3d/skid.h"
#include "vornt/engine3d/worldcoll.h"
#include "vornt/sound/sound.h"

#include <cmath>
#include <cstring>

// A frame is picked by the single last digit of the texture name, so ten is the most a name can
// yield, and the frame array is sized to match.
#define TIREFX_MAX_FLAME_FRAMES 10
#define TIREFX_AIR_SKID_STEPS 6  // frames a tire in the air keeps extending its chain
#define TIREFX_AIR_DUST_STEPS 10 // frames in the air before a loose tire throws dust again
#define TIREFX_SKID_STEP2 1.0f   // squared distance between segments: a foot
// Stands in for the measured distance when a chain has no last segment. It must stay above
// TIREFX_SKID_STEP2, or a new chain would never get its first segment.
#define TIREFX_NO_CHAIN_DIST2 1.21f
#define TIREFX_LIFT 0.3333f // a skid point sits this far above the contact
#define TIREFX_MIN_SKID 0.075f
#define TIREFX_FLAME_MIN_UNIT_SPEED 0.1f
#define TIREFX_FLAME_WIDTH 1.4f
#define TIREFX_DIRT_BATCH 0.12f
#define TIREFX_SURFACE_FAST_SPRAY 0x2
#define TIREFX_SURFACE_REVERSE_DIRT 0x8
#define TIREFX_SURFACE_NO_FLAME 0x200

// physics_HandleTireSkids casts a surface's skid description straight to SkidType_t. Only the size
// is checked here, so a field moved in one struct must be moved in the other too.
static_assert(sizeof(SurfaceSkid_t) == sizeof(SkidType_t), "a surface's skid description is a skid type");

static const char kFlameTrailName[SURFACE_SKID_NAME_LEN] = "TGFTRFLFX29";

// The flame trail's own skid type: unlit, its texture the current flame frame.
static SkidType_t _FlameTrailSkid;
static TexDef_t* _apFlameTrailAnim[TIREFX_MAX_FLAME_FRAMES];
// Entries below this count are loaded frames. Zero turns flame trails off, and tires on boosters
// then leave ordinary marks.
static int _nFlameTrailSkidAnimCount;

static float _Clamp01(float x)
{
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

static int _IsRear(const PhysicsTire_t* tire)
{
    return (tire->nFlags & TIRE_FLAG_REAR) != 0;
}

static int _IsFront(const PhysicsTire_t* tire)
{
    return (tire->nFlags & TIRE_FLAG_FRONT) != 0;
}

static int _IsPlusX(const PhysicsTire_t* tire)
{
    return (tire->nFlags & TIRE_FLAG_PLUS_X) != 0;
}

static uint32_t _SurfaceFlags(const PhysicsTire_t* tire)
{
    return tire->pSurface ? tire->pSurface->nFlags : 0;
}

static float _DirtAmount(const PhysicsTire_t* tire)
{
    return tire->pSurface ? tire->pSurface->fDirtSprayScale : 0.0f;
}

static float _BoundRadius(const PhysicsCar_t* car)
{
    const Mesh3d_t* mesh = car->pWorldOb ? car->pWorldOb->pMesh : NULL;
    return mesh ? mesh->Bound.fBoundRadius : 0.0f;
}

// Zero-initialised as a global, so mud is gathered and cleared as usual but goes nowhere until a
// hook is set.
PhysicsHooks_t Physics_Hooks;

// Mud on the truck, through the truck animation above.
static void _DirtApply(PhysicsCar_t* car, float strength, const Vec3_t* point, const Vec3_t* direction,
                       float spread, float floor)
{
    if (Physics_Hooks.pfnDirtApply)
        Physics_Hooks.pfnDirtApply(car->pWorldOb, strength, point, direction, spread, floor);
}

void physics_ResetTireEffects(void)
{
    memset(&_FlameTrailSkid, 0, sizeof _FlameTrailSkid);
    memset(_apFlameTrailAnim, 0, sizeof _apFlameTrailAnim);
    _nFlameTrailSkidAnimCount = 0;
}

void physics_InitFlameTrail(void)
{
    physics_ResetTireEffects();
    memcpy(_FlameTrailSkid.szName, kFlameTrailName, sizeof _FlameTrailSkid.szName);
    _FlameTrailSkid.nFlags = SKID_TYPE_UNLIT;
    _FlameTrailSkid.fLengthFactor = 0.02f;
    _FlameTrailSkid.fGrowthRate = 0.05f;
    _FlameTrailSkid.fFadeRate = 0.7f;
    _FlameTrailSkid.fMinStrength = 0.1f;
    _FlameTrailSkid.fRemoveThreshold = 0.0f;
    _FlameTrailSkid.fSpare = 0.05f;
    // The name's last digit is the last frame; the frames end at the first that does not load, so a flame
    // trail never lays segments without a texture.
    size_t last = strlen(kFlameTrailName) - 1;
    // A final digit of 9 gives 9 + 1 = 10 frames, with names ending in 0 to 9.
    int frames = kFlameTrailName[last] - '0' + 1;
    char name[SURFACE_SKID_NAME_LEN];
    memcpy(name, kFlameTrailName, sizeof name);
    for (int i = 0; i < frames && i < TIREFX_MAX_FLAME_FRAMES; i++)
    {
        name[last] = (char)('0' + i);
        TexDef_t* frame = (TexDef_t*)obsys_Load(name);
        if (!frame)
            break;
        _apFlameTrailAnim[_nFlameTrailSkidAnimCount++] = frame;
    }
    _FlameTrailSkid.pTexture = _apFlameTrailAnim[0];
}

void physics_UpdateFlameTrailAnim(void)
{
    // Without this return the modulo below would divide by zero. With ten frames, counter value 23
    // shows frame 3.
    if (_nFlameTrailSkidAnimCount == 0)
        return;
    _FlameTrailSkid.pTexture =
        _apFlameTrailAnim[Gameloop_nFrameCounter % (unsigned)_nFlameTrailSkidAnimCount];
}

int physics_GetFlameTrailFrameCount(void)
{
    return _nFlameTrailSkidAnimCount;
}

// A skid segment on a puddle follows the water's surface, a third of a foot above it.
static void _physics_UpdateWaterSkid(SkidSegment_t* skid)
{
    puddle_PointIntersect((Puddle_t*)skid->pUpdateData, &skid->Pos);
    skid->bDirty = 1;
    skid->Pos.p[1] += TIREFX_LIFT;
}

// The skid point: the contact raised along its normal.
static Vec3_t _SkidPoint(const PhysicsTire_t* tire)
{
    Vec3_t q = tire->ContactNormal_WS;
    vec3_Scale1(&q, TIREFX_LIFT);
    return *vec3_Add(&q, &tire->ContactPos_WS);
}

// The skid intensity of a sliding, spinning or braking tire (0 below the faintest mark).
static float _SkidIntensity(const PhysicsCar_t* car, const PhysicsTire_t* tire)
{
    // Each cause proposes a strength and the strongest wins; they are not added, so a tire that
    // slides and spins at once doesn't exceed the stronger of the two.
    float c = 0.0f;
    if (tire->fSideSlip > 0.15f)
    {
        // Stretches side slip 0.15..1 to 0..1 and squares it, so marks start softly: a slip of
        // 0.575 gives 0.5, then 0.25.
        float s = _Clamp01((tire->fSideSlip - 0.15f) * 1.1764706f);
        c = fmaxf(c, s * s);
    }
    if (tire->fLongSlip > 0.1f)
    {
        // The curve for a spinning wheel rises early instead: a long slip of 0.55 gives f = 0.5
        // and a strength of 0.75.
        float f = _Clamp01((tire->fLongSlip - 0.1f) * 1.1111112f);
        c = fmaxf(c, 2.0f * f - f * f);
    }
    // A braking wheel has negative slip, and its mark also scales with speed: slip -0.55 at unit
    // speed 0.5 gives 0.25.
    if (tire->fLongSlip < -0.1f && car->fSpeed > 0.1f)
        c = fmaxf(c, car->fUnitSpeed * _Clamp01((-tire->fLongSlip - 0.1f) * 1.1111112f));
    // On water a tire leaves a trail by moving alone, without any slip.
    if ((_SurfaceFlags(tire) & PHYSICS_SURFACE_WATER) && car->fSpeed > 2.9333334f)
        c = fmaxf(c, car->fUnitSpeed);
    // The cutoff lies well above the slip thresholds: a side slip of 0.3 gives about 0.031 and
    // leaves nothing.
    return c < TIREFX_MIN_SKID ? 0.0f : c;
}

void physics_HandleTireSkids(PhysicsTire_t* tire, PhysicsCar_t* car)
{
    int touching = (tire->nFlags & (TIRE_FLAG_TOUCHING | TIRE_FLAG_SECONDARY)) != 0;
    if (touching)
        tire->nSkidSteps = 0;
    else if (++tire->nSkidSteps > TIREFX_AIR_SKID_STEPS)
        return;
    if (!(car->nFlags & PHYSICS_FLAG_SKIDS) || !touching)
        return;
    Vec3_t q = _SkidPoint(tire);
    int water = (_SurfaceFlags(tire) & PHYSICS_SURFACE_WATER) != 0;
    // The puddle found here rules out a flame below and ties a new segment to the water's surface.
    if (water && car->pWorldOb)
        tire->pPuddle = puddle_PointIntersectFromTws(&q, &car->pWorldOb->Tws);

    SkidChain_t* chain = (SkidChain_t*)tire->pSkidChain;
    float d2 = TIREFX_NO_CHAIN_DIST2;
    const SkidSegment_t* last = chain ? (const SkidSegment_t*)linklist_GetTail(&chain->Segments) : NULL;
    if (last)
    {
        Vec3_t d;
        vec3_CalcSub(&d, &tire->ContactPos_WS, &last->Pos);
        d2 = _physics_Dot(&d, &d);
    }
    SkidSegment_t* seg = NULL;
    // Both sides are squared, which saves a root: 0.9 feet (0.81) waits, 1.1 feet (1.21) lays a
    // segment.
    if (d2 > TIREFX_SKID_STEP2)
    {
        const Surface_t* s = tire->pSurface;
        int booster = s && s->fBoosterPatch != 0.0f && !(s->nFlags & TIREFX_SURFACE_NO_FLAME);
        SkidType_t* type;
        float c, width;
        // A booster lights the trail behind any tire, nitro only behind the rear ones. If one
        // condition fails, the tire falls back to its surface's ordinary mark.
        if (_nFlameTrailSkidAnimCount > 0 && (car->nFlags & PHYSICS_FLAG_TIRE_EFFECTS) &&
            car->fUnitSpeed >= TIREFX_FLAME_MIN_UNIT_SPEED && !tire->pPuddle &&
            (booster || (_IsRear(tire) && car->bNitro)))
        {
            c = 1.0f;
            type = &_FlameTrailSkid;
            width = tire->fSkidWidth * TIREFX_FLAME_WIDTH;
        }
        else
        {
            c = _SkidIntensity(car, tire);
            type = (SkidType_t*)surface_GetSkidType(tire->nSurface);
            width = tire->fSkidWidth;
        }
        if (c > 0.0f && type)
        {
            const Mtx3_t* g = &tire->GroundFrame;
            Vec3_t sideTs, side;
            // The travel direction turned a quarter in the ground plane: heading (0, 0, 1) gives
            // (1, 0, 0). The mark's width therefore lies across the path travelled, not across the
            // wheel, which matters when the truck slides sideways.
            vec3_Set(&sideTs, tire->Dir.p[2], 0.0f, -tire->Dir.p[0]);
            mtx3_Multi3x3TimesVec3(&side, g, &sideTs);
            // The type's fade rate acts as a floor under the strength: c = 0.5 with a rate of 0.4
            // gives 0.7. A flame has c = 1 and is unaffected.
            seg = skid_New(type, c + (1.0f - c) * type->fFadeRate, width, &q, &side, &tire->ContactNormal_WS);
            if (seg && tire->pPuddle)
            {
                // The callback casts this pointer back to a puddle, so the two fields must be set
                // together.
                seg->pUpdateData = tire->pPuddle;
                seg->pUpdateFcn = _physics_UpdateWaterSkid;
            }
        }
    }
    if (seg)
        chain = skid_AddToChain(chain, &tire->pSkidChain, (WorldSector_t*)car->pGround, seg,
                                _IsRear(tire) ? 16 : 8);
    // Runs for an existing chain even on frames that add no segment.
    if (chain)
        skid_ValidateChain(chain);
}

// Throws the gathered tire mud on the truck behind the wheel; clears the gathering.
static void _physics_ApplyTireDirt(PhysicsCar_t* car, PhysicsTire_t* tire)
{
    int n = tire->nDirtSamples;
    float b = _BoundRadius(car) * tire->fDirtSpeed, s = tire->fDirtSide, amount = tire->fDirt;
    // Speed and side are averaged over the batch, while the mud amount stays a sum. The sums were
    // copied out first because they are cleared before the mud is applied.
    if (n >= 2)
    {
        b /= (float)n;
        s /= (float)n;
    }
    tire->nDirtSamples = 0;
    tire->fDirtSide = 0.0f;
    tire->fDirtSpeed = 0.0f;
    tire->fDirt = 0.0f;
    int plusX = _IsPlusX(tire);
    float sideSign = plusX ? -1.0f : 1.0f; // x points outward of the -x side
    Vec3_t dir;
    if (_IsRear(tire))
        vec3_Set(&dir, sideSign * 0.2f * b * s, 0.84f * b, -0.54f * b);
    else
    {
        // Front wheels throw a quarter weaker and flatter. With b = 10 and s = 0.5 on the -x side,
        // a rear tire gives (1, 8.4, -5.4) and a front one (0.75, 6.3, -4.8).
        b *= 0.75f;
        vec3_Set(&dir, sideSign * 0.2f * b * s, 0.84f * b, -0.64f * b);
    }
    const Vec3_t* w = &tire->ModelPos_MS;
    Vec3_t point;
    vec3_Set(&point, w->p[0] + (plusX ? 1.0f : -1.0f), w->p[1] - tire->fRadius,
             w->p[2] + 0.6f * tire->fRadius);
    _DirtApply(car, amount, &point, &dir, 0.25f + 0.4f * s, 0.0f);
}

void physics_HandleTireDirt(PhysicsCar_t* car, PhysicsTire_t* tire)
{
    // s grows toward 1 as the tire travels outward from the truck's side.
    const Vec3_t* x = (const Vec3_t*)car->pWorldOb->Orient.Rot.m[0];
    float along = _physics_Dot(&tire->TravelDir_WS, x);
    float s = ((_IsPlusX(tire) ? -along : along) + 1.0f) * 0.5f;
    float o = fmaxf(fmaxf(fabsf(tire->fLongSlip), tire->fSideSlip), tire->fSlipState);
    if (tire->nFlags & TIRE_FLAG_SLOWER)
        o = fmaxf(o, car->fUnitSpeed);
    // On a surface with dirt scale 1, a fully sliding tire with s = 1 gathers 0.05 a frame and
    // passes the 0.12 batch on the third; a tire with no slip gathers only 0.01.
    float r = _DirtAmount(tire) * (0.01f + 0.04f * o * s * s);
    if (_SurfaceFlags(tire) & TIREFX_SURFACE_REVERSE_DIRT)
        r = -r;
    // Flushing before the new sample is added keeps positive and negative mud out of the same
    // batch, where they would cancel. A zero sample also flushes a negative batch.
    if (tire->fDirt != 0.0f && (r < 0.0f) != (tire->fDirt < 0.0f))
        _physics_ApplyTireDirt(car, tire);
    tire->nDirtSamples++;
    tire->fDirtSide += s;
    tire->fDirtSpeed += car->fUnitSpeed * car->fUnitSpeed;
    tire->fDirt += r;
    if (fabsf(tire->fDirt) > TIREFX_DIRT_BATCH)
        _physics_ApplyTireDirt(car, tire);
}

void physics_SpawnTireDust(PhysicsCar_t* car, PhysicsTire_t* tire)
{
    if (!(car->nFlags & PHYSICS_FLAG_TIRE_EFFECTS))
        return;
    if (!(tire->nFlags & (TIRE_FLAG_TOUCHING | TIRE_FLAG_SECONDARY)) &&
        tire->nAirSteps < TIREFX_AIR_DUST_STEPS)
        return;
    uint32_t sf = _SurfaceFlags(tire);
    // A bit mask handed to the particle spawner. Side slip (4) shuts out bits 1 and 2, but a
    // spinning rear wheel adds 8 to whatever is set: side slip 0.3 with long slip 0.4 gives 12.
    int m = 0;
    if (tire->fSideSlip > 0.15f)
        m = 4;
    else
    {
        if (((sf & PHYSICS_SURFACE_WATER) && car->fSpeed > 14.666667f) ||
            ((sf & TIREFX_SURFACE_FAST_SPRAY) && car->fSpeed > 146.66667f) ||
            (car->nFlags & (PHYSICS_FLAG_CRASH | PHYSICS_FLAG_ROLL | PHYSICS_FLAG_SPIN_OUT)) ||
            (tire->nFlags & TIRE_FLAG_LANDED))
            m |= 1;
        if (tire->fLongSlip < -0.1f || ((tire->nFlags & TIRE_FLAG_LOCKED) && car->fSpeed > 4.4f))
            m |= 2;
    }
    if (tire->fLongSlip > 0.1f && _IsRear(tire))
        m |= 8;
    if (m == 0)
        return;
    // Mud is gathered only on frames that also spawn particles, so a tire rolling quietly adds
    // none.
    physics_HandleTireDirt(car, tire);
    surface_SpawnParticlesFromPhysicsCar(car, tire->nIndex, m);
}

// Throws the gathered landing mud on the truck from the bound box corner by the tire; clears the gathering.
static void _physics_ApplyLandingDirt(PhysicsCar_t* car, PhysicsTire_t* tire)
{
    int n = tire->nLandingSamples;
    float b = tire->fLandingSum, amount = tire->fLandingDirt;
    if (n > 1)
        b /= (float)n;
    b *= _BoundRadius(car);
    tire->nLandingSamples = 0;
    tire->fLandingSum = 0.0f;
    tire->fLandingDirt = 0.0f;
    // The bound box corner nearest each tire.
    static const uint32_t kCorner[PHYSICS_NUM_TIRES] = {4, 5, 1, 0};
    const Mesh3d_t* mesh = car->pWorldOb ? car->pWorldOb->pMesh : NULL;
    // The mask keeps the index inside the four-entry table.
    uint32_t k = kCorner[tire->nIndex & 3];
    // Stays at the model's origin when there is no mesh or it has too few bound points.
    Vec3_t corner = {{0.0f, 0.0f, 0.0f}};
    if (mesh && k < mesh->Bound.nNumBoundPoints)
        corner = mesh->Bound.aBoundPoints[k];
    int front = _IsFront(tire);
    Vec3_t point, dir;
    // The corner is drawn in to three quarters of its width and moved 2 beyond the truck's end,
    // and the mud flies back toward the truck. A front corner with x = 4, z = 8 gives the point
    // (3, 0, 10).
    vec3_Set(&point, corner.p[0] * 0.75f, 0.0f, corner.p[2] + (front ? 2.0f : -2.0f));
    vec3_Set(&dir, (_IsPlusX(tire) ? -0.3f : 0.3f) * b, 0.0f, (front ? -0.96f : 0.96f) * b);
    _DirtApply(car, amount, &point, &dir, 1.0f, 48.0f);
}

void physics_HandleLandingDirt(PhysicsCar_t* car, PhysicsTire_t* tire)
{
    const Vec3_t* z = (const Vec3_t*)car->Body.PrevOrient.Rot.m[2];
    // The lengthwise axis against the ground normal measures pitch. With the sign turned for front
    // tires, a is positive only for the end that points down, so the other end and a level landing
    // gather nothing.
    float a = _physics_Dot(z, &tire->ContactNormal_WS);
    if (_IsFront(tire))
        a = -a;
    if (a < 0.001f)
        return;
    tire->nLandingSamples++;
    float i = tire->fLandingImpact, k;
    // Two ramps that meet at 0.5 when a = 0.17: below it k climbs steeply from 0.05 (a = 0.085
    // gives 0.275), above it slowly up to 0.915 at a = 1.
    if (a >= 0.17f)
        k = (a - 0.17f) + 0.5f * (1.0f - (a - 0.17f));
    else
        k = 0.05f * (1.0f - a / 0.17f) + 0.5f * a / 0.17f;
    tire->fLandingDirt += i * _DirtAmount(tire) * k * 1.1f;
    tire->fLandingSum += i;
    if (tire->fLandingDirt > TIREFX_DIRT_BATCH)
        _physics_ApplyLandingDirt(car, tire);
}

static uint8_t _Byte(float x)
{
    // Written as a negated test so that NaN also gives 0 and never reaches the cast.
    if (!(x > 0.0f))
        return 0;
    return x >= 255.0f ? 255 : (uint8_t)x;
}

void physics_HandleWallScrape(PhysicsCar_t* car)
{
    if (car->nScrapeSteps == 0)
        return;
    // A count of 3 gives two frames of scraping, and the third ends it and clears the state.
    if (--car->nScrapeSteps <= 0)
    {
        car->nScrapeSteps = 0;
        car->pScrapeSurface = NULL;
        car->nScrapeCount = 0;
        car->bScraping = 0;
        physcoll_StopScrapeSound(car);
        return;
    }
    if (!car->bScraping)
        return;
    // Sparks don't depend on the sound: they fly even when no scrape sound or surface is set.
    physcoll_WallSpraySparks(car, NULL);
    Sound_t* sound = (Sound_t*)car->pScrapeSound;
    const Surface_t* s = car->pScrapeSurface;
    if (!sound || !s)
        return;
    const SurfaceSound_t* ss = &s->ScrapeSound;
    // The per-speed steps are signed 16-bit values kept in each byte pair; the results stay within a byte.
    float dv = (float)(int16_t)(ss->nDeltaVol | ss->nPad11 << 8);
    // The cast restores the sign: bytes 0xF6 and 0xFF join to 0xFFF6, which is -10.
    float dp = (float)(int16_t)(ss->nDeltaPitch | ss->nPad13 << 8);
    // A base volume of 100 with a step of 80 gives 140 at unit speed 0.5.
    sound->nHomeVolume = _Byte(truncf(dv * car->fUnitSpeed + (float)ss->nVol));
    sound->nHomePitch = _Byte(truncf(dp * car->fUnitSpeed + (float)ss->nPitch));
    if (car->pWorldOb)
        orient_TransformModelPointToWorldspace(&sound->Position, &car->ScrapePos_MS, &car->pWorldOb->Orient);
}

// The frame's closing pass over the tires. It settles their positions, derives each tire's travel
// direction, and then lays marks and throws dust from it. The direction must come first, since
// marks use Dir and mud uses TravelDir_WS.
void physics_PostProcessTires(PhysicsCar_t* car)
{
    const WorldColl_t* wc = car->pWorldOb ? car->pWorldOb->pWorldColl : NULL;
    // The ground pass is repeated only if the world collision reported terrain or an object, as
    // the tire positions may then no longer match the body.
    if (wc && (wc->nStatusBits & (WORLDCOLL_STATUS_TERRAIN | WORLDCOLL_STATUS_OBJECT)))
    {
        const Orient_t* o = &car->pWorldOb->Orient;
        for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
            orient_TransformModelPointToWorldspace(&car->aTire[i].Pos_WS, &car->aTire[i].ModelPos_MS, o);
        physics_DoGroundCollision(car);
        // The ground pass can move the body, so the tires are placed again. The pointer o refers
        // to the live orientation and already sees the correction.
        if (car->nFlags & PHYSICS_FLAG_FOUND_GROUND)
            for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
                orient_TransformModelPointToWorldspace(&car->aTire[i].Pos_WS, &car->aTire[i].ModelPos_MS, o);
    }
    // Comes after any correction, so that the next sweep starts from the final positions.
    physics_SetTireSpheresOldPos(car);
    for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
    {
        PhysicsTire_t* tire = &car->aTire[i];
        float x = tire->LocalVel.p[0], z = tire->LocalVel.p[2];
        float d2 = x * x + z * z;
        // Shorter vectors give no dependable direction, and a zero one would divide by zero; the
        // car's own velocity direction is used for them.
        if (d2 >= 1.0f)
        {
            float d = sqrtf(d2);
            tire->fGroundSpeed = d;
            vec3_Set(&tire->Dir, x / d, 0.0f, z / d);
            mtx3_Multi3x3TimesVec3(&tire->TravelDir_WS, &tire->GroundFrame, &tire->Dir);
        }
        else
        {
            tire->fGroundSpeed = 0.0f;
            vec3_Set(&tire->TravelDir_WS, car->VelDir.p[0], 0.0f, car->VelDir.p[1]);
            // The reverse of the branch above: here the world direction is known and is turned
            // into the tire's frame, so both fields still describe the same heading.
            mtx3_MultiTranspose3x3TimesVec3(&tire->Dir, &tire->GroundFrame, &tire->TravelDir_WS);
        }
        // Cleared before the skids look for a puddle, or last frame's would still suppress flames
        // on dry ground.
        tire->pPuddle = NULL;
        physics_HandleTireSkids(tire, car);
        physics_SpawnTireDust(car, tire);
        // Cleared after the dust has read it, so one landing counts for a single frame.
        tire->nFlags &= ~TIRE_FLAG_LANDED;
    }
    physics_HandleWallScrape(car);
}
