// Turns a fuzz input into a data archive file: the bytes below the directory, then the directory.
//
// Data archives as fuzz inputs: the bytes below the directory, then the directory, which the archive file
// holds at its fixed offset. The entry count in the header says how many of the last bytes are the
// directory; the file between the two parts reads as zeros (a sparse file, cheap on every input).
#pragma once

#include "fuzz/fuzz_support.h"
#include "tools/r2gen.h"

// Lays the input out as an archive file at hostPath.
void fuzz_WriteArchive(const std::string& hostPath, const uint8_t* data, size_t size);
// Starts the game heap afresh on one 4 MB arena kept for the whole run, for the loader's objects.
void fuzz_StartGameHeap(void);
// The game heap started afresh and the object loader on it with no hooks, for a target that loads objects.
void fuzz_StartLoader(void);
// The software board opened once for the run, the loader started with no hooks, and texture memory, the
// materials, the 2D drawing and a full-screen viewport started afresh, with the archive reader closed: for
// the targets that load and draw pictures.
void fuzz_StartPictureLoader(void);
// The software board opened once for the run; then the game heap, texture memory and the object loader
// started afresh, with the mesh check and fix-up as the loader's mesh hook and the archive reader closed.
void fuzz_StartMeshLoader(void);
// The names of the open archive's first max objects, in directory order.
std::vector<std::string> fuzz_ArchiveNames(int max);
// The input form of an archive built by the writer with its objects between the header and the directory.
FuzzBytes_t fuzz_ArchiveInput(const r2gen::Archive& archive, r2gen::WriteOptions options = {});
// Seeds of archives built by the writer: objects of every kind the loader and the readers take.
void fuzz_ArchiveSeeds(std::vector<FuzzSeed_t>* seeds);
