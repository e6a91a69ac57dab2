// Tests that the demo archive's generated track passes the world's check and attaches.
//
// The generated track the build writes into the demo archive: it passes the world's load check and attaches
// with its sectors, its crate instance and the fence and crate objects it references.
#include "platform/glide/glidesim.h"
#include "platform/sys/lowmem.h"
#include "testsupport/buildpaths.h"
#include "testsupport/enginerig.h"
#include "testsupport/temproot.h"
#include "vornt/engine3d/init3dfx.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/engine3d/world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

TEST(DemoWorld, TheDemoArchivesTrackLoadsThroughTheWorldsCheckAndAttaches)
{
    TempRoot root;
    std::filesystem::copy_file(buildpaths_Binary("cabinet/pz3.r2"), root.host("c", "pz3.r2"));
    LowVector<unsigned char> arena(8u << 20);
    ASSERT_TRUE(enginerig_Start(arena));
    world_ModuleInit();
    ASSERT_EQ(0, r2file_OpenForRead("c:\\pz3.r2"));
    WorldBlock_t* block = (WorldBlock_t*)obsys_Load("HWORLD___00");
    ASSERT_NE(nullptr, block) << "refused by the world's check";
    ASSERT_TRUE(world_Attach(block));
    EXPECT_EQ(12u, World_nSectors);
    EXPECT_EQ(1u, World_nInstances) << "the crate";
    world_Deattach();
    r2file_Close();
    obsys_Reset();
    init3dfx_Shutdown();
    glidesim_Reset();
}
