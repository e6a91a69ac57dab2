// Track-object generator: the strobe lamp.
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
} // namespace trackobjgen
