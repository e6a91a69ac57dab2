// Kinematic-model generator: the model object's bytes and the demo figure.
#include "tools/kingen.h"

#include "tools/meshgen.h"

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
std::string WriteDemo(r2gen::Archive& archive, char letter)
{
    const std::string key = std::string("FIGUR") + letter;
    const std::string special = "GXX" + key + "P0", model = "XKO" + key + "P0";
    const std::string mesh = std::string("G") + letter + "FIGURE_P0";
    if (archive.find(model))
        return special;
    meshgen::Mesh m;
    meshgen::Material coat, skin;
    coat.red = 0.2f, coat.green = 0.3f, coat.blue = 0.8f;
    skin.red = 0.9f, skin.green = 0.7f, skin.blue = 0.5f;
    m.materials = {coat, skin};
    m.groups.resize(4);
    for (uint16_t g = 0; g < 4; g++)
        m.groups[g].id = g;
    // The body stands on its base; the head and arms hang from their joints (neck 5.8 up, shoulders 4.8 up
    // and 1.2 to each side).
    meshgen::AddBox(m.groups[0], 0, {-0.9f, 0.0f, -0.5f}, {0.9f, 5.5f, 0.5f});
    meshgen::AddBox(m.groups[1], 1, {-0.5f, 0.0f, -0.5f}, {0.5f, 1.2f, 0.5f});
    meshgen::AddBox(m.groups[2], 0, {-0.3f, -2.5f, -0.3f}, {0.3f, 0.0f, 0.3f});
    meshgen::AddBox(m.groups[3], 0, {-0.3f, -2.5f, -0.3f}, {0.3f, 0.0f, 0.3f});
    meshgen::Write(archive, mesh, m);
    archive.object(model, Write(DemoFigure())).ref(mesh, kMeshOffset);
    // The loader loads the named object too: a mesh of the body alone.
    meshgen::Mesh body = m;
    body.groups.resize(1);
    meshgen::Write(archive, special, body);
    archive.find(special)->asSpecial();
    return special;
}
} // namespace kingen
