// Racers' creation, set-up, removal and drawing.
//
// Racers: the module's state, a racer's creation from its contestant entry and its set-up once placed, its
// removal, its lights, tripwires and wind, and the drawing of its truck.
#include "gamecore/framework/racer.h"

#include "gamecore/framework/audits.h"
#include "gamecore/framework/controls.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/race/race.h"
#include "gamecore/race/racecam.h"
#include "gamecore/race/rsound.h"
#include "gamecore/track/terrain.h"
#include "gamecore/track/damage.h"
#include "gamecore/track/tranim.h"
#include "gamecore/track/truckpup.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/carai.h"
#include "gamecore/track/gamecoll.h"
#include "gamecore/framework/race.h"
#include "gamecore/race/racer_local.h"
#include "gamecore/track/plant.h"
#include "gamecore/track/kinai.h"
#include "gamecore/track/trucks.h"
#include "gamecore/track/weather.h"
#include "gamecore/race/race.h"
#include "gamecore/race/racecam.h"
#include "gamecore/track/trucks.h"
#include "vornt/base/dbgprint.h"
#include "vornt/base/obsys.h"
#include "vornt/base/sysmem.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/world.h"

#include <cmath>
#include <cstring>

// Mesh lights are matched to the racer by these ids, and racer_FinalSetup uses the headlight id
// again to find the truck's light in the world.
#define RACER_LIGHT_HEAD 100 // mesh light id of a headlight
#define RACER_LIGHT_TAIL 200 // mesh light id of a tail light
#define RACER_LIGHT_TAKEN 0x2
#define RACER_WORLD_LIGHT_TAKEN 0x40
// The factor multiplies both capacities, so a computer driver gets 15.6 of nitro and 26 of boost
// where a human gets 12 and 20.
#define RACER_COMPUTER_RESERVE 1.3f // computer drivers carry more of each power-up
#define RACER_NITRO_CAPACITY 12.0f
#define RACER_BOOST_CAPACITY 20.0f
#define RACER_WIND_RADIUS 50.0f
#define RACER_WIND_KIND 2
#define RACER_FLASH_FRAMES 30.0f
// An entry of the shared light motif table that racer_Draw rewrites before each truck is rendered.
#define RACER_GLOW_MOTIF 41
#define RACER_FLAG_DISTANCE 7.0f // the flag's height over the truck's flag point

Racer_t* Racer_pPlayer;
unsigned short Racer_nCurrentCamera = 1;
unsigned short Racer_nShownCamera = 1;
// racer_FinalSetup copies this pointer into the racer, so a change reaches only racers set up
// afterwards.
RacerFcn_t Racer_pDynamicsFcn = racer_DriveCar;
// One bit per grid slot, set at the very end of racer_Init, whereas Racer_nMyActive gets its bit
// earlier, in racer_Clear.
uint32_t Racer_nActive;
uint32_t Racer_nMyActive;
int Racer_bPlayerUsedNitro;
int Racer_bEnableViewChange;
int Racer_bChangeViews;
int Racer_nTrisDrawn;
float Racer_fBaseFOV;
float Racer_fDeltaFOV;
float Racer_fSteadyBlend;

static uint8_t _nTrackChar;   // the track's index character in the chrome texture names
static void* _pChromeDefault; // the chrome a truck gets without its own

static int _CurrentView(void)
{
    return Racer_nCurrentCamera;
}

// The truck the plants bend away from.
static const WorldOb_t* _PlayerTruck(void)
{
    return Racer_pPlayer ? Racer_pPlayer->pWorldOb : nullptr;
}

// The hooks are installed once here. The two field-of-view values are also set here and not in
// racer_Reset, so a reset between races leaves them as they are.
int racer_ModuleInit(void)
{
    Gamenet_Hooks.pfnRacerChecksum = racer_CalcCheckSum;
    Plant_Hooks.pfnCrushObject = _PlayerTruck;
    Audits_Hooks.pfnCurrentView = _CurrentView;
    Racer_fBaseFOV = 80.0f;
    Racer_fDeltaFOV = 5.0f;
    racer_Reset();
    return 1;
}

void racer_Reset(void)
{
    Racer_pDynamicsFcn = racer_DriveCar;
    Racer_nCurrentCamera = 1;
    Racer_nShownCamera = 1;
    Racer_pPlayer = nullptr;
    Racer_bPlayerUsedNitro = 0;
    Racer_bEnableViewChange = 0;
    Racer_bChangeViews = 0;
    Racer_nTrisDrawn = 0;
    // The slots of a new race start empty here, once, rather than at each racer's creation (where every
    // racer but the last would lose its bit).
    Racer_nActive = 0;
    Racer_nMyActive = 0;
    _pChromeDefault = nullptr;
    _nTrackChar = 0;
    Racer_fSteadyBlend = 0.0f;
    racer_ResetTags();
}

// Must run after racer_Reset, which clears the character, and before racer_Init, which builds the
// chrome name from it.
void racer_LoadTrackInfo(uint8_t track)
{
    _nTrackChar = track;
    _pChromeDefault = nullptr;
}

// The truck's chrome for this track: its chrome texture named with the track's character at index 1.
static void* _LoadTrackChrome(const char* name)
{
    char trackName[TRUCKS_NAME_LEN];
    // Copies the full fixed length whatever the string's length, so name must point into a buffer
    // of at least TRUCKS_NAME_LEN bytes. The last byte is then forced to NUL.
    memcpy(trackName, name, sizeof trackName);
    trackName[sizeof trackName - 1] = 0;
    // With the character 'D' a name "XAYZ" becomes "XDYZ"; with 0 the name is looked up unchanged.
    if (_nTrackChar)
        trackName[1] = (char)_nTrackChar;
    void* chrome = obsys_ObjectExists(trackName) ? obsys_Load(trackName) : nullptr;
    if (!chrome)
    {
        dbgprint_Printf("Track chrome texture %s not found in R2!\n", trackName);
        return _pChromeDefault;
    }
    return chrome;
}

// The truck model's first four headlights and tail lights, shared by every level of detail.
static void _FindRacerLights(Racer_t* racer, Mesh3d_t* mesh)
{
    // Intensity, size and colour are copied as they stand in the model, because _UpdateRacerLights
    // later overwrites the mesh lights with scaled values and needs the originals to scale from.
    // Lights past the fourth of a kind are neither recorded nor flagged. With a null mesh both
    // lists end up empty.
    int heads = 0, tails = 0;
    for (uint32_t i = 0; mesh && mesh->pLt && i < mesh->nLtCount; i++)
    {
        Mesh3dLightDef_t* lt = &mesh->pLt[i];
        if (lt->nId == RACER_LIGHT_HEAD && heads < 4)
        {
            racer->aHeadlights[heads++] = {lt, lt->fIntensity, lt->fWorldspaceRadius};
            lt->nFlags |= RACER_LIGHT_TAKEN;
        }
        else if (lt->nId == RACER_LIGHT_TAIL && tails < 4)
        {
            RacerTailLamp_t* t = &racer->aTailLights[tails++];
            t->pLight = lt;
            t->afColour[0] = lt->Color.r;
            t->afColour[1] = lt->Color.g;
            t->afColour[2] = lt->Color.b;
            t->fIntensity = lt->fIntensity;
            t->fSize = lt->fWorldspaceRadius;
            lt->nFlags |= RACER_LIGHT_TAKEN;
        }
    }
    // Unused entries get a null pLight, which is what the lamp loops test before writing.
    for (int i = heads; i < 4; i++)
        racer->aHeadlights[i] = RacerLamp_t{};
    for (int i = tails; i < 4; i++)
        racer->aTailLights[i] = RacerTailLamp_t{};
    // The lower models take the pointer to the same light array, so one write per lamp changes
    // every level. This needs the chain of lower models whole, so it has to run before
    // _ChooseDetail cuts it.
    for (Mesh3d_t* lod = mesh ? mesh->pLowerLodMesh : nullptr; lod; lod = lod->pLowerLodMesh)
    {
        lod->pLt = mesh->pLt;
        lod->nLtCount = mesh->nLtCount;
    }
}

// Wipes the whole racer, so whatever racer_Init stores in it (car, flags, shadow, chrome) has to
// come afterwards. It also ties the pair together: the racer points at its world object and the
// object's pUserObject points back, which is how the draw and wind callbacks find the racer.
void racer_Clear(Racer_t* racer, WorldOb_t* ob, int slot, int paintChar, int human)
{
    memset(racer, 0, sizeof *racer);
    Racer_nMyActive |= 1u << (slot & 31);
    racer->nWobId = (uint8_t)ob->nUserId;
    racer->nSlot = racer->nPlace = (uint8_t)slot;
    racer->nPaintChar = (uint8_t)paintChar;
    racer->pWorldOb = ob;
    ob->pUserObject = racer;
    racer->nPathLostCountdown = RACER_PATH_LOST_FRAMES;
    racer->nStuckCountdown = RACER_STUCK_FRAMES;
    // The stuck test's reference starts at the object's present position; racer_SetObData takes it
    // again once the truck has been placed.
    racer->StuckRef = ob->Orient.Pos;
    racer->fStuckRadiusSq = ob->Tws.fCurrentRadius * ob->Tws.fCurrentRadius;
    racer_GetPickup(racer)->bLastPos = 0;
    float k = human ? 1.0f : RACER_COMPUTER_RESERVE;
    racer_PowerUpInit(&racer->Nitro, 0, RACER_NITRO_CAPACITY * k);
    racer_PowerUpInit(&racer->Boost, 1, RACER_BOOST_CAPACITY * k);
}

// Racer flags of a contestant's flags, and the physics car's.
void racer_MapContestantFlags(uint16_t contestant, uint32_t* racerFlags, uint32_t* carFlags)
{
    // Both results are built from zero and overwrite what the caller had. Every contestant is
    // either human or computer: without the human bit the car gets RACER_CAR_COMPUTER. The manual
    // bit is the one that goes to both racer and car.
    uint32_t r = 0, c = 0;
    if (contestant & RACER_CONTESTANT_REMOVED)
        r |= RACER_FLAG_REMOVED;
    if (contestant & RACER_CONTESTANT_LINKED)
        r |= RACER_FLAG_LINKED_HUMAN;
    if (contestant & RACE_CONTESTANT_HUMAN)
        r |= RACER_FLAG_HUMAN;
    else
        c |= RACER_CAR_COMPUTER;
    if (contestant & RACER_CONTESTANT_HUMAN_LIKE)
        r |= RACER_FLAG_HUMAN_LIKE;
    if (contestant & RACE_CONTESTANT_MANUAL)
    {
        r |= RACER_FLAG_MANUAL;
        c |= PHYSICS_FLAG_MANUAL;
    }
    if (contestant & RACE_CONTESTANT_PLAYER)
        r |= RACER_FLAG_PLAYER;
    *racerFlags = r;
    *carFlags = c;
}

// Level of detail: the player's truck always at full detail; the others on the lower model when there is one.
static void _ChooseDetail(Racer_t* racer, Mesh3d_t* mesh)
{
    if (!mesh)
        return;
    // The link is cut before the early return, so the player's model has no lower level to switch
    // to. For the others the lower model replaces the full one and loses its own link too, leaving
    // each truck with a single level. It inherits the bounding radius and switch distance of the
    // full model.
    Mesh3d_t* lower = mesh->pLowerLodMesh;
    mesh->pLowerLodMesh = nullptr;
    if ((racer->nFlags & RACER_FLAG_PLAYER) || !lower)
        return;
    lower->Bound.fBoundRadius = mesh->Bound.fBoundRadius;
    lower->fSwitchInCamDist2 = mesh->fSwitchInCamDist2;
    lower->pLowerLodMesh = nullptr;
    racer->pWorldOb->pMesh = lower;
}

// Builds a racer in three zeroed blocks and returns null when the contestant is null, the truck
// number is out of range, memory is short or the physics refuses the car. The truck is not yet in
// the world afterwards; racer_FinalSetup does that once its place is known.
Racer_t* racer_Init(const RaceContestant_t* contestant)
{
    // Checked before anything is allocated, so a refusal here has nothing to undo.
    size_t need = sizeof(Racer_t) + sizeof(WorldOb_t) + sizeof(PhysicsCar_t) + 3 * 4;
    if (!contestant || sysmem_GetSize() < need || contestant->nTruck >= TRUCKS_NUM_TRUCKS)
        return nullptr;
    // Marks the memory so that one release gives back all three blocks on failure.
    void* mark = sysmem_StartFrame();
    Racer_t* racer = (Racer_t*)sysmem_fAllocAndZero(sizeof(Racer_t));
    WorldOb_t* ob = (WorldOb_t*)sysmem_fAllocAndZero(sizeof(WorldOb_t));
    PhysicsCar_t* car = (PhysicsCar_t*)sysmem_fAllocAndZero(sizeof(PhysicsCar_t));
    if (!racer || !ob || !car)
    {
        sysmem_fReleaseFrame(mark);
        return nullptr;
    }
    int truck = contestant->nTruck;
    uint16_t cflags = contestant->nFlags;
    // The model finds its shadow, mud and tyre textures in texture memory: they are loaded first.
    const struct TruckData_s* info = &Trucks_aInfo[truck];
    // Only empty names are skipped, so the truck table must hold a string, not a null pointer, in
    // each of these fields.
    const char* const textures[] = {info->pszShadowName, info->pszDirtName, info->pszTireSwapTex};
    for (const char* name : textures)
        if (name[0] && obsys_ObjectExists(name))
            obsys_Load(name);
    // Has to come before racer_Clear, which reads the object's user id and radius; the block is
    // all zero until this call.
    trucks_Init(truck, contestant->nPaint, ob, cflags & RACE_CONTESTANT_PLAYER);
    racer_Clear(racer, ob, contestant->nGridSlot, '0' + contestant->nPaint, cflags & RACE_CONTESTANT_HUMAN);
    racer->pCar = car;
    uint32_t carFlags;
    racer_MapContestantFlags(cflags, &racer->nFlags, &carFlags);
    int local = (racer->nFlags & RACER_FLAG_PLAYER) != 0;
    // Only trucks other than the player's get their shadow here, so the player's pShadow stays
    // null.
    if (!local)
        racer->pShadow = trucks_AddShadow(ob, truck);
    trucks_LoadSounds(truck);
    racer->pChrome = _pChromeDefault;
    if (Trucks_aInfo[truck].pszChromeName[0])
        racer->pChrome = _LoadTrackChrome(Trucks_aInfo[truck].pszChromeName);
    Mesh3d_t* mesh = ob->pMesh;
    TruckWheelInfo_t wheels;
    // Zeroed because without animation data nothing fills it, and physics_InitCar must then see
    // empty wheel data rather than stack garbage.
    memset(&wheels, 0, sizeof wheels);
    TruckAnim_t* anim = nullptr;
    tranim_LoadTruckAnimData(truck, &anim, mesh);
    racer->pAnim = anim;
    if (anim)
    {
        ob->pDrawFcn = racer_Draw;
        tranim_SetPhysicsInfo(anim, &wheels, mesh);
    }
    // Without wheel data that can carry it the car cannot be driven: the contestant is left out, as when
    // memory is short.
    if (!physics_InitCar(car, ob, &wheels))
    {
        // The shadow and the back pointer are undone before the release, because both belong to
        // blocks that are about to go.
        trucks_RemoveShadow(racer->pShadow);
        ob->pUserObject = nullptr;
        sysmem_fReleaseFrame(mark);
        return nullptr;
    }
    // Or-ed in after physics_InitCar so that flags already set on the car are kept.
    car->nFlags |= carFlags;
    _FindRacerLights(racer, mesh);
    gamecoll_BuildCollisionObjectFromRacer(racer);
    _ChooseDetail(racer, mesh);
    // The car reads the racer's own controls through this pointer, so the racer must live as long
    // as the car. racer_Draw takes the steering angle from it as well.
    car->pControls = &racer->Controls;
    void* made = NULL;
    // Uses ob->pMesh and not the local mesh, since _ChooseDetail may just have swapped the model
    // that will be drawn.
    damage_InitMeshDamage(ob->pMesh, &made, 2);
    racer->pDamage = made;
    truckpup_InitUBERTypes(racer, &made);
    racer->pPowerUpVisuals = made;
    racer_InitPowerUpVisuals(racer);
    rsound_InitRacerSound(racer, truck);
    Racer_nActive |= 1u << (racer->nSlot & 31);
    // Only the local player's truck becomes Racer_pPlayer, brings its own truck cameras and is
    // attached to the physics focus and the force-feedback wheel.
    if (local)
    {
        Racer_pPlayer = racer;
        racecam_LoadCameras(2, Trucks_aInfo[truck].cIdChar);
        physics_AttachFocus(car);
        physics_AttachFFBWheel(car);
        car->nFlags |= racer_DemoMode() ? RACER_CAR_HIDDEN : RACER_CAR_PLAYER_VIEW;
    }
    return racer;
}

// A truck placed in the last quarter of the lap, before the lap line, has not started its first lap: its
// lap byte is -1 (255), so that the crossing that leaves the grid starts lap 0 and its race distance counts
// from there. Left at 0, that crossing would complete a lap, and the race distance would stand a lap away
// from the lap byte until a backward crossing brought them together with a jump.
static void _StartLap(Racer_t* racer)
{
    const PathSector_t* s = racer->pPathSector;
    const float length = Race_fTrackLength;
    // Written as a negated comparison so that a zero, negative or NaN track length all leave the
    // lap fields alone.
    if (!s || !(length > 0.0f))
        return;
    const float c = racer->fPathFraction;
    // The distance to go is blended between the sector's edges and taken from the lap length. With
    // fraction 0.25, 100 to go at the front edge, 120 at the back and a lap of 1000, it is 75 + 30
    // = 105 to go, so h is 895.
    const float h = length - ((1.0f - c) * s->pFrontEdge->fLengthToGo + c * s->pBackEdge->fLengthToGo);
    if (h >= RACER_LAP_REACH * length)
    {
        racer->nLap = 255;
        racer->fRaceDistance = racer->fPrevRaceDistance = 0.0f;
        racer->fLapDistance = racer->fPrevLapDistance = 0.0f;
    }
}

// Runs once the racer has its starting sector, and the order matters: the object enters the world,
// the car is set on the ground, the object's sphere and sectors are refreshed from that position,
// and only then are path, lap and AI worked out from it.
void racer_FinalSetup(Racer_t* racer)
{
    WorldOb_t* ob = racer->pWorldOb;
    // The centre sector is filled in before the object is added. A racer without a place sector is
    // not added here.
    if (racer->pPlaceSector)
    {
        ob->Tws.pCenterSector = racer->pPlaceSector;
        worldob_Add(ob, nullptr);
    }
    racer->pHeadlight = worldob_FindLightId(ob, RACER_LIGHT_HEAD);
    if (racer->pHeadlight)
        racer->pHeadlight->Light.nFlags |= RACER_WORLD_LIGHT_TAKEN;
    // Starts with the lights off, after pHeadlight has been looked up so that the world light is
    // switched as well.
    racer_LightsOn(racer, 0);
    racer_PlaceCarOnGround(racer);
    racer_SetObData(racer, 1);
    racer_UpdatePathInfo(racer);
    _StartLap(racer);
    carAI_InitCARAI(racer);
    carai_InitAIRank(racer);
    physics_FinalSetup(racer->pCar);
    ob->pWindCookie =
        weather_RegisterWindgenWorldOb(ob, RACER_WIND_RADIUS, 0.0f, 0, RACER_WIND_KIND, racer_GenerateWind);
    if (!ob->pWindCookie)
        dbgprint_Printf("Racer: Failed to init windgen object\n");
    racer->pDynamicsFcn = Racer_pDynamicsFcn;
    // A human gets both control functions at once. A computer driver gets only pRacingControlFcn,
    // and its pControlFcn stays null for now. In demo mode a human has no control or dynamics
    // function at all.
    if (racer->nFlags & RACER_FLAG_HUMAN)
    {
        if (racer_DemoMode())
            racer->pDynamicsFcn = racer->pControlFcn = racer->pRacingControlFcn = nullptr;
        else
            racer->pControlFcn = racer->pRacingControlFcn = racer_GetControls;
    }
    else
    {
        racer->pRacingControlFcn = carAI_GenerateControls;
        racer->pControlFcn = nullptr;
    }
}

// The callback given to weather_RegisterWindgenWorldOb. It points the wind along the truck's
// velocity and returns 0, or -1 when the cookie or racer is absent or the weather refuses the
// values.
int racer_GenerateWind(WorldOb_t* ob)
{
    Racer_t* racer = (Racer_t*)ob->pUserObject;
    if (!ob->pWindCookie || !racer)
    {
        dbgprint_Printf("Racer: NULL windgen cookie\n");
        return -1;
    }
    Vec3_t dir = racer->pCar->Body.LinearVelocity_WS;
    float len = vec3_CalcMag(&dir);
    // A standing truck keeps the zero vector; scaling it would divide by zero.
    if (len > 0.0f)
        vec3_CalcScale1(&dir, &dir, 1.0f / len);
    // The radius grows with speed: 17.5 at unit speed 0, 43.75 at 0.5 and 70 at 1.
    float radius = 17.5f + 52.5f * racer->pCar->fUnitSpeed;
    return weather_SetWindgenWorldObProperties((WindgenWob_t*)ob->pWindCookie, &dir, radius, 40.0f) ? 0 : -1;
}

// Takes a truck out of the race without freeing it: functions cleared, object inactive, car
// hidden, shadow and AI gone. Returns 1 when removed and 0 when it was already inactive. The
// player's truck is refused, and its flags, which cannot be zero, are returned.
int racer_Delete(Racer_t* racer)
{
    WorldOb_t* ob = racer->pWorldOb;
    if (ob->nFlags & WORLDOB_FLAG_INACTIVE)
        return 0;
    if (racer->nFlags & RACER_FLAG_PLAYER)
        return (int)racer->nFlags;
    racer->nFlags |= RACER_FLAG_REMOVED;
    racer->pControlFcn = racer->pRacingControlFcn = racer->pDynamicsFcn = nullptr;
    ob->nFlags |= WORLDOB_FLAG_INACTIVE;
    racer->pCar->nFlags |= RACER_CAR_HIDDEN;
    if (ob->pWorldColl)
        ob->pWorldColl->nFlags |= 0x1;
    trucks_RemoveShadow(racer->pShadow);
    racer->pShadow = nullptr;
    carAI_KillAI(racer);
    return 1;
}

void racer_CleanUpAfterRace(Racer_t* racer)
{
    rsound_StopRacerSound(racer);
    physics_DetachFFBWheel(racer->pCar);
}

void racer_PlaceCarOnGround(Racer_t* racer)
{
    physics_PlaceCarOnGround(racer->pCar);
}

// Called after the truck has been put somewhere new. pTripSector moves along with pPlaceSector, so
// the next racer_UpdateTripwires starts from the new sector and not from the one left behind.
// Without a centre sector both keep their old values.
void racer_SetObData(Racer_t* racer, int force)
{
    WorldOb_t* ob = racer->pWorldOb;
    worldob_UpdateTrackingWorldSphere(ob, force);
    if (ob->Tws.pCenterSector)
        racer->pPlaceSector = racer->pTripSector = ob->Tws.pCenterSector;
    racer->StuckRef = ob->Orient.Pos;
    racer->fStuckRadiusSq = ob->Tws.fCurrentRadius * ob->Tws.fCurrentRadius;
}

// The world light switches at once, while the lamps on the model follow the flag gradually through
// _UpdateRacerLights.
void racer_LightsOn(Racer_t* racer, int on)
{
    if (on)
        racer->nFlags |= RACER_FLAG_HEADLIGHTS;
    else
        racer->nFlags &= ~RACER_FLAG_HEADLIGHTS;
    if (racer->pHeadlight)
        light_TurnOn(&racer->pHeadlight->Light, on);
}

// Whether sector lies within six steps of from in the world's sector paths. Each walk takes a fresh scan
// key: the marks of an earlier search (another truck's, this frame) would stop it short.
static int _SectorInPath(WorldSector_t* sector, WorldSector_t* from)
{
    world_GetSectorScanKey();
    return world_TestSectorInPath(sector, from, 6);
}

// Decides whether the truck's sector can be reached from the last one whose tripwires were
// handled. It may correct the object's centre sector as it does so; when it returns 0 that sector
// is left alone. A racer without a trip sector yet is accepted.
int racer_GetValidSector(Racer_t* racer)
{
    WorldOb_t* ob = racer->pWorldOb;
    WorldSector_t* current = ob->Tws.pCenterSector;
    if (!racer->pTripSector)
        return 1;
    if (current && _SectorInPath(current, racer->pTripSector))
        return 1;
    // The centre sector was not reachable, so the other sectors the truck touches are tried. The
    // point test uses only x and z, so sectors lying above one another can both pass it; the path
    // test then picks one connected to where the truck came from.
    for (TwsIntersect_t* it = (TwsIntersect_t*)linklist_GetHead(&ob->Tws.IntersectList); it;
         it = (TwsIntersect_t*)linklist_GetNext(&ob->Tws.IntersectList, it))
    {
        WorldSector_t* s = it->pSector;
        if (s && world_IsPointInSector(s, ob->Orient.Pos.p[0], ob->Orient.Pos.p[2]) &&
            _SectorInPath(s, racer->pTripSector))
        {
            ob->Tws.pCenterSector = s;
            return 1;
        }
    }
    return 0;
}

void racer_UpdateTripwires(Racer_t* racer)
{
    racer->nFlags &= ~RACER_FLAG_OFF_TRACK;
    if (!racer_GetValidSector(racer))
        racer->nFlags |= RACER_FLAG_OFF_TRACK;
    // Goes on only with ON_PATH set and both PICKUP and OFF_TRACK clear. Returning here leaves
    // pTripSector where it was, so the next accepted frame calls the tripwires from the last good
    // sector.
    if ((racer->nFlags & (RACER_FLAG_ON_PATH | RACER_FLAG_PICKUP | RACER_FLAG_OFF_TRACK)) !=
        RACER_FLAG_ON_PATH)
        return;
    // Read after racer_GetValidSector, which may have replaced it.
    WorldSector_t* current = racer->pWorldOb->Tws.pCenterSector;
    worldob_CallTripwires(racer->pWorldOb, racer->pTripSector, current);
    racer->pTripSector = current;
}

// The result is in the truck's model space: the flag point moved 7 along its unit up vector. A
// point at height 2 with up (0, 1, 0) gives height 9.
void racer_CalcBombPos(Vec3_t* out, const Racer_t* racer)
{
    // The mask keeps the index inside the tables and works as a remainder only while
    // TRUCKS_NUM_TRUCKS is a power of two.
    int truck = racer->nWobId & (TRUCKS_NUM_TRUCKS - 1);
    const Vec3_t* pos = &Trucks_aFlagPos_MS[truck];
    const Vec3_t* up = &Trucks_aUnitFlagUpVec_MS[truck];
    for (int i = 0; i < 3; i++)
        out->p[i] = pos->p[i] + RACER_FLAG_DISTANCE * up->p[i];
}

// Lamp levels ease toward their targets; the mesh lights follow them.
static void _UpdateRacerLights(Racer_t* racer)
{
    float tail = (racer->nFlags & RACER_FLAG_HEADLIGHTS) ? 0.5f : 0.0f;
    if (racer->Controls.fBrake > 0.05f)
        tail = 1.0f;
    // Each call covers a third of the way to the target. Braking from dark gives 0.33, then about
    // 0.55, then about 0.70. The only caller is racer_Draw, so the level advances per draw and
    // stands still while the truck is not drawn.
    racer->fTailLevel = 0.33f * tail + 0.67f * racer->fTailLevel;
    float c = racer->fTailLevel;
    for (RacerTailLamp_t& t : racer->aTailLights)
        if (t.pLight)
        {
            // The curve keeps 0 and 1 but lifts the middle: level 0.5 gives 0.75 of the intensity.
            // It scales the stored value, not the lamp's present one, which would shrink further
            // with every draw.
            t.pLight->fIntensity = (2.0f * c - c * c) * t.fIntensity;
            t.pLight->Color.r = (0.3f + 0.7f * c) * t.afColour[0];
            t.pLight->Color.g = (0.3f + 0.7f * c) * t.afColour[1];
            t.pLight->Color.b = (0.3f + 0.7f * c) * t.afColour[2];
            t.pLight->fWorldspaceRadius = c * t.fSize;
        }
    float head = (racer->nFlags & RACER_FLAG_HEADLIGHTS) ? 1.0f : 0.0f;
    racer->fHeadLevel = 0.33f * head + 0.67f * racer->fHeadLevel;
    float f = racer->fHeadLevel;
    for (RacerLamp_t& h : racer->aHeadlights)
        if (h.pLight)
        {
            h.pLight->fIntensity = (2.0f * f - f * f) * h.fIntensity;
            // Unlike a tail light, whose radius goes down to 0, a headlight keeps 0.3 of its size
            // when dark; its intensity does reach 0.
            h.pLight->fWorldspaceRadius = (0.3f + 0.7f * f) * h.fSize;
        }
}

// The heavy-hit pulse over the frame counter's low four bits.
float racer_HeavyHitPulse(unsigned frame)
{
    // The pulse repeats every 16 frames: 0 for frames 0 to 3, up from 0.125 at 4 to 0.5 at 7, held
    // to 12, then down to 0.125 at 15.
    unsigned n = frame & 15;
    if (n < 4)
        return 0.0f;
    if (n < 8)
        return (float)(n - 3) / 8.0f;
    if (n < 12)
        return 0.5f;
    return (float)(16 - n) / 8.0f;
}

// The object's draw callback, set by racer_Init only when animation data was loaded. It poses
// wheels and axles, sets the glow, draws the truck or its wreck under temporary light settings,
// and then puts those settings back.
void racer_Draw(WorldOb_t* ob)
{
    Racer_t* racer = (Racer_t*)ob->pUserObject;
    if (!racer)
        return;
    _UpdateRacerLights(racer);
    TruckAnim_t* anim = (TruckAnim_t*)racer->pAnim;
    Mesh3d_t* mesh = mesh3d_DetermineLod(ob->pMesh, nullptr);
    tranim_InitFrameAnim(anim, mesh);
    // All trucks share this entry, so it is written in both cases; otherwise a truck without nitro
    // would show the glow of the one drawn before it. A burning truck takes entry 2 to 5 by its
    // slot.
    LightMotif_t* glow = &Light_aLightMotifTable[RACER_GLOW_MOTIF];
    if (racer->Nitro.nState & (RACER_PUP_BURNING | RACER_PUP_LOCKED | RACER_PUP_EXHAUSTED))
        *glow = Light_aLightMotifTable[2 + (racer->nSlot & 3)];
    else
        *glow = LightMotif_t{0.0f, 0.0f, 0.0f, 0.0f};
    PhysicsCar_t* car = racer->pCar;
    Vec3_t hubs[PHYSICS_NUM_TIRES] = {};
    for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
    {
        // Only the first two wheels steer. The cast goes through int because a negative float
        // cannot be converted to an unsigned type directly; a wheel value of -1 gives -7281, which
        // wraps to 58255.
        uint16_t steer =
            i < 2 ? (uint16_t)(int)(car->pControls ? car->pControls->fWheel * 7281.0f : 0.0f) : 0;
        tranim_SetWheelInfo(anim, i, car->aTire[i].fSuspensionUnit, steer, (uint16_t)car->aTire[i].nRollAngle,
                            mesh, &hubs[i], nullptr);
    }
    // Needs all four hub positions, so it follows the wheel loop.
    tranim_HandleAxles(anim, &hubs[0], &hubs[1], &hubs[2], &hubs[3], mesh);
    // The flash after a return to the track dims the truck toward half, fading back over 30 frames.
    Mesh3dAmbient_t ambient;
    // Saved here and restored after the truck is drawn, so that the dimming does not carry over to
    // whatever is drawn next.
    mesh3d_GetAmbientLightState(&ambient);
    if (racer->nFlashFrames)
        mesh3d_SetAmbientEffects(racer_FlashLevel(racer->nFlashFrames));
    float whiteSat = mesh3d_GetWhiteSat();
    if ((racer->nFlags & RACER_FLAGS_HUMANISH) && (car->nFlags & PHYSICS_FLAG_HEAVY_HIT))
    {
        float pulse = racer_HeavyHitPulse(Gameloop_nFrameCounter);
        // The pulse may only raise the white saturation, never lower a stronger one already in
        // force.
        if (pulse > whiteSat)
            mesh3d_SetWhiteSat(pulse);
    }
    if ((racer->nFlags & RACER_FLAGS_HUMANISH) && racer->Ai.nExplodePhase >= RACER_WRECK_DRAW_PHASE &&
        racer->Ai.Wreck.pMesh)
        mesh3d_DrawWithLod(racer->Ai.Wreck.pMesh, 0xF, 1, 0);
    else
        tranim_RenderTruck(anim, ob, racer->pDamage, 0);
    mesh3d_SetWhiteSat(whiteSat);
    mesh3d_SetAmbientLightState(&ambient);
    // Drawn after both settings are restored, so neither the flash nor the hit pulse affects it.
    racer_DrawCarried(racer);
}

// Gives 0.5 at 30 frames or more, 0.75 at 15 and 1 at 0.
float racer_FlashLevel(unsigned frames)
{
    float k = fminf((float)frames / 30.0f, 1.0f);
    return 1.0f - k + 0.5f * k;
}

// An unset hook counts as no demo.
int racer_DemoMode(void)
{
    return Terrain_Hooks.pfnDemoMode && Terrain_Hooks.pfnDemoMode();
}

int racer_FramesOf(float seconds)
{
    return (int)(Gameloop_fTargetFPS * seconds + 0.5f);
}
