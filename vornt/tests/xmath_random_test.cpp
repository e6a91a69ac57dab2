// Tests of the random generators.
//
// Random generators: the sequences linked cabinets agree on, pinned from values worked out apart from the
// generator code, and the mappings onto floats, choices and ranges.
#include "testsupport/lowtest.h"
#include "vornt/base/xmath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

// Reference generators written straight from their definitions with 64-bit arithmetic and explicit masks.
struct RefPlain
{
    uint64_t s;
    uint32_t next()
    {
        s = (5 * s + 1) & 0xFFFFFFFFu;
        return (uint32_t)s;
    }
};

struct RefSync
{
    uint64_t s;
    static uint64_t step(uint64_t v)
    {
        return (((214013 * v + 2531011) % 4294967296u) / 65536) % 32768;
    }
    uint32_t next()
    {
        uint64_t r1 = step(s), r2 = step(r1), r3 = step(r2);
        s = r3;
        return (uint32_t)(((r2 * 1073741824) + (r1 * 32768) + r3) % 4294967296u);
    }
};

struct RefCombo
{
    uint64_t x, y, z;
    explicit RefCombo(uint64_t seed)
        : x((8 * seed + 3) % 4294967296u), y((2 * seed + 1) % 4294967296u), z(seed | 1)
    {
    }
    uint32_t next()
    {
        uint64_t v = (x * y) % 4294967296u;
        x = y;
        y = v;
        z = (30903 * (z % 65536) + z / 65536) % 4294967296u;
        return (uint32_t)((z + v) % 4294967296u);
    }
};

class XmathRandom : public LowTest
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(1, xmath_ModuleInit());
    }
};

} // namespace

TEST_F(XmathRandom, FirstOutputsAfterModuleInitArePinned)
{
    // Worked out by hand from the seeds XMATH_START_SEED (plain, synchronised, computer drivers' combo) and
    // XMATH_COMBO_START_SEED (combo).
    const uint32_t plain[] = {0x5B05B057, 0xC71C71B4, 0xE38E3885, 0x71C71A9A};
    const uint32_t sync[] = {0x738D882A, 0x8D679E86, 0xB1E9E52C, 0x6544F97D};
    const uint32_t combo[] = {0x9F007D2E, 0x2CE87DCA, 0x86A03E97, 0x80223388};
    const uint32_t cai[] = {0x5873606A, 0x9D3F8640, 0xC5EE9234, 0x15FC9C02};
    for (int i = 0; i < 4; i++)
    {
        EXPECT_EQ(plain[i], xmath_RandomInt()) << i;
        EXPECT_EQ(sync[i], xmath_sync_RandomInt()) << i;
        EXPECT_EQ(combo[i], xmath_RandomCombo()) << i;
        EXPECT_EQ(cai[i], rand_combo()) << i;
    }
}

TEST_F(XmathRandom, ReseededGeneratorsStartTheirSequencesAgain)
{
    EXPECT_EQ(XMATH_START_SEED, xmath_sync_Seed(12345));
    const uint32_t sync[] = {0x0ED03C8E, 0x62F2C7FF, 0x35A13471, 0x95B3AD7C};
    for (uint32_t want : sync)
        EXPECT_EQ(want, xmath_sync_RandomInt());
    // After a draw the synchronised state keeps only the last 15-bit step.
    EXPECT_EQ(0x2D7Cu, xmath_sync_Seed(12345));

    xmath_SeedRandomCombo(1);
    seed_rand_combo(1);
    const uint32_t combo[] = {0x000078D8, 0x38EC1334, 0x08DFB116, 0x4D81579D};
    for (uint32_t want : combo)
    {
        EXPECT_EQ(want, xmath_RandomCombo());
        EXPECT_EQ(want, rand_combo());
    }
}

TEST_F(XmathRandom, LongRunsMatchTheReferenceGenerators)
{
    RefPlain plain{XMATH_START_SEED};
    RefSync sync{XMATH_START_SEED};
    RefCombo combo(XMATH_COMBO_START_SEED);
    RefCombo cai(XMATH_START_SEED);
    for (int i = 0; i < 2000; i++)
    {
        ASSERT_EQ(plain.next(), xmath_RandomInt()) << i;
        ASSERT_EQ(sync.next(), xmath_sync_RandomInt()) << i;
        ASSERT_EQ(combo.next(), xmath_RandomCombo()) << i;
        ASSERT_EQ(cai.next(), rand_combo()) << i;
    }
}

TEST_F(XmathRandom, GeneratorsKeepSeparateStates)
{
    // Drawing from one generator leaves the others' sequences alone.
    for (int i = 0; i < 5; i++)
    {
        xmath_RandomInt();
        xmath_RandomCombo();
    }
    EXPECT_EQ(0x738D882Au, xmath_sync_RandomInt());
    EXPECT_EQ(0x5873606Au, rand_combo());
}

TEST_F(XmathRandom, MappingsOntoFloatsChoicesAndRanges)
{
    // The first plain outputs are 0x5B05B057, 0xC71C71B4, 0xE38E3885, 0x71C71A9A.
    EXPECT_EQ(0x5B05B / 1048576.0f, xmath_RandomFloat());
    EXPECT_EQ(-0x38E39 / 524288.0f, xmath_RandomSignedFloat()); // 0xC71C7 as signed 20 bits
    EXPECT_EQ(2, xmath_RandomChoice(10));                       // 10 * 0x3885 >> 16
    EXPECT_EQ(7, xmath_RandomRange(3, 12));                     // 3 + trunc(0x71C71 / 2^20 * 10)

    xmath_sync_Seed(XMATH_START_SEED);
    EXPECT_EQ(0x738D8 / 1048576.0f, xmath_sync_RandomFloat());
    EXPECT_EQ(-0x72987 / 524288.0f, xmath_sync_RandomSignedFloat()); // 0x8D679 as signed 20 bits
    EXPECT_EQ((7u * 0xE52Cu) >> 16, (unsigned)xmath_sync_RandomChoice(7));

    xmath_SeedRandomCombo(XMATH_COMBO_START_SEED);
    EXPECT_EQ(0x9F007 / 1048576.0f, xmath_RandomComboFloat());
    EXPECT_EQ(-4, xmath_RandomComboRange(-5, 5)); // -5 + trunc(0x2CE87 / 2^20 * 11)
    EXPECT_EQ(0x58736 / 1048576.0f, xmath_RandomFloatCAI());
}

TEST_F(XmathRandom, MappingsStayInTheirRanges)
{
    for (int i = 0; i < 5000; i++)
    {
        float f = xmath_RandomFloat();
        ASSERT_TRUE(f >= 0.0f && f < 1.0f);
        float sf = xmath_sync_RandomSignedFloat();
        ASSERT_TRUE(sf >= -1.0f && sf < 1.0f);
        int r = xmath_RandomComboRange(-3, 4);
        ASSERT_TRUE(r >= -3 && r <= 4);
        ASSERT_EQ(5, xmath_RandomRange(5, 5));
        ASSERT_EQ(0, xmath_RandomChoice(1));
        int c = xmath_sync_RandomChoice(65536);
        ASSERT_TRUE(c >= 0 && c < 65536);
    }
}

TEST_F(XmathRandom, CabinetsWithTheSameSeedDrawTheSameDecisions)
{
    // One cabinet's run of synchronised calls, then another starting from the same seed after its local
    // generators have been used differently.
    auto run = []
    {
        std::vector<float> out;
        xmath_sync_Seed(0xCAFE);
        for (int i = 0; i < 50; i++)
        {
            out.push_back((float)xmath_sync_RandomChoice(12));
            out.push_back(xmath_sync_RandomFloat());
            out.push_back(xmath_sync_RandomSignedFloat());
        }
        return out;
    };
    std::vector<float> first = run();
    for (int i = 0; i < 17; i++)
        xmath_RandomInt();
    EXPECT_EQ(first, run());
}
