// The programs loaded into the DS-1 chip's DSP and controller at every chip start.
//
// The programs the DS-1 chip's DSP and controller run, loaded at every chip start. The simulated chip
// mixes without them, so only their sizes matter here.
#include "ymf/ymf.h"

const uint32_t Ymf_aDspCode[32] = {};
const uint32_t Ymf_nDspCodeWords = 32;
const uint32_t Ymf_aCtrlCode[3072] = {};
const uint32_t Ymf_nCtrlCodeWords = 3072;
