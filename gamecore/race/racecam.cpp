// The race cameras' records, states and chase-camera frame.
//
// The race cameras: records, states and the chase camera's frame (look-at blend, tether, yaw and pitch, wall
// confinement, the eye's spring), the microphone, pre-race moves and diagnostic points.
#include "gamecore/race/racecam.h"

#include "gamecore/physics/physics.h"
#include "gamecore/race/race_local.h"
#include "gamecore/track/terrain.h"
#include "gamecore/track/tripwire.h"
#include "gamecore/track/weather.h"
#include "vornt/base/dbgprint.h"
#include "vornt/engine3d/collide.h"
#include "vornt/engine3d/paths.h"
#include "vornt/sound/sound.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

// Each frame racecam_Work advances one shared camera held in file statics. The Set calls copy a
// loaded record into the target settings. The race state eases the current settings toward them,
// while the pre-race state steps the current settings along a prepared move. Both then run _Frame,
// which finds the look-at, places and confines the eye, springs it there and passes the view to
// the Racecam_Hooks. racecam_ModuleInit has to come first, since the frame divides by counts it
// fills in. A pending teleport flag makes a frame jump instead of ease.
#define RACECAM_DT (1.0f / 30.0f)       // a frame, s
#define RACECAM_TETHER_SLACK 5.0f       // ft the stored tether point may lag
// At 30 frames a second this takes 0.05 off the weight each frame, so a full weight is gone 20
// frames after landing.
#define RACECAM_AIR_DECAY 1.5f          // the velocity yaw's weight lost a second after landing
#define RACECAM_TRAVEL_SPEED_LOW 5.0f   // ft/s: below, the velocity yaw does not count
#define RACECAM_TRAVEL_SPEED_FULL 20.0f // ft/s: from here on it counts in full
// This size, the normal history's and the ring's are used as index masks (size - 1), so each must
// stay a power of two. The ring must also hold the longest average, 2^3 frames.
#define RACECAM_YAW_HISTORY 8
#define RACECAM_NORMAL_HISTORY 16
#define RACECAM_RING 8            // path look-ahead points kept (2^3)
#define RACECAM_COLLISION_TYPE 41 // triangles above this type are not walls to the camera
#define RACECAM_NUM_SURFACES 40
#define RACECAM_SHIFT_PER_FOOT 0.35f // the most sideways shift a foot of the eye's reach: about 19 degrees
#define RACECAM_FREE_FRAMES 15       // frames without contact before the sideways shift fades
#define RACECAM_SPRING_RELEASE 0.05f // spring usage lost a frame without contact
// _PhysSimulate evaluates the force twice a frame, so a full change between the fall and the
// rising spring takes 15 frames, half a second.
#define RACECAM_Y_BLEND_STEP (1.0f / 30.0f) // per force evaluation
#define RACECAM_MAX_TRACK_RECORDS 128
#define RACECAM_PROFILE_FIRST_VIEW 3 // sound profile of view 0

RacecamHooks_t Racecam_Hooks;

RacecamSettings_t Racecam_TrackCamera[RACECAM_NUM_TRACK_CAMERAS];
int Racecam_nNumTrackCameras;
RacecamSettings_t Racecam_TruckCamera[RACECAM_NUM_TRUCK_CAMERAS];
int Racecam_nNumTruckCameras;
RacecamSpring_t Racecam_aSpringCamData[RACECAM_NUM_SPRINGS];
RacecamConfinement_t Racecam_aConfinement[RACECAM_NUM_CONFINEMENTS];
int Racecam_nHomeCamera;
int Racecam_bConfinementEnabled = 1;
// The share of the remaining gap closed each race frame: a gap of 10 becomes 1.5, then 0.225.
// racecam_Reset restores this value.
float Racecam_fSettingsInterpolationFactor = 0.85f;
int Racecam_bDrawTarget;
RacecamPhys_t Racecam_CamPhysState;

// The macro ties a key to a float's byte offset. It is undefined after each table so that the next
// one can reuse the name for another struct.
#define F(key, field)                                                                                        \
    {                                                                                                        \
        key, GAMETAG_TYPE_FLOAT, GAMETAG_STORE_F32, 0, offsetof(RacecamSettings_t, field)                    \
    }
// The racer and the fCur fields have no key, so racecam_ReadCameras has to set them after the
// read. A new float key also belongs in _aSettingFloats, or it is neither checked for finiteness
// nor eased.
const GameTagTemplateField_t Racecam_aReadWriteTemplate[] = {
    {"CAMERA_ID", GAMETAG_TYPE_STRING, GAMETAG_STORE_U8, RACECAM_ID_SIZE,
     offsetof(RacecamSettings_t, szCameraId)},
    F("TETHER_ELASTICITY", fTetherElasticity),
    F("TETHER_LENGTH", fTetherLength),
    F("ROLL_DAMPENING", fRollDampening),
    F("POSITION_INTERPOLATION", fPositionInterpolation),
    F("TARGET_INTERPOLATION", fTargetInterpolation),
    F("POSITION_Y_INTERPOLATION", fPositionYInterpolation),
    F("TARGET_Y_INTERPOLATION", fTargetYInterpolation),
    F("ANGLE_INTERPOLATION", fAngleInterpolation),
    F("ROLL_INTERPOLATION", fRollInterpolation),
    F("HEIGHT", fHeight),
    F("ANGLE", fAngle),
    F("LOCAL_TETHER_X", LocalTether.p[0]),
    F("LOCAL_TETHER_Y", LocalTether.p[1]),
    F("LOCAL_TETHER_Z", LocalTether.p[2]),
    F("LOCAL_OFFSET_X", LocalOffset.p[0]),
    F("LOCAL_OFFSET_Y", LocalOffset.p[1]),
    F("LOCAL_OFFSET_Z", LocalOffset.p[2]),
    F("LOCAL_OFFSET_WEIGHT", fLocalOffsetWeight),
    F("LOOKAHEAD_POINT_WEIGHT", fLookaheadPointWeight),
    F("LOOKAHEAD_DIST", fLookaheadDist),
    F("LOOKAHEAD_BASE_DIST", fLookaheadBaseDist),
    {"LOOKAHEAD_TLPF", GAMETAG_TYPE_INT, GAMETAG_STORE_S32, 0, offsetof(RacecamSettings_t, nLookaheadTLPF)},
    F("VELOCITY_LOOKAHEAD_DIST", fVelocityLookaheadDist),
    F("VELOCITY_LOOKAHEAD_WEIGHT", fVelocityLookaheadWeight),
    {"", 0, 0, 0, 0},
};
#undef F

#define F(key, field)                                                                                        \
    {                                                                                                        \
        key, GAMETAG_TYPE_FLOAT, GAMETAG_STORE_F32, 0, offsetof(RacecamSpring_t, field)                      \
    }
// _ReadSmall steps through these records in 4-byte words and skips the float check on the first
// one. The flags must therefore stay the struct's first field, here and in the confinement record.
const GameTagTemplateField_t Racecam_aSpringTemplate[] = {
    {"FLAGS", GAMETAG_TYPE_INT, GAMETAG_STORE_U32, 0, offsetof(RacecamSpring_t, nFlags)},
    F("XZ_SPRING_TENSION", fXZTension),
    F("XZ_SPRING_DAMPER", fXZDamper),
    F("XZ_SPRING_TENSION2", fXZTension2),
    F("Y_SPRING_TENSION", fYTension),
    F("Y_SPRING_DAMPER", fYDamper),
    F("Y_SPRING_TENSION2", fYTension2),
    F("Y_SPRING_FALL_TENSION", fYFallTension),
    F("Y_SPRING_FALL_DAMPER", fYFallDamper),
    F("Y_SPRING_FALL_TENSION2", fYFallTension2),
    F("LOOKAHEAD_FACTOR", fLookaheadFactor),
    {"", 0, 0, 0, 0},
};
#undef F

#define F(key, field)                                                                                        \
    {                                                                                                        \
        key, GAMETAG_TYPE_FLOAT, GAMETAG_STORE_F32, 0, offsetof(RacecamConfinement_t, field)                 \
    }
const GameTagTemplateField_t Racecam_aConfinementTemplate[] = {
    {"FLAGS", GAMETAG_TYPE_INT, GAMETAG_STORE_U32, 0, offsetof(RacecamConfinement_t, nFlags)},
    F("Y_RESTORATION", fYRestoration),
    F("Y_ADDITIONAL", fYAdditional),
    F("MAX_Y", fMaxY),
    F("BASE_CONFINEMENT_RADIUS", fBaseConfinementRadius),
    F("CONF_RAD_SPEED_SCALAR", fConfRadSpeedScalar),
    F("CONF_RAD_ANG_VEL_SCALAR", fConfRadAngVelScalar),
    F("PATH_LOOKAHEAD_DELTA", fPathLookaheadDelta),
    F("SPRINGINESS", fSpringiness),
    {"", 0, 0, 0, 0},
};
#undef F

// The values are positional and follow the field order of RacecamSpring_t, so reordering that
// struct changes their meaning without a compile error.
static const RacecamSpring_t _DefaultSpring = {0,    140.0f, 15.0f, 0.2f, 90.0f, 15.0f,
                                               0.0f, 140.0f, 15.0f, 0.0f, 1.5f};

// The path look-ahead's averaging: frames, mask and reciprocal for TLPF 0..3.
typedef struct
{
    int nCount;
    int nMask;
    float fOOCount;
} RacecamTlpf_t;
static RacecamTlpf_t _aTlpf[4];

// A queued diagnostic point.
typedef struct
{
    Vec3_t Pos;
    float fRadius;
    uint16_t nColour;
} RacecamPoint_t;

static int _bModuleInit;
// The chosen camera, written by the Set calls. Its racer outlives a change of camera because
// _SetTarget puts it back.
static RacecamSettings_t _TargetSettings;
// The settings the frame really uses. They also carry the running yaw, pitch and tether length,
// which the easing from the target leaves alone.
static RacecamSettings_t _CurrentRacecamSettings;
static int _nRacecamState;
static uint32_t _nFrames;
// A one-shot request read by several steps of a frame and cleared near the end of _Frame. While
// there is no truck to follow it stays pending.
static int _bTeleport;
// Kept as a pair that sums to 1. At a full steady cam the local offset, the local tether and the
// sideways shift all vanish.
static float _fSteadyCam, _fOneMinusSteadyCam;
static int _bFirstPerson;
static Vec3_t _TetherPoint, _TetherVel;
static float _afDeltaYaw[RACECAM_YAW_HISTORY];
static int _nDeltaYaw;
static float _fAvgDeltaYaw;
static float _afNormalY[RACECAM_NORMAL_HISTORY];
static int _nNormals;
// Holds level offsets from the truck, not world points, so averaging them does not drag the
// look-ahead behind a moving truck.
static Vec3_t _aLookRing[RACECAM_RING];
static int _nLookRing, _nLookFill;
static float _fInclineBias;
static float _fFirstPersonY;
static int _bFirstPersonYSet;
static float _fVelocityYawWeight;
// From 0 to 1. At 0 the eye sits exactly on its destination; the higher it is, the more the
// spring's own motion decides the place.
static float _fSpringUsage;
// Size of the look-at's sideways shift in feet, built up by wall contact in _ConfineDest.
// _fRealEstateSide holds its direction as 1 or -1.
static float _fRealEstate;
static float _fRealEstateSide;
static int _nFreeFrames;
static float _fYBlend; // 0: the fall spring, 1: the rising spring
static float _fHeightOffset;
static Vec3_t _LastCameraPos;
static int _bLastCameraPos;
// _ComputedPos is the eye's destination after confinement and before the spring. The eye actually
// shown is Racecam_CamPhysState.Pos.
static Vec3_t _ComputedPos, _LookAt;
static uint32_t _aSurfaceEnable[RACECAM_NUM_SURFACES];
// The pre-race move: frames left, the steps and where they end.
static int _nPreraceFrames;
static float _fPreLengthStep, _fPreHeightStep, _fPreAngleStep;
static Vec3_t _PreOffsetStep;
static float _fPreLength, _fPreHeight, _fPreAngle;
static Vec3_t _PreOffset;
static RacecamPoint_t _aPoints[RACECAM_MAX_POINTS];
static int _nPoints;

// Records ---------------------------------------------------------------------------------------------------

static void _DefaultCamera(RacecamSettings_t* c, int number)
{
    // Whatever is not set below stays zero, among it the local tether and the path and velocity
    // look-ahead weights, so a default camera looks at its offset point alone.
    memset(c, 0, sizeof *c);
    snprintf(c->szCameraId, sizeof c->szCameraId, "DFAULT%d", number);
    c->fTetherElasticity = 0.075f;
    c->fTetherLength = 55.0f;
    c->fRollDampening = 1.0f;
    c->fPositionInterpolation = c->fTargetInterpolation = 0.85f;
    c->fPositionYInterpolation = c->fTargetYInterpolation = 0.7f;
    c->fAngleInterpolation = c->fRollInterpolation = 0.75f;
    // An angle in 1/65536 turns measured from straight up: 12000 is about 66 degrees. With the 55
    // ft tether the eye stands about 22 ft above the tether point and 50 ft away from it.
    c->fHeight = 12000.0f;
    c->fAngle = 0.0f;
    c->LocalOffset.p[2] = 15.0f;
    c->fLocalOffsetWeight = 1.0f;
    c->fLookaheadDist = 100.0f;
    c->nLookaheadTLPF = 2;
    c->fVelocityLookaheadDist = 100.0f;
    c->pRacer = Racer_pPlayer;
    // The running values start at their goals, so a fresh record does not ease in from zero.
    c->fCurTetherLength = c->fTetherLength;
    c->fCurYaw = c->fAngle;
    c->fCurPitch = c->fHeight;
}

static void _DefaultCameras(RacecamSettings_t* cameras, int count)
{
    for (int i = 0; i < count; i++)
        _DefaultCamera(&cameras[i], i);
}

// The offsets of a camera record's keyed float fields: checked when read, eased toward their targets.
// clang-format off
static const size_t _aSettingFloats[] = {
    offsetof(RacecamSettings_t, fTetherLength),          offsetof(RacecamSettings_t, fHeight),
    offsetof(RacecamSettings_t, fAngle),                 offsetof(RacecamSettings_t, fRollDampening),
    offsetof(RacecamSettings_t, fTetherElasticity),      offsetof(RacecamSettings_t, fPositionInterpolation),
    offsetof(RacecamSettings_t, fTargetInterpolation),   offsetof(RacecamSettings_t, fPositionYInterpolation),
    offsetof(RacecamSettings_t, fTargetYInterpolation),  offsetof(RacecamSettings_t, fAngleInterpolation),
    offsetof(RacecamSettings_t, fRollInterpolation),     offsetof(RacecamSettings_t, LocalTether.p[0]),
    offsetof(RacecamSettings_t, LocalTether.p[1]),       offsetof(RacecamSettings_t, LocalTether.p[2]),
    offsetof(RacecamSettings_t, LocalOffset.p[0]),       offsetof(RacecamSettings_t, LocalOffset.p[1]),
    offsetof(RacecamSettings_t, LocalOffset.p[2]),       offsetof(RacecamSettings_t, fLocalOffsetWeight),
    offsetof(RacecamSettings_t, fLookaheadPointWeight),  offsetof(RacecamSettings_t, fLookaheadDist),
    offsetof(RacecamSettings_t, fLookaheadBaseDist),     offsetof(RacecamSettings_t, fVelocityLookaheadDist),
    offsetof(RacecamSettings_t, fVelocityLookaheadWeight),
};
// clang-format on

static float _SettingFloat(const RacecamSettings_t* c, size_t offset)
{
    // The offset must come from _aSettingFloats; any other could read a field that is not a float.
    return *(const float*)((const char*)c + offset);
}

// Every float of a camera record's keyed fields is finite.
static int _CameraFinite(const RacecamSettings_t* c)
{
    for (size_t offset : _aSettingFloats)
        if (!std::isfinite(_SettingFloat(c, offset)))
            return 0;
    return 1;
}

// The records a read fills: each starts as a default camera; past the last kept one they go to a spare.
static RacecamSettings_t _aReadCameras[RACECAM_NUM_TRACK_CAMERAS + 1];
static int _nReadMax, _nReadRecords;

static void* _NextCamera(void* current)
{
    (void)current;
    // The calls are counted, and racecam_ReadCameras takes that count as the number of records
    // read.
    _nReadRecords++;
    // With a maximum of 4, calls 1 to 3 give slots 1 to 3 and every later call gives slot 4, the
    // spare. Surplus records overwrite each other there and are not copied out.
    RacecamSettings_t* next = &_aReadCameras[_nReadRecords < _nReadMax ? _nReadRecords : _nReadMax];
    if (_nReadRecords <= RACECAM_MAX_TRACK_RECORDS)
    {
        // Defaults go in before the parser writes, so a key absent from the file keeps its default
        // value.
        _DefaultCamera(next, _nReadRecords < _nReadMax ? _nReadRecords : _nReadMax);
        return next;
    }
    return nullptr; // no more records are read
}

// Returns how many records were copied to out, or -1 when the maximum is below 1 or the read
// fails, in which case out is untouched. Entries of out past the returned count keep their old
// contents.
int racecam_ReadCameras(const char* name, RacecamSettings_t* out, int max)
{
    // The scratch array has room for this many records plus the spare, so a larger request is cut
    // down.
    if (max > RACECAM_NUM_TRACK_CAMERAS)
        max = RACECAM_NUM_TRACK_CAMERAS;
    if (max < 1)
        return -1;
    _nReadMax = max;
    _nReadRecords = 0;
    _DefaultCamera(&_aReadCameras[0], 0);
    int rc = gametag_ReadGameTagFile(name, Racecam_aReadWriteTemplate, &_aReadCameras[0], _NextCamera);
    if (rc != GAMETAG_OK)
        return -1;
    int records = _nReadRecords < max ? _nReadRecords : max;
    for (int i = 0; i < records; i++)
    {
        RacecamSettings_t* c = &_aReadCameras[i];
        // The ID may fill its whole field, so the last byte is forced to zero before the name is
        // handled as a string.
        c->szCameraId[RACECAM_ID_SIZE - 1] = 0;
        if (!_CameraFinite(c))
        {
            // A damaged record keeps the defaults under its own name.
            char id[RACECAM_ID_SIZE];
            memcpy(id, c->szCameraId, sizeof id);
            _DefaultCamera(c, i);
            memcpy(c->szCameraId, id, sizeof id);
        }
        // The value picks one of the four averaging rows, so it is held to 0..3.
        if (c->nLookaheadTLPF < 0)
            c->nLookaheadTLPF = 0;
        if (c->nLookaheadTLPF > 3)
            c->nLookaheadTLPF = 3;
        // These fields have no keys in the file. Setting them again after the read makes the
        // running values match the lengths and angles just loaded.
        c->pRacer = Racer_pPlayer;
        c->fCurTetherLength = c->fTetherLength;
        c->fCurYaw = c->fAngle;
        c->fCurPitch = c->fHeight;
        out[i] = *c;
    }
    return records;
}

// Reads up to RACECAM_NUM_SPRINGS records of a small template into a copy, kept only when the read is whole
// and every float is finite.
static int _ReadSmall(const char* name, const GameTagTemplateField_t* templ, void* dest, size_t size)
{
    // Sized for the larger of the two record types plus one spare record. The variables are static
    // because the callback below captures nothing and could not reach locals.
    static unsigned char s_aScratch[(RACECAM_NUM_SPRINGS + 1) * sizeof(RacecamSpring_t)];
    static size_t s_nSize;
    static int s_nRecords;
    if (size > sizeof(RacecamSpring_t))
        return 0;
    // Starting from the present contents lets keys and records absent from the file keep their
    // values. It copies RACECAM_NUM_SPRINGS records whichever table is given, so the confinement
    // array must not be shorter than that.
    memcpy(s_aScratch, dest, RACECAM_NUM_SPRINGS * size);
    memset(s_aScratch + RACECAM_NUM_SPRINGS * size, 0, size);
    s_nSize = size;
    s_nRecords = 0;
    auto next = [](void*) -> void*
    {
        s_nRecords++;
        int i = s_nRecords < RACECAM_NUM_SPRINGS ? s_nRecords : RACECAM_NUM_SPRINGS;
        return s_aScratch + (size_t)i * s_nSize;
    };
    // Stricter than the camera read: the parse must also have ended cleanly and delivered at least
    // one record. Otherwise dest keeps what it had.
    if (gametag_ReadGameTagFile(name, templ, s_aScratch, next) != GAMETAG_OK ||
        Gametag_nParseEnd != GAMETAG_OK || s_nRecords < 1)
        return 0;
    for (size_t i = 0; i < RACECAM_NUM_SPRINGS * size; i += 4)
    {
        float f;
        memcpy(&f, s_aScratch + i, 4);
        if (i % size != 0 && !std::isfinite(f)) // the first word of each record is its flags
            return 0;
    }
    memcpy(dest, s_aScratch, RACECAM_NUM_SPRINGS * size);
    return 1;
}

// Kind 1 loads a track's cameras, confinement and springs, kind 2 the truck cameras, and other
// kinds do nothing. The target settings are a copy of a record, so the view does not change until
// a camera is set again.
void racecam_LoadCameras(int kind, char letter)
{
    char name[12];
    if (kind == 1)
    {
        // The name is 11 characters plus the terminator, which fills the buffer exactly. The
        // letter replaces the last character, so track A gives D_TRAKCAM_A.
        snprintf(name, sizeof name, "D_TRAKCAM__");
        name[10] = letter;
        int n = racecam_ReadCameras(name, Racecam_TrackCamera, RACECAM_NUM_TRACK_CAMERAS);
        // A failed camera read resets the whole set to defaults, so cameras of an earlier track do
        // not linger. The confinement and spring reads below instead leave the present values when
        // they fail.
        if (n < 0)
        {
            _DefaultCameras(Racecam_TrackCamera, RACECAM_NUM_TRACK_CAMERAS);
            n = RACECAM_NUM_TRACK_CAMERAS;
        }
        Racecam_nNumTrackCameras = n;
        snprintf(name, sizeof name, "D__CONFINE1");
        // Here the letter goes in the third place: D_ACONFINE1 for track A.
        name[2] = letter;
        _ReadSmall(name, Racecam_aConfinementTemplate, Racecam_aConfinement, sizeof(RacecamConfinement_t));
        snprintf(name, sizeof name, "D__SPRINGC1");
        name[2] = letter;
        _ReadSmall(name, Racecam_aSpringTemplate, Racecam_aSpringCamData, sizeof(RacecamSpring_t));
    }
    else if (kind == 2)
    {
        snprintf(name, sizeof name, "D_TRUKCAM__");
        name[10] = letter;
        int n = racecam_ReadCameras(name, Racecam_TruckCamera, RACECAM_NUM_TRUCK_CAMERAS);
        if (n < 0)
        {
            _DefaultCameras(Racecam_TruckCamera, RACECAM_NUM_TRUCK_CAMERAS);
            n = RACECAM_NUM_TRUCK_CAMERAS;
        }
        Racecam_nNumTruckCameras = n;
    }
}

// Compares with case and returns the first match, so of two records sharing a name the later one
// cannot be reached this way.
int racecam_GetTrackCameraIdByName(const char* name)
{
    if (!name)
        return RACECAM_NO_CAMERA;
    for (int i = 0; i < Racecam_nNumTrackCameras && i < RACECAM_NUM_TRACK_CAMERAS; i++)
        if (strncmp(Racecam_TrackCamera[i].szCameraId, name, RACECAM_ID_SIZE) == 0)
            return i;
    return RACECAM_NO_CAMERA;
}

// Copies a record into the target settings, keeping the racer followed.
static void _SetTarget(const RacecamSettings_t* c)
{
    // Camera records carry a racer of their own, which would otherwise replace the one being
    // followed.
    Racer_t* racer = _TargetSettings.pRacer;
    _TargetSettings = *c;
    _TargetSettings.pRacer = racer;
}

void racecam_SetTrackCamera(int id)
{
    // A set bit 15 marks an invalid slot, and -1 has it set too. Other numbers out of range are
    // ignored without a message.
    if (id & 0x8000)
    {
        dbgprint_Printf("Racecam: Invalid camera slot\n");
        return;
    }
    if (id >= 0 && id < Racecam_nNumTrackCameras && id < RACECAM_NUM_TRACK_CAMERAS)
        _SetTarget(&Racecam_TrackCamera[id]);
}

// Returns the view in use before the call, or RACECAM_NO_CAMERA with nothing changed when the view
// does not exist. The view number also picks the spring set, and view 0 is the first-person one.
int racecam_SetHomeCamera(int view)
{
    if (view < 0 || view >= Racecam_nNumTruckCameras || view >= RACECAM_NUM_TRUCK_CAMERAS)
        return RACECAM_NO_CAMERA;
    int previous = Racecam_nHomeCamera;
    // The sideways shift away from a wall belongs to the view whose eye touched it: a newly chosen view
    // starts looking ahead of the truck, not where the last one's wall pushed its look-at.
    if (view != previous)
        _fRealEstate = 0.0f;
    _SetTarget(&Racecam_TruckCamera[view]);
    // Views 0 to 2 select sound profiles 3 to 5. A demo race and any higher view leave the profile
    // as it is.
    if (!race_DemoMode() && view < 3)
        sound_SetSysinfoProfile(RACECAM_PROFILE_FIRST_VIEW + view);
    Racecam_nHomeCamera = view;
    return previous;
}

// Sets both copies, because neither the easing nor a change of camera carries the racer across. No
// teleport is asked for, so yaw and pitch turn toward the new truck over some frames unless
// racecam_Teleport is called too.
Racer_t* racecam_SetTargetRacer(Racer_t* racer)
{
    Racer_t* previous = _TargetSettings.pRacer;
    _TargetSettings.pRacer = racer;
    _CurrentRacecamSettings.pRacer = racer;
    return previous;
}

int racecam_SetState(int state)
{
    int previous = _nRacecamState;
    // A state out of range is ignored, and the present one is returned either way.
    if (state < RACECAM_STATE_PRERACE || state > RACECAM_STATE_POST2)
        return previous;
    _nRacecamState = state;
    // The frame count restarts with each entry into the pre-race state and runs on through the
    // race.
    if (state == RACECAM_STATE_PRERACE)
        _nFrames = 0;
    return previous;
}

int racecam_GetState(void)
{
    return _nRacecamState;
}

float racecam_SetUnitSteadyCam(float blend)
{
    float previous = _fSteadyCam;
    // Written as a negated test so that a NaN also ends up as 0.
    if (!(blend > 0.0f))
        blend = 0.0f;
    if (blend > 1.0f)
        blend = 1.0f;
    _fSteadyCam = blend;
    _fOneMinusSteadyCam = 1.0f - blend;
    return previous;
}

void racecam_Teleport(void)
{
    // Only leaves a mark; the jump happens in the next frame that has a truck to follow.
    _bTeleport = 1;
}

void racecam_CreateSurfaceIgnoreTable(void)
{
    for (uint32_t& e : _aSurfaceEnable)
        e = 1;
}

int racecam_TW_CameraTag(WorldOb_t* ob, WorldTripWire_t* tripwire, int direction)
{
    (void)ob;
    (void)tripwire;
    (void)direction;
    return 0;
}

// Module ----------------------------------------------------------------------------------------------------

static void _WeatherPoint(const Vec3_t* point, float radius)
{
    racecam_DrawPoint(point, radius);
}

// The records made here take Racer_pPlayer as it stands now, and later camera changes keep the
// target's racer. If the player's racer is set or replaced afterwards, racecam_SetTargetRacer must
// pass it on.
int racecam_ModuleInit(void)
{
    racecam_Reset();
    for (int i = 0; i < 4; i++)
    {
        // The rows average 1, 2, 4 and 8 frames. A count of zero would make the look-ahead divide
        // by zero.
        _aTlpf[i].nCount = 1 << i;
        _aTlpf[i].nMask = (1 << i) - 1;
        _aTlpf[i].fOOCount = 1.0f / (float)(1 << i);
    }
    _DefaultCameras(Racecam_TrackCamera, RACECAM_NUM_TRACK_CAMERAS);
    _DefaultCameras(Racecam_TruckCamera, RACECAM_NUM_TRUCK_CAMERAS);
    Racecam_nNumTrackCameras = RACECAM_NUM_TRACK_CAMERAS;
    Racecam_nNumTruckCameras = RACECAM_NUM_TRUCK_CAMERAS;
    // Both copies start equal, so the first race frames have nothing to ease.
    _TargetSettings = _CurrentRacecamSettings = Racecam_TruckCamera[0];
    Racecam_nHomeCamera = 0;
    for (RacecamSpring_t& s : Racecam_aSpringCamData)
        s = _DefaultSpring;
    memset(Racecam_aConfinement, 0, sizeof Racecam_aConfinement);
    racecam_CreateSurfaceIgnoreTable();
    Terrain_Hooks.pfnLoadCameras = racecam_LoadCameras;
    tripwire_FunctionTable[TRIPWIRE_FN_CAMERA_TAG] = racecam_TW_CameraTag;
    Weather_Hooks.pfnDrawPoint = _WeatherPoint;
    _bModuleInit = 1;
    _nRacecamState = RACECAM_STATE_RACE;
    return 1;
}

// Clears the motion state but keeps the loaded records, the chosen view, the springs and both
// settings copies. The teleport flag makes the next frame start afresh.
void racecam_Reset(void)
{
    memset(&Racecam_CamPhysState, 0, sizeof Racecam_CamPhysState);
    Racecam_fSettingsInterpolationFactor = 0.85f;
    _nRacecamState = RACECAM_STATE_RACE;
    _nFrames = 0;
    _bTeleport = 1;
    _fSteadyCam = 0.0f;
    _fOneMinusSteadyCam = 1.0f;
    _bFirstPerson = 0;
    memset(&_TetherPoint, 0, sizeof _TetherPoint);
    memset(&_TetherVel, 0, sizeof _TetherVel);
    memset(_afDeltaYaw, 0, sizeof _afDeltaYaw);
    _nDeltaYaw = 0;
    _fAvgDeltaYaw = 0.0f;
    // A level ground normal has y = 1. Zeros would read as the steepest slope and push the look-at
    // forward until the history had filled.
    for (float& n : _afNormalY)
        n = 1.0f;
    _nNormals = 0;
    memset(_aLookRing, 0, sizeof _aLookRing);
    _nLookRing = _nLookFill = 0;
    _fInclineBias = 0.0f;
    _fFirstPersonY = 0.0f;
    _bFirstPersonYSet = 0;
    _fVelocityYawWeight = 0.0f;
    _fSpringUsage = 0.0f;
    _fRealEstate = 0.0f;
    _fRealEstateSide = 1.0f;
    _nFreeFrames = 0;
    _fYBlend = 0.0f;
    _fHeightOffset = 0.0f;
    _bLastCameraPos = 0;
    memset(&_ComputedPos, 0, sizeof _ComputedPos);
    memset(&_LookAt, 0, sizeof _LookAt);
    _nPreraceFrames = 0;
    _nPoints = 0;
}

// Points at the live settings, so the contents change as frames run; copy them to compare two
// frames.
const RacecamSettings_t* racecam_GetCurrentSettings(void)
{
    return &_CurrentRacecamSettings;
}

const RacecamSettings_t* racecam_GetTargetSettings(void)
{
    return &_TargetSettings;
}

const Vec3_t* racecam_GetComputedPos(void)
{
    return &_ComputedPos;
}

const Vec3_t* racecam_GetLookAt(void)
{
    return &_LookAt;
}

float racecam_GetSpringUsage(void)
{
    return _fSpringUsage;
}

uint32_t racecam_GetFrameCount(void)
{
    return _nFrames;
}

// Zero means that no pre-race move is running, either because it has finished or because none was
// set.
int racecam_PreraceFramesLeft(void)
{
    return _nPreraceFrames;
}

// Diagnostic points -----------------------------------------------------------------------------------------

void racecam_DrawPoint(const Vec3_t* point, float radius)
{
    // Once the queue is full, further points are dropped until racecam_PostWork empties it.
    if (!point || _nPoints >= RACECAM_MAX_POINTS)
        return;
    RacecamPoint_t* p = &_aPoints[_nPoints++];
    p->Pos = *point;
    p->fRadius = radius;
    p->nColour = 0xF800; // red
}

int racecam_CountPoints(void)
{
    return _nPoints;
}

void racecam_PostWork(void)
{
    if (Racecam_bDrawTarget && Sound_Hooks.pfnDrawSphere)
        for (int i = 0; i < _nPoints; i++)
            Sound_Hooks.pfnDrawSphere(&_aPoints[i].Pos, _aPoints[i].fRadius, _aPoints[i].nColour);
    // Emptied even when drawing is off; otherwise the queue would fill once and then show stale
    // points when drawing is switched on.
    _nPoints = 0;
}

// The frame -------------------------------------------------------------------------------------------------

static float _Wrap(float a)
{
    // Gives the shortest signed turn, within half a turn either way: from yaw 1000 to 60000 the
    // difference 59000 becomes -6536. Yaw differences must pass through here, or the camera would
    // swing the long way round.
    a = fmodf(a, 65536.0f);
    if (a > 32768.0f)
        a -= 65536.0f;
    if (a < -32768.0f)
        a += 65536.0f;
    return a;
}

static float _Sin(float a)
{
    // Rounding down before the mask makes negative angles wrap properly: -0.5 becomes -1 and then
    // 65535.
    return xmath_sin((int)floorf(a) & 0xFFFF);
}

static float _Cos(float a)
{
    return xmath_cos((int)floorf(a) & 0xFFFF);
}

// The followed truck's pose, or null when there is none to follow.
static const Orient_t* _Truck(const RacecamSettings_t* s)
{
    const Racer_t* r = s->pRacer;
    // The car is required as well as the pose, because the frame reads its speed, flags and
    // velocity without further checks.
    return r && r->pWorldOb && r->pCar ? &r->pWorldOb->Orient : nullptr;
}

// Local point p of the truck in the world.
static Vec3_t _ToWorld(const Orient_t* o, const Vec3_t* p)
{
    // The rows of Rot are the truck's axes in the world: row 0 across it, row 1 up through its
    // roof, row 2 along its nose.
    Vec3_t w;
    for (int k = 0; k < 3; k++)
        w.p[k] = o->Pos.p[k] + p->p[0] * o->Rot.m[0][k] + p->p[1] * o->Rot.m[1][k] + p->p[2] * o->Rot.m[2][k];
    return w;
}

// The yaw (16-bit units, x toward z) of the place behind the truck.
static float _BehindYaw(const Orient_t* o)
{
    // Uses the reversed nose direction without its height, so a truck pitching over a crest does
    // not turn the camera.
    return (float)xmath_atan(-o->Rot.m[2][2], -o->Rot.m[2][0]);
}

static void _InterpolateRacecamSettings(float k)
{
    // A factor of 1 copies the target outright, as a teleport needs. The fCur fields are not in
    // the offset table, so this step does not overwrite the running yaw and pitch.
    RacecamSettings_t* c = &_CurrentRacecamSettings;
    const RacecamSettings_t* t = &_TargetSettings;
    for (size_t offset : _aSettingFloats)
    {
        float* f = (float*)((char*)c + offset);
        *f += k * (_SettingFloat(t, offset) - *f);
    }
    // A frame count cannot be eased, so it switches at once. The clamp covers records that did not
    // come through racecam_ReadCameras.
    c->nLookaheadTLPF = t->nLookaheadTLPF < 0 ? 0 : t->nLookaheadTLPF > 3 ? 3 : t->nLookaheadTLPF;
}

// The weighted look-at point.
static void _CalculateWeightedTarget(const Racer_t* racer, const Orient_t* o)
{
    const RacecamSettings_t* s = &_CurrentRacecamSettings;
    const PhysicsCar_t* car = racer->pCar;
    float unitSpeed = car->fTopSpeed > 0.0f ? car->fSpeed / car->fTopSpeed : 0.0f;
    if (!std::isfinite(unitSpeed))
        unitSpeed = 0.0f;
    PathSector_t* sector = racer->pPathSector;
    // The path weight counts only when there is a path sector, so the shares still add up to one
    // without it: weights 1 and 1 give halves, and without a sector the offset point takes all.
    // The tiny term prevents a division by zero when all weights are zero.
    float W = s->fLocalOffsetWeight + s->fVelocityLookaheadWeight + 1e-7f;
    if (sector)
        W += s->fLookaheadPointWeight;

    // 1. The offset point.
    Vec3_t off = s->LocalOffset;
    for (float& v : off.p)
        v *= _fOneMinusSteadyCam;
    float n = 0.0f;
    _afNormalY[_nNormals++ & (RACECAM_NORMAL_HISTORY - 1)] = car->GroundNormal.p[1];
    for (float y : _afNormalY)
        n += y;
    n /= RACECAM_NORMAL_HISTORY;
    if (!_bFirstPerson)
    {
        // The offset shrinks as the truck rolls and reaches zero on its side, where the truck's
        // own axes would point it off into the ground or the sky.
        float tilt = fabsf(o->Rot.m[1][1]);
        for (float& v : off.p)
            v *= tilt;
        // Slope pushes the look-at forward. An averaged normal of 0.98 gives about 1.0 ft at a
        // standstill and double that at top speed; by 0.95 the 5 ft cap already applies before the
        // speed factor.
        float g = 1.0f - n * n;
        float bias = fminf(650.0f * g * g, 5.0f) * (unitSpeed + 1.0f);
        // With the nose pointing down only a fifth of the push is used.
        if (o->Rot.m[2][1] < 0.0f)
            bias *= 0.2f;
        // The push carries over from frame to frame, so a long climb moves the look-at steadily
        // farther, up to 200 ft. The part taken off below grows with speed and is largest on level
        // ground.
        bias += _fInclineBias;
        if (bias > 200.0f)
            bias = 200.0f;
        off.p[2] += bias;
        _fInclineBias = bias - 2.0f * unitSpeed * fabsf(n * n * n);
        if (!(_fInclineBias > 0.0f))
            _fInclineBias = 0.0f;
    }
    Vec3_t p1 = _ToWorld(o, &off);
    if (_bFirstPerson)
    {
        // Smooths the height in first person: a 1 ft jump shows as 0.1 ft in the first frame, or
        // 0.03 ft while airborne. The first frame takes the height directly.
        float keep = car->nAirSteps ? 0.97f : 0.9f;
        _fFirstPersonY = _bFirstPersonYSet ? keep * _fFirstPersonY + (1.0f - keep) * p1.p[1] : p1.p[1];
        _bFirstPersonYSet = 1;
        p1.p[1] = _fFirstPersonY;
    }
    else
        _bFirstPersonYSet = 0;

    Vec3_t at;
    for (int k = 0; k < 3; k++)
        at.p[k] = p1.p[k] * (s->fLocalOffsetWeight / W);

    // 2. The path look-ahead point, averaged over the last 2^TLPF frames.
    if (sector)
    {
        // A lane value that is not finite falls back to the middle of the road.
        float lane = std::isfinite(car->fLane) ? fminf(fmaxf(car->fLane, 0.0f), 1.0f) : 0.5f;
        // The distance grows with the square of the speed: a look-ahead of 100 ft adds 25 ft at
        // half speed.
        float dist = s->fLookaheadBaseDist + s->fLookaheadDist * unitSpeed * unitSpeed;
        // The path call is given the address of this pointer and may move it along, so a copy
        // protects the racer's own sector.
        PathSector_t* walk = sector;
        Vec2_t p = paths_GetTargetPointFromDistance(&walk, racer->fPathFraction, dist, lane);
        Vec3_t rel = {{p.p[0] - o->Pos.p[0], 0.0f, p.p[1] - o->Pos.p[2]}};
        // A failed walk counts as a zero offset, which puts the look-ahead at the truck itself
        // instead of spoiling the average.
        if (!walk || !std::isfinite(rel.p[0]) || !std::isfinite(rel.p[2]))
            rel = Vec3_t{{0.0f, 0.0f, 0.0f}};
        _aLookRing[_nLookRing++ & (RACECAM_RING - 1)] = rel;
        if (_nLookFill < RACECAM_RING)
            _nLookFill++;
        const RacecamTlpf_t* t = &_aTlpf[s->nLookaheadTLPF & 3];
        // Just after a reset the ring is not yet full, so only stored entries are averaged: with
        // TLPF 2 the third frame averages 3, later ones 4.
        int count = t->nCount < _nLookFill ? t->nCount : _nLookFill;
        Vec3_t avg = {{0.0f, 0.0f, 0.0f}};
        for (int i = 1; i <= count; i++)
        {
            const Vec3_t& r = _aLookRing[(_nLookRing - i) & (RACECAM_RING - 1)];
            avg.p[0] += r.p[0];
            avg.p[2] += r.p[2];
        }
        // Dividing by the count turns the sums below into the truck's position plus the mean
        // offset, times this point's share. The height is the truck's own.
        float w = s->fLookaheadPointWeight / W / (float)count;
        at.p[0] += (o->Pos.p[0] * count + avg.p[0]) * w;
        at.p[1] += o->Pos.p[1] * count * w;
        at.p[2] += (o->Pos.p[2] * count + avg.p[2]) * w;
    }

    // 3. The velocity look-ahead point.
    const Vec3_t& v = car->Body.LinearVelocity_WS;
    // Seconds of travel to look ahead: with a distance setting of 100 it is 101/30, about 3.4 s,
    // at a unit speed of 1 and one frame at rest.
    float scale = (s->fVelocityLookaheadDist * car->fUnitSpeed + 1.0f) * RACECAM_DT;
    if (!std::isfinite(scale))
        scale = RACECAM_DT;
    float wv = s->fVelocityLookaheadWeight / W;
    at.p[0] += (o->Pos.p[0] + v.p[0] * scale) * wv;
    at.p[1] += o->Pos.p[1] * wv;
    at.p[2] += (o->Pos.p[2] + v.p[2] * scale) * wv;

    // The sideways shift away from a wall the eye touched: level, across the truck's heading, so that a truck
    // on two wheels does not lift the look-at into the sky; and never so far aside of the eye's line to the
    // truck that the truck leaves the picture (the shift grows on every frame of wall contact and walls line
    // the road the whole lap).
    Vec3_t side = {{o->Rot.m[0][0], 0.0f, o->Rot.m[0][2]}};
    float across = sqrtf(side.p[0] * side.p[0] + side.p[2] * side.p[2]);
    if (across < 1e-3f)
    {
        // The truck stands on its side: across its nose's way instead.
        side = Vec3_t{{o->Rot.m[2][2], 0.0f, -o->Rot.m[2][0]}};
        across = sqrtf(side.p[0] * side.p[0] + side.p[2] * side.p[2]);
    }
    // The level length of the tether stands in until the eye has a place of its own; after that
    // its real distance counts, which may be shorter near a wall.
    float reach = s->fCurTetherLength * fabsf(_Sin(s->fCurPitch));
    const RacecamPhys_t* eye = &Racecam_CamPhysState;
    float shown = hypotf(eye->Pos.p[0] - o->Pos.p[0], eye->Pos.p[2] - o->Pos.p[2]);
    if (eye->bStarted && std::isfinite(shown))
        reach = shown;
    // The value itself stops there too, so that it fades from what was shown once the wall is left.
    _fRealEstate = fminf(_fRealEstate, RACECAM_SHIFT_PER_FOOT * reach);
    float shift = _fRealEstate * _fRealEstateSide * _fOneMinusSteadyCam;
    if (across >= 1e-3f)
        for (int k = 0; k < 3; k += 2)
            at.p[k] += side.p[k] / across * shift;
    _LookAt = at;
}

// Keeps the eye's sphere out of the walls between the last place and pos.
static void _ConfineDest(const Orient_t* o, Vec3_t* pos)
{
    if (!Racecam_bConfinementEnabled || !World_pWorld || !_bLastCameraPos)
    {
        // With nothing to confine against, zero usage lets the eye sit exactly on its destination.
        _fSpringUsage = 0.0f;
        return;
    }
    Vec3_t move;
    for (int k = 0; k < 3; k++)
        move.p[k] = pos->p[k] - _LastCameraPos.p[k];
    collide_ClearImpactList();
    // These collision settings are shared with other callers, so both are put back right after the
    // sweep. Anything returning between here and there would leave the camera's filter on for
    // them.
    uint8_t special = collide_SetSpecialCollisionTypeStart(RACECAM_COLLISION_TYPE);
    collide_SetSurfaceEnable(_aSurfaceEnable, RACECAM_NUM_SURFACES);
    int hit = collide_SphereVsWallsNoTws(pos, &move, RACECAM_CONFINE_RADIUS, nullptr);
    collide_SetSurfaceEnable(nullptr, 0);
    collide_SetSpecialCollisionTypeStart(special);
    const CollImpact_t* impact = hit ? Collide_pWorstImpact : nullptr;
    const RacecamSpring_t* spring = &Racecam_aSpringCamData[Racecam_nHomeCamera & (RACECAM_NUM_SPRINGS - 1)];
    if (impact && impact->pTri && std::isfinite(impact->fDist))
    {
        float depth = impact->fDist;
        // Shallow contact is corrected gently: at 5 ft the ease is 0.25 and the eye moves 1.25 ft,
        // and from 10 ft on the whole depth is taken out.
        float ease = 2.0f * 0.05f * fabsf(depth);
        ease = fminf(ease * ease, 1.0f);
        const Vec3_t& nrm = impact->pTri->UnitNorm;
        for (int k = 0; k < 3; k++)
            pos->p[k] -= nrm.p[k] * depth * ease;
        float use = fabsf(depth) * 0.025f;
        // Usage only rises here and does so in blended steps: a 10 ft depth aims at 0.25, and from
        // zero the first frame reaches 0.11. This keeps the spring from cutting in abruptly.
        if (use > _fSpringUsage)
            _fSpringUsage = fminf(0.55f * _fSpringUsage + 0.45f * use, 1.0f);
        Vec3_t view;
        float len = 0.0f;
        for (int k = 0; k < 3; k++)
        {
            view.p[k] = _LookAt.p[k] - pos->p[k];
            len += view.p[k] * view.p[k];
        }
        len = sqrtf(len);
        float side = 0.0f;
        if (len > 1e-4f)
            for (int k = 0; k < 3; k++)
                side += o->Rot.m[0][k] * view.p[k] / len;
        // The shift grows faster the more the view crosses the truck sideways, and a rolled truck
        // adds up to half a foot more. _CalculateWeightedTarget has already run this frame, so the
        // change shows in the next one.
        _fRealEstate = fminf(_fRealEstate + fabsf(side) * spring->fLookaheadFactor, 100.0f);
        _fRealEstate += 0.5f * fabsf(o->Rot.m[0][1]);
        float wall = nrm.p[0] * o->Rot.m[0][0] + nrm.p[1] * o->Rot.m[0][1] + nrm.p[2] * o->Rot.m[0][2];
        // The wall's normal measured along the truck's side axis decides which way the look-at
        // shifts.
        _fRealEstateSide = wall < 0.0f ? -1.0f : 1.0f;
        _nFreeFrames = 0;
    }
    else
    {
        // A full usage takes 20 frames without contact to die away. The sideways shift waits for
        // more than 15 free frames, so brief gaps between walls do not make the view swing back
        // and forth.
        _fSpringUsage = fmaxf(_fSpringUsage - RACECAM_SPRING_RELEASE, 0.0f);
        if (++_nFreeFrames > RACECAM_FREE_FRAMES)
            _fRealEstate = fmaxf(_fRealEstate - spring->fLookaheadFactor * 0.5f, 0.0f);
    }
    for (float v : pos->p)
        if (!std::isfinite(v))
            *pos = _LastCameraPos;
}

// The spring's force at the state toward dest.
static Vec3_t _SpringForce(const RacecamSpring_t* sp, const Vec3_t* dest, int rising)
{
    RacecamPhys_t* b = &Racecam_CamPhysState;
    // Each call moves the blend as well as reading it, so an extra call to this function would
    // speed up the change between springs.
    _fYBlend =
        rising ? fminf(_fYBlend + RACECAM_Y_BLEND_STEP, 1.0f) : fmaxf(_fYBlend - RACECAM_Y_BLEND_STEP, 0.0f);
    float yT = sp->fYFallTension + _fYBlend * (sp->fYTension - sp->fYFallTension);
    float yD = sp->fYFallDamper + _fYBlend * (sp->fYDamper - sp->fYFallDamper);
    Vec3_t f;
    for (int k = 0; k < 3; k++)
    {
        float d = dest->p[k] - b->Pos.p[k];
        float T = k == 1 ? yT : sp->fXZTension;
        float D = k == 1 ? yD : sp->fXZDamper;
        // The last term grows with the square of the distance but keeps its sign. With tension 140
        // and second tension 0.2, an eye at rest 2 ft away gets 280 + 0.8.
        f.p[k] = T * d - D * b->Vel.p[k] + sp->fXZTension2 * fabsf(d) * d;
    }
    return f;
}

static void _SpringStep(const Vec3_t* dest, const Vec3_t* force, float h, float w)
{
    RacecamPhys_t* b = &Racecam_CamPhysState;
    for (int k = 0; k < 3; k++)
    {
        float d = dest->p[k] - b->Pos.p[k];
        // The force is applied directly as an acceleration, with no mass, and the new velocity
        // already moves the position below.
        b->Vel.p[k] += force->p[k] * h;
        // At full weight the place is copied, not summed, so no rounding separates the eye from
        // its destination. At 0.75 the eye covers three quarters of the gap plus a quarter of the
        // spring's motion.
        if (w >= 1.0f)
            b->Pos.p[k] = dest->p[k];
        else
            b->Pos.p[k] += (1.0f - w) * b->Vel.p[k] * h + w * d;
    }
    b->Force = Vec3_t{{0.0f, 0.0f, 0.0f}};
}

// Midpoint step of the eye's spring toward dest.
static void _PhysSimulate(const Vec3_t* dest, const Racer_t* racer)
{
    RacecamPhys_t* b = &Racecam_CamPhysState;
    // The first step after a teleport starts at rest on the destination, so the spring does not
    // fling the eye across the track.
    if (!b->bStarted)
    {
        b->Pos = *dest;
        b->Vel = b->Force = Vec3_t{{0.0f, 0.0f, 0.0f}};
        b->bStarted = 1;
    }
    const RacecamSpring_t* sp = &Racecam_aSpringCamData[Racecam_nHomeCamera & (RACECAM_NUM_SPRINGS - 1)];
    const PhysicsCar_t* car = racer->pCar;
    int rising = car->nAirSteps && car->Body.LinearVelocity_WS.p[1] > 0.0f;
    // First person ignores the spring entirely. Other views lean on it only as far as recent wall
    // contact has raised the usage.
    float w = _bFirstPerson ? 1.0f : 1.0f - _fSpringUsage;
    Vec3_t pos = b->Pos, vel = b->Vel;
    Vec3_t f0 = _SpringForce(sp, dest, rising);
    // A trial half step that only serves to sample the second force. Position and velocity are put
    // back before the real step, which uses the mean of the two forces; the height blend is not
    // put back.
    _SpringStep(dest, &f0, RACECAM_DT * 0.5f, w);
    Vec3_t f1 = _SpringForce(sp, dest, rising);
    b->Pos = pos;
    b->Vel = vel;
    Vec3_t f;
    for (int k = 0; k < 3; k++)
        f.p[k] = (f0.p[k] + f1.p[k]) * 0.5f;
    _SpringStep(dest, &f, RACECAM_DT, w);
    // One bad component resets the whole eye, because a NaN would otherwise feed into every later
    // frame.
    for (int k = 0; k < 3; k++)
        if (!std::isfinite(b->Pos.p[k]) || !std::isfinite(b->Vel.p[k]))
        {
            b->Pos = *dest;
            b->Vel = Vec3_t{{0.0f, 0.0f, 0.0f}};
            break;
        }
}

// The eye's place: tether, yaw, pitch, length, confinement.
static void _CalculateCameraPos(const Racer_t* racer, const Orient_t* o)
{
    RacecamSettings_t* s = &_CurrentRacecamSettings;
    const PhysicsCar_t* car = racer->pCar;

    Vec3_t lt = s->LocalTether;
    for (float& v : lt.p)
        v *= _fOneMinusSteadyCam;
    Vec3_t exact = _ToWorld(o, &lt);
    Vec3_t d;
    float dist = 0.0f;
    for (int k = 0; k < 3; k++)
    {
        d.p[k] = exact.p[k] - _TetherPoint.p[k];
        dist += d.p[k] * d.p[k];
    }
    dist = sqrtf(dist);
    // The stored point is pulled along only by what exceeds the slack: 8 ft away, it moves 3 ft
    // and stays 5 ft behind.
    if (dist > RACECAM_TETHER_SLACK)
        for (int k = 0; k < 3; k++)
            _TetherPoint.p[k] += d.p[k] * (dist - RACECAM_TETHER_SLACK) / dist;
    // Only view 0 uses the lagging point; the others hang from the exact one. In first person the
    // height is exact as well, but during a pre-race move view 0 is not first person and its
    // height lags too.
    Vec3_t tether = Racecam_nHomeCamera == 0 ? _TetherPoint : exact;
    if (_bFirstPerson)
        tether.p[1] = exact.p[1];

    // Yaw toward behind the truck (toward its travel while it flies or tumbles), pitch toward the height.
    float yaw = _BehindYaw(o);
    if (car->nAirSteps || (car->nFlags & (PHYSICS_FLAG_CRASH | PHYSICS_FLAG_ROLL | PHYSICS_FLAG_SPIN_OUT)))
        _fVelocityYawWeight = 1.0f;
    else
        _fVelocityYawWeight = fmaxf(_fVelocityYawWeight - RACECAM_AIR_DECAY * RACECAM_DT, 0.0f);
    // The way a truck barely moves says nothing of where it goes (a truck settling on the grid slides a
    // foot or two a second, its wheels leaving the ground now and then): the travel counts only from a
    // few feet a second on, in full from about 14 mph.
    const Vec3_t& v = car->Body.LinearVelocity_WS;
    const float speed = sqrtf(v.p[0] * v.p[0] + v.p[2] * v.p[2]);
    // A ramp from 0 at 5 ft/s to 1 at 20 ft/s; 12.5 ft/s counts half.
    const float moving = fminf(
        fmaxf((speed - RACECAM_TRAVEL_SPEED_LOW) / (RACECAM_TRAVEL_SPEED_FULL - RACECAM_TRAVEL_SPEED_LOW),
              0.0f),
        1.0f);
    if (_fVelocityYawWeight > 0.0f && moving > 0.0f)
    {
        float vyaw = (float)xmath_atan(-v.p[2], -v.p[0]);
        yaw += _fVelocityYawWeight * moving * _Wrap(vyaw - yaw);
    }
    yaw += s->fAngle;
    float step = _Wrap(yaw - s->fCurYaw) * s->fAngleInterpolation;
    // A teleport takes the whole turn at once, and the pitch below does the same.
    if (_bTeleport)
        step = _Wrap(yaw - s->fCurYaw);
    _afDeltaYaw[_nDeltaYaw++ & (RACECAM_YAW_HISTORY - 1)] = step;
    float sum = 0.0f;
    for (float y : _afDeltaYaw)
        sum += y;
    _fAvgDeltaYaw = sum / RACECAM_YAW_HISTORY;
    // The step is at most half a turn either way, so adding a full turn first keeps the stored yaw
    // from going negative.
    s->fCurYaw = fmodf(s->fCurYaw + step + 65536.0f, 65536.0f);
    s->fCurPitch += (s->fHeight - s->fCurPitch) * (_bTeleport ? 1.0f : s->fAngleInterpolation);

    s->fCurTetherLength = s->fTetherLength;
    float L = s->fCurTetherLength;
    float sp = _Sin(s->fCurPitch);
    // Spherical coordinates around the tether point: pitch 0 is straight above it and 16384 level
    // with it.
    Vec3_t pos = {{tether.p[0] + L * _Cos(s->fCurYaw) * sp,
                   tether.p[1] + L * _Cos(s->fCurPitch) + _fHeightOffset,
                   tether.p[2] + L * _Sin(s->fCurYaw) * sp}};
    _ConfineDest(o, &pos);
    _ComputedPos = pos;
    // The next sweep starts from this confined destination, not from the sprung eye, which may
    // trail it.
    _LastCameraPos = pos;
    _bLastCameraPos = 1;
    // Must come after the destination is known and before the spring runs, so that _PhysSimulate
    // restarts exactly there.
    if (_bTeleport)
        Racecam_CamPhysState.bStarted = 0;
    _PhysSimulate(&pos, racer);
}

// The microphone at the followed truck, facing its way.
static void _SetMicrophone(const Orient_t* o)
{
    SoundMicrophone_t* mic = sound_GetMicrophone();
    if (!mic)
        return;
    mic->Position = o->Pos;
    float x = o->Rot.m[2][0], z = o->Rot.m[2][2];
    float len = sqrtf(x * x + z * z);
    // With the nose pointing straight up or down there is no level direction, so the microphone
    // keeps its last facing.
    if (len > 1e-6f)
    {
        mic->fFacingX = x / len;
        mic->fFacingZ = z / len;
    }
}

// Steps shared by both frames once the settings are current: look-at, eye, microphone, the camera's record.
static void _Frame(const Racer_t* racer, const Orient_t* o, float f)
{
    if (_bTeleport)
    {
        _TetherPoint = o->Pos;
        _TetherVel = Vec3_t{{0.0f, 0.0f, 0.0f}};
    }
    // The look-at has to come first: confining the eye measures the view from the eye toward it.
    _CalculateWeightedTarget(racer, o);
    _CalculateCameraPos(racer, o);
    _SetMicrophone(o);
    const RacecamSettings_t* s = &_CurrentRacecamSettings;
    Vec3_t up;
    float len = 0.0f;
    for (int k = 0; k < 3; k++)
    {
        // f = 1 keeps the picture upright and f = 0 rolls it with the truck.
        up.p[k] = (1.0f - f) * o->Rot.m[1][k] + (k == 1 ? f : 0.0f);
        len += up.p[k] * up.p[k];
    }
    len = sqrtf(len);
    // An overturned truck with f = 0.5 cancels the two directions out; the world's up then stands
    // in for the zero vector.
    if (len > 1e-6f)
        for (float& u : up.p)
            u /= len;
    else
        up = Vec3_t{{0.0f, 1.0f, 0.0f}};
    const Vec3_t& eye = Racecam_CamPhysState.Pos;
    // The jump is announced before the ordinary view call, and only then is the flag cleared,
    // since the steps above still needed it.
    if (_bTeleport && Racecam_Hooks.pfnForce)
        Racecam_Hooks.pfnForce(&eye, &_LookAt);
    _bTeleport = 0;
    // The hook receives these by position: target, eye, target height, eye height, roll. Changing
    // the order means changing the receiver too.
    const float factors[5] = {s->fTargetInterpolation, s->fPositionInterpolation, s->fTargetYInterpolation,
                              s->fPositionYInterpolation, s->fRollInterpolation};
    if (Racecam_Hooks.pfnSetView)
        Racecam_Hooks.pfnSetView(&eye, &_LookAt, &up, factors);
}

static void _RacecamRaceState(void)
{
    _nFrames++;
    _bFirstPerson = Racecam_nHomeCamera == 0;
    _InterpolateRacecamSettings(_bTeleport ? 1.0f : Racecam_fSettingsInterpolationFactor);
    const Racer_t* racer = _CurrentRacecamSettings.pRacer;
    const Orient_t* o = _Truck(&_CurrentRacecamSettings);
    // The frame count and the settings have already moved on, but no view is passed on, and a
    // pending teleport waits for a truck.
    if (!o)
        return;
    const RacecamSettings_t* s = &_CurrentRacecamSettings;
    // Steady cam closes the gap to fully upright: a dampening of 0.6 at half steady cam gives 0.8.
    _Frame(racer, o, s->fRollDampening * _fOneMinusSteadyCam + _fSteadyCam);
}

static void _RacecamPreraceState(void)
{
    _nFrames++;
    RacecamSettings_t* s = &_CurrentRacecamSettings;
    if (_nPreraceFrames > 0)
    {
        // The last frame sets the stored end values instead of adding a step, so rounding over a
        // long move leaves no error.
        if (--_nPreraceFrames == 0)
        {
            s->fTetherLength = _fPreLength;
            s->fHeight = _fPreHeight;
            s->fAngle = _fPreAngle;
            s->LocalOffset = _PreOffset;
        }
        else
        {
            s->fTetherLength += _fPreLengthStep;
            s->fHeight += _fPreHeightStep;
            s->fAngle += _fPreAngleStep;
            for (int k = 0; k < 3; k++)
                s->LocalOffset.p[k] += _PreOffsetStep.p[k];
        }
    }
    // First person waits until the move is over, so the eye can travel in from outside with its
    // normal smoothing.
    _bFirstPerson = _nPreraceFrames == 0 && Racecam_nHomeCamera == 0;
    const Racer_t* racer = s->pRacer;
    const Orient_t* o = _Truck(s);
    if (!o)
        return;
    _Frame(racer, o, s->fRollDampening * _fOneMinusSteadyCam);
}

// In the other states no view is computed or passed on, so the camera gets no new values from
// here.
void racecam_Work(void)
{
    if (_nRacecamState == RACECAM_STATE_PRERACE)
        _RacecamPreraceState();
    else if (_nRacecamState == RACECAM_STATE_RACE)
        _RacecamRaceState();
}

// Takes the home view's value for the marker arguments, a non-finite length or a null offset. It
// does not change the state: the steps run only in the pre-race state, so the caller must set that
// too.
void racecam_SetPreraceCam(float length, int angle, int height, const Vec3_t* offset, int frames)
{
    int view =
        Racecam_nHomeCamera >= 0 && Racecam_nHomeCamera < RACECAM_NUM_TRUCK_CAMERAS ? Racecam_nHomeCamera : 0;
    const RacecamSettings_t* home = &Racecam_TruckCamera[view];
    float L = length == RACECAM_HOME_LENGTH || !std::isfinite(length) ? home->fTetherLength : length;
    float A = angle == RACECAM_HOME_ANGLE ? home->fAngle : (float)angle;
    float H = height == RACECAM_HOME_ANGLE ? home->fHeight : (float)height;
    Vec3_t O = offset ? *offset : home->LocalOffset;
    RacecamSettings_t* s = &_CurrentRacecamSettings;
    // A timed move starts from wherever the current settings are and replaces an unfinished one.
    // Going from 55 ft to 25 ft in 30 frames takes off 1 ft a frame.
    if (frames > 0)
    {
        _nPreraceFrames = frames;
        _fPreLength = L;
        _fPreHeight = H;
        _fPreAngle = A;
        _PreOffset = O;
        float oo = 1.0f / (float)frames;
        _fPreLengthStep = (L - s->fTetherLength) * oo;
        _fPreHeightStep = (H - s->fHeight) * oo;
        _fPreAngleStep = (A - s->fAngle) * oo;
        for (int k = 0; k < 3; k++)
            _PreOffsetStep.p[k] = (O.p[k] - s->LocalOffset.p[k]) * oo;
        return;
    }
    // Zero or fewer frames mean a cut. The record copy would overwrite the racer, so it is saved
    // and put back.
    Racer_t* racer = s->pRacer;
    *s = *home;
    s->pRacer = racer;
    s->fTetherLength = s->fCurTetherLength = L;
    s->fAngle = A;
    s->fHeight = s->fCurPitch = H;
    s->LocalOffset = O;
    _nPreraceFrames = 0;
    const Orient_t* o = _Truck(s);
    // The yaw starts behind the truck, turned by the angle. Without a truck only the angle is
    // stored, and the teleport below corrects it once there is one.
    s->fCurYaw = o ? fmodf(_BehindYaw(o) + A + 65536.0f, 65536.0f) : A;
    if (o)
        _TetherPoint = _ToWorld(o, &s->LocalTether);
    _TetherVel = Vec3_t{{0.0f, 0.0f, 0.0f}};
    _bTeleport = 1;
}
