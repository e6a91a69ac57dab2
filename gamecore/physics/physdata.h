// The trucks' tuning records, compiled-in and overridden from the data archive.
//
// Truck tuning records: sixteen records of 213 named fields, compiled-in defaults overridden by name from
// each truck's tagged record in the data archive at game start.
#pragma once

#include "vornt/base/gametag.h"
#include "vornt/base/xmath.h"

#include <cstdint>

#define PHYSDATA_NUM_TRUCKS 16
#define PHYSDATA_NUM_FIELDS 213 // named fields: TRUCK_ID, 210 floats and 2 vectors
#define PHYSDATA_TAG_NAME_LEN 12

// One truck's tuning (880 bytes). Units: feet and seconds; speeds in mph where the name says so.
// Fields in record order; the tagged records name them exactly as here.
typedef struct TruckPhysData_s
{
    uint8_t TRUCK_ID;                      // the truck's id, 0..15: the record's slot
    uint8_t bReadTag;                      // 1: the tagged record below overrides the defaults at game start
    char szTagName[PHYSDATA_TAG_NAME_LEN]; // its archive object: "DVP", six letters of the truck, "P0"
    float GRAVITY_FPS; // gravity acceleration, ft/s²; also sets BRAKE_FORCE and ENGINE_DRAG at car set-up and
                       // the fall time of crash motions
    float MASS;            // body mass; the rigid body gets MASS + 2 × (FRONT_TIRE_MASS + REAR_TIRE_MASS)
    Vec3_t STABALIZER;     // x, y, z gains of the upright-keeping torque
    float MASS_SHIFT_REAR; // share of the weight on the rear axle (static tire loads, inertia split)
    float MASS_Y_OFFSET; // lever of the load-transfer torque, ft: the step's ground force acts this far below
                         // the centre of mass along the ground normal
    float MASS_WIDTH_SCALE;    // inertia box: scale of the model bound across
    float MASS_LENGTH_SCALE;   // inertia box: scale of the model bound lengthwise
    float MASS_HEIGHT_SCALE;   // inertia box: scale of the model bound upward
    float CUBIC_BRAKE_BIAS;    // brake pedal shaping k: k·b³ + (1 − k)·b
    float AIR_DRAG;            // air drag force scale
    float AIR_DRAG_RAMP_ON;    // air drag ramp (frames) when it builds up
    float AIR_DRAG_RAMP_OFF;   // air drag ramp (frames) when it falls off
    float FRONT_SLIP_DECAY;    // copied into the front tires: slip decay
    float REAR_SLIP_DECAY;     // copied into the rear tires: slip decay
    float FRONT_SLIP_RETURN;   // copied into the front tires: slip return
    float REAR_SLIP_RETURN;    // copied into the rear tires: slip return
    float TIRE_SLIP_THRESHOLD; // tire slip state at and above which a tire's friction is the surface's grip
                               // value; below it the friction blends toward it from the surface's loose value
    float SLIDE_DECAY;         // side-friction factor at top speed (1 at rest)
    float VISCUOUS_COUPLING;   // coupling between the spin rates of the two rear wheels
    float FRONT_SKID_WIDTH;    // front skid-mark width as a share of the tire width
    float REAR_SKID_WIDTH;     // rear skid-mark width as a share of the tire width
    float TOP_SPEED_MPH;       // top speed, mph
    float SPEED_TRACTION;      // traction term that grows with speed
    float X_TRACTION_BIAS;     // read by nothing (kept, settable by name)
    float Z_TRACTION_BIAS;     // read by nothing (kept, settable by name)
    float BANK_TRACTION_BONUS; // extra grip on banked ground
    float BANK_SLIDE_REDIRECT; // read by nothing (kept, settable by name)
    float MANUAL_MPH_BONUS;    // top-speed bonus, mph, with the manual gearbox
    float MANUAL_TORQUE_BONUS; // drive-force factor with the manual gearbox
    float DNSHIFT_WTSHIFT_SCALE; // extra forward weight shift while the down-shift engine braking is on
    float STEER_FRONT_SHIFT;     // weight-shift rate toward the front
    float STEER_REAR_SHIFT;      // weight-shift rate toward the rear
    float STEER_DECEL_MAX;       // largest forward weight-shift step
    float STEER_ACCEL_MAX;       // largest rearward weight-shift step
    float STEER_SHIFT_RETURN;    // read by nothing (kept, settable by name)
    float MAX_WEIGHT_SHIFT;      // bound of the load moved between axles
    Vec3_t WTSHIFT_MAX_FORCE; // per-axis bound (times the body mass) of the ground-frame force that makes the
                              // load-transfer torque
    float FLY_PITCH_ANGLE;    // pitch target in the air at full pedal, degrees nose up
    float NOSE_DIVE_ANGLE;    // pitch target in the air with no pedal, degrees nose down
    float FRONT_TIRE_MASS;    // mass of each front tire
    float FRONT_SPRING_SCALE; // front spring travel scale
    float FRONT_SPRING_K;     // front spring stiffness
    float FRONT_BODY_DN_DAMPER; // front damper, body moving down
    float FRONT_BODY_UP_DAMPER; // front damper, body moving up
    float FRONT_TIRE_DAMPER;    // front tire damper
    float FRONT_GRND_DAMPER;    // front damper against the ground
    float FRONT_SLAM_DAMPER;    // front damper at the end of travel
    float FRONT_SHOCK_BIAS;     // front spring preload as a share of the static load
    float FRONT_MAX_TRAVEL;     // front suspension travel
    float FRONT_INERTIA_SCALE;  // front tire inertia scale
    float FRONT_2NDARY_OFFSET;  // front secondary tire-sphere offset
    float FRONT_DECEL_SCALE;    // nose-down force on braking
    float REAR_TIRE_MASS;       // mass of each rear tire
    float REAR_SPRING_SCALE;    // rear spring travel scale
    float REAR_SPRING_K;        // rear spring stiffness
    float REAR_BODY_DN_DAMPER;  // rear damper, body moving down
    float REAR_BODY_UP_DAMPER;  // rear damper, body moving up
    float REAR_TIRE_DAMPER;     // rear tire damper
    float REAR_GRND_DAMPER;     // rear damper against the ground
    float REAR_SLAM_DAMPER;     // rear damper at the end of travel
    float REAR_SHOCK_BIAS;      // rear spring preload as a share of the static load
    float REAR_MAX_TRAVEL;      // rear suspension travel
    float REAR_INERTIA_SCALE;   // rear tire inertia scale
    float REAR_2NDARY_OFFSET;   // rear secondary tire-sphere offset
    float REAR_ACCEL_SCALE;     // squat force on acceleration
    float DRIVE_ACCEL;          // engine force scale
    float TOP_SPEED_1ST;        // first gear top speed, share of the top speed
    float TOP_SPEED_2ND;        // second gear top speed, share of the top speed
    float TOP_SPEED_3RD;        // third gear top speed, share of the top speed
    float TOP_SPEED_4TH;        // fourth gear top speed, share of the top speed
    float GEAR_RATIO_1ST;       // first gear force factor
    float GEAR_RATIO_2ND;       // second gear force factor (also the maximum drive force)
    float GEAR_RATIO_3RD;       // third gear force factor
    float GEAR_RATIO_4TH;       // fourth gear force factor (torque-curve normalisation)
    float REVERSE_RATIO;        // reverse top speed as a share of first gear's
    float CUBIC_STEER;          // steering shaping k: k·|s|·s + (1 − k)·s
    float LOW_TURN_RAD;         // turning radius at low speed, ft
    float HIGH_TURN_RAD;        // turning radius at top speed, ft
    float STEER_SLIP_DECAY;     // read by nothing (kept, settable by name)
    float STEER_YAW_FRICTION;   // yaw friction target of fully slipping rear tires on a slippery surface
    float SLIDE_REDIRECT; // share of the sideways slide turned into forward speed per substep with no pedal
    float COUNTER_STEER;  // share of the steering kept while the slide ratio is 0
    float THROTTLE_SLIDE_REDIR;  // share of the sideways slide turned into forward speed per substep at full
                                 // pedal
    float STEER_MASS_SHIFT_REAR; // rest value of the weight shift, to which it returns
    float STEER_IN_AIR_SCALE;    // steering yaw scale while no front tire touches
    float STEER_STRAIGHT_RADIUS; // read by nothing (kept, settable by name)
    float POWERSLIDE_YAW_FRICTION; // rate (times the squared steer) at which the yaw friction moves to its
                                   // target
    float POWERSLIDE_YAW;          // read by nothing (kept, settable by name)
    float POWERSLIDE_YAW_MIN;      // read by nothing (kept, settable by name)
    float POWERSLIDE_MAX_YAW;      // read by nothing (kept, settable by name)
    float NORMAL_MIN_YAW;          // read by nothing (kept, settable by name)
    float NORMAL_MIN_SLIP;         // read by nothing (kept, settable by name)
    float POWERSLIDE_TICKS;        // read by nothing (kept, settable by name)
    float POWERSLIDE_MIN_TICKS;    // read by nothing (kept, settable by name)
    float POWERSLIDE_REDIRECT;     // read by nothing (kept, settable by name)
    float POWERSLIDE_PULL;         // read by nothing (kept, settable by name)
    float POWERSLIDE_TORQUE_SCALE; // drive-force factor while sliding
    float POWERSLIDE_SPEED_SCALE;  // speed factor of the turning radius, weighted by the front-weight share
    float POWERSLIDE_TURN_FACTOR;  // share of the cornering force that passes the grip limit, weighted by the
                                   // front-weight share
    float POWERSLIDE_TRACTION;     // grip factor along the tires at full slip
    float POWERSLIDE_X_TRACTION;   // sideways grip factor at full slip
    float POWERSLIDE_DRV_TRQ_YAW;  // read by nothing (kept, settable by name)
    float POWERSLIDE_DRAG_1ST;     // read by nothing (kept, settable by name)
    float POWERSLIDE_DRAG_2ND;     // read by nothing (kept, settable by name)
    float POWERSLIDE_DRAG_3RD;     // read by nothing (kept, settable by name)
    float POWERSLIDE_DRAG_4TH;     // read by nothing (kept, settable by name)
    float BRAKE_FORCE;             // brake force; set to GRAVITY_FPS × 0.65 at car set-up
    float ENGINE_DRAG;             // engine braking; set to GRAVITY_FPS × 0.075 at car set-up
    float ENGINE_INERTIA_SCALE;    // read by nothing (kept, settable by name)
    float STABALIZER_ROLL_MIN;     // roll damping of the stabilizer, ground
    float STABALIZER_ROLL_MAX;     // roll damping of the stabilizer, air
    float STABALIZER_PITCH_MIN;    // pitch damping of the stabilizer, ground
    float STABALIZER_PITCH_MAX;    // pitch damping of the stabilizer, air
    float UP_SLOPE_SCALE;          // drive-force reduction up a slope
    float BOOST_GUIDE_EFFECT;      // turn of the velocity toward the path on booster surfaces
    float TURN_OVER_SCALE;         // righting torque when upside down
    float PATH_CENTER_FORCE;       // read by nothing (kept, settable by name)
    float PATH_CENTER_DAMPER;      // read by nothing (kept, settable by name)
    float RPM_UNIT_PITCH_0K;       // engine pitch table point
    float RPM_UNIT_PITCH_05K;      // engine pitch table point
    float RPM_UNIT_PITCH_1K;       // engine pitch table point
    float RPM_UNIT_PITCH_15K;      // engine pitch table point
    float RPM_UNIT_PITCH_2K;       // engine pitch table point
    float RPM_UNIT_PITCH_25K;      // engine pitch table point
    float RPM_UNIT_PITCH_3K;       // engine pitch table point
    float RPM_UNIT_PITCH_35K;      // engine pitch table point
    float RPM_UNIT_PITCH_4K;       // engine pitch table point
    float RPM_UNIT_PITCH_45K;      // engine pitch table point
    float RPM_UNIT_PITCH_5K;       // engine pitch table point
    float RPM_UNIT_PITCH_55K;      // engine pitch table point
    float RPM_UNIT_PITCH_6K;       // engine pitch table point
    float RPM_UNIT_PITCH_65K;      // engine pitch table point
    float RPM_UNIT_PITCH_7K;       // engine pitch table point
    float RPM_UNIT_PITCH_75K;      // engine pitch table point
    float RPM_UNIT_PITCH_8K;       // engine pitch table point
    float RPM_UNIT_PITCH_85K;      // engine pitch table point
    float RPM_UNIT_PITCH_9K;       // engine pitch table point
    float RPM_UNIT_PITCH_95K;      // engine pitch table point
    float RPM_UNIT_PITCH_10K;      // engine pitch table point
    float RPM_UNIT_OVERREV_1K;     // over-rev table point
    float RPM_UNIT_OVERREV_2K;     // over-rev table point
    float RPM_UNIT_OVERREV_3K;     // over-rev table point
    float RPM_UNIT_OVERREV_4K;     // over-rev table point
    float RPM_UNIT_OVERREV_5K;     // over-rev table point
    float RPM_UNIT_OVERREV_6K;     // over-rev table point
    float RPM_UNIT_OVERREV_7K;     // over-rev table point
    float RPM_UNIT_OVERREV_8K;     // over-rev table point
    float RPM_UNIT_OVERREV_9K;     // over-rev table point
    float RPM_UNIT_OVERREV_10K;    // over-rev table point
    float RPM_DELTA_ON_SLOPE;      // engine-speed change on slopes
    float RPM_UNIT_SCALE_FIRST;    // read by nothing (kept, settable by name)
    float RPM_UNIT_SCALE_SECOND;   // read by nothing (kept, settable by name)
    float RPM_UNIT_SCALE_THIRD;    // read by nothing (kept, settable by name)
    float RPM_UNIT_SCALE_FOURTH;   // read by nothing (kept, settable by name)
    float RPM_UNIT_SCALE_LOAD;     // engine pitch scale while a rear tire touches
    float RPM_UNIT_SCALE_TIRE;     // engine pitch scale while no rear tire touches
    float RPM_UNIT_ACCEL_SCALE;    // rate of engine-speed rise
    float RPM_UNIT_DECEL_SCALE;    // rate of engine-speed fall
    float RPM_UNIT_FLUTTER;        // strength of the engine-speed flutter at the rev limit
    float NITRO_BONUS_MPH;         // top-speed bonus, mph, during nitro
    float NITRO_PEAK_PCT;          // nitro: share below the gear top speed where the push ends
    float NITRO_TRACTION_BONUS;    // grip factor during nitro
    float NITRO_TORQUE_BONUS;      // drive-force factor during nitro
    float NITRO_THRUSTER_FORCE;    // nitro push acceleration (times the body mass)
    float NITRO_PEAK_ACCEL_PCT;    // extra nitro push per ft/s below the nitro peak speed
    float NITRO_LIFT_FORCE;        // nitro lift acceleration while no tire touches (times the body mass)
    float NITRO_HEAVYHIT_TICKS;    // frames of nitro before a heavy hit is armed
    float SMOOTH_LANDING_COS;  // cosine of the angle between the truck's up axis just before touch-down and
                               // the ground normal above which a landing is smooth
    float SMOOTH_LANDING_GAIN; // forward speed, mph, that a landing square to the ground adds (up to five
                               // times it is taken off the speed into the ground)
    float SMOOTH_LANDING_LOSS; // forward speed, mph, that a landing at 90° or more to the ground costs (five
                               // times it is added to the speed into the ground)
    float FFB_LOW_STIFFNESS;   // read by nothing (kept, settable by name)
    float FFB_HIGH_STIFFNESS;  // read by nothing (kept, settable by name)
    float FFB_LOW_DAMPER;      // read by nothing (kept, settable by name)
    float FFB_HIGH_DAMPER;     // read by nothing (kept, settable by name)
    float FFB_IN_AIR_STIFFNESS; // read by nothing (kept, settable by name)
    float FFB_BUMP_FORCE;       // read by nothing (kept, settable by name)
    float FFB_BUMP_MAX;         // read by nothing (kept, settable by name)
    float FFB_TIRE_TUG;         // read by nothing (kept, settable by name)
    float FFB_SLIDE_STIFFNESS;  // read by nothing (kept, settable by name)
    float FFB_SLIDE_MAX;        // read by nothing (kept, settable by name)
    float FFB_STEER_MAX;        // read by nothing (kept, settable by name)
    float FFB_RUMBLE_FORCE;     // read by nothing (kept, settable by name)
    float FFB_CAR_HIT_FORCE;    // read by nothing (kept, settable by name)
    float FFB_CAR_FORCE_MAX;    // read by nothing (kept, settable by name)
    float FFB_IMPACT_DAMPING;   // read by nothing (kept, settable by name)
    float FFB_WALL_TENSION;     // read by nothing (kept, settable by name)
    float FFB_WALL_HIT_FORCE;   // read by nothing (kept, settable by name)
    float WALL_MIN_IMPACT;      // read by nothing (kept, settable by name)
    float WALL_TURN_STRENGTH;   // impact-response tuning (collision responses)
    float WALL_TURN_DECAY;      // read by nothing (kept, settable by name)
    float WALL_IMPACT_DAMAGE;   // impact-response tuning (collision responses)
    float CAR_IMPACT_DAMAGE;    // impact-response tuning (collision responses)
    float CAR_RAMMING_SCALE;    // read by nothing (kept, settable by name)
    float MIN_RAMMING_SCALE;    // read by nothing (kept, settable by name)
    float MIN_IMPACT_RESPONSE;  // read by nothing (kept, settable by name)
    float IMPACT_YAW_DECAY;     // decay of the yaw kick after an impact
    float WALL_INTO_LINEAR;     // impact-response tuning (collision responses)
    float WALL_INTO_ANGULAR;    // impact-response tuning (collision responses)
    float OP_SPEED_MPH;         // over-performance top-speed bonus, mph
    float OP_TRACTION;          // over-performance grip factor
    float OP_TORQUE;            // over-performance drive-force factor
    float OP_CENTER_FORCE;      // read by nothing (kept, settable by name)
    float OP_CENTER_DAMPER;     // read by nothing (kept, settable by name)
    float OP_PS_TORQUE_SCALE;   // over-performance slide drive-force term
    float OP_SLIDE_REDIRECT;    // over-performance slide redirect
    float OP_BOOST_SCALE_DOWN;  // over-performance scaling of booster speed
    float OP_AIR_DRAG;          // over-performance air drag term
    float OP_STRAIGHT_STEER;    // read by nothing (kept, settable by name)
    float OP_GRAVITY;           // over-performance extra gravity
    float SB_TICKS;             // read by nothing (kept, settable by name)
    float SB_MPH_BONUS;         // read by nothing (kept, settable by name)
    float SB_COST_RATIO;        // read by nothing (kept, settable by name)
} TruckPhysData_t;

static_assert(sizeof(TruckPhysData_t) == 880, "a tuning record is 880 bytes");

// The live records, the compiled-in defaults (read-only, the same layout) and a pointer per truck id.
extern TruckPhysData_t Physdata_aTruck[PHYSDATA_NUM_TRUCKS];
extern const TruckPhysData_t Physdata_aDefaultTruck[PHYSDATA_NUM_TRUCKS];
extern TruckPhysData_t* Physdata_apTruckByID[PHYSDATA_NUM_TRUCKS];
// The template of the 213 named fields (tagged-record rows), ended by a row with an empty name.
extern const GameTagTemplateField_t Physdata_aRacerData[PHYSDATA_NUM_FIELDS + 1];

// Game module row: loads the records; returns 1.
int physdata_ModuleInit(void);
// Copies the defaults over the live records and applies each truck's tagged record, whole or not at all.
void physdata_ReadDataFromR2(void);
// The live record of truck id & 0xFF; null for an id outside 0..15.
TruckPhysData_t* physdata_GetDataByID(int id);
