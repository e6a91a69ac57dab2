// Truck generator, the computer drivers' prediction data recorded by driving each truck on a plane.
//
// Truck generator, the computer drivers' prediction data: each truck driven by the game's physics on a flat
// plane at fixed speeds and steering settings, its path sampled every step degrees of its direction of
// travel.
#include "tools/truckgen.h"

#include "vornt/base/xmath.h"
#include "gamecore/physics/physics.h"
#include "gamecore/track/tranim.h"
#include "gamecore/track/trucks.h"
#include "platform/fs/fs.h"
#include "tools/truckrig.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace truckgen
{
namespace
{
constexpr int kSettleFrames = 10;      // frames standing at the start before the release
constexpr int kHoldFrames = 10;        // frames held on a speed, going straight, before the turns start
constexpr int kSpeedFrames = 900;      // frames to reach a speed within kSpeedShare of it
constexpr float kSpeedShare = 0.01f;   // how near the speed must come
constexpr int kTurnFrames = 3600;      // frames to turn half round
constexpr float kDegrees = 57.29578f;  // per radian
constexpr float kPlaneHalf = 60000.0f; // the plane reaches this far from the origin in x and z
constexpr float kReach = 57000.0f;     // the truck stays this near the origin
constexpr float kStartHeight = 10.0f;  // the truck is set down from this high
constexpr const char* kSurfaces = "D_TSURFACE0";
constexpr const char* kArchiveName = "PREDICT.R2";
constexpr uint32_t kCrashFlags =
    PHYSICS_FLAG_CRASH | PHYSICS_FLAG_ROLL | PHYSICS_FLAG_SPIN_OUT | PHYSICS_FLAG_WRONG_WAY_SPIN;

// The truck's direction of travel, unit (x, z) of its body's velocity; fallback when it stands still.
Vec2_t TravelDirection(const TruckRig_t* rig, const Vec2_t& fallback)
{
    const Vec3_t* v = &rig->Car.Body.LinearVelocity_WS;
    Vec2_t d = {{v->p[0], v->p[2]}};
    float n = std::sqrt(d.p[0] * d.p[0] + d.p[1] * d.p[1]);
    if (!(n > 0.0f))
        return fallback;
    return {{d.p[0] / n, d.p[1] / n}};
}

// One frame of the cruise driver at speed with wheel; throws when the truck crashed or wandered off.
void CruiseFrame(TruckRig_t* rig, float speed, float wheel, float reach)
{
    truckrig_Cruise(rig, speed, wheel);
    glcount_Advance(1, 0);
    truckrig_Frame(rig);
    if (rig->Car.nFlags & kCrashFlags)
        throw std::runtime_error("the truck crashed or spun");
    const Vec3_t* p = &rig->Ob.Orient.Pos;
    if (!(std::fabs(p->p[0]) < reach && std::fabs(p->p[2]) < reach))
        throw std::runtime_error("the truck left the plane");
}

// Drives the truck straight on until it runs at speed; frames counts the frames driven so far.
void OnSpeed(TruckRig_t* rig, float speed, float reach, int& frames)
{
    while (std::fabs(rig->Car.fSpeed - speed) > kSpeedShare * speed)
    {
        if (++frames > kSpeedFrames)
            throw std::runtime_error("the truck does not reach " + std::to_string((int)speed) + " ft/s");
        CruiseFrame(rig, speed, 0.0f, reach);
    }
}

// Brings the truck to speed going straight, holds it there a while, and ends at a moment it runs at speed
// (the engine's pull comes and goes a little about it).
void ReachSpeed(TruckRig_t* rig, float speed, float reach)
{
    int frames = 0;
    OnSpeed(rig, speed, reach, frames);
    for (int i = 0; i < kHoldFrames; i++)
        CruiseFrame(rig, speed, 0.0f, reach);
    OnSpeed(rig, speed, reach, frames);
}

// One steering setting from the saved moment: the samples of one turn half round, appended to out.
void Turn(TruckRig_t* rig, const TruckRigState_t& start, float speed, float wheel, int step, float reach,
          std::vector<PredictionSample>& out)
{
    truckrig_Restore(rig, &start);
    const Vec3_t origin = rig->Ob.Orient.Pos;
    const Vec2_t ahead = TravelDirection(rig, rig->Car.Facing);
    Vec2_t dir = ahead;
    float turned = 0, lastX = 0, lastZ = 0;
    const int samples = 180 / step;
    int k = 0;
    for (int frame = 1; k < samples; frame++)
    {
        if (frame > kTurnFrames)
            throw std::runtime_error("the truck does not turn half round at " + std::to_string((int)speed) +
                                     " ft/s, steering " + std::to_string(wheel));
        CruiseFrame(rig, speed, wheel, reach);
        Vec2_t now = TravelDirection(rig, dir);
        // Turning toward the right of the last direction, (z, -x), counts up.
        float side = now.p[0] * dir.p[1] - now.p[1] * dir.p[0];
        float along = now.p[0] * dir.p[0] + now.p[1] * dir.p[1];
        float next = turned + xmath_atan2f(side, along) * kDegrees;
        float dx = rig->Ob.Orient.Pos.p[0] - origin.p[0], dz = rig->Ob.Orient.Pos.p[2] - origin.p[2];
        float x = dx * ahead.p[1] - dz * ahead.p[0], z = dx * ahead.p[0] + dz * ahead.p[1];
        for (; k < samples && next >= (float)((k + 1) * step); k++)
        {
            float f = ((float)((k + 1) * step) - turned) / (next - turned);
            out.push_back({lastX + f * (x - lastX), lastZ + f * (z - lastZ), (float)(frame - 1) + f});
        }
        turned = next, lastX = x, lastZ = z, dir = now;
    }
}

// What a truck's drive depends on besides the plan: its tuning (from gravity on), wheels and model bounds.
std::vector<uint8_t> DriveKey(const TruckPhysData_t* d, const TruckWheelInfo_t& wheels, const Mesh3d_t* model)
{
    const size_t from = offsetof(TruckPhysData_t, GRAVITY_FPS);
    std::vector<uint8_t> key((const uint8_t*)d + from, (const uint8_t*)d + sizeof *d);
    const uint8_t* w = (const uint8_t*)&wheels;
    key.insert(key.end(), w, w + sizeof wheels);
    const uint8_t* b = (const uint8_t*)&model->Bound;
    key.insert(key.end(), b, b + sizeof model->Bound);
    return key;
}
} // namespace

ScratchFolder::ScratchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "r2build-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

DriveEngine::DriveEngine(const ScratchFolder& folder, unsigned arenaBytes)
    : m_arena(arenaBytes), m_root(plat_FsRoot())
{
    if (plat_FsSetRoot(folder.path().c_str()) != 0)
        throw std::runtime_error("cannot set the root folder");
    truckrig_StartEngine(m_arena);
}

void DriveEngine::Open()
{
    if (r2file_OpenForRead((std::string("c:\\") + kArchiveName).c_str()) != 0)
        throw std::runtime_error("cannot read the scratch archive");
}

void DriveEngine::Start()
{
    Open();
    Attach(truckrig_MakePlane(m_plane, kPlaneHalf));
}

void DriveEngine::Attach(WorldBlock_t* block)
{
    if (!block || !world_Attach(block))
        throw std::runtime_error("cannot attach the world");
    m_bAttached = true;
    truckrig_ReadyWorld(block);
    glcount_Set(10);
}

DriveEngine::~DriveEngine()
{
    if (m_bAttached)
        world_Deattach();
    r2file_Close();
    obsys_Reset();
    // The root folder before, unless there was none (or it has gone): setting one makes its folders.
    std::error_code ec;
    if (!m_root.empty() && std::filesystem::is_directory(m_root, ec))
        plat_FsSetRoot(m_root.c_str());
}

std::string DriveEngine::ArchivePath(const ScratchFolder& folder)
{
    return folder.path() + "/c/" + kArchiveName;
}

int TruckOfModel(const std::string& name)
{
    for (int t = 0; t < TRUCKS_NUM_TRUCKS; t++)
        if (r2gen::Upper(Trucks_aInfo[t].pszTruckObName) == name)
            return t;
    return -1;
}

void CopyObject(r2gen::Archive& from, r2gen::Archive& to, const std::string& name)
{
    const r2gen::Object* o = from.find(name);
    if (!o || to.find(name))
        return;
    r2gen::Object& c = to.object(name, o->data);
    c.text = o->text;
    c.special = o->special;
    c.refs = o->refs;
    for (r2gen::Ref& r : c.refs)
        r.missing = !r.name.empty() && !to.find(r.name);
}

int WheelsOf(const char* animName, Mesh3d_t* model, TruckWheelInfo_t* out)
{
    std::string name = r2gen::Upper(animName);
    void* data = obsys_Load(name.c_str());
    TruckAnim_t* anim =
        data ? tranim_ParseLevel(data, obsys_GetObjectSize(name.c_str()), model, name[9]) : nullptr;
    for (int w = 0; anim && w < TRANIM_NUM_WHEELS; w++)
        if (!tranim_GetWheelInfo(anim, w))
            return 0;
    if (anim)
        tranim_SetPhysicsInfo(anim, out, model);
    return anim != nullptr;
}

GameRounding::GameRounding() : m_nMode(fegetround())
{
    fesetround(FE_TOWARDZERO);
}

GameRounding::~GameRounding()
{
    fesetround(m_nMode);
}

Prediction DrivePrediction(TruckRig_t* rig, const PredictionPlan& plan, float reach)
{
    GameRounding rounding;
    Prediction p;
    p.step = plan.step;
    p.settings = plan.settings;
    p.speeds = (int32_t)plan.speeds.size();
    for (int i = 0; i < kSettleFrames; i++)
    {
        glcount_Advance(1, 0);
        truckrig_Frame(rig);
    }
    truckrig_Release(rig);
    TruckRigState_t start;
    for (float speed : plan.speeds)
    {
        rig->fBoost = plan.boost > 0 && speed >= plan.boost ? 1.0f : 0.0f;
        ReachSpeed(rig, speed, reach);
        truckrig_Save(rig, &start);
        for (int s = 0; s < plan.settings; s++)
            Turn(rig, start, speed, (float)(s + 1) / (float)plan.settings, plan.step, reach, p.samples);
        // The next speed is reached going straight on from here.
        truckrig_Restore(rig, &start);
    }
    rig->fBoost = 0;
    return p;
}

void MakePredictions(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles&)
{
    const std::string& where = e.head.where;
    if (e.name() != "XVD")
        throw r2gen::DescError(where, "prediction data is named XVD and the rest of its model's name");
    r2gen::Params params(e.head, 2);
    PredictionPlan plan;
    plan.step = (int32_t)params.integer("step", (uint32_t)plan.step);
    plan.settings = (int32_t)params.integer("settings", (uint32_t)plan.settings);
    for (double v : params.numbers("speeds"))
        plan.speeds.push_back((float)v);
    plan.boost = (float)params.number("boost", 0);
    params.finish();
    if (plan.step < 1 || plan.step > 180 || 180 % plan.step != 0 || plan.settings < 1 || plan.settings > 32)
        throw r2gen::DescError(where, "step divides 180 degrees and settings is 1-32");
    if (plan.speeds.empty() || plan.speeds.size() > 8 ||
        std::any_of(plan.speeds.begin(), plan.speeds.end(), [](float v) { return !(v >= 50 && v <= 1000); }))
        throw r2gen::DescError(where, "speeds are 1-8 speeds of 50-1000 ft/s");
    if (!(plan.boost == 0 || (plan.boost >= 50 && plan.boost <= 1000)))
        throw r2gen::DescError(where, "boost is a speed of 50-1000 ft/s");
    if (!archive.find(kSurfaces))
        throw r2gen::DescError(where, std::string("the default surfaces ") + kSurfaces + " come first");

    // The trucks, and the scratch archive of what their drives read.
    struct Row
    {
        std::string model, where;
        int truck;
    };
    std::vector<Row> rows;
    r2gen::Archive scratch;
    CopyObject(archive, scratch, kSurfaces);
    for (int t = 0; t < PHYSDATA_NUM_TRUCKS; t++)
        CopyObject(archive, scratch, Physdata_aDefaultTruck[t].szTagName);
    for (const r2gen::DescLine& l : e.body)
    {
        const std::string model = l.words.size() == 1 ? r2gen::Upper(l.words[0]) : "";
        const int truck = TruckOfModel(model);
        if (truck < 0)
            throw r2gen::DescError(l.where, "a line names the model of a truck of the truck table");
        const std::string anim = r2gen::Upper(Trucks_aInfo[truck].pszAnimName);
        if (!archive.find(model) || !archive.find(anim))
            throw r2gen::DescError(l.where, "the truck's model and animation data come first");
        CopyObject(archive, scratch, model);
        CopyObject(archive, scratch, anim);
        rows.push_back({model, l.where, truck});
    }
    if (rows.empty())
        throw r2gen::DescError(where, "no trucks named");

    ScratchFolder folder;
    DriveEngine engine(folder);
    scratch.write(DriveEngine::ArchivePath(folder));
    engine.Start();
    std::map<std::vector<uint8_t>, Prediction> driven;
    for (const Row& r : rows)
    {
        const unsigned mark = obsys_StartFrame();
        // The model as the truck's racer loads it: without textures or its low-detail companion.
        obsys_SetSpecialMode(1, 1);
        Mesh3d_t* model = (Mesh3d_t*)obsys_Load(r.model.c_str());
        obsys_SetSpecialMode(0, 0);
        TruckWheelInfo_t wheels;
        if (!model || !WheelsOf(Trucks_aInfo[r.truck].pszAnimName, model, &wheels))
            throw r2gen::DescError(r.where, "the truck's model or wheels do not load");
        const std::vector<uint8_t> key = DriveKey(physdata_GetDataByID(r.truck), wheels, model);
        auto found = driven.find(key);
        if (found == driven.end())
        {
            GameRounding rounding; // the set-up too, as the racers' at a race's launch
            LowBox<TruckRig_t> rig;
            const Vec3_t at = {{0, kStartHeight, 0}};
            if (!truckrig_StartModel(rig.get(), model, r.truck, &at, 0, &wheels))
                throw r2gen::DescError(r.where, "the truck cannot be set up on the plane");
            try
            {
                found = driven.emplace(key, DrivePrediction(rig.get(), plan, kReach)).first;
            }
            catch (const std::runtime_error& x)
            {
                truckrig_Stop(rig.get());
                throw r2gen::DescError(r.where, x.what());
            }
            truckrig_Stop(rig.get());
        }
        obsys_ReleaseFrame(mark);
        WritePrediction(archive, r.model, found->second);
    }
}
} // namespace truckgen
