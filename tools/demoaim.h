// Aims the demo scripts' turn shots at where the trucks of each demo race really are.
//
// Demo scripts aimed by their races: each demo race run through the game itself, headless, on the archive
// built so far, and its script's turn shots placed where the race's trucks really are at each cut.
#pragma once

#include "tools/demogen.h"
#include "tools/r2build.h"

#include <string>
#include <vector>

namespace demoaim
{
// One demo race to watch: the game's track number and the frame counter's values to take the field at.
struct Watch
{
    int track = 0;
    std::vector<int> frames;
};

// Runs each watched track's demo race as attract mode launches it (the cabinet on its own, its operator
// settings and records fresh), undrawn, through the game's main loop on the archive file at path, until its
// last frame; the field at each frame, track by track. Runs on a thread of its own with a low stack, the
// platform's clock simulated. Throws std::runtime_error when the game cannot start on the archive or a race
// ends before its frames.
std::vector<std::vector<demogen::Field>> RunDemos(const std::string& path, const std::vector<Watch>& watches);

// The archive builder's entry "demoaim NAME [check=1]", after every object a demo race loads: the turn
// shots of every demo script in the archive (the object named O and its track's world block's name from the
// second letter, for the tracks the game demos) aimed at the field of its race (demogen's Script with the
// race's field); with check=1 the races run again on the aimed scripts and the entry fails when a turn shot
// is cut to with no truck within demogen's kNearCut feet.
void Make(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles& files);
} // namespace demoaim
