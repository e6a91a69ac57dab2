// Tests of the spark clusters, from their launch to their streaks on the board.
//
// Tests of the spark clusters: the colour ramps, launch guards and the pool's size, a cluster's frames of
// life, a second draw in one frame, the cull and the streaks on the board.
#include "mesh3d_draw_fixture.h"
#include "vornt/engine3d/spark.h"

namespace
{

// Gives each test a fresh pool of 256 clusters on top of the mesh drawing fixture.
class Sparks : public MeshDrawTest
{
  protected:
    void SetUp() override
    {
        MeshDrawTest::SetUp();
        // Puts the module into its off state first; launches work only after spark_Init has made
        // the pool.
        spark_ModuleInit();
        ASSERT_EQ(1, spark_Init(256));
    }
    void TearDown() override
    {
        // Sparks go down before the drawing they were set up on, the reverse of SetUp.
        spark_Reset();
        MeshDrawTest::TearDown();
    }
    // A cluster at start thrown along dir, falling, without an owner.
    static SparkCluster_t* Launch(Vec3_t start, Vec3_t dir, int life = 30, int ramp = 1, float fall = 0)
    {
        // The fall is given as a positive number and turned into a downward acceleration here.
        const Vec3_t accel = {{0, -fall, 0}};
        return spark_LaunchCluster(nullptr, &start, &dir, &accel, nullptr, (int16_t)life, (uint8_t)ramp, 0.3f,
                                   0.0f, 0.5f, 0.1f);
    }
};

TEST_F(Sparks, RampsBlendBetweenKeysAndHoldTheLast)
{
    const struct
    {
        int ramp;
        float t;
        float r, g, b;
    } rows[] = {
        {1, 0.0f, 255, 244, 228}, {1, 1.0f / 3.0f, 255, 212, 0}, {1, 1.0f / 6.0f, 255, 228, 114},
        {1, 1.0f, 255, 0, 0},     {0, 0.125f, 32, 255, 255},     {4, 0.999f, 255, 243.9f, 227.3f},
        {3, 0.5f, 0, 32, 255},
    };
    for (const auto& row : rows)
    {
        // At t = 1/6 ramp 1 is halfway between its keys at 0 and 1/3: green (244 + 212) / 2 = 228
        // and blue (228 + 0) / 2 = 114.
        float rgb[3];
        spark_RampColour(row.ramp, row.t, rgb);
        EXPECT_NEAR(row.r, rgb[0], 0.5f) << row.ramp << " " << row.t;
        EXPECT_NEAR(row.g, rgb[1], 0.5f) << row.ramp << " " << row.t;
        EXPECT_NEAR(row.b, rgb[2], 0.5f) << row.ramp << " " << row.t;
    }
}

TEST_F(Sparks, LaunchesWithoutALifeOrARampOrAFreeClusterGetNothing)
{
    EXPECT_EQ(nullptr, Launch({{0, 0, 0}}, {{0, 1, 0}}, 0));
    EXPECT_EQ(nullptr, Launch({{0, 0, 0}}, {{0, 1, 0}}, -3));
    // The ramps run from 0 to 4, so 5 is the first one refused.
    EXPECT_EQ(nullptr, Launch({{0, 0, 0}}, {{0, 1, 0}}, 30, 5));
    for (int i = 0; i < 256; i++)
        ASSERT_NE(nullptr, Launch({{0, 0, 0}}, {{0, 1, 0}})) << i;
    EXPECT_EQ(nullptr, Launch({{0, 0, 0}}, {{0, 1, 0}})) << "the 257th";
    spark_Reset();
    // After a reset there is no pool, so the count is 0 and not 256.
    EXPECT_EQ(0u, spark_CountFree());
    spark_ModuleInit();
    EXPECT_EQ(nullptr, Launch({{0, 0, 0}}, {{0, 1, 0}})) << "sparks off";
}

TEST_F(Sparks, AClusterOfLife30IsDrawnOn31Frames)
{
    SparkCluster_t* c = Launch({{0, 0, 0}}, {{0, 4, 0}});
    ASSERT_NE(nullptr, c);
    int frames = 0, result = 0;
    // The limit of 40 ends the loop if the cluster never reports that it is finished.
    while (!result && frames < 40)
    {
        BeginFrame();
        result = spark_DrawCluster(c);
        EndFrame();
        frames++;
    }
    EXPECT_EQ(31, frames);
    // Each draw takes one off, and the cluster ends when the count falls below 0: from 30 down to
    // -1 is 31 draws.
    EXPECT_EQ(-1, c->nRemaining);
}

TEST_F(Sparks, ASecondDrawInAFrameAgesButDoesNotMove)
{
    SparkCluster_t* c = Launch({{0, 0, 0}}, {{3, 0, 0}});
    ASSERT_NE(nullptr, c);
    BeginFrame();
    EXPECT_EQ(0, spark_DrawCluster(c));
    // A copy, since the second draw works on the same spark.
    const Vec3_t once = c->aSpark[0].Pos;
    EXPECT_EQ(0, spark_DrawCluster(c));
    EXPECT_EQ(28, c->nRemaining);
    EXPECT_FLOAT_EQ(once.p[0], c->aSpark[0].Pos.p[0]);
    // Shows that the first draw did move the spark, so the equality above doesn't just compare two
    // start positions.
    EXPECT_GT(once.p[0], 0.0f);
}

TEST_F(Sparks, AZeroDirectionMovesOnlyByAccelerationAndCarrier)
{
    const Vec3_t start = {{0, 0, 0}}, dir = {{0, 0, 0}}, accel = {{0, -30, 0}}, carrier = {{3, 0, 0}};
    SparkCluster_t* c = spark_LaunchCluster(nullptr, &start, &dir, &accel, &carrier, 30, 2, 0.5f, 0, 0.5f, 0);
    ASSERT_NE(nullptr, c);
    BeginFrame();
    spark_DrawCluster(c);
    // A new frame is needed here, as a second draw in the same one would not move the sparks.
    BeginFrame();
    spark_DrawCluster(c);
    for (const Spark_t& s : c->aSpark)
    {
        // The carrier adds 3 x 2/30 = 0.2 over two frames. A spark moves before it gains speed, so
        // the fall shows only on the second frame: -30/30 = -1 a second, times 1/30.
        EXPECT_FLOAT_EQ(0.2f, s.Pos.p[0]);
        EXPECT_FLOAT_EQ(-1.0f / 30.0f, s.Pos.p[1]);
        EXPECT_FLOAT_EQ(0.0f, s.Pos.p[2]);
    }
}

TEST_F(Sparks, AClusterOutOfViewIsFinishedAndOneInViewShowsItsStreaks)
{
    SparkCluster_t* away = Launch({{-200, 0, 0}}, {{0, 1, 0}});
    BeginFrame();
    // Finished on its first draw with nearly all its life left, because leaving the view ends a
    // cluster for good.
    EXPECT_EQ(1, spark_DrawCluster(away));
    // A slow cluster in the middle of the view: bright streaks near the centre.
    SparkCluster_t* seen = Launch({{0, 0, 0}}, {{0, 6, 0}});
    BeginFrame();
    spark_SetMaterialState();
    EXPECT_EQ(0, spark_DrawCluster(seen));
    spark_RestoreMaterialState();
    EndFrame();
    int bright = 0;
    for (int y = 150; y < 250; y++)
        for (int x = 206; x < 306; x++)
        {
            Rgb p = Pixel(x, y);
            // Ramp 1 starts near white, so a fresh streak is strong in both red and green.
            bright += p[0] > 200 && p[1] > 150;
        }
    EXPECT_GT(bright, 3);
}

} // namespace
