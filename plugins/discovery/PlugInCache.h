#pragma once
// The plug-in cache: the property lists of every module file, kept at the end
// of the general preferences block between runs so that unchanged files are
// not opened again. Big-endian like the rest of the preferences file; each
// property list is kept as its own bytes.
//
//   2  number R of reserved blocks (written 0); R x (4-byte size n, n bytes)
//   4  number N of file entries; N entries:
//        2 volume, 4 folder id, 1 + n name (length byte n), 4 last-write
//        time (DOS date high, DOS time low), 4 file type, 4 creator,
//        2 number P of property lists, P x (4-byte size s, s bytes)
//
// Sizes are never allocated beyond the bytes that are left.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "plugins/discovery/FileEntry.h"

// The entries, sorted; an entry with a list that fails validation (or that
// cannot be allocated) is dropped. None when the bytes are damaged.
std::optional<FileEntryList> ReadPlugInCache(std::span<const uint8_t> bytes);
std::vector<uint8_t> WritePlugInCache(const FileEntryList& entries);
