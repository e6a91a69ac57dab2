// A test fixture that loads generated meshes through the object loader.
//
// Test fixture for meshes: archives of generated meshes loaded through the object loader into a fresh arena,
// with texture memory on the software board and the mesh fix-up installed; diagnostics collected.
#pragma once

#include "archive_fixture.h"
#include "board_fixture.h"
#include "tools/meshgen.h"
#include "vornt/engine3d/mesh3d.h"

class MeshTest : public ArchiveTest
{
  protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        Board::Start(); // texture memory takes the loader's texture handlers
        Obsys_Hooks.pfnFixupMesh = mesh3d_FixupLoadedMesh;
        Mesh3d_pfnPrint = PrintLog::Collect;
        R2file_pfnPrint = PrintLog::Collect;
    }

    void TearDown() override
    {
        Mesh3d_pfnPrint = PrintLog::Ignore;
        Board::Stop();
        ArchiveTest::TearDown();
    }

    // A 64 x 32 texture (aspect 2:1) of one colour.
    static void AddTexture(r2gen::Archive& a, const std::string& name)
    {
        a.texture(name, 64, 32, GR_TEXFMT_RGB_565, std::vector<uint8_t>(64 * 32 * 2, 0x5A));
    }

    // A crate of two groups: a box of a textured material (group 1) and a wheel whose tread is a flat
    // material (group 2); two collision spheres.
    static meshgen::Mesh Truck(const std::string& texture)
    {
        meshgen::Mesh m;
        m.materials.push_back({meshgen::kTextured, texture, 1, 1, 1, 1, 0.5f, 0.25f, 0.1f, 11});
        m.materials.push_back({0, "", 0.2f, 0.4f, 0.6f, 1, 0, 0, 0, 12});
        m.groups.resize(2);
        m.groups[0].id = 1;
        m.groups[0].motif = {1, 2, 0, 0};
        m.groups[0].motifColour[0] = {1, 0.5f, 0.25f};
        meshgen::AddBox(m.groups[0], 0, {-2, 0, -3}, {2, 2, 3});
        m.groups[1].id = 2;
        meshgen::AddWheel(m.groups[1], 1, 0, {3, 1, 2}, 1, 0.5f, 8);
        m.spheres.push_back({1, 0, 3, {0, 1, 0}});
        m.spheres.push_back({2, 4, 1, {3, 1, 2}});
        m.motifWeights = {1, 0.5f, 0, 0};
        return m;
    }
};
