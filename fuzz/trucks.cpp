// Fuzz target for the trucks' data in an archive: tuning records, animation data and a drive.
//
// Fuzz target: the trucks' data in an archive: the tuning records read at every game start, and each
// truck's animation data parsed by the truck animation, its wheels posed and measured for the physics; last
// each truck whose record the archive changed drives on a plane, and stays finite.
#include "fuzz/fuzz_archive.h"
#include "fuzz/fuzz_drive.h"
#include "gamecore/physics/physdata.h"
#include "gamecore/physics/physics.h"
#include "testsupport/buildpaths.h"
#include "testsupport/truckwheels.h"
#include "tools/r2build.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int kMaxObjects = 32;
constexpr int kDriveFrames = 12;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_path = fuzz_Root() + "/c/TRUCKS.R2";
    fuzz_WriteArchive(s_path, data, size);

    fuzz_StartLoader();
    r2file_ModuleInit();
    const bool opened = r2file_OpenForRead("c:\\trucks.r2") == 0;
    if (opened)
    {
        // A record is taken only when it is clean and usable: every truck keeps data with a top speed.
        physdata_ReadDataFromR2();
        for (int id = 0; id < PHYSDATA_NUM_TRUCKS; id++)
        {
            const TruckPhysData_t* truck = physdata_GetDataByID(id);
            FUZZ_CHECK(truck && std::isfinite(truck->TOP_SPEED_1ST));
        }
        for (const std::string& object : fuzz_ArchiveNames(kMaxObjects))
        {
            const char* name = object.c_str();
            TruckWheelInfo_t wheels;
            if (truckwheels_Load(name, &wheels))
                (void)physics_CheckWheelInfo(&wheels);
        }
    }
    r2file_Close();
    obsys_Reset();

    // A record that would poison the step does so within a few frames.
    for (int id = 0; opened && id < PHYSDATA_NUM_TRUCKS; id++)
        if (memcmp(&Physdata_aTruck[id], &Physdata_aDefaultTruck[id], sizeof Physdata_aTruck[id]) != 0)
            FUZZ_CHECK(fuzz_DriveStaysFinite(id, kDriveFrames));
    return 0;
}

void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    // The demo archive's trucks as the archive builder makes them: every tuning record and every truck's
    // animation data (a truck entry's wheels, without its models, sounds and textures, which other targets
    // read), and the first two records with the first truck's animation data.
    std::vector<r2gen::Entry> entries;
    for (r2gen::Entry e : r2gen::ReadDescription(buildpaths_Source("tools/data/trucks.r2d")))
        if (e.kind() == "truckphys")
            entries.push_back(e);
        else if (e.kind() == "truck")
        {
            e.head.words = {"truckanim", "XTA" + e.name() + "P0"};
            entries.push_back(e);
        }
    std::vector<r2gen::Entry> few;
    for (const r2gen::Entry& e : entries)
        if ((e.kind() == "truckphys" && few.size() < 2) || (e.kind() == "truckanim" && few.size() == 2))
            few.push_back(e);
    for (const auto& [name, list] : {std::make_pair("all", entries), std::make_pair("few", few)})
    {
        r2gen::Archive archive;
        r2gen::SideFiles files;
        r2gen::BuildEntries(list, archive, files);
        seeds->push_back({name, fuzz_ArchiveInput(archive)});
    }
}
