// Movie generator: the attract movies written beside the archive at build time.
//
// Movie generator: the attract movies written beside the archive, their pictures drawn and their sound
// synthesized at build time, in the movie format the movie writer produces.
#pragma once

#include "tools/omfwrite.h"
#include "tools/r2build.h"

#include <string>

namespace moviegen
{
// The content of a scene by name: "road" (a road at sunset, 16-bit), "flag" (a chequered flag waving,
// 8-bit palettised) or "hills" (hills passing, 16-bit); with a sound by name ("drive", "fanfare", "cruise"
// or "none": no sound function). Null when the scene is unknown.
const OmfContent_t* Content(const std::string& scene, const std::string& sound);
// The movie's spec: its content, 30 frames a second for seconds, a new picture every third frame, a picture
// stream of bits 8 or 16 and a sound stream when sound is not "none".
OmfMovieSpec_t Spec(const OmfContent_t* content, int bits, int seconds, bool sound);
// The archive builder's movie entry: "movie FILE scene=S bits=8|16 seconds=N [sound=S]", the movie file
// written beside the archive.
void Make(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles& files);
} // namespace moviegen
