// Kinematic-model generator: the model object's bytes and the demo figure.
#include "tools/kingen.h"

#include "tools/r2gen.h"

namespace kingen
{
std::vector<uint8_t> Write(const Model& m)
{
    r2gen::Bytes b;
    b.u32(m.version).u32(0).u32(m.kind).u32((uint32_t)m.rest.size()).u32((uint32_t)m.levels.size());
    b.u32((uint32_t)m.anims.size());
    for (const auto& r : m.rest)
        for (float f : r)
            b.f32(f);
    for (const auto& level : m.levels)
    {
        b.u32((uint32_t)level.size());
        for (uint32_t w : level)
            b.u32(w);
    }
    for (const Anim& a : m.anims)
    {
        b.u32(a.id).u32((uint32_t)a.slot).f32(a.speed).u32(a.frames);
        b.u32((uint32_t)a.followOn[0]).u32((uint32_t)a.followOn[1]).u32((uint32_t)a.channels.size());
        for (const Channel& c : a.channels)
        {
            b.u32(c.joint).u32((uint32_t)c.keys.size());
            for (const Key& k : c.keys)
            {
                b.f32(k.first).f32(k.last);
                for (float f : k.start)
                    b.f32(f);
                for (float f : k.rate)
                    b.f32(f);
            }
        }
    }
    for (const auto& list : m.candidates)
    {
        b.u32((uint32_t)list.size());
        for (const Candidate& c : list)
            b.u32(c.anim).u32(c.chance);
    }
    return b.v;
}

Model DemoFigure()
{
    Model m;
    // Joint 0 the neck, 1 and 2 the shoulders (rest matrices: identity turned nowhere, placed on the body).
    m.rest = {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, -1.5f, 0},
              {1, 0, 0, 0, 1, 0, 0, 0, 1, 1.2f, -2.5f, 0},
              {1, 0, 0, 0, 1, 0, 0, 0, 1, -1.2f, -2.5f, 0}};
    m.levels = {{Push(0, 1), kPop, Push(1, 2), kPop, Push(2, 3), kPop}};
    Anim walk;
    walk.id = 1;
    walk.slot = 0;
    walk.frames = 40;
    // The arms swing 30 degrees forward and back about X, opposite to each other.
    walk.channels = {{1, {{0, 20, {-30, 0, 0}, {3, 0, 0}}, {20, 40, {30, 0, 0}, {-3, 0, 0}}}},
                     {2, {{0, 20, {30, 0, 0}, {-3, 0, 0}}, {20, 40, {-30, 0, 0}, {3, 0, 0}}}}};
    Anim look;
    look.id = 2;
    look.slot = 1;
    look.frames = 30;
    look.channels = {{0, {{0, 15, {0, 0, 0}, {0, 4, 0}}, {15, 30, {0, 60, 0}, {0, -4, 0}}}}};
    m.anims = {walk, look};
    m.candidates[1] = {{2, 4000}};
    return m;
}
} // namespace kingen
