// Tests that a 3D board which cannot run the arcade mode keeps the cabinet down.
//
// The cabinet's start-up with the real 3D board start-up: a board that cannot run the arcade mode keeps the
// cabinet down and leaves the board shut down.
#include "cabinet/cabinet_modules.h"
#include "console/main.h"
#include "platform/glide/glidesim.h"
#include "testsupport/temproot.h"
#include "vornt/engine3d/init3dfx.h"

#include <gtest/gtest.h>

namespace
{
TEST(CabinetBoard, ABoardThatCannotRunTheArcadeModeKeepsTheCabinetDown)
{
    struct Case
    {
        const char* name;
        bool present;
        int type;
    };
    for (const Case& c : {Case{"no board", false, 0}, Case{"a board of another type", true, 1}})
    {
        SCOPED_TRACE(c.name);
        TempRoot root;
        glidesim_Reset();
        GrHwConfiguration hw;
        glidesim_DefaultHardware(&hw);
        hw.SSTs[0].type = c.type;
        glidesim_SetHardware(c.present ? &hw : nullptr);
        glidesim_SetTrace(1);
        Main_pszDownReason = nullptr;
        main2((void*)&Cabinet_Modules);
        ASSERT_NE(nullptr, Main_pszDownReason);
        EXPECT_STREQ("the 3D board did not start", Main_pszDownReason);
        EXPECT_EQ(0u, grSstScreenWidth()); // no screen left open
        EXPECT_EQ(-1, Init3dfx_nResCode);
        EXPECT_EQ(c.present ? 1 : 0, glidesim_TraceCount("grGlideShutdown"));
        EXPECT_EQ(0, glidesim_TraceCount("grBufferSwap"));
    }
    glidesim_Reset();
}
} // namespace
