// Data archives as fuzz inputs, and archive seeds made by the archive writer.
#include "fuzz/fuzz_archive.h"

#include "platform/sys/lowmem.h"
#include "vornt/base/gameheap.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/init3dfx.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/engine3d/viewport.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

using r2gen::Archive;
using r2gen::Bytes;
using r2gen::Tagged;

// The arena is a heap block of exactly its size, so that the loader's reads and writes outside it show; one
// block for the whole run, as __asan_default_options explains.
void fuzz_StartGameHeap(void)
{
    constexpr unsigned kArenaSize = 4u << 20;
    // Allocated by the first call only. Each later call hands the same block to
    // gameheap_ModuleInit again, so no pointer into the heap may be kept from one input to the
    // next.
    static unsigned char* s_pArena = (unsigned char*)lowmem_Alloc(kArenaSize);
    gameheap_ModuleInit(s_pArena, kArenaSize, 0);
}

void fuzz_StartLoader(void)
{
    fuzz_StartGameHeap();
    // The hooks are global and outlast a run, so they are cleared whole before obsys starts. A
    // caller that needs a hook has to set it after this point.
    Obsys_Hooks = ObsysHooks_t{};
    obsys_ModuleInit();
    obsys_ClearLoadInterrupt();
}

// The software board, opened once for the run.
static void _OpenBoard(void)
{
    static bool s_bBoard = false;
    if (!s_bBoard)
    {
        init3dfx_ModuleInit();
        FUZZ_CHECK(init3dfx_Init(1, nullptr, 0) == 0);
        s_bBoard = true;
    }
}

void fuzz_StartPictureLoader(void)
{
    // The board stays open between inputs, while everything below it is set up afresh for each
    // one. r2file comes last, and the caller can then open its archive.
    _OpenBoard();
    fuzz_StartLoader();
    tmem_ModuleInit();
    tmem_Init();
    material_ModuleInit();
    gutil_ModuleInit();
    viewport_InitToFullScreen(12000.0f, 14563);
    r2file_ModuleInit();
}

void fuzz_StartMeshLoader(void)
{
    _OpenBoard();
    fuzz_StartGameHeap();
    // The steps of fuzz_StartLoader are spelled out here because the mesh hook has to go in
    // between the clearing of the hooks and obsys_ModuleInit. Calling fuzz_StartLoader after
    // setting the hook would wipe it.
    Obsys_Hooks = ObsysHooks_t{};
    tmem_ModuleInit();
    tmem_Init();
    Obsys_Hooks.pfnFixupMesh = mesh3d_FixupLoadedMesh;
    obsys_ModuleInit();
    obsys_ClearLoadInterrupt();
    r2file_ModuleInit();
}

// Needs an archive already open in r2file. Doids are tried from 0 up, and the list ends at the
// first one without a directory entry or at max. The names are copies, so they don't depend on the
// directory afterwards.
std::vector<std::string> fuzz_ArchiveNames(int max)
{
    std::vector<std::string> names;
    char name[12];
    for (int doid = 0; doid < max && r2file_DoidToDir(doid); doid++)
    {
        r2file_GetObNameFromDir(name, r2file_DoidToDir(doid));
        names.push_back(name);
    }
    return names;
}

// Bytes at the input's end that are the directory.
static size_t _DirectoryBytes(const uint8_t* data, size_t size)
{
    if (size < r2gen::kHeaderSize)
        return 0;
    // The entry count is read from the header as a little-endian word. In 64 bits neither the
    // shift of the top byte nor the product with the entry size can overflow.
    uint64_t count = (uint64_t)data[0x2C] | (uint64_t)data[0x2D] << 8 | (uint64_t)data[0x2E] << 16 |
                     (uint64_t)data[0x2F] << 24;
    uint64_t bytes = count * r2gen::kDirEntrySize;
    // A count too large for the input is cut to what follows the header: 0xFFFFFFFF in a small
    // input makes all of the rest directory. The header itself is never taken for directory.
    return bytes < size - r2gen::kHeaderSize ? (size_t)bytes : size - r2gen::kHeaderSize;
}

// The input holds the low part and the directory back to back, and the file has the directory at
// kDirOffset. With 1000 bytes of which 96 are directory, bytes 0 to 903 go to the file's start and
// 904 to 999 to kDirOffset. The space between is never written and reads as zeros, so a small
// input can stand for a large file.
void fuzz_WriteArchive(const std::string& hostPath, const uint8_t* data, size_t size)
{
    size_t dir = _DirectoryBytes(data, size);
    size_t low = size - dir;
    int fd = open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = fd >= 0 && pwrite(fd, data, low, 0) == (ssize_t)low;
    if (ok && dir)
        ok = pwrite(fd, data + low, dir, r2gen::kDirOffset) == (ssize_t)dir;
    // close comes before the test of ok, so the descriptor is released after a failed or short
    // write too. The run then aborts, as an incomplete file would no longer match the input.
    if (fd < 0 || close(fd) != 0 || !ok)
    {
        fprintf(stderr, "fuzz: cannot write %s\n", hostPath.c_str());
        abort();
    }
}

// The reverse of fuzz_WriteArchive. The split is not stored: it is worked out again from the
// header's count, so the directory part must be exactly that many entries long to land back at
// kDirOffset.
FuzzBytes_t fuzz_ArchiveInput(const Archive& archive, r2gen::WriteOptions options)
{
    options.placeInGap = true;
    r2gen::Image image = archive.build(options);
    FuzzBytes_t low, dir;
    for (const r2gen::Segment& s : image.segments)
    {
        FuzzBytes_t& part = s.offset < r2gen::kDirOffset ? low : dir;
        uint64_t at = s.offset < r2gen::kDirOffset ? s.offset : s.offset - r2gen::kDirOffset;
        // Parts only grow, so segments may come in any order, and gaps between them are filled
        // with zeros. A segment of 16 bytes at kDirOffset + 32 makes the directory part at least
        // 48 bytes long.
        if (part.size() < at + s.bytes.size())
            part.resize(at + s.bytes.size());
        std::copy(s.bytes.begin(), s.bytes.end(), part.begin() + (ptrdiff_t)at);
    }
    low.insert(low.end(), dir.begin(), dir.end());
    return low;
}

// A tagged stream with an item of every type, two records and a keyed one.
static Tagged _EveryType()
{
    Tagged t;
    t.f("MASS", 1.0f).record().i("FLAGS", 5).str("NAME", "ALPHA").vec2("AT", 1, 2).vec3("DIR", 1, 2, 3);
    t.record().mat3("ROT", std::vector<float>(9, 0.5f)).mat4("XFM", std::vector<float>(16, 0.25f));
    // 300 is more than eight bits can hold.
    t.record("ALPHA").i("SHORT", 7).i("BYTE", 300).str("UNKNOWN", "skipped");
    return t;
}

void fuzz_ArchiveSeeds(std::vector<FuzzSeed_t>* seeds)
{
    Archive rich;
    rich.tagged("DSTREAM__00", _EveryType());
    rich.texture("TPAL_____A0", 4, 4, 5, std::vector<uint8_t>(16, 1), {1, 2, 3});
    rich.texture("MMIP_____A0", 2, 2, 11, std::vector<uint8_t>(10, 3));
    rich.object("GLOD_____H0", std::vector<uint8_t>(OBSYS_MESH_SIZE));
    rich.object("GXXKINEM1P0", std::vector<uint8_t>(OBSYS_MESH_SIZE)).asSpecial();
    rich.object("GSACARD__P0", std::vector<uint8_t>(OBSYS_MESH_SIZE)).asSpecial();
    // The leading word and the zeros add up to exactly OBSYS_MESH_SIZE. Each ref gives the offset,
    // within this object, of the word that refers to the named object.
    rich.object("GMESH____P0", Bytes().u32(8).zeros(OBSYS_MESH_SIZE - 4).v)
        .internal(0)
        .ref("TPAL_____A0", 20)
        .ref("MMIP_____A0", 24)
        .ref("GLOD_____H0", OBSYS_LOWER_LOD_OFFSET);
    rich.object("FPLANTS__00", Bytes().u32(0x556F).u32(0).u32(0).v);
    // One of the references is to the object itself, so following references from here leads round
    // in a circle.
    rich.object("HWORLD___H0", std::vector<uint8_t>(OBSYS_WORLD_MESH_OFFSET + OBSYS_MESH_SIZE))
        .ref("FPLANTS__00", OBSYS_WORLD_PLANT_OFFSET)
        .ref("GMESH____P0", 0)
        .ref("GXXKINEM1P0", 4)
        .ref("GSACARD__P0", 8)
        .ref("HWORLD___H0", 16)
        .internal(20);
    rich.object("XMISSING_00", std::vector<uint8_t>(8)).missingRef("NOTHERE__00", 4);
    rich.emptySlot();
    seeds->push_back({"rich", fuzz_ArchiveInput(rich)});

    Archive sound;
    std::vector<int16_t> tone = r2gen::Tone(440, 22050, 64, 8000);
    // The first entry gives a full path and the second a bare file name. Both have an object of
    // the same base name below.
    sound.tagged("D_SAMPLES00", r2gen::SampleList({{"c:\\snd\\STONE____00.raw", "tone", 0x101,
                                                    r2gen::SampleBytes(tone), 22050, 0, 0},
                                                   {"SNOISE___00.RAW", {}, 0x102, {}, 11025, 1, 16}}));
    sound.object("STONE____00", r2gen::SampleData(tone, r2gen::SampleBytes(tone)));
    sound.object("SNOISE___00", r2gen::SampleData(r2gen::Noise(32, 7, 3000)));
    r2gen::SoundProfileEntry profile;
    profile.mainVolume = 200;
    profile.categoryVolume[0] = 100;
    profile.midRadius = 30.0f;
    profile.fwdBias = 0.5f;
    profile.rearBias = 0.25f;
    profile.flags = 1;
    sound.tagged("D_SOUNDSYS0", r2gen::SoundProfile(profile));
    sound.tagged("D_GAME_DATA", Tagged().i("MAIN_VOLUME", 200).f("MIC_RADIUS", 40.0f).i("FX_VOLUME", 90));
    seeds->push_back({"sound", fuzz_ArchiveInput(sound)});

    Archive damaged;
    damaged.tagged("DBADSTRM_00", _EveryType().version(2));
    // The count given is far above what the stream holds.
    damaged.tagged("DCOUNT___00", _EveryType().count(1000));
    damaged.object("GSHORT___P0", std::vector<uint8_t>(16));
    seeds->push_back({"damaged", fuzz_ArchiveInput(damaged)});
    seeds->push_back({"empty", fuzz_ArchiveInput(Archive())});
}
