// Tests the demo archive the build writes: repeatable, sound, and holding what the cabinet loads.
//
// The demo archive the build writes: the same bytes on every run, found sound by r2dump, holding the
// objects the cabinet loads at start-up; a faulty description writes nothing.
#include "gamecore/physics/physcoll.h"
#include "gamecore/race/aixplode.h"
#include "testsupport/buildpaths.h"
#include "testsupport/runprogram.h"
#include "testsupport/temproot.h"
#include "tools/r2gen.h"
#include "tools/trackgen_objsound.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const std::string kBuilt = buildpaths_Binary("cabinet/pz3.r2");
const std::string kDescription = buildpaths_Source("tools/data/pz3.r2d");

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A hash of a file's bytes: its length and CRC-32.
std::string Hash(const std::string& path)
{
    std::string bytes = ReadFile(path);
    char text[32];
    snprintf(text, sizeof text, "%zu:%08x", bytes.size(), r2gen::Crc32(bytes.data(), bytes.size()));
    return text;
}

int R2build(const std::string& args, std::string* output)
{
    return RunProgram(buildpaths_Binary("r2build") + " " + args, output);
}

// The build ran the builder once; a second run here writes the same bytes (the builder is slow under a
// sanitizer, so the build's run is the first of the two).
TEST(DemoArchiveBuild, TwoRunsWriteTheSameBytes)
{
    TempRoot root;
    std::string out;
    const std::string second = root.host("c", "two.r2");
    ASSERT_EQ(0, R2build("'" + kDescription + "' -o '" + second + "'", &out)) << out;
    EXPECT_EQ(Hash(kBuilt), Hash(second)) << "the build's archive and a second run's differ";
    // The font's accent image beside the archive: 256 rows of 256 four-byte entries, as the build's.
    const std::string accents = Hash(root.host("c", "NEWFONT.RAW"));
    EXPECT_EQ(Hash(buildpaths_Binary("cabinet/NEWFONT.RAW")), accents);
    EXPECT_EQ(0u, accents.find("262144:"));
}

TEST(DemoArchiveBuild, R2dumpFindsNoFaultAndTheStartUpObjects)
{
    std::string out;
    EXPECT_EQ(0, RunProgram(buildpaths_Binary("r2dump") + " '" + kBuilt + "'", &out)) << out;
    EXPECT_NE(std::string::npos, out.find("0 errors, 0 warnings, 0 missing references")) << out;
    // The game settings, the seven volume profiles, the five general banks, the coin's sample, the operator
    // menus' three samples, the trucks' tuning records and animation data, the font, the sky's definitions,
    // dome, cloud texture, suns of the nine track letters and '_', and lens-flare sprites, and the world
    // blocks of the nineteen tracks.
    for (const char* name :
         {"D_GAME_DATA", "D_SOUNDSYS0", "D_SOUNDSYS1", "D_SOUNDSYS2", "D_SOUNDSYS3", "D_SOUNDSYS4",
          "D_SOUNDSYS5", "D_SOUNDSYS6", "DG_SOUND100", "DG_SOUND200", "DG_SOUND300", "DG_SOUND400",
          "DG_SOUND600", "S6E67FF6F__", "SW_SELECT--", "SL_STADIUM3", "SDODGE_2---", "DVPRUMBLRP0",
          "DVPTITANSP0", "XTARUMBLRP0", "XTAWRAITHP0", "TGWFONTAI40", "D_SKYDEFS01", "G_XCLWDOBP0",
          "T_XCLWDOBA0", "M_XCLOUDF20", "TMFSUN1_A20", "TOFSUN1_A20", "TIFSUN1_A20", "TDFSUN1_A20",
          "TFFSUN1_A20", "TAFSUN1_A20", "TEFSUN1_A20", "TJFSUN1_A20", "TLFSUN1_A20", "T_FSUN1_A20",
          "T_FFLR1_A20", "T_FFLR2_A20", "T_FFLR3_A20", "HMTTUNNELH0", "HOTOVRUNDH0", "HITAIRTIMH0",
          "HDTSPLITSH0", "HFTRNGOFRH0", "HATCUTCRNH0", "HETDOUBLEH0", "HJTCNNBALH0", "HLT8BALLSH0",
          "HMTTUNNELH1", "HOTOVRUNDH1", "HITAIRTIMH1", "HDTSPLITSH1", "HFTRNGOFRH1", "HATCUTCRNH1",
          "HETDOUBLEH1", "HJTCNNBALH1", "HLT8BALLSH1", "HMTICELA3H0",
          // The trucks' models, wrecks and paints, animation data, sounds, cameras, shadows, flames and
          // textures (the first and last truck).
          "GVVRUMBLRP0", "GVVRUMBLRH0", "GVVRUMBLRD0", "GVVWRAITHP3", "GVVWRAITHH3", "GVVWRAITHD3",
          "XTARUMBLRH0", "DVSRUMBLR10", "D_TRUKCAM_H", "D_TRUKCAM_J", "TVVWRAITH00", "GVV_WRAFL2Z",
          "TVVTIRMONB0", "TVVTIRMONL1", "TVV___MUD20", "TGFTRFLFX20", "TGFTRFLFX29"})
        EXPECT_NE(std::string::npos, out.find(std::string(" ") + name + "\n")) << name;
    // Per track letter: its surfaces (but '_', whose are the defaults), checkpoints, cameras, water frames,
    // sound lists and songs, and the start gantry its worlds place.
    for (char letter : std::string("MOIDFAEJL_"))
    {
        const std::string l(1, letter);
        std::vector<std::string> names = {
            "D" + l + "TCHECKPT0", "D_TRAKCAM_" + l,      "D_" + l + "CONFINE1", "D_" + l + "SPRINGC1",
            "T" + l + "TWATR_W20", "T" + l + "TWATR_W21", "T" + l + "TWATR_W22", "T" + l + "TWATR_W03",
            "D" + l + "SLIST_A12", "D" + l + "_SOUND100", "D" + l + "_SOUND101", "G" + l + "TGANTRYP0"};
        if (letter != '_')
            names.insert(names.end(), {"D" + l + "TSURFACE0", "D" + l + "SLIST_A11"});
        for (const std::string& name : names)
            EXPECT_NE(std::string::npos, out.find(std::string(" ") + name + "\n")) << name;
    }
}

// Every sound a surface names (roll, slide, skid, peel-out, scrape, impacts), of the default surfaces and of
// each track letter's, is a sample of a general bank the game loads at start; the ground sounds, the wall
// scrape and the walls' four impacts exist at all. So is every sound the collisions play: the loose objects'
// knocks, a heavy hit's crash and screams and each flying part's sound.
TEST(DemoArchiveBuild, EverySurfaceAndCollisionSoundIsASampleOfAGeneralBank)
{
    std::string out;
    ASSERT_EQ(0, RunProgram(buildpaths_Binary("r2dump") + " --tagged '" + kBuilt + "'", &out)) << out;
    std::set<uint32_t> banked;
    std::map<std::string, std::vector<std::pair<std::string, uint32_t>>> named; // surface set -> key, id
    std::istringstream lines(out);
    std::string line, object;
    while (std::getline(lines, line))
    {
        std::istringstream words(line);
        std::string key, eq;
        long long value = 0;
        if (!(words >> key))
            continue;
        if (key.size() > 1 && key.back() == ':' && line.find(": tagged,") != std::string::npos)
            object = key.substr(0, key.size() - 1); // the object whose records follow
        if (!(words >> eq >> value) || eq != "=")
            continue;
        const uint32_t id = (uint32_t)value;
        const bool bank = object.compare(0, 8, "DG_SOUND") == 0;
        const bool surfaces = object.size() == 11 && object.compare(2, 9, "TSURFACE0") == 0;
        const std::string tail = "SOUND_ID";
        if (bank && key == "SAMPLE_ID")
            banked.insert(id);
        else if (surfaces && key.size() >= tail.size() &&
                 key.compare(key.size() - tail.size(), tail.size(), tail) == 0 && id != 0)
            named[object].push_back({key, id});
    }
    ASSERT_FALSE(banked.empty());
    // The default set and the nine track letters' sets.
    ASSERT_EQ(10u, named.size());
    for (const auto& [set, keys] : named)
    {
        std::set<std::string> kinds;
        for (const auto& [key, id] : keys)
        {
            kinds.insert(key);
            EXPECT_TRUE(banked.count(id))
                << set << " " << key << " plays 0x" << std::hex << id << ", which no general bank holds";
        }
        for (const char* kind :
             {"SOUND_ID", "SLIDE_SOUND_ID", "SKID_SOUND_ID", "PEELOUT_SOUND_ID", "SCRAPE_SOUND_ID",
              "IMPACT0_SOUND_ID", "IMPACT1_SOUND_ID", "IMPACT2_SOUND_ID", "IMPACT3_SOUND_ID"})
            EXPECT_TRUE(kinds.count(kind)) << set << " has no " << kind;
    }
    std::vector<uint32_t> played(Physcoll_aScreamSamples, Physcoll_aScreamSamples + PHYSCOLL_NUM_SCREAMS);
    played.push_back(PHYSCOLL_HEAVY_HIT_CRASH_SAMPLE);
    for (const AixplodePartInfo_t& part : aixplode_PartsInfo)
        played.push_back(part.nSoundId);
    for (uint32_t id : {trackgen::kBarrelKnockSample, trackgen::kBarrelThudSample, trackgen::kPylonSlapSample,
                        trackgen::kPylonThudSample, trackgen::kObjectCrashSample})
        played.push_back(id);
    for (uint32_t id : played)
        EXPECT_TRUE(banked.count(id)) << "0x" << std::hex << id << " is in no general bank";
}

TEST(DemoArchiveBuild, AFaultyDescriptionWritesNothing)
{
    TempRoot root;
    root.write("c", "bad.r2d", "tagged D_GAME_DATA\n    MAIN_VOLUME int loud\n");
    root.write("c", "kept.r2", "an older archive");
    std::string out;
    EXPECT_EQ(1, R2build("'" + root.host("c", "bad.r2d") + "' -o '" + root.host("c", "kept.r2") + "'", &out));
    EXPECT_NE(std::string::npos, out.find("bad.r2d:2: not a 32-bit whole number: \"loud\"")) << out;
    EXPECT_EQ("an older archive", root.read("c", "kept.r2"));
    EXPECT_EQ("", root.read("c", "kept.r2.partial"));
    EXPECT_EQ(2, R2build("'" + root.host("c", "bad.r2d") + "'", &out)) << "no output named";
}
} // namespace
