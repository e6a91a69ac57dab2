// Fuzz target for the race cameras' records in an archive, read as a race launch reads them.
//
// Fuzz target: the race cameras' records in an archive: the track cameras, confinement and spring records of
// track letter 'M' and the truck cameras of truck letter 'A', read and checked as a race launch reads them.
#include "fuzz/fuzz_archive.h"
#include "gamecore/race/racecam.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"

#include <cmath>
#include <cstring>

namespace
{
// A camera record as the frame may use it: named inside its field, finite, its averaging in range.
void _CheckCamera(const RacecamSettings_t* c)
{
    FUZZ_CHECK(memchr(c->szCameraId, 0, sizeof c->szCameraId));
    FUZZ_CHECK(c->nLookaheadTLPF >= 0 && c->nLookaheadTLPF <= 3);
    const float values[] = {
        c->fTetherLength,  c->fHeight,          c->fAngle,           c->fLocalOffsetWeight,
        c->fLookaheadDist, c->LocalOffset.p[2], c->LocalTether.p[1], c->fVelocityLookaheadWeight};
    for (float v : values)
        FUZZ_CHECK(std::isfinite(v));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_path = fuzz_Root() + "/c/RACECAM.R2";
    fuzz_WriteArchive(s_path, data, size);
    fuzz_StartLoader();
    racecam_ModuleInit();
    if (r2file_OpenForRead("c:\\racecam.r2") == 0)
    {
        racecam_LoadCameras(1, 'M');
        racecam_LoadCameras(2, 'A');
        FUZZ_CHECK(Racecam_nNumTrackCameras >= 0 && Racecam_nNumTrackCameras <= RACECAM_NUM_TRACK_CAMERAS);
        FUZZ_CHECK(Racecam_nNumTruckCameras >= 0 && Racecam_nNumTruckCameras <= RACECAM_NUM_TRUCK_CAMERAS);
        for (int i = 0; i < Racecam_nNumTrackCameras; i++)
            _CheckCamera(&Racecam_TrackCamera[i]);
        for (int i = 0; i < Racecam_nNumTruckCameras; i++)
            _CheckCamera(&Racecam_TruckCamera[i]);
        for (const RacecamSpring_t& s : Racecam_aSpringCamData)
            FUZZ_CHECK(std::isfinite(s.fXZTension) && std::isfinite(s.fLookaheadFactor));
        int id = racecam_GetTrackCameraIdByName("GAMEOVER");
        FUZZ_CHECK(id == RACECAM_NO_CAMERA || (id >= 0 && id < Racecam_nNumTrackCameras));
        racecam_SetTrackCamera(id);
        for (int v = 0; v < 5; v++)
        {
            int previous = racecam_SetHomeCamera(v);
            FUZZ_CHECK((v < Racecam_nNumTruckCameras) == (previous != RACECAM_NO_CAMERA));
        }
    }
    r2file_Close();
    obsys_Reset();
    return 0;
}

void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    r2gen::Archive archive;
    r2gen::Tagged cameras;
    for (const char* id : {"GAMEOVER", "STARTLINE"})
        cameras.record()
            .str("CAMERA_ID", id)
            .f("TETHER_LENGTH", 40)
            .f("HEIGHT", 12500)
            .f("ANGLE", 32768)
            .i("LOOKAHEAD_TLPF", 7)
            .f("LOCAL_OFFSET_Z", 10);
    archive.tagged("D_TRAKCAM_M", cameras);
    r2gen::Tagged springs;
    for (int i = 0; i < 4; i++)
        springs.record().i("FLAGS", 0).f("XZ_SPRING_TENSION", 140).f("LOOKAHEAD_FACTOR", 1.5f);
    archive.tagged("D_MSPRINGC1", springs);
    r2gen::Tagged confine;
    confine.record().i("FLAGS", 0).f("MAX_Y", 30).f("SPRINGINESS", 0.5f);
    archive.tagged("D_MCONFINE1", confine);
    r2gen::Tagged truck;
    for (const char* id : {"IN_CAB", "CHASE", "HIGH_CHASE"})
        truck.record().str("CAMERA_ID", id).f("TETHER_LENGTH", 30).f("ROLL_DAMPENING", 1);
    archive.tagged("D_TRUKCAM_A", truck);
    seeds->push_back({"cameras", fuzz_ArchiveInput(archive)});
}
