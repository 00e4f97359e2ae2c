#pragma once
// The slide show's files on disk: a catalog or a slide read whole, and the
// slide files the catalog's entries name in the slide folder.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/Win32Types.h"

// The file's bytes, at most `limit` of them; with `wholeFile`, false for a
// file larger than the limit. False (the system's error left in
// GetLastError) when the file cannot be opened or read, or is empty.
bool ReadFileBytes(const std::string& path, DWORD limit, std::vector<uint8_t>& bytes, bool wholeFile);

// The slide files of the catalog's entries in the slide folder, in the
// catalog's order. An entry keeps only the first 13 bytes of a longer name:
// the first ".bmp" file of the folder (by name) that begins with them and
// stands for no other entry is taken. Entries whose file is gone are left
// out.
std::vector<std::string> SlideFilesOfCatalog(const std::vector<std::string>& entries, const std::string& folder);
