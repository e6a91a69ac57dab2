// A test fixture that gives world tests a generated world block, loaded and attached.
//
// A test fixture holding an attached world block made by the world generator, over a mesh fixture (the
// loader and the board) or a mesh-drawing fixture (the engine's drawing modules and a camera as well).
#pragma once

#include "mesh3d_draw_fixture.h"
#include "mesh3d_fixture.h"
#include "tools/worldgen.h"
#include "vornt/engine3d/world.h"

template <class Base> class WorldOn : public Base
{
  protected:
    void SetUp() override
    {
        Base::SetUp();
        world_ModuleInit();
        World_pfnPrint = PrintLog::Collect;
    }
    void TearDown() override
    {
        world_Deattach();
        World_pfnPrint = PrintLog::Ignore;
        Base::TearDown();
    }
    // Loads and attaches the generated block; its layout.
    worldgen::Layout Attach(const worldgen::World& w, const r2gen::WriteOptions& options = {})
    {
        r2gen::Archive a;
        worldgen::Layout l = worldgen::Write(a, "HWORLD___00", w);
        EXPECT_EQ(0, this->Open(a, options));
        block = (WorldBlock_t*)obsys_Load("HWORLD___00");
        if (block)
        {
            EXPECT_EQ(1, world_Attach(block));
        }
        return l;
    }
    // Loads the generated block with one spot damaged: the loader refuses it, printing message.
    void ExpectRefused(const worldgen::World& w, const r2gen::Poke& poke, const char* message,
                       const char* what)
    {
        r2gen::WriteOptions options;
        options.pokes.push_back(poke);
        Base::Messages().clear();
        r2gen::Archive a;
        worldgen::Write(a, "HWORLD___00", w);
        ASSERT_EQ(0, this->Open(a, options));
        EXPECT_EQ(nullptr, obsys_Load("HWORLD___00")) << what;
        EXPECT_TRUE(this->Printed(message)) << what;
        r2file_Close();
    }
    WorldSector_t* Sector(int k)
    {
        return &World_pSectors[k];
    }
    WorldBlock_t* block = nullptr;
};

using WorldFixture = WorldOn<MeshTest>;
