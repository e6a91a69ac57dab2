// Fuzz target for a truck's prediction data as the computer drivers check and solve with it.
//
// Fuzz target: a truck's prediction data as the computer drivers check it, then the section solver on a few
// hand-made road sections with every speed set of an accepted table. Byte 0 picks the turn (angle, road
// length, side); the rest is the object. The solver's answer is a steering value in -1..1 or a failure code,
// and its working memory is released on every return.
#include "fuzz/fuzz_support.h"
#include "gamecore/race/carai.h"
#include "tools/truckgen.h"
#include "vornt/base/gameheap.h"
#include "vornt/base/obsys.h"

#include <cmath>
#include <cstring>

static unsigned char _Arena[1u << 20];

static void _Start(void)
{
    static bool s_bStarted = false;
    if (s_bStarted)
        return;
    s_bStarted = true;
    gameheap_ModuleInit(_Arena, sizeof _Arena, 0);
    obsys_ModuleInit();
}

static Vec2_t _V(float x, float z)
{
    Vec2_t v;
    v.p[0] = x;
    v.p[1] = z;
    return v;
}

// Two sections: a turn of aDeg over L0 feet from an entry across z = 0, then 300 ft straight on; mirrored
// for a left turn.
static void _Road(CarAISection_t s[2], Vec2_t* D, Vec2_t* P, float* angle, float* side, float aDeg, float L0,
                  int left)
{
    const float a = aDeg * 3.14159265f / 180.0f, m = left ? -1.0f : 1.0f;
    const float c1x = L0 * sinf(a), c1z = L0 * cosf(a), c2x = c1x + 300.0f * sinf(a),
                c2z = c1z + 300.0f * cosf(a);
    const float ex = 20.0f * cosf(a), ez = 20.0f * sinf(a);
    Vec2_t e0l = _V(-20.0f, 0.0f), e0r = _V(20.0f, 0.0f);
    Vec2_t e1l = _V(c1x - ex, c1z + ez), e1r = _V(c1x + ex, c1z - ez);
    Vec2_t e2l = _V(c2x - ex, c2z + ez), e2r = _V(c2x + ex, c2z - ez);
    Vec2_t c[2][4] = {{e0l, e0r, e1r, e1l}, {e1l, e1r, e2r, e2l}};
    for (int i = 0; i < 2; i++)
        for (int k = 0; k < 4; k++)
        {
            // mirrored, an edge's ends change places
            Vec2_t p = c[i][left ? k ^ 1 : k];
            s[i].aCorner[k] = _V(m * p.p[0], p.p[1]);
        }
    float len = sqrtf(c1x * c1x + c1z * c1z);
    *D = _V(-c1z / len, m * c1x / len);
    *P = _V(0.0f, 0.0f);
    *angle = aDeg;
    *side = left ? 0.0f : 1.0f;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    _Start();
    if (size < 1)
        return 0;
    const uint8_t how = data[0];
    // the object as the loader hands it: in memory of its own, word-aligned
    FuzzBytes_t object(data + 1, data + size);
    object.resize((object.size() + 3) & ~(size_t)3);
    int ok = carAI_CheckPredictionData(object.data(), (unsigned)(size - 1));
    if (!ok)
        return 0;
    CarAIPredictHeader_t h;
    memcpy(&h, object.data(), sizeof h);
    const CarAIPoint_t* table = (const CarAIPoint_t*)(object.data() + sizeof h);
    const int perSet = h.settings * (180 / h.step);
    CarAISection_t s[2];
    Vec2_t D, P;
    float angle, side;
    _Road(s, &D, &P, &angle, &side, 3.0f + (float)(how & 0x3F) * 2.8f, (how & 0x40) ? 60.0f : 400.0f,
          how >> 7);
    for (int set = 0; set < h.speeds; set++)
    {
        int count = 2;
        const unsigned mark = obsys_StartFrame();
        float r =
            carAI_GenerateAlternateSteer3(&D, &P, s, angle, 1.0f / (float)h.settings, &h,
                                          table + (size_t)set * perSet, side, 1, 0, 0, &count, 0.5f, 0.0f);
        FUZZ_CHECK(obsys_StartFrame() == mark);
        FUZZ_CHECK((r >= -1.0f && r <= 1.0f) || r == -101.0f || r == -103.0f || r == -104.0f ||
                   r == -105.0f || r == -1000.0f || r == -2000.0f);
    }
    return 0;
}

// Tables the archive builder writes: circles tightening with the setting, in two and three speed sets.
void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    const int steps[] = {10, 30, 90};
    for (int step : steps)
    {
        truckgen::Prediction p;
        p.step = step;
        p.settings = 3;
        p.speeds = step == 30 ? 3 : 2;
        for (int v = 0; v < p.speeds; v++)
            for (int k = 0; k < p.settings; k++)
            {
                float R = 150.0f * 3.0f / (float)(k + 1) * (float)(v + 1);
                for (int i = 0; i < 180 / step; i++)
                {
                    float th = (float)((i + 1) * step) * 3.14159265f / 180.0f;
                    p.samples.push_back(
                        {R * (1.0f - cosf(th)), R * sinf(th), R * th / (200.0f * (v + 1)) * 30.0f});
                }
            }
        std::vector<uint8_t> bytes = truckgen::PredictionData(p);
        for (uint8_t how : {0x05, 0x46, 0x8C, 0xFF})
        {
            FuzzBytes_t seed = {how};
            seed.insert(seed.end(), bytes.begin(), bytes.end());
            seeds->push_back({"step" + std::to_string(step) + "-" + std::to_string(how), seed});
        }
    }
}
