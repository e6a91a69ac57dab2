// Tests of the cabinet's window on a virtual X server.
//
// The cabinet's window on a virtual X server: it opens, shows the 3D board's frame scaled with its aspect
// kept, and closes again. Skipped where Xvfb is not installed.
#include "platform/host/present.h"
#include "platform/host/present_internal.h"

#include "platform/glide/glidesim.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

std::string FindXvfb()
{
    std::stringstream path(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(path, dir, ':'))
        if (!dir.empty() && access((dir + "/Xvfb").c_str(), X_OK) == 0)
            return dir + "/Xvfb";
    return "";
}

// An Xvfb server on the first free display number, which it reports through a pipe.
class VirtualDisplay
{
  public:
    explicit VirtualDisplay(const std::string& xvfb)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        m_pid = fork();
        if (m_pid == 0)
        {
            // The server must hear the SIGTERM that stops it: nothing blocked or ignored.
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            signal(SIGTERM, SIG_DFL);
            close(fds[0]);
            execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
                  "tcp", (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p = {fds[0], POLLIN, 0};
        char c;
        while (m_pid > 0 && poll(&p, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            m_display = ":" + number;
    }
    ~VirtualDisplay()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        for (int i = 0; i < 100 && waitpid(m_pid, nullptr, WNOHANG) == 0; ++i)
            usleep(20000);
        if (kill(m_pid, 0) == 0) // still there (or not our child any more to wait for)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& Display() const
    {
        return m_display;
    }

  private:
    pid_t m_pid = -1;
    std::string m_display;
};

uint32_t WindowPixel(int x, int y)
{
    uint32_t rgb = 0xDEAD;
    EXPECT_EQ(0, plat_PresenterWindowPixel(x, y, &rgb)) << x << "," << y;
    return rgb;
}

TEST(PresenterWindow, OpensUnderXvfbAndShowsTheFrameScaledWithItsAspect)
{
    const std::string xvfb = FindXvfb();
    if (xvfb.empty())
        GTEST_SKIP()
            << "Xvfb is not installed (Debian package xvfb): the window test needs a virtual display";
    VirtualDisplay display(xvfb);
    ASSERT_FALSE(display.Display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", display.Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);

    // A red frame with a green block in the middle and a blue corner at the bottom-left (origin lower left).
    glidesim_Reset();
    grGlideInit();
    sst1VideoTimingStruct_Voodoo2 timing = {};
    timing.xDimension = 512, timing.yDimension = 400;
    grSstVidMode(0, &timing);
    ASSERT_TRUE(grSstWinOpen(0, GR_RESOLUTION_512x384, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB,
                             GR_ORIGIN_LOWER_LEFT, 2, 1));
    grDitherMode(GR_DITHER_DISABLE);
    ASSERT_EQ(0, plat_PresenterOpen(0, nullptr, 0)) << SDL_GetError();
    auto frame = []
    {
        grClipWindow(0, 0, 512, 400);
        grBufferClear(0xFFFF0000, 0, 0xFFFF);
        grClipWindow(192, 150, 320, 250);
        grBufferClear(0xFF00FF00, 0, 0xFFFF);
        grClipWindow(0, 0, 16, 16);
        grBufferClear(0xFF0000FF, 0, 0xFFFF);
        grBufferSwap(0);
    };
    frame();
    EXPECT_EQ(1, plat_PresenterFrames());
    int width = 0, height = 0;
    SDL_GetWindowSize(present_Window(), &width, &height);
    ASSERT_EQ(1024, width); // twice the frame: no bars
    ASSERT_EQ(800, height);
    EXPECT_EQ(0x00FF00u, WindowPixel(512, 400));
    EXPECT_EQ(0xFF0000u, WindowPixel(4, 4));
    EXPECT_EQ(0x0000FFu, WindowPixel(4, 795));
    EXPECT_EQ(0xFF0000u, WindowPixel(1019, 795));

    // A wider window: the frame keeps its aspect between black bars.
    SDL_SetWindowSize(present_Window(), 1200, 800);
    for (int i = 0; i < 250; ++i) // until the server has resized it (5 s at most)
    {
        frame();
        SDL_GetWindowSize(present_Window(), &width, &height);
        if (width == 1200 && WindowPixel(600, 400) == 0x00FF00u)
            break;
        SDL_Delay(20);
    }
    EXPECT_EQ(0u, WindowPixel(40, 400));
    EXPECT_EQ(0u, WindowPixel(1160, 400));
    EXPECT_EQ(0x00FF00u, WindowPixel(600, 400));
    EXPECT_EQ(0x0000FFu, WindowPixel(92, 795));

    plat_PresenterClose();
    EXPECT_EQ(nullptr, present_Window());
    glidesim_Reset();
}

} // namespace
