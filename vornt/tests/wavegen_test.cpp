// Tests of water waves on a grid mesh.
//
// Water waves on a grid mesh made in memory: the storm's mode flat without a storm, the mode heights' reach,
// edge tapers, the mode-switch blend over its drawn frames, a bound box without extent, world-space waves
// continuing across neighbouring objects, and the spheres rebuilt from the moved vertices.
#include "vornt/engine3d/glcount.h"
#include "testsupport/lowtest.h"
#include "vornt/engine3d/wavegen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// A flat n x n grid of vertices over [x0, x0 + size] x [z0, z0 + size] at y 0, two triangles per cell.
struct WaveGrid
{
    // mesh points into vtx and tri, so the vectors must not grow after construction, and a copy of
    // the grid would still move the original's vertices.
    Mesh3d_t mesh{};
    LowVector<Mesh3dVtxDef_t> vtx;
    LowVector<Mesh3dTriDef_t> tri;
    int n;

    // count must be at least 2, as the spacing divides by n - 1, and small enough that the vertex
    // indices fit 16 bits. Row i runs along z and column j along x.
    WaveGrid(int count, float size, float x0 = 0.0f, float z0 = 0.0f) : n(count)
    {
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++)
            {
                Mesh3dVtxDef_t v{};
                v.Point = Vec3_t{
                    {x0 + size * (float)j / (float)(n - 1), 0.0f, z0 + size * (float)i / (float)(n - 1)}};
                vtx.push_back(v);
            }
        for (int i = 0; i + 1 < n; i++)
            for (int j = 0; j + 1 < n; j++)
            {
                // For n = 3 the first cell has a = 0, b = 1, c = 3, d = 4 and yields the triangles
                // (0, 1, 3) and (1, 4, 3), which share the diagonal b-c.
                const uint16_t a = (uint16_t)(i * n + j), b = (uint16_t)(a + 1), c = (uint16_t)(a + n),
                               d = (uint16_t)(c + 1);
                Mesh3dTriDef_t t{};
                t.TriVtx[0].nVtxIndex = a, t.TriVtx[1].nVtxIndex = b, t.TriVtx[2].nVtxIndex = c;
                tri.push_back(t);
                t.TriVtx[0].nVtxIndex = b, t.TriVtx[1].nVtxIndex = d, t.TriVtx[2].nVtxIndex = c;
                tri.push_back(t);
            }
        // The pointers are taken only after the last push_back, which could have moved the
        // storage.
        mesh.nVtxCount = (uint32_t)vtx.size();
        mesh.pVtx = vtx.data();
        mesh.nTriCount = (uint32_t)tri.size();
        mesh.pTri = tri.data();
        mesh.Bound.nNumBoundPoints = 8;
        // Bit 0 of k picks the x side and bit 2 the z side. Bit 1 has no effect because the grid
        // is flat, so the corners coincide in pairs.
        for (int k = 0; k < 8; k++)
            mesh.Bound.aBoundPoints[k] = Vec3_t{{(k & 1) ? x0 + size : x0, 0.0f, (k & 4) ? z0 + size : z0}};
    }
    float Y(int i, int j) const
    {
        return vtx[(size_t)(i * n + j)].Point.p[1];
    }
    float MaxAbsY() const
    {
        float m = 0.0f;
        for (const auto& v : vtx)
            m = std::fmax(m, std::fabs(v.Point.p[1]));
        return m;
    }
};

// The mode-switch fields stay zero, so a test that wants a blend must set them itself. The default
// is model space, where the tests pass no pose; flags 0 gives world-space waves.
WaveGen_t Generator(uint16_t mode, float intensity, uint16_t flags = WAVEGEN_FLAG_MODELSPACE)
{
    WaveGen_t g{};
    g.nFlags = flags;
    g.nMode = mode;
    g.fUnitIntensity = intensity;
    g.fPeriod = 300.0f;
    g.fScrollRate = 700.0f;
    return g;
}

class Wavegen : public LowTest
{
  protected:
    void SetUp() override
    {
        // The frame counter and the storm intensity outlive a test, so both start from known
        // values.
        glcount_Set(100);
        wavegen_SetStormIntensity(0.0f);
    }
    void TearDown() override
    {
        wavegen_SetStormIntensity(0.0f);
        wavegen_SetWaveGen(nullptr);
    }
};

TEST_F(Wavegen, TheStormModeIsFlatWithoutAStormAndGrowsWithIt)
{
    WaveGrid grid(9, 40.0f);
    WaveGen_t g = Generator(2, 1.0f);
    wavegen_AnimateMesh(&g, &grid.mesh, nullptr);
    EXPECT_EQ(0.0f, grid.MaxAbsY());

    EXPECT_EQ(0.0f, wavegen_SetStormIntensity(0.5f)); // the previous value
    wavegen_AnimateMesh(&g, &grid.mesh, nullptr);
    const float half = grid.Y(3, 5);
    EXPECT_GT(grid.MaxAbsY(), 0.0f);
    EXPECT_EQ(0.5f, wavegen_SetStormIntensity(1.0f));
    // Heights are computed afresh on each call: adding to those already in the mesh would give
    // three times half here instead of twice.
    wavegen_AnimateMesh(&g, &grid.mesh, nullptr); // same frame: the same waves, twice as high
    EXPECT_FLOAT_EQ(2.0f * half, grid.Y(3, 5));
}

TEST_F(Wavegen, EachModeStaysWithinItsReachAndAnUnknownModeIsFlat)
{
    struct Case
    {
        uint16_t mode;
        float storm, reach; // two sines of the amplitude times the mode's factor
    };
    // clang-format off
    const Case cases[] = {
        // mode  storm  reach
        {  0,    0.0f,  2 * 24.0f },
        {  1,    0.0f,  2 * 12.0f },
        {  2,    1.0f,  2 * 48.0f },
        {  7,    1.0f,  0.0f      },
    };
    // clang-format on
    for (const Case& c : cases)
    {
        wavegen_SetStormIntensity(c.storm);
        WaveGen_t g = Generator(c.mode, 0.5f);
        float highest = 0.0f;
        // Frames 100 to 233 are sampled in steps of 7 on a new grid each time, because a single
        // frame may catch the waves near zero.
        for (int frame = 0; frame < 20; frame++)
        {
            glcount_Set(100u + (unsigned)frame * 7u);
            WaveGrid grid(9, 40.0f);
            wavegen_AnimateMesh(&g, &grid.mesh, nullptr);
            highest = std::fmax(highest, grid.MaxAbsY());
        }
        // Intensity 0.5 halves the reach: mode 0 may rise to 24 at most and must exceed 2.4
        // somewhere, so a flat result cannot pass.
        EXPECT_LE(highest, 0.5f * c.reach + 1e-3f) << "mode " << c.mode;
        if (c.reach > 0.0f)
        {
            EXPECT_GT(highest, 0.1f * 0.5f * c.reach) << "mode " << c.mode;
        }
        else
        {
            EXPECT_EQ(0.0f, highest) << "mode " << c.mode;
        }
    }
}

TEST_F(Wavegen, TaperedEdgesNeverMove)
{
    WaveGrid grid(9, 40.0f);
    WaveGen_t g = Generator(0, 1.0f, WAVEGEN_FLAG_MODELSPACE | WAVEGEN_FLAG_TAPER_X | WAVEGEN_FLAG_TAPER_Z);
    float inside = 0.0f;
    for (int frame = 0; frame < 10; frame++)
    {
        glcount_Advance(1, 0);
        wavegen_AnimateMesh(&g, &grid.mesh, nullptr);
        // The borders are compared with exactly 0. Vertex (4, 4) is the middle of the 9 x 9 grid,
        // and its largest height over the frames shows that the taper leaves the interior moving.
        for (int k = 0; k < grid.n; k++)
        {
            EXPECT_EQ(0.0f, grid.Y(0, k));
            EXPECT_EQ(0.0f, grid.Y(grid.n - 1, k));
            EXPECT_EQ(0.0f, grid.Y(k, 0));
            EXPECT_EQ(0.0f, grid.Y(k, grid.n - 1));
        }
        inside = std::fmax(inside, std::fabs(grid.Y(4, 4)));
    }
    EXPECT_GT(inside, 0.0f);
}

TEST_F(Wavegen, AModeSwitchBlendsFromTheOldWavesOverItsDrawnFrames)
{
    WaveGen_t g = Generator(1, 1.0f);
    g.nLastMode = 0;
    g.nModeSwitchTicks = 30;
    g.fOOModeSwitchLength = 1.0f / 30.0f;
    const float x = 13.0f, z = 27.0f;
    for (int frame = 1; frame <= 31; frame++)
    {
        glcount_Advance(1, 0);
        WaveGrid grid(2, 1.0f, x, z); // one vertex at (x, z)
        wavegen_AnimateMesh(&g, &grid.mesh, nullptr);
        wavegen_AnimateMesh(&g, &grid.mesh, nullptr); // drawn twice in a frame: counted once
        const float h0 = wavegen_CalcWaveModeHeight(x, z, 0, 1.0f),
                    h1 = wavegen_CalcWaveModeHeight(x, z, 1, 1.0f);
        // The counter drops before the blend is taken, so frame 1 already weighs the old waves by
        // 29/30. Frame 15 mixes both equally, and frame 31 shows the counter resting at 0.
        const int left = frame < 30 ? 30 - frame : 0;
        EXPECT_EQ(left, g.nModeSwitchTicks) << frame;
        const float blend = (float)left / 30.0f;
        EXPECT_NEAR(blend * h0 + (1.0f - blend) * h1, grid.Y(0, 0), 1e-3f) << frame;
    }
}

TEST_F(Wavegen, ABlendLengthOutOfRangeIsHeldToTheOldWaves)
{
    WaveGen_t g = Generator(1, 1.0f);
    g.nLastMode = 0;
    g.nModeSwitchTicks = 10;
    g.fOOModeSwitchLength = 5.0f; // ticks x 5 would weigh the old waves 45 times
    // This frame leaves 9 ticks, and the weight 9 x 5 = 45 is held to 1, so only mode 0
    // contributes.
    glcount_Advance(1, 0);
    WaveGrid grid(2, 1.0f, 13.0f, 27.0f);
    wavegen_AnimateMesh(&g, &grid.mesh, nullptr);
    EXPECT_NEAR(wavegen_CalcWaveModeHeight(13.0f, 27.0f, 0, 1.0f), grid.Y(0, 0), 1e-4f);
}

TEST_F(Wavegen, ABoundBoxWithoutWidthOrDepthGivesFiniteWaves)
{
    WaveGen_t g = Generator(0, 1.0f, WAVEGEN_FLAG_MODELSPACE | WAVEGEN_FLAG_TAPER_X | WAVEGEN_FLAG_RAMP);
    g.fUnitRightIntensity = 0.5f;
    // With size 0 the box's minimum and maximum are equal, so a position taken as a fraction of
    // its width would be 0 / 0 and spread NaN into the heights and the radius.
    WaveGrid grid(3, 0.0f, 5.0f, 5.0f); // every vertex at one point
    wavegen_AnimateMesh(&g, &grid.mesh, nullptr);
    for (const auto& v : grid.vtx)
        EXPECT_TRUE(std::isfinite(v.Point.p[1]));
    EXPECT_TRUE(std::isfinite(grid.mesh.Bound.fBoundRadius));
}

TEST_F(Wavegen, WorldSpaceWavesContinueAcrossNeighbouringObjects)
{
    WaveGen_t g = Generator(0, 1.0f, 0);
    WaveGrid left(5, 20.0f, -20.0f, 0.0f), right(5, 20.0f, 0.0f, 0.0f);
    Orient_t a{}, b{};
    // The rotation must be the identity: the zero matrix from a{} would carry every vertex to Pos,
    // and the edges would agree without proving anything.
    a.Rot.m[0][0] = a.Rot.m[1][1] = a.Rot.m[2][2] = 1.0f;
    b = a;
    a.Pos = b.Pos = Vec3_t{{100.0f, 3.0f, 50.0f}}; // left covers world x 80..100, right 100..120
    wavegen_AnimateMesh(&g, &left.mesh, &a);
    wavegen_AnimateMesh(&g, &right.mesh, &b);
    // Column 4 of left and column 0 of right both sit at local x 0, which is world x 100, so each
    // row compares one world point.
    for (int i = 0; i < 5; i++)
        EXPECT_NEAR(left.Y(i, 4), right.Y(i, 0), 1e-4f) << "row " << i;
    EXPECT_GT(left.MaxAbsY(), 0.0f);
}

TEST_F(Wavegen, TheSpheresFollowTheMovedVertices)
{
    WaveGrid grid(3, 2.0f);
    grid.mesh.Bound.nNumBoundPoints = 8;
    // The mesh's sphere comes from these eight points, not from the vertices: the 2 x 4 x 6 box
    // has its centre at (1, 2, 3), and half its widest side is 3.
    for (int k = 0; k < 8; k++)
        grid.mesh.Bound.aBoundPoints[k] =
            Vec3_t{{(k & 1) ? 2.0f : 0.0f, (k & 2) ? 4.0f : 0.0f, (k & 4) ? 6.0f : 0.0f}};
    grid.vtx[0].Point.p[1] = 3.0f;
    wavegen_UpdateMesh(&grid.mesh, 1, 1);
    EXPECT_FLOAT_EQ(1.0f, grid.mesh.Bound.BoundCenter.p[0]);
    EXPECT_FLOAT_EQ(2.0f, grid.mesh.Bound.BoundCenter.p[1]);
    EXPECT_FLOAT_EQ(3.0f, grid.mesh.Bound.BoundCenter.p[2]);
    EXPECT_FLOAT_EQ(3.0f * 1.414f, grid.mesh.Bound.fBoundRadius);
    // The first triangle (0, 1, 3): centre the mean of its corners, radius its widest axis x 1.414.
    const Mesh3dTriDef_t& t = grid.tri[0];
    // Vertex 0 was raised to 3, so the mean height is (3 + 0 + 0) / 3 = 1. The farthest reach from
    // that centre is 3 - 1 = 2 along y, against 2/3 along x and z.
    EXPECT_FLOAT_EQ(1.0f, t.BoundCenter.p[1]);
    EXPECT_FLOAT_EQ(2.0f * 1.414f, t.fBoundRadius);
}
} // namespace
