// Tests of truck tuning records.
//
// Truck tuning records: the template covers every field once inside the record, the compiled-in defaults
// are the table below, and a truck's tagged record overrides by name, whole or not at all.
#include "gamecore/physics/physdata.h"

#include "tools/r2gen.h"
#include "vornt/tests/archive_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace
{
using r2gen::Archive;
using r2gen::Tagged;

// The tuning fields in record order with their standard values and, where trucks 1 and 13 differ, theirs.
struct FieldDefault
{
    // Must match the template's name exactly, since the tests find a field's type and offset
    // through it.
    const char* pszName;
    // One value for a plain field and three for a vector. The number has to agree with the
    // template's type, because the comparison with Values also covers the length.
    std::vector<float> standard;
    std::vector<float> alternative = {}; // empty: as standard
};
// clang-format off
const FieldDefault Defaults[] = {
    {"GRAVITY_FPS", {340.0f}},
    {"MASS", {33000.0f}, {28000.0f}},
    {"STABALIZER", {0.2f, 0.001f, 0.2f}},
    {"MASS_SHIFT_REAR", {0.52f}},
    {"MASS_Y_OFFSET", {9.0f}},
    {"MASS_WIDTH_SCALE", {4.3f}},
    {"MASS_LENGTH_SCALE", {3.7f}},
    {"MASS_HEIGHT_SCALE", {3.7f}},
    {"CUBIC_BRAKE_BIAS", {1.0f}},
    {"AIR_DRAG", {0.5f}},
    {"AIR_DRAG_RAMP_ON", {15.0f}},
    {"AIR_DRAG_RAMP_OFF", {15.0f}},
    {"FRONT_SLIP_DECAY", {0.45f}},
    {"REAR_SLIP_DECAY", {0.6f}},
    {"FRONT_SLIP_RETURN", {0.35f}},
    {"REAR_SLIP_RETURN", {0.6f}},
    {"TIRE_SLIP_THRESHOLD", {0.23f}},
    {"SLIDE_DECAY", {0.75f}},
    {"VISCUOUS_COUPLING", {0.35f}},
    {"FRONT_SKID_WIDTH", {0.67f}},
    {"REAR_SKID_WIDTH", {0.67f}},
    {"TOP_SPEED_MPH", {385.0f}, {415.0f}},
    {"SPEED_TRACTION", {35.0f}},
    {"X_TRACTION_BIAS", {1.0f}},
    {"Z_TRACTION_BIAS", {1.35f}},
    {"BANK_TRACTION_BONUS", {0.4f}},
    {"BANK_SLIDE_REDIRECT", {0.03f}},
    {"MANUAL_MPH_BONUS", {21.0f}},
    {"MANUAL_TORQUE_BONUS", {1.15f}},
    {"DNSHIFT_WTSHIFT_SCALE", {2.0f}},
    {"STEER_FRONT_SHIFT", {0.5f}},
    {"STEER_REAR_SHIFT", {0.15f}},
    {"STEER_DECEL_MAX", {4.0f}},
    {"STEER_ACCEL_MAX", {1.75f}},
    {"STEER_SHIFT_RETURN", {0.025f}},
    {"MAX_WEIGHT_SHIFT", {0.85f}},
    {"WTSHIFT_MAX_FORCE", {575.0f, 125.0f, 450.0f}},
    {"FLY_PITCH_ANGLE", {30.0f}},
    {"NOSE_DIVE_ANGLE", {25.0f}},
    {"FRONT_TIRE_MASS", {750.0f}},
    {"FRONT_SPRING_SCALE", {12.0f}},
    {"FRONT_SPRING_K", {180000.0f}},
    {"FRONT_BODY_DN_DAMPER", {4.0f}},
    {"FRONT_BODY_UP_DAMPER", {2.25f}},
    {"FRONT_TIRE_DAMPER", {0.8f}},
    {"FRONT_GRND_DAMPER", {1.75f}},
    {"FRONT_SLAM_DAMPER", {0.8f}},
    {"FRONT_SHOCK_BIAS", {0.47f}},
    {"FRONT_MAX_TRAVEL", {15.0f}},
    {"FRONT_INERTIA_SCALE", {5.0f}},
    {"FRONT_2NDARY_OFFSET", {9.0f}},
    {"FRONT_DECEL_SCALE", {0.1f}},
    {"REAR_TIRE_MASS", {750.0f}},
    {"REAR_SPRING_SCALE", {12.0f}},
    {"REAR_SPRING_K", {225000.0f}},
    {"REAR_BODY_DN_DAMPER", {4.0f}},
    {"REAR_BODY_UP_DAMPER", {2.25f}},
    {"REAR_TIRE_DAMPER", {0.8f}},
    {"REAR_GRND_DAMPER", {1.76f}},
    {"REAR_SLAM_DAMPER", {0.8f}},
    {"REAR_SHOCK_BIAS", {0.9f}},
    {"REAR_MAX_TRAVEL", {15.0f}},
    {"REAR_INERTIA_SCALE", {4.0f}},
    {"REAR_2NDARY_OFFSET", {9.0f}},
    {"REAR_ACCEL_SCALE", {0.1f}},
    {"DRIVE_ACCEL", {70.0f}},
    {"TOP_SPEED_1ST", {0.3f}},
    {"TOP_SPEED_2ND", {0.55f}},
    {"TOP_SPEED_3RD", {0.81f}},
    {"TOP_SPEED_4TH", {1.0f}},
    {"GEAR_RATIO_1ST", {8.85f}},
    {"GEAR_RATIO_2ND", {5.65f}},
    {"GEAR_RATIO_3RD", {3.85f}},
    {"GEAR_RATIO_4TH", {2.75f}},
    {"REVERSE_RATIO", {1.0f}},
    {"CUBIC_STEER", {0.5f}},
    {"LOW_TURN_RAD", {50.0f}},
    {"HIGH_TURN_RAD", {190.0f}},
    {"STEER_SLIP_DECAY", {0.7f}},
    {"STEER_YAW_FRICTION", {0.85f}},
    {"SLIDE_REDIRECT", {0.0025f}},
    {"COUNTER_STEER", {0.15f}},
    {"THROTTLE_SLIDE_REDIR", {0.0f}},
    {"STEER_MASS_SHIFT_REAR", {0.52f}},
    {"STEER_IN_AIR_SCALE", {0.1f}},
    {"STEER_STRAIGHT_RADIUS", {50.0f}},
    {"POWERSLIDE_YAW_FRICTION", {0.46f}},
    {"POWERSLIDE_YAW", {7500.0f}},
    {"POWERSLIDE_YAW_MIN", {0.0f}},
    {"POWERSLIDE_MAX_YAW", {1500.0f}},
    {"NORMAL_MIN_YAW", {50.0f}},
    {"NORMAL_MIN_SLIP", {0.15f}},
    {"POWERSLIDE_TICKS", {30.0f}},
    {"POWERSLIDE_MIN_TICKS", {10.0f}},
    {"POWERSLIDE_REDIRECT", {0.005f}},
    {"POWERSLIDE_PULL", {0.06f}},
    {"POWERSLIDE_TORQUE_SCALE", {1.9f}},
    {"POWERSLIDE_SPEED_SCALE", {0.8f}},
    {"POWERSLIDE_TURN_FACTOR", {0.3f}},
    {"POWERSLIDE_TRACTION", {3.5f}},
    {"POWERSLIDE_X_TRACTION", {1.4f}},
    {"POWERSLIDE_DRV_TRQ_YAW", {0.05f}},
    {"POWERSLIDE_DRAG_1ST", {112.0f}},
    {"POWERSLIDE_DRAG_2ND", {96.0f}},
    {"POWERSLIDE_DRAG_3RD", {80.0f}},
    {"POWERSLIDE_DRAG_4TH", {70.0f}},
    {"BRAKE_FORCE", {150.0f}},
    {"ENGINE_DRAG", {30.0f}},
    {"ENGINE_INERTIA_SCALE", {0.72f}},
    {"STABALIZER_ROLL_MIN", {0.0f}},
    {"STABALIZER_ROLL_MAX", {0.2f}},
    {"STABALIZER_PITCH_MIN", {0.0f}},
    {"STABALIZER_PITCH_MAX", {0.2f}},
    {"UP_SLOPE_SCALE", {0.7f}},
    {"BOOST_GUIDE_EFFECT", {0.85f}},
    {"TURN_OVER_SCALE", {2.0f}},
    {"PATH_CENTER_FORCE", {250.0f}},
    {"PATH_CENTER_DAMPER", {250.0f}},
    {"RPM_UNIT_PITCH_0K", {0.0f}},
    {"RPM_UNIT_PITCH_05K", {0.05f}},
    {"RPM_UNIT_PITCH_1K", {0.1f}},
    {"RPM_UNIT_PITCH_15K", {0.15f}},
    {"RPM_UNIT_PITCH_2K", {0.2f}},
    {"RPM_UNIT_PITCH_25K", {0.25f}},
    {"RPM_UNIT_PITCH_3K", {0.3f}},
    {"RPM_UNIT_PITCH_35K", {0.35f}},
    {"RPM_UNIT_PITCH_4K", {0.4f}},
    {"RPM_UNIT_PITCH_45K", {0.45f}},
    {"RPM_UNIT_PITCH_5K", {0.5f}},
    {"RPM_UNIT_PITCH_55K", {0.55f}},
    {"RPM_UNIT_PITCH_6K", {0.6f}},
    {"RPM_UNIT_PITCH_65K", {0.65f}},
    {"RPM_UNIT_PITCH_7K", {0.7f}},
    {"RPM_UNIT_PITCH_75K", {0.75f}},
    {"RPM_UNIT_PITCH_8K", {0.8f}},
    {"RPM_UNIT_PITCH_85K", {0.85f}},
    {"RPM_UNIT_PITCH_9K", {0.9f}},
    {"RPM_UNIT_PITCH_95K", {0.95f}},
    {"RPM_UNIT_PITCH_10K", {1.0f}},
    {"RPM_UNIT_OVERREV_1K", {1.0f}},
    {"RPM_UNIT_OVERREV_2K", {1.0f}},
    {"RPM_UNIT_OVERREV_3K", {1.0f}},
    {"RPM_UNIT_OVERREV_4K", {1.0f}},
    {"RPM_UNIT_OVERREV_5K", {1.0f}},
    {"RPM_UNIT_OVERREV_6K", {1.0f}},
    {"RPM_UNIT_OVERREV_7K", {1.0f}},
    {"RPM_UNIT_OVERREV_8K", {1.0f}},
    {"RPM_UNIT_OVERREV_9K", {1.0f}},
    {"RPM_UNIT_OVERREV_10K", {1.0f}},
    {"RPM_DELTA_ON_SLOPE", {0.1f}},
    {"RPM_UNIT_SCALE_FIRST", {1.0f}},
    {"RPM_UNIT_SCALE_SECOND", {0.98f}},
    {"RPM_UNIT_SCALE_THIRD", {0.96f}},
    {"RPM_UNIT_SCALE_FOURTH", {0.94f}},
    {"RPM_UNIT_SCALE_LOAD", {0.9f}},
    {"RPM_UNIT_SCALE_TIRE", {0.96f}},
    {"RPM_UNIT_ACCEL_SCALE", {0.25f}},
    {"RPM_UNIT_DECEL_SCALE", {0.25f}},
    {"RPM_UNIT_FLUTTER", {0.4f}},
    {"NITRO_BONUS_MPH", {15.0f}},
    {"NITRO_PEAK_PCT", {0.33f}},
    {"NITRO_TRACTION_BONUS", {1.15f}},
    {"NITRO_TORQUE_BONUS", {1.15f}},
    {"NITRO_THRUSTER_FORCE", {100.0f}},
    {"NITRO_PEAK_ACCEL_PCT", {0.5f}},
    {"NITRO_LIFT_FORCE", {250.0f}},
    {"NITRO_HEAVYHIT_TICKS", {30.0f}},
    {"SMOOTH_LANDING_COS", {0.9659f}},
    {"SMOOTH_LANDING_GAIN", {21.0f}},
    {"SMOOTH_LANDING_LOSS", {21.0f}},
    {"FFB_LOW_STIFFNESS", {0.75f}},
    {"FFB_HIGH_STIFFNESS", {1.7f}, {1.75f}},
    {"FFB_LOW_DAMPER", {1.5f}},
    {"FFB_HIGH_DAMPER", {2.6f}, {2.8f}},
    {"FFB_IN_AIR_STIFFNESS", {0.25f}},
    {"FFB_BUMP_FORCE", {2.0f}, {2.15f}},
    {"FFB_BUMP_MAX", {0.4f}, {0.8f}},
    {"FFB_TIRE_TUG", {0.2f}},
    {"FFB_SLIDE_STIFFNESS", {2.0f}},
    {"FFB_SLIDE_MAX", {1.0f}},
    {"FFB_STEER_MAX", {0.8f}},
    {"FFB_RUMBLE_FORCE", {0.1f}},
    {"FFB_CAR_HIT_FORCE", {1.45f}, {1.7f}},
    {"FFB_CAR_FORCE_MAX", {0.65f}, {0.8f}},
    {"FFB_IMPACT_DAMPING", {0.5f}},
    {"FFB_WALL_TENSION", {0.5f}},
    {"FFB_WALL_HIT_FORCE", {1.2f}, {1.5f}},
    {"WALL_MIN_IMPACT", {150.0f}, {200.0f}},
    {"WALL_TURN_STRENGTH", {1.5f}, {0.75f}},
    {"WALL_TURN_DECAY", {0.05f}, {0.04f}},
    {"WALL_IMPACT_DAMAGE", {15.0f}},
    {"CAR_IMPACT_DAMAGE", {15.0f}},
    {"CAR_RAMMING_SCALE", {0.7f}, {0.6f}},
    {"MIN_RAMMING_SCALE", {0.7f}, {0.8f}},
    {"MIN_IMPACT_RESPONSE", {0.65f}, {0.8f}},
    {"IMPACT_YAW_DECAY", {0.7f}, {0.6f}},
    {"WALL_INTO_LINEAR", {0.5f}},
    {"WALL_INTO_ANGULAR", {0.75f}},
    {"OP_SPEED_MPH", {150.0f}},
    {"OP_TRACTION", {2.0f}},
    {"OP_TORQUE", {2.0f}},
    {"OP_CENTER_FORCE", {250.0f}},
    {"OP_CENTER_DAMPER", {250.0f}},
    {"OP_PS_TORQUE_SCALE", {2.0f}},
    {"OP_SLIDE_REDIRECT", {0.002f}},
    {"OP_BOOST_SCALE_DOWN", {1.0f}},
    {"OP_AIR_DRAG", {2.5f}},
    {"OP_STRAIGHT_STEER", {50.0f}},
    {"OP_GRAVITY", {50.0f}},
    {"SB_TICKS", {15.0f}},
    {"SB_MPH_BONUS", {90.0f}},
    {"SB_COST_RATIO", {1.5f}},
};
// clang-format on

const GameTagTemplateField_t* Row(const std::string& name)
{
    // The table has no count of its own here: a row with an empty name ends it.
    for (const GameTagTemplateField_t* row = Physdata_aRacerData; row->szName[0]; row++)
        if (name == row->szName)
            return row;
    // Values and the type checks use the result directly, so they may only be given names that the
    // template has.
    return nullptr;
}

std::vector<float> Values(const TruckPhysData_t& d, const std::string& name)
{
    const GameTagTemplateField_t* row = Row(name);
    // Everything but a vector is read as a single float. That does not fit TRUCK_ID, which is one
    // byte, so Differences compares it on its own.
    std::vector<float> v(row->nType == GAMETAG_TYPE_VEC3 ? 3 : 1);
    // Reads the field through the template's offset rather than by member name, so a wrong offset
    // in the template makes the value tests fail too. STABALIZER, for example, copies 12 bytes
    // into three floats.
    memcpy(v.data(), (const char*)&d + row->nOffset, 4 * v.size());
    return v;
}

// The field names of a record that differ between two records (TRUCK_ID included).
std::vector<std::string> Differences(const TruckPhysData_t& a, const TruckPhysData_t& b)
{
    // The names come out with TRUCK_ID first and then in the order of Defaults, not in the order
    // an override names them. Expected lists have to follow that order.
    std::vector<std::string> names;
    if (a.TRUCK_ID != b.TRUCK_ID)
        names.push_back("TRUCK_ID");
    for (const FieldDefault& f : Defaults)
        if (Values(a, f.pszName) != Values(b, f.pszName))
            names.push_back(f.pszName);
    return names;
}

TEST(PhysdataTemplate, CoversEveryFieldOnceInRecordOrderInsideTheRecord)
{
    std::vector<std::string> names;
    std::vector<std::pair<unsigned, unsigned>> spans; // offset, bytes
    // Declared outside the loop because its final position is checked below: it must stop exactly
    // on the end row.
    const GameTagTemplateField_t* row = Physdata_aRacerData;
    for (; row->szName[0]; row++)
    {
        names.push_back(row->szName);
        // Bytes taken up in the record, not in the archive: 12 for three floats, 4 for one, and 1
        // for TRUCK_ID, an integer stored as a single byte.
        unsigned bytes = row->nType == GAMETAG_TYPE_VEC3 ? 12 : row->nType == GAMETAG_TYPE_FLOAT ? 4 : 1;
        spans.push_back({row->nOffset, bytes});
        EXPECT_LE(row->nOffset + bytes, sizeof(TruckPhysData_t)) << row->szName;
        // Vectors count as float storage too; TRUCK_ID is the only row that is stored differently.
        EXPECT_EQ(row->nStore, std::string(row->szName) == "TRUCK_ID" ? GAMETAG_STORE_U8 : GAMETAG_STORE_F32);
    }
    // The count includes TRUCK_ID but not the end row, so it is one more than the number of rows
    // in Defaults.
    EXPECT_EQ(PHYSDATA_NUM_FIELDS, (int)names.size());
    EXPECT_EQ(row, &Physdata_aRacerData[PHYSDATA_NUM_FIELDS]) << "the end row closes the table";

    // Record order, but for STEER_REAR_SHIFT ahead of STEER_FRONT_SHIFT.
    std::vector<std::string> expected = {"TRUCK_ID"};
    for (const FieldDefault& f : Defaults)
        expected.push_back(f.pszName);
    auto front = std::find(expected.begin(), expected.end(), "STEER_FRONT_SHIFT");
    // The swap relies on the two rows being neighbors in Defaults, front before rear. Moving
    // either of them there would exchange the wrong pair.
    std::iter_swap(front, front + 1);
    EXPECT_EQ(expected, names);
    EXPECT_EQ(GAMETAG_TYPE_INT, Row("TRUCK_ID")->nType);
    EXPECT_EQ(0u, Row("TRUCK_ID")->nOffset);
    for (const char* vec : {"STABALIZER", "WTSHIFT_MAX_FORCE"})
        EXPECT_EQ(GAMETAG_TYPE_VEC3, Row(vec)->nType);

    // The fields tile the record after its 16-byte head without gaps or overlaps.
    std::sort(spans.begin(), spans.end());
    // The first 16 bytes hold TRUCK_ID and the rest of the head, of which the template covers only
    // TRUCK_ID. The tuning values start right behind them.
    unsigned next = 16;
    // After sorting, entry 0 is TRUCK_ID at offset 0, which lies in the head, so the walk begins
    // with entry 1.
    for (size_t i = 1; i < spans.size(); i++)
    {
        // Each field must begin where the one before it ended: a 4-byte field at 16 calls for the
        // next at 20, and a vector at 24 for the next at 36. A larger offset would be a gap, a
        // smaller one an overlap.
        EXPECT_EQ(next, spans[i].first);
        next = spans[i].first + spans[i].second;
    }
    // The last field ends the record, so a member added to the structure without a template row
    // fails here, or in the loop above.
    EXPECT_EQ(sizeof(TruckPhysData_t), next);
}

TEST(PhysdataDefaults, EveryRecordHoldsTheTableAndTrucks1And13TheirOwnValues)
{
    std::set<std::string> names;
    for (int i = 0; i < PHYSDATA_NUM_TRUCKS; i++)
    {
        const TruckPhysData_t& d = Physdata_aDefaultTruck[i];
        bool alternative = i == 1 || i == 13;
        // The index and the id agree in the defaults, and the lookup by id relies on this order.
        EXPECT_EQ(i, d.TRUCK_ID);
        EXPECT_EQ(1, d.bReadTag);
        // The length is bounded by the array, so a name that fills it without a terminator is not
        // read past its end.
        std::string tag(d.szTagName, strnlen(d.szTagName, sizeof d.szTagName));
        // The 11 characters are the prefix of 3, a middle part of 6 that differs between trucks,
        // and the ending of 2 that starts at index 9.
        EXPECT_EQ(11u, tag.size());
        EXPECT_EQ("DVP", tag.substr(0, 3));
        EXPECT_EQ("P0", tag.substr(9));
        names.insert(tag);
        int different = 0;
        for (const FieldDefault& f : Defaults)
        {
            // Trucks 1 and 13 use their own value only where the table gives one; in the other
            // rows they share the standard value.
            bool own = alternative && !f.alternative.empty();
            // Counts the table's rows with a second value whichever truck is being looked at, so
            // the check for 16 below guards the table itself against a lost or added entry.
            different += !f.alternative.empty();
            EXPECT_EQ(own ? f.alternative : f.standard, Values(d, f.pszName)) << i << " " << f.pszName;
        }
        EXPECT_EQ(16, different);
    }
    // Sixteen trucks but fifteen names, because trucks 10 and 11 use the same one. An override
    // stored under that name therefore reaches both.
    EXPECT_EQ(15u, names.size());
    EXPECT_STREQ(Physdata_aDefaultTruck[10].szTagName, Physdata_aDefaultTruck[11].szTagName);
}

class Physdata : public ArchiveTest
{
  protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        // Fills the working records with a pattern that is no valid tuning, so a record the init
        // fails to write can't pass for a loaded one.
        memset(Physdata_aTruck, 0xA5, sizeof Physdata_aTruck);
    }
    // Opens an archive of the given tuning records and loads the records.
    void Load(const std::vector<std::pair<std::string, Tagged>>& records)
    {
        // A test that loads more than once has to call r2file_Close between the calls, as the
        // loops below do.
        Archive a;
        for (const auto& [name, t] : records)
            a.tagged(name, t);
        ASSERT_EQ(0, Open(a));
        // Taken after the archive is open and before the init, so the comparison covers just what
        // loading the records leaves behind.
        char* end = ObjectEnd();
        // The init reports success for missing, damaged and unusable records alike: a truck then
        // runs on its defaults, and the caller sees no error.
        EXPECT_EQ(1, physdata_ModuleInit());
        EXPECT_EQ(end, ObjectEnd()) << "the records are dropped again";
    }
    static const char* Tag(int truck)
    {
        // Taken from the defaults, since these names are the keys under which the init looks for
        // overrides.
        return Physdata_aDefaultTruck[truck].szTagName;
    }
};

TEST_F(Physdata, WithoutTaggedRecordsEveryTruckRunsOnItsDefaults)
{
    Load({});
    // Compares the whole records, head included, so the copy must also carry over the id, the name
    // and the flag.
    EXPECT_EQ(0, memcmp(Physdata_aTruck, Physdata_aDefaultTruck, sizeof Physdata_aTruck));
    for (int i = 0; i < PHYSDATA_NUM_TRUCKS; i++)
        EXPECT_EQ(&Physdata_aTruck[i], Physdata_apTruckByID[i]);
}

TEST_F(Physdata, AnOverrideChangesExactlyTheFieldsItNames)
{
    struct Case
    {
        Tagged record;
        // In the order in which Differences lists the names. It stays empty where the override
        // repeats the default, as with OP_GRAVITY at 50.
        std::vector<std::string> changed;
    } cases[] = {
        {Tagged().record().f("TOP_SPEED_MPH", 400), {"TOP_SPEED_MPH"}},
        {Tagged().f("STEER_FRONT_SHIFT", 0.25f).f("STEER_REAR_SHIFT", 0.5f),
         {"STEER_FRONT_SHIFT", "STEER_REAR_SHIFT"}},
        {Tagged().vec3("WTSHIFT_MAX_FORCE", 1, 2, 3).f("SB_COST_RATIO", 2),
         {"WTSHIFT_MAX_FORCE", "SB_COST_RATIO"}},
        {Tagged().i("TRUCK_ID", 0x107), {"TRUCK_ID"}},               // one byte stored
        {Tagged().f("NO_SUCH_FIELD", 1).f("MASS", 31000), {"MASS"}}, // an unknown key is skipped
        {Tagged().f("OP_GRAVITY", 50), {}},                          // the default value again
    };
    for (const Case& c : cases)
    {
        // Truck 3 shares its name with no other truck, so exactly one record may change.
        Load({{Tag(3), c.record}});
        EXPECT_EQ(c.changed, Differences(Physdata_aDefaultTruck[3], Physdata_aTruck[3]));
        if (c.changed == std::vector<std::string>{"TRUCK_ID"})
        {
            // 0x107 is 263, which does not fit in the one byte of TRUCK_ID; 0x07 is what remains.
            EXPECT_EQ(7, Physdata_aTruck[3].TRUCK_ID) << "the value's low byte";
        }
        for (int i = 0; i < PHYSDATA_NUM_TRUCKS; i++)
            EXPECT_TRUE(i == 3 ||
                        !memcmp(&Physdata_aTruck[i], &Physdata_aDefaultTruck[i], sizeof(TruckPhysData_t)))
                << i;
        // Closes the archive so that the next case can open its own; the init then has to set
        // every record anew, with nothing left over from this case.
        r2file_Close();
    }
}

TEST_F(Physdata, TrucksThatShareARecordTakeItsOverrideAlike)
{
    // A single record in the archive, stored under the name that both trucks carry.
    Load({{Tag(10), Tagged().f("DRIVE_ACCEL", 75)}});
    for (int truck : {10, 11})
    {
        EXPECT_EQ(75.0f, Physdata_aTruck[truck].DRIVE_ACCEL);
        // The override does not name TRUCK_ID, so each truck keeps its own id although the tuning
        // comes from the same record.
        EXPECT_EQ(truck, Physdata_aTruck[truck].TRUCK_ID);
    }
}

TEST_F(Physdata, ADamagedOrUnusableRecordLeavesTheWholeRecordAtItsDefaults)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Each record changes TOP_SPEED_MPH first and then fails.
    auto start = [] { return Tagged().record().f("TOP_SPEED_MPH", 400); };
    // Some cases fail on a single value, others only in combination with a default. Second gear at
    // 0.24 is such a case: first gear is at 0.3, and 0.8 * 0.3 = 0.24 is just not enough. The tiny
    // spring scale is above 0, yet dividing by it gives more than a float can hold.
    Tagged cases[] = {
        start().f("MASS", 31000).version(2), // a version the reader does not know
        start().f("AIR_DRAG", inf),          // not a finite value
        start().f("AIR_DRAG", std::numeric_limits<float>::quiet_NaN()),
        start().vec3("STABALIZER", 0.2f, inf, 0.2f),
        start().f("STABALIZER_ROLL_MIN", 9e11f), // a step multiplying it overflows
        start().vec3("STABALIZER", 0.2f, -2e6f, 0.2f),
        start().f("MASS", 0), // divisors the physics needs above 0
        start().f("FRONT_SPRING_SCALE", -12),
        start().f("REAR_SPRING_SCALE", 1.4e-45f), // positive, but what it divides overflows
        start().f("LOW_TURN_RAD", 0),             // the steering divides by the turning radius
        start().f("HIGH_TURN_RAD", 0),
        start().f("HIGH_TURN_RAD", -190),
        start().f("SMOOTH_LANDING_COS", 1),        // a landing cosine of 1 divides by 0
        start().f("TOP_SPEED_2ND", 0.24f),         // at most 0.8 of first gear's top speed
        start().f("POWERSLIDE_YAW_FRICTION", 471), // shares of the yaw taken each substep lie in 0 to 1
        start().f("STEER_YAW_FRICTION", -0.1f),
    };
    for (const Tagged& t : cases)
    {
        // Truck 6 gets a good record in the same archive, which shows that a rejected one does not
        // stop the loading of those after it.
        Load({{Tag(5), t}, {Tag(6), Tagged().f("TOP_SPEED_MPH", 390)}});
        // A byte comparison also works for the NaN case, where comparing the floats would report a
        // difference even between equal records.
        EXPECT_EQ(0, memcmp(&Physdata_aTruck[5], &Physdata_aDefaultTruck[5], sizeof(TruckPhysData_t)));
        EXPECT_EQ(390.0f, Physdata_aTruck[6].TOP_SPEED_MPH) << "the next truck's record still applies";
        r2file_Close();
    }
}

// A stream damaged part-way is read up to the damage, as the tagged-record reader succeeds: the values
// stored before it apply when the record is usable, the rest stay at their defaults.
TEST_F(Physdata, AStreamDamagedPartWayAppliesWhatCameBeforeTheDamage)
{
    auto start = [] { return Tagged().record().f("TOP_SPEED_MPH", 400); };
    // In the last case the zero turning radius comes after the damage and must not be read. If it
    // were, the record would be unusable as in the test before, and the speed would fall back to
    // 385.
    Tagged cases[] = {
        start().count(5),                      // the stream ends early
        start().vec2("MASS", 1, 2),            // a field of the wrong type
        start().item("MASS", 9, {0, 0, 0, 0}), // an unknown type
        start().item("MASS", 9, {0, 0, 0, 0}).f("HIGH_TURN_RAD", 0),
    };
    for (const Tagged& t : cases)
    {
        Load({{Tag(5), t}});
        // Built from the defaults with one change, so MASS is expected at 33000: neither the field
        // of the wrong type nor the unknown one may leave anything in it.
        TruckPhysData_t expect = Physdata_aDefaultTruck[5];
        expect.TOP_SPEED_MPH = 400;
        EXPECT_EQ(0, memcmp(&Physdata_aTruck[5], &expect, sizeof expect));
        r2file_Close();
    }
}

TEST_F(Physdata, IdsOutsideTheSixteenTrucksHaveNoRecord)
{
    // The lookup needs the init to have run, even though no truck has an override here.
    Load({});
    struct Case
    {
        // Only the low byte of an id counts: 0x103 becomes 3 and finds a truck. 16 is the first
        // value past the last truck, and -1 becomes 255, which has none either.
        int id;
        TruckPhysData_t* record;
    } cases[] = {{0, &Physdata_aTruck[0]},
                 {15, &Physdata_aTruck[15]},
                 {0x103, &Physdata_aTruck[3]},
                 {16, nullptr},
                 {255, nullptr},
                 {-1, nullptr}};
    // Compares addresses, not contents: callers get the working record itself, not a copy of it or
    // the defaults.
    for (const Case& c : cases)
        EXPECT_EQ(c.record, physdata_GetDataByID(c.id)) << c.id;
}
} // namespace
