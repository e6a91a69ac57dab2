// Truck generator: the sixteen trucks' archive objects, each from a short description.
//
// Truck generator: the sixteen trucks' archive objects from a short description each (wheels, proportions,
// paints): the models with their low-detail companions, wrecks and paint variants, the animation data with
// the wheels, the sound categories, shadow and flame frames, the truck cameras, the shared tyre, mud and
// flame-trail textures, and the computer drivers' prediction data with the drive that records it.
#pragma once

#include "platform/sys/lowmem.h"
#include "gamecore/physics/physics.h"
#include "tools/meshgen.h"
#include "tools/r2build.h"
#include "tools/r2gen.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/world.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TruckRig_s;

namespace truckgen
{
// Group ids the truck animation knows: wheel n is n x 100, the axles 400 and 500, the body 5096.
constexpr uint16_t kWheelGroupStep = 100;
constexpr uint16_t kFrontAxleGroup = 400;
constexpr uint16_t kRearAxleGroup = 500;
constexpr uint16_t kBodyGroup = 5096;
// Mesh light ids the racers look for: headlights and tail lights.
constexpr uint32_t kHeadlightId = 100;
constexpr uint32_t kTailLightId = 200;
// The flame frames of a truck (the last character of its flame name, 'Z': 36) in three sets of twelve (a
// burst, a loop, a fade; the set's digit is character 9 of a frame's name), and the flame-trail frames.
constexpr int kFlameFrames = 36;
constexpr int kFlameSetFrames = 12;
constexpr int kFlameTrailFrames = 10;

// One wheel at its pivot (model space: x to the side, y up, z ahead); up and down are the suspension's travel
// in feet at suspension -1 and +1.
struct Wheel
{
    float x = 0, y = 0, z = 0;
    float radius = 1, width = 1, up = 0, down = 0;
};

// The animation data's wheels: wheel n (0, 1 front; 1, 2 on +x) posed by its own track.
using Wheels = std::array<Wheel, 4>;

// A colour, each part 0..1.
struct Colour
{
    float r = 1, g = 1, b = 1;
};

// One paint scheme: the body and the trim.
struct Paint
{
    Colour body, trim;
};

// The body's outline: a pickup with a hood, a cab and an open bed; a wagon whose cab runs to the tail; a
// buggy with a roll cage and an engine behind; a hot rod with a blower through the hood.
enum class Style
{
    kPickup,
    kWagon,
    kBuggy,
    kHotRod
};

// Everything one truck's objects are made from.
struct Truck
{
    std::string stem;  // the six characters of its object names
    char id = 'A';     // the letter of its truck cameras
    std::string flame; // three letters of its flame frames' names
    std::string tire;  // its tyre texture, a T name whose character 9 lies in A..J
    std::vector<Paint> paints;
    Wheels wheels{};
    Style style = Style::kPickup;
    float ride = 1.9f;                      // the body's floor above the wheel centres
    float height = 3.0f;                    // the hood and bed above the floor
    float cabFront = 2.0f, cabBack = -2.0f; // the cab's span along z
    float cabHeight = 3.5f;                 // the cab's roof above the hood
    float nose = 0.8f, tail = 0.8f;         // the body beyond the front and rear wheels
    float width = 0;                        // the body's half width; 0: from the wheels' track
    int engine = 0;                         // the engine sound family, 0..2
    uint8_t pitch = 128;                    // the engine's pitch byte
};

// The levels of a model: the full model, its low-detail companion, the wreck.
enum class Level
{
    kFull,
    kLow,
    kWreck
};

// Object names of a truck: the model of a level in a paint (character 9 'P', 'H' or 'D', character 10 the
// paint digit), the animation data of a level ('P' or 'H'), shadow, sound, cameras, flame frame n of set 0.
// "GVV" + stem + the level's letter + the paint digit.
std::string ModelName(const Truck& t, Level level, int paint);
// "XTA" + stem + 'H' for the low level, 'P' for the others, + '0'.
std::string AnimName(const Truck& t, Level level);
// "TVV" + stem + "00".
std::string ShadowName(const Truck& t);
// "DVS" + stem + "10".
std::string SoundName(const Truck& t);
// "D_TRUKCAM_" + the truck's camera letter.
std::string CameraName(const Truck& t);
// The set 0..2 of flame frame 0..35, and the frame's name: character 9 the set, 10 the frame.
int FlameSet(int frame);
// "GVV_" + the truck's flame stem + "FL" + the set digit + the frame's character (0-9, then A-Z).
std::string FlameName(const Truck& t, int frame);
// The tyre texture's blurred companion: character 10 '1' and character 9 moved ten letters on.
std::string BlurredTireName(const std::string& tire);

// The model of a level in a paint: groups with the animation's ids (every level but the wreck), the body's
// spheres followed by the four wheels' (tire order) as its last collision spheres, and head and tail lights
// on the full model. Throws std::invalid_argument for a truck the model cannot be made of.
meshgen::Mesh Model(const Truck& t, Level level, int paint);
// The animation data of a model: an entry per wheel (group index, pivot, radius, half width toward the
// outside, no parts following), with axlesAndBody one per axle and for the body, and a track per wheel with
// its suspension keys.
std::vector<uint8_t> AnimData(const Wheels& wheels, bool axlesAndBody = true);
// The sound categories as tagged records: the engine (three entries), the nitro (its third entry plays), the
// shock table and the impacts, with sample ids of the general engine bank.
r2gen::Tagged Sounds(const Truck& t);
// The three truck cameras (the slam camera over the truck, the chase and the high chase), sized to the truck.
r2gen::Tagged Cameras(const Truck& t);

// Every object of one truck: models of each level and paint, animation data, shadow, sounds, cameras and
// flame frames.
void Write(r2gen::Archive& archive, const Truck& t);
// A tyre texture (pattern 0..3) and its blurred companion.
void WriteTire(r2gen::Archive& archive, const std::string& name, int pattern);
// The mud texture thrown onto the trucks.
void WriteMud(r2gen::Archive& archive, const std::string& name);
// The flame-trail frames: name with its last character '0'..'9'.
void WriteFlameTrail(r2gen::Archive& archive, const std::string& name);

// The computer drivers' prediction data: per speed set, per steering setting (gentle to hard), 180 / step
// samples of where the truck stands in its starting frame (x to the side, z ahead, feet) when its heading
// has turned by (k + 1) x step degrees, and the frames t taken.
struct PredictionSample
{
    float x = 0, z = 0, t = 0;
};
struct Prediction
{
    int32_t step = 10, settings = 0, speeds = 0;
    std::vector<PredictionSample> samples; // speed-major, then setting, then angle
};
// The object name of a model's prediction data: "XVD" in place of its first three characters.
std::string PredictionName(const std::string& modelName);
// The object's bytes: four header words (step, settings, speeds, 0) and the samples. Throws
// std::invalid_argument when step does not divide 180 or the sample count does not match.
std::vector<uint8_t> PredictionData(const Prediction& p);
// Adds the prediction data of the truck whose model (paint 0, full detail) is modelName.
void WritePrediction(r2gen::Archive& archive, const std::string& modelName, const Prediction& p);

// The game's float rules while it lives: rounding toward zero, as the game loop sets it at its start.
class GameRounding
{
  public:
    GameRounding();
    ~GameRounding();
    GameRounding(const GameRounding&) = delete;
    GameRounding& operator=(const GameRounding&) = delete;

  private:
    int m_nMode;
};

// How prediction data is driven: the angle step (degrees, dividing 180), the steering settings per speed,
// the speed sets (ft/s of forward speed held in each), and the speed from which a set is driven under the
// full catch-up boost (0: none), as the computer drivers reach speeds above their trucks' own top speeds.
struct PredictionPlan
{
    int32_t step = 10, settings = 4;
    std::vector<float> speeds;
    float boost = 0;
};
// Drives the rig's truck, started on a flat plane and not released, the way the prediction data records it,
// under the game's float rules: released after settling, brought to each speed going straight and held there,
// then from that moment driven once per steering setting (setting + 1) / settings, holding the speed (the
// sets from plan.boost on with the boost at 1, off before them), until the direction of its travel has turned
// half round; the samples are where it stood in its frame at that moment (x toward the side the steering
// turns it to) and when, each time the direction has turned another step. Throws std::runtime_error when the
// truck does not reach a speed, does not turn half round in two minutes, crashes or spins, or leaves a square
// of side 2 x reach about where it started.
Prediction DrivePrediction(TruckRig_s* rig, const PredictionPlan& plan, float reach);

// The drives in the builder ------------------------------------------------------------------------------

// A temporary folder, removed with everything in it.
class ScratchFolder
{
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    // The scratch folder's host path.
    const std::string& path() const
    {
        return m_path;
    }

  private:
    std::string m_path;
};

// The engine for drives in the builder: its memory and the object loader on a scratch archive in the folder
// (as drive C: of a root there), a world attached with the tuning records, the default surfaces and the
// wheels' ground types, 30 frames a second. Everything goes back at the end, the root folder too when there
// was one. The engine's memory is arenaBytes.
class DriveEngine
{
  public:
    explicit DriveEngine(const ScratchFolder& folder, unsigned arenaBytes = 8u << 20);
    ~DriveEngine();
    DriveEngine(const DriveEngine&) = delete;
    DriveEngine& operator=(const DriveEngine&) = delete;
    // Where the scratch archive is written in the folder, before Open or Start.
    static std::string ArchivePath(const ScratchFolder& folder);
    // Opens the scratch archive. Throws std::runtime_error when it cannot be read.
    void Open();
    // Opens it and attaches a flat plane 20000 ft about the origin every way.
    void Start();
    // Attaches block (loaded from the open archive) and readies it for trucks. Throws std::runtime_error when
    // there is none or it does not attach.
    void Attach(WorldBlock_t* block);

  private:
    LowVector<unsigned char> m_arena;
    LowVector<uint32_t> m_plane;
    std::string m_root;
    bool m_bAttached = false;
};

// The row of the game's truck table whose model is name; -1 when none.
int TruckOfModel(const std::string& name);
// Copies the object into the scratch archive; its references to objects not copied before it stay
// unresolved (the drives load no textures).
void CopyObject(r2gen::Archive& from, r2gen::Archive& to, const std::string& name);
// The wheel data the truck's racer hands the physics: the animation object parsed over the model; 0 when it
// does not load or lacks a wheel.
int WheelsOf(const char* animName, Mesh3d_t* model, TruckWheelInfo_t* out);

// The archive builder's entries: "truck STEM ...", "trucktire NAME pattern=N", "truckmud NAME",
// "flametrail NAME".
// A truck's objects (Write) from its head line's proportions, paints and wheel lines; throws DescError.
void MakeTruck(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles& files);
// The tyre texture named (11 characters) and its blurred companion (WriteTire); throws DescError on body
// lines, a pattern above 3 or a name whose character 9 lies outside A-J.
void MakeTire(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles& files);
// The mud texture (WriteMud) named (11 characters); throws DescError on parameters or body.
void MakeMud(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles& files);
// The flame-trail frames (WriteFlameTrail) named (11 characters); throws DescError on parameters or body.
void MakeFlameTrail(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles& files);
// "predictions XVD step=N settings=N speeds=V,.. [boost=V]", a body line per truck model of the game's truck
// table: the prediction data of each truck, driven with the game's physics on a flat plane of ground type 0
// as DrivePrediction says. The truck is set up the way its racer sets it up, from what the archive holds so
// far: its tuning record (or the built-in one), its model's bounds, the wheels of its animation data and the
// default surfaces ("D_TSURFACE0"), all read with the game's own readers from a copy of them in a temporary
// archive. Trucks with the same model bounds, wheels and tuning share one drive. It starts the engine's
// memory, loader and world on an arena of its own, so the game cannot be running in the same process.
void MakePredictions(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles& files);
// The wheel line "wheel N X Y Z radius= width= up= down=" into wheels (each of 0-3 once).
void ParseWheel(const r2gen::DescLine& line, Wheels& wheels, std::array<bool, 4>& seen);
} // namespace truckgen
