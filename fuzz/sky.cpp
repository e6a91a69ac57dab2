// Fuzz target for the sky definitions in an archive, each loaded and made current.
//
// Fuzz target: the sky definitions in an archive: "D_SKYDEFS01" read through the sky's template, the track
// map asked for every letter, and every definition loaded (dome mesh, cloud texture, grid cache) and made
// current.
#include "fuzz/fuzz_archive.h"
#include "gamecore/track/nusky.h"
#include "gamecore/track/nusky_internal.h"
#include "testsupport/buildpaths.h"
#include "tools/r2build.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/engine3d/viewport.h"

#include <cstring>

namespace
{
// Every string field ends inside its field.
void _CheckStrings(const NuskyDef_t* d)
{
    FUZZ_CHECK(memchr(d->szName, 0, sizeof d->szName));
    FUZZ_CHECK(memchr(d->szDomeMeshName, 0, sizeof d->szDomeMeshName));
    FUZZ_CHECK(memchr(d->szCloudTextureName, 0, sizeof d->szCloudTextureName));
    FUZZ_CHECK(memchr(d->szDefaultTrackSkyMap, 0, sizeof d->szDefaultTrackSkyMap));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_path = fuzz_Root() + "/c/SKY.R2";
    fuzz_WriteArchive(s_path, data, size);

    fuzz_StartMeshLoader();
    viewport_InitToFullScreen(55000.0f, 0x38E3);
    nusky_ModuleInit();
    if (r2file_OpenForRead("c:\\sky.r2") == 0)
    {
        nusky_LoadSkies("D_SKYDEFS01");
        for (int c = 0; c < 256; c++)
        {
            int sky = nusky_GetTrackSky((char)c);
            FUZZ_CHECK(sky >= 0 && sky < NUSKY_NUM_SKIES);
        }
        for (int i = 0; i < NUSKY_NUM_SKIES; i++)
        {
            _CheckStrings(nusky_GetSkyDef(i));
            int side = nusky_GridSide(nusky_GetSkyDef(i));
            FUZZ_CHECK(side >= 1 && side <= NUSKY_GRID_SIDE);
            unsigned mark = obsys_StartFrame();
            if (nusky_Init(i))
            {
                FUZZ_CHECK(nusky_GetSkyDef(i)->nBlockSizeLB2 >= 4 && nusky_GetSkyDef(i)->nBlockSizeLB2 <= 15);
                nusky_SetSky(i);
                FUZZ_CHECK(nusky_pCurrentSky == nusky_GetSkyDef(i));
            }
            // The loads are released: no definition may keep what they held.
            obsys_ReleaseFrame(mark);
            nusky_GetSkyDef(i)->pDomeMesh = nullptr;
            nusky_GetSkyDef(i)->pCloudTexture = nullptr;
            nusky_pCurrentSky = nullptr;
        }
    }
    Nusky_pGrid = nullptr; // in the game heap, started afresh for the next input
    r2file_Close();
    obsys_Reset();
    return 0;
}

void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    // The demo archive's sky as the archive builder makes it: everything, and the definitions alone.
    std::vector<r2gen::Entry> entries = r2gen::ReadDescription(buildpaths_Source("tools/data/sky.r2d"));
    std::vector<r2gen::Entry> definitions;
    for (const r2gen::Entry& e : entries)
        if (e.kind() == "tagged")
            definitions.push_back(e);
    for (const auto& [name, list] :
         {std::make_pair("all", entries), std::make_pair("definitions", definitions)})
    {
        r2gen::Archive archive;
        r2gen::SideFiles files;
        r2gen::BuildEntries(list, archive, files);
        seeds->push_back({name, fuzz_ArchiveInput(archive)});
    }
}
