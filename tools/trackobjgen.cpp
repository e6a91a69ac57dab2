// Track-object generator: the strobe lamp and the obstructions.
#include "tools/trackobjgen.h"

#include "tools/meshgen.h"

namespace trackobjgen
{
std::string WriteStrobeLamp(r2gen::Archive& archive, char letter)
{
    const std::string name = std::string("G") + letter + "STROBE_P0";
    if (archive.find(name))
        return name;
    meshgen::Mesh m;
    meshgen::Material post, lamp;
    post.red = post.green = post.blue = 0.35f;
    lamp.flags = meshgen::kFullBright;
    lamp.red = 1.0f, lamp.green = 0.55f, lamp.blue = 0.1f;
    m.materials = {post, lamp};
    m.groups.resize(1);
    meshgen::AddBox(m.groups[0], 0, {-0.3f, 0.0f, -0.3f}, {0.3f, 9.0f, 0.3f});
    meshgen::AddBox(m.groups[0], 1, {-0.8f, 9.0f, -0.8f}, {0.8f, 10.2f, 0.8f});
    meshgen::Light light;
    light.position = {0.0f, 9.6f, 0.0f};
    light.direction = {0, -1, 0};
    light.radius = 40;
    light.red = 1.0f, light.green = 0.6f, light.blue = 0.15f;
    light.id = 1;
    m.lights.push_back(light);
    meshgen::Write(archive, name, m);
    return name;
}
std::array<std::string, 2> WriteObstructions(r2gen::Archive& archive, char letter)
{
    const std::array<std::string, 2> names = {std::string("G") + letter + "BARREL_P0",
                                              std::string("G") + letter + "LOOSEBXP0"};
    if (archive.find(names[0]))
        return names;
    meshgen::Material red, wood;
    red.red = 0.8f, red.green = 0.15f, red.blue = 0.1f;
    wood.red = 0.6f, wood.green = 0.45f, wood.blue = 0.25f;
    meshgen::Mesh barrel;
    barrel.materials = {red};
    barrel.groups.resize(1);
    meshgen::AddCylinder(barrel.groups[0], 0, 0, {0, 0, 0}, 1.2f, 3.5f, 10);
    meshgen::Sphere s;
    s.centre = {0, 1.75f, 0};
    s.radius = 1.8f;
    barrel.spheres.push_back(s);
    meshgen::Write(archive, names[0], barrel);
    meshgen::Mesh box;
    box.materials = {wood};
    box.groups.resize(1);
    meshgen::AddBox(box.groups[0], 0, {-1.5f, 0, -1.5f}, {1.5f, 3, 1.5f});
    s.centre = {0, 1.5f, 0};
    s.radius = 2.1f;
    box.spheres.push_back(s);
    meshgen::Write(archive, names[1], box);
    return names;
}
} // namespace trackobjgen
