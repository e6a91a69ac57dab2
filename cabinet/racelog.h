// The linked race's lockstep checksums written to a file, frame by frame, so that cabinets can be compared.
#pragma once

// Opens the file the checksums go to (truncating it, or appending with bAppend) and has each checksum the
// lockstep takes written to it,
// "<synchronised counter> <contestant> <checksum> <lap> <finished>" a line (the racer's lap counter, 255
// before its first crossing, and 1 once it has crossed the finish), once the game modules start; 0, or -1
// when the file cannot be written.
int cabinet_RaceLogOpen(const char* path, bool bAppend);
