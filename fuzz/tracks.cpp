// Fuzz target for the truck and track tables and the track attach as they read an archive.
//
// Fuzz target: what the truck and track tables and the track attach read from an archive: every truck's
// sound records and model, every track's sound list with the sample lists and song bank it names, and the
// attach of track 0 (its world block with the instances and waterfalls in it, the starts), between marks that
// must come back.
#include "fuzz/fuzz_archive.h"
#include "gamecore/frontend/camera.h"
#include "gamecore/track/gamecoll.h"
#include "gamecore/track/nusky.h"
#include "gamecore/physics/surface.h"
#include "gamecore/race/race.h"
#include "gamecore/track/terrain.h"
#include "gamecore/track/tracks.h"
#include "gamecore/track/tripwire.h"
#include "gamecore/track/trucks.h"
#include "testsupport/ds1bench.h"
#include "tools/r2build.h"
#include "tools/worldgen.h"
#include "vornt/sound/dsound.h"
#include "vornt/engine3d/motion.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/sound/sample.h"
#include "vornt/sound/sound.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

#include <cstring>

namespace
{
void _Quiet(const char*, ...) {}

// Every category of the truck holds at most its count of entries, and has them when it counts any.
void _CheckTruck(const struct TruckData_s* t)
{
    if (!t->aTruckSoundCategory)
        return;
    for (int k = 0; k < TRUCKS_NUM_CATEGORIES; k++)
    {
        const TruckSoundCategory_t* c = &t->aTruckSoundCategory[k];
        FUZZ_CHECK(c->nNumEntries == 0 || c->aTableEntry);
    }
}

// Every name the track lists ends inside its 12 bytes, and every list is there for its count.
void _CheckTrack(const TrackSoundInfo_t* s)
{
    FUZZ_CHECK(s->nNumSoundListFiles == 0 || s->SoundListFilename);
    for (int i = 0; i < s->nNumSoundListFiles; i++)
        FUZZ_CHECK(!s->SoundListFilename[i] || memchr(s->SoundListFilename[i], 0, TRACKS_NAME_LEN));
    FUZZ_CHECK(s->nNumMusicSounds == 0 || s->aMusic);
    FUZZ_CHECK(s->nNumVoiceSounds == 0 || s->aVoice);
}

// Track 0 attached between the launch's marks, its racer placed on every start, detached and rolled back.
void _Attach(void)
{
    const unsigned objects = obsys_StartFrame();
    void* system = sysmem_StartFrame();
    gamecoll_Reset(); // as the race launch does: the collision objects' lists made empty
    if (terrain_Attach(0))
    {
        FUZZ_CHECK(Terrain_nCurrentTrack == 0 && World_pWorld);
        static WorldOb_t s_ob;
        static Racer_t s_racer;
        worldob_Init(&s_ob);
        s_racer = Racer_t{};
        s_racer.pWorldOb = &s_ob;
        for (int n = 0; n <= WORLD_MAX_STARTS; n++)
        {
            terrain_SetStartPositions(&s_racer, n);
            FUZZ_CHECK(!s_racer.pPlaceSector || (s_racer.pPlaceSector >= World_pSectors &&
                                                 s_racer.pPlaceSector < World_pSectors + World_nSectors));
        }
    }
    else
        FUZZ_CHECK(!World_pWorld && Terrain_nCurrentTrack == -1);
    terrain_Done();
    obsys_ReleaseFrame(objects);
    sysmem_fReleaseFrame(system);
    FUZZ_CHECK(obsys_StartFrame() == objects && sysmem_StartFrame() == system);
}
// Track 0's checkpoint records: clean ones are taken (at most four), anything else leaves the defaults.
void _CheckPoints(void)
{
    race_LoadTrackCheckPoints(Tracks_aInfo[0].cTexChar);
    FUZZ_CHECK(Race_nCheckPoints >= 1 && Race_nCheckPoints <= RACE_NUM_CHECKPOINTS - 1);
    FUZZ_CHECK(Race_aCheckPoint[0].nGivenLap == 127);
    for (int i = 1; i < RACE_NUM_CHECKPOINTS; i++)
        FUZZ_CHECK(Race_aCheckPoint[i].nGivenLap == -1);
    FUZZ_CHECK(memchr(Race_szCheckPointFile, 0, sizeof Race_szCheckPointFile));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_path = fuzz_Root() + "/c/TRACKS.R2";
    static Ds1Bench* s_pBench = new Ds1Bench();
    fuzz_WriteArchive(s_path, data, size);

    fuzz_StartMeshLoader();
    FUZZ_CHECK(dsound_InitDS(8192, 44100, 0) == 0);
    s_pBench->Frames(1);
    sample_ModuleInit();
    sound_ModuleInit();
    sound_Enable(1);
    Trucks_pfnConsole = _Quiet;
    world_ModuleInit();
    worldob_ModuleInit();
    worldlt_ModuleInit();
    motion_ModuleInit();
    viewport_InitToFullScreen(TERRAIN_FAR_Z, TERRAIN_FOV);
    tripwire_ModuleInit();
    surface_ModuleInit();
    nusky_ModuleInit();
    camera_ModuleInit();
    if (r2file_OpenForRead("c:\\tracks.r2") == 0)
    {
        trucks_ModuleInit();
        tracks_ModuleInit();
        terrain_ModuleInit();
        for (int t = 0; t < TRUCKS_NUM_TRUCKS; t++)
        {
            unsigned mark = obsys_StartFrame();
            trucks_LoadSounds(t);
            _CheckTruck(&Trucks_aInfo[t]);
            static WorldOb_t s_truck;
            trucks_Init(t, t & 3, &s_truck, 0);
            obsys_ReleaseFrame(mark);
        }
        for (int t = 0; t < RACE_NUM_TRACKS; t++)
        {
            tracks_LoadSoundListForTrack(t);
            _CheckTrack(&Tracks_aInfo[t].Sound);
            tracks_LoadTrackSounds(t);
            Trucks_nTruckpickRandomSeed = (uint32_t)t;
            tracks_SelectAndLoadSong(t);
            tracks_DumpTrackSounds(t);
        }
        surface_Reset();
        nusky_Reset();
        _Attach();
        _CheckPoints();
        tracks_Reset();
        trucks_Reset();
    }
    r2file_Close();
    obsys_Reset();
    dsound_UnInitDS();
    return 0;
}

void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    // Track 0's world as the archive builder makes a small one, with a crate placed in it; with it the sound
    // records of truck 0, track 0's sound list, a sample list it names and its song bank.
    r2gen::Archive world;
    worldgen::World w;
    w.sectors = 6;
    w.crateSector = 2;
    worldgen::Write(world, "HMTTUNNELH0", w);
    seeds->push_back({"world", fuzz_ArchiveInput(world)});

    // Track 0 as the track generator lays one out, small: plain, and with its water (a puddle with its four
    // frames, a lake in storm waves, a waterfall with mist and a curtain, and two clouds).
    const char* const waterLines[2] = {"", "    water puddles=0.5 lake=1.5,-0.6,2 falls=2.5,3.5 clouds=2\n"};
    for (int k = 0; k < 2; k++)
    {
        const char* roles[] = {"road", "dirt",  "mud",    "gravel",  "water", "ramp",  "wall",
                               "rock", "fence", "ground", "foliage", "bark",  "banner"};
        const char kinds[] = "MMTMTTMMTMTTM";
        std::string text, line = "    textures";
        for (int r = 0; r < 13; r++)
        {
            const std::string tex =
                std::string(1, kinds[r]) + "MFUZ" + std::string(1, (char)('A' + r)) + "___A0";
            text += "texture " + tex + " pattern=ground size=8\n";
            line += std::string(" ") + roles[r] + "=" + tex;
        }
        text += "track HMTTUNNELH0 letter=M width=40 sector=60\n" + line +
                "\n    point 0 0\n    point 0 300\n    point -300 300\n    point -300 0\n" + waterLines[k];
        r2gen::Archive generated;
        r2gen::SideFiles files;
        r2gen::BuildEntries(r2gen::ParseDescription(text, "track.r2d", "."), generated, files);
        seeds->push_back({k ? "water" : "track", fuzz_ArchiveInput(generated)});
    }

    r2gen::Archive all = world;
    r2gen::Tagged truck;
    truck.record().i("WHAT", 1).i("CATEGORY", 0).i("NUMBER", 2).i("FLAGS", 1);
    truck.record()
        .i("WHAT", 2)
        .i("CATEGORY", 0)
        .i("NUMBER", 1)
        .i("SAMPLE_ID", 0x454E4731)
        .f("ARGUMENT", 0.5f);
    truck.record().i("WHAT", 1).i("CATEGORY", 4).i("NUMBER", 1);
    all.tagged("DVSRUMBLR10", truck);
    r2gen::Tagged list;
    list.record().i("WHAT", 0).i("DATA1", 1);
    list.record().i("WHAT", 1).i("DATA1", 0).str("FILENAME", "DMTRKSND_A1");
    list.record().i("WHAT", 2).i("DATA1", 1);
    list.record().i("WHAT", 4).i("DATA1", 0).i("DATA3", 0x501).i("DATA4", 1).i("DATA5", 0x00FF80FF);
    all.tagged("DMSLIST_A11", list);
    const std::vector<int16_t> samples = r2gen::Tone(440, 22050, 64, 8000);
    all.object("S00000501__", r2gen::SampleData(samples, r2gen::SampleBytes(samples)));
    for (const char* bank : {"DMTRKSND_A1", "DM_SOUND100"})
        all.tagged(bank,
                   r2gen::SampleList({{"C:\\SOUNDS\\S00000501__.RAW", "tone", 0x501, 128, 22050, 0, 0}}));
    seeds->push_back({"all", fuzz_ArchiveInput(all)});

    // Track 0's checkpoints: clean, one record, six records, a time of the wrong type.
    const std::string name = std::string("D") + Tracks_aInfo[0].cTexChar + "TCHECKPT0";
    for (int kind = 0; kind < 4; kind++)
    {
        r2gen::Archive a = world;
        r2gen::Tagged cp;
        int records = kind == 1 ? 1 : (kind == 2 ? 6 : 4);
        for (int i = 0; i < records; i++)
        {
            if (kind == 3 && i == 2)
                cp.record().i("FLAGS", 0).f("TIME", 2.5f);
            else
                cp.record().i("FLAGS", i == 3 ? 1 : 0).i("TIME", 30 + i);
        }
        a.tagged(name, cp);
        static const char* const s_names[] = {"checkpoints", "checkpoints_one", "checkpoints_six",
                                              "checkpoints_float"};
        seeds->push_back({s_names[kind], fuzz_ArchiveInput(a)});
    }
}
