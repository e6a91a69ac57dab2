// Fuzz target for the data archive reader, the object loader and the tagged-record reader.
//
// Fuzz target: the data archive reader, the object loader and the tagged-record reader on one archive file:
// every object is loaded with what it references, read raw, and walked as tagged records through the
// game's templates and one with every type and storage format.
#include "fuzz/fuzz_archive.h"
#include "gamecore/game/gameinit.h"
#include "vornt/base/gametag.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/sound/sample.h"

#include <cstddef>
#include <cstring>

namespace
{
constexpr int kMaxObjects = 64; // objects of one archive that are loaded and read

struct Record_s
{
    float fMass;
    unsigned nFlags;
    unsigned char nByte;
    char szName[7];
    float aAt[2];
    float aDir[3];
    float aRot[9];
    float aXfm[16];
    short nShort;
    signed char nSigned;
    unsigned short nHalf;
};

// clang-format off
#define ROW(tag, type, store, size, field) {tag, type, store, size, offsetof(Record_s, field)}
const GameTagTemplateField_t kEveryType[] = {
    ROW("MASS", GAMETAG_TYPE_FLOAT, GAMETAG_STORE_F32, 0, fMass),
    ROW("FLAGS", GAMETAG_TYPE_INT, GAMETAG_STORE_U32, 0, nFlags),
    ROW("BYTE", GAMETAG_TYPE_INT, GAMETAG_STORE_U8, 0, nByte),
    ROW("NAME", GAMETAG_TYPE_STRING, GAMETAG_STORE_U8 | GAMETAG_KEY_FIELD, sizeof(Record_s::szName), szName),
    ROW("AT", GAMETAG_TYPE_VEC2, GAMETAG_STORE_F32, 0, aAt),
    ROW("DIR", GAMETAG_TYPE_VEC3, GAMETAG_STORE_F32, 0, aDir),
    ROW("ROT", GAMETAG_TYPE_MAT3, GAMETAG_STORE_F32, 0, aRot),
    ROW("XFM", GAMETAG_TYPE_MAT4, GAMETAG_STORE_F32, 0, aXfm),
    ROW("SHORT", GAMETAG_TYPE_INT, GAMETAG_STORE_S16, 0, nShort),
    ROW("SIGNED", GAMETAG_TYPE_INT, GAMETAG_STORE_S8, 0, nSigned),
    ROW("HALF", GAMETAG_TYPE_INT, GAMETAG_STORE_U16, 0, nHalf),
    ROW("WHOLE", GAMETAG_TYPE_INT, GAMETAG_STORE_S32, 0, nFlags),
    {"", 0, 0, 0, 0},
};
#undef ROW
// clang-format on

// Structures handed out to a template's records (a null template only walks the stream): each read gets a
// heap block of exactly their size, so a write past the last one shows.
struct Target_s
{
    const GameTagTemplateField_t* pTemplate;
    size_t nStructSize;
};
const Target_s kTargets[] = {
    {kEveryType, sizeof(Record_s)},
    {sample_ReadWriteTemplate, sizeof(Sample_t)},
    {gameinit_SettingsReadWriteTemplate, sizeof(GameInitData_t)},
    {nullptr, 0},
};
constexpr int kStructs = 3;

unsigned char* Fuzz_pStructs;
size_t Fuzz_nStructSize;

void* _Next(void* current)
{
    unsigned char* next = (unsigned char*)current + Fuzz_nStructSize;
    return next < Fuzz_pStructs + kStructs * Fuzz_nStructSize ? next : nullptr;
}

// Texture hooks that read what the loader hands them, as texture memory would.
unsigned Fuzz_nSink;
void* _LoadTexture(const char*, unsigned, unsigned, int, const void* texels, int, const unsigned* palette)
{
    Fuzz_nSink += *(const unsigned char*)texels + (palette ? palette[0] : 0);
    return (void*)texels;
}
void* _LoadTwins(const char* name, unsigned w, unsigned h, int format, const void* texels,
                 const unsigned* palette)
{
    return _LoadTexture(name, w, h, format, texels, 0, palette);
}
void* _LoadPlants(const void* data, unsigned size)
{
    return size ? (void*)((const char*)data + size - 1) : nullptr;
}

void _ReadObject(const char* name)
{
    unsigned mark = obsys_StartFrame();
    obsys_Load(name);
    obsys_LoadAnother(name);
    if (void* raw = obsys_LoadR2ObjectIntoSysmem(name))
        Fuzz_nSink += *(unsigned char*)raw;
    obsys_ReleaseFrame(mark);

    for (const Target_s& t : kTargets)
    {
        Fuzz_nStructSize = t.nStructSize ? t.nStructSize : 1;
        Fuzz_pStructs = new unsigned char[kStructs * Fuzz_nStructSize]();
        mark = obsys_StartFrame();
        gametag_ReadGameTagFile(name, t.pTemplate, t.pTemplate ? Fuzz_pStructs : nullptr, _Next);
        obsys_ReleaseFrame(mark);
        delete[] Fuzz_pStructs;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_path = fuzz_Root() + "/c/FUZZ.R2";
    // A template without room in a string row would read nothing at all.
    static const bool s_bTemplate = gametag_CheckTemplate(kEveryType, "kEveryType") == GAMETAG_OK;
    FUZZ_CHECK(s_bTemplate);
    fuzz_WriteArchive(s_path, data, size);

    fuzz_StartGameHeap();
    Obsys_Hooks = ObsysHooks_t{};
    Obsys_Hooks.pfnLoadTexture = _LoadTexture;
    Obsys_Hooks.pfnLoadTextureTwins = _LoadTwins;
    Obsys_Hooks.pfnLoadMipmap = _LoadTwins;
    Obsys_Hooks.pfnLoadPlantPackage = _LoadPlants;
    obsys_ModuleInit();
    obsys_ClearLoadInterrupt();
    r2file_ModuleInit();
    if (r2file_OpenForRead("c:\\fuzz.r2") == 0)
    {
        for (const std::string& object : fuzz_ArchiveNames(kMaxObjects))
        {
            const char* name = object.c_str();
            FUZZ_CHECK(r2file_NameToDoid(name) >= 0);
            _ReadObject(name);
        }
        obsys_SetSpecialMode(1, 1);
        for (const std::string& object : fuzz_ArchiveNames(1))
            _ReadObject(object.c_str());
        obsys_SetSpecialMode(0, 0);
    }
    else
        FUZZ_CHECK(r2file_GetComprehensiveChecksum() == 0);
    r2file_Close();
    obsys_Reset();
    return 0;
}

void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    fuzz_ArchiveSeeds(seeds);
}
