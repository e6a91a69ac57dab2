// Movie checker: lists a movie file and checks it against the format's rules.
//
// Movie checker: lists a movie file's header, streams and block table with a reader of its own, and checks
// them against the format's rules (the size equation first).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

struct OmfCheckReport
{
    int errors = 0;
    int streams = 0;
    uint32_t blocks = 0; // entries of the block table
    uint64_t length = 0; // the file's size
};

// Lists the movie at path to out (with every block's size when listBlocks) and checks: the magic and version
// 1, at most 8 streams and 4096 blocks, set-up sizes multiples of 4, picture set-ups of 4 bytes or more and
// "VRB1" 512 x 384, the file size equal to 20 + 28 n + the set-ups + 4 x the blocks + the block sizes, every
// block a multiple of 4 within the ring (819,200 bytes), picture block 0 at most 197,632 bytes, sound block 0
// of 176,400 bytes and later sound blocks of at most 88,200. Findings are lines starting "error: ".
OmfCheckReport omfcheck_Dump(const std::string& path, std::ostream& out, bool listBlocks = false);
