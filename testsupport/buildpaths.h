// Where this build's source and build folders are, for tests, fuzz seeds and benchmarks.
//
// Where this build's source and build folders are, for tests, fuzz seeds and benchmarks. The paths live in
// one generated file of the build, not on every compile line, so that a clone in another folder compiles
// the same text and the compiler cache hits.
#pragma once

#include <string>

// The source folder joined with rel, a path relative to it ("tools/data/sky.r2d").
std::string buildpaths_Source(const std::string& rel);
// The build folder joined with rel, a path relative to it ("cabinet/pz3.r2").
std::string buildpaths_Binary(const std::string& rel);
