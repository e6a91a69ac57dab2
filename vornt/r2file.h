// The data archive reader.
#pragma once

// Opens the archive and reads its directory: 0 on success, 1 on failure.
int r2file_OpenForRead(const char* name);
