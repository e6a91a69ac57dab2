// Tests that every tagged-record template in the program is sound.
//
// Every tagged-record template in the program passes the template check; the source is searched so that a
// template added later without a place here fails.
#include "gamecore/race/racecam.h"
#include "gamecore/frontend/wrapper.h"
#include "gamecore/game/gameinit.h"
#include "gamecore/track/destruct.h"
#include "gamecore/track/nusky.h"
#include "gamecore/physics/physdata.h"
#include "gamecore/physics/surface.h"
#include "gamecore/race/race.h"
#include "gamecore/track/tracks.h"
#include "gamecore/track/trucks.h"
#include "testsupport/buildpaths.h"
#include "vornt/base/gametag.h"
#include "vornt/sound/sample.h"
#include "vornt/sound/sound.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace
{
const std::map<std::string, const GameTagTemplateField_t*> kTemplates = {
    {"sample_ReadWriteTemplate", sample_ReadWriteTemplate},
    {"Sound_aSysinfoReadWriteTemplate", Sound_aSysinfoReadWriteTemplate},
    {"gameinit_SettingsReadWriteTemplate", gameinit_SettingsReadWriteTemplate},
    {"Physdata_aRacerData", Physdata_aRacerData},
    {"Surface_aReadWriteTemplate", Surface_aReadWriteTemplate},
    {"nusky_SkyReadWriteTemplate", nusky_SkyReadWriteTemplate},
    {"Trucks_TruckSoundReadWriteTemplate", Trucks_TruckSoundReadWriteTemplate},
    {"Tracks_TrackSoundReadWriteTemplate", Tracks_TrackSoundReadWriteTemplate},
    {"Race_aCheckPointTag", Race_aCheckPointTag},
    {"wrapper_ReadWriteTemplate", wrapper_ReadWriteTemplate},
    {"Destruct_aPartmapReadWriteTemplate", Destruct_aPartmapReadWriteTemplate},
    {"destruct_ReadWriteTemplate", destruct_ReadWriteTemplate},
    {"Racecam_aReadWriteTemplate", Racecam_aReadWriteTemplate},
    {"Racecam_aSpringTemplate", Racecam_aSpringTemplate},
    {"Racecam_aConfinementTemplate", Racecam_aConfinementTemplate},
};

// The templates the program's own sources define (tests and fuzz targets aside: they check their own).
std::set<std::string> DefinedTemplates()
{
    std::set<std::string> names;
    for (auto it = std::filesystem::recursive_directory_iterator(buildpaths_Source(""));
         it != std::filesystem::recursive_directory_iterator(); ++it)
    {
        std::string leaf = it->path().filename().string();
        if (it->is_directory() &&
            (leaf == "tests" || leaf == "fuzz" || leaf.rfind("build", 0) == 0 || leaf[0] == '.'))
        {
            it.disable_recursion_pending();
            continue;
        }
        if (it->path().extension() != ".cpp")
            continue;
        const auto& entry = *it;
        std::stringstream text;
        text << std::ifstream(entry.path()).rdbuf();
        std::string s = text.str();
        // "GameTagTemplateField_t NAME[...] =": a definition (declarations have no "=").
        const std::string type = "GameTagTemplateField_t ";
        for (size_t at = s.find(type); at != std::string::npos; at = s.find(type, at + 1))
        {
            size_t name = at + type.size(), end = name;
            while (end < s.size() && (isalnum((unsigned char)s[end]) || s[end] == '_'))
                end++;
            size_t close = s.find(']', end);
            if (end > name && end < s.size() && s[end] == '[' && close != std::string::npos &&
                s.compare(close, 4, "] = ") == 0)
                names.insert(s.substr(name, end - name));
        }
    }
    return names;
}

TEST(GametagTemplates, EveryTemplateInTheProgramHasRoomInEachStringRow)
{
    std::set<std::string> known;
    for (const auto& [name, templ] : kTemplates)
    {
        known.insert(name);
        EXPECT_EQ(GAMETAG_OK, gametag_CheckTemplate(templ, name.c_str())) << name;
    }
    EXPECT_EQ(known, DefinedTemplates()) << "a template is missing from this test";
}
} // namespace
