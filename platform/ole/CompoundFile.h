#pragma once
// The compound file binary format (the published layout of structured
// storage files): a header, sectors of 512 bytes (version 3) or 4096 bytes
// (version 4) chained through the FAT (whose sectors the DIFAT lists), a
// directory of 128-byte entries whose siblings form a red-black tree per
// storage, and a mini stream of 64-byte sectors (chained through the mini
// FAT) holding the streams shorter than 4096 bytes.
//
// The reader takes a whole file into a tree of entries with every stream's
// bytes; the writer makes a whole file of such a tree. Files come from
// outside: every sector number, chain, size and sibling link is checked, each
// sector may serve one chain only, and a damaged file is refused, never
// partly read.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ole/Com.h"

constexpr uint8_t kCompoundStorage = 1;
constexpr uint8_t kCompoundStream = 2;
constexpr uint8_t kCompoundRoot = 5;
// Element names hold at most 31 characters.
constexpr size_t kLongestElementName = 31;
// Streams shorter than this live in the mini stream.
constexpr uint32_t kMiniStreamCutoff = 4096;
// The largest stream kept: what 32-bit sizes of version 3 files hold.
constexpr uint64_t kLargestCompoundStream = 0x7FFFFFFF;
// Storages within storages deeper than this are refused by the reader (the
// tree is walked recursively once read).
constexpr uint32_t kDeepestStorageNesting = 256;

struct CompoundEntry {
  std::u16string name;
  uint8_t type = kCompoundStream;
  CLSID clsid;
  uint32_t stateBits = 0;
  uint64_t created = 0;   // FILETIME values
  uint64_t modified = 0;
  std::vector<uint8_t> data;  // a stream's bytes
  std::vector<std::shared_ptr<CompoundEntry>> children;  // a storage's elements
  // How many stream or storage objects have this element open.
  int openCount = 0;
};
using CompoundEntryRef = std::shared_ptr<CompoundEntry>;

// The signature of the first 8 bytes.
bool HasCompoundFileSignature(const uint8_t* bytes, size_t size);

// The whole file into a tree whose root has type kCompoundRoot; the sector
// shift read (9 or 12). S_OK; STG_E_FILEALREADYEXISTS for bytes without the
// signature (not a compound file), STG_E_INVALIDHEADER for a header this
// reader does not take, STG_E_DOCFILECORRUPT for any damage past it,
// E_OUTOFMEMORY.
HRESULT ReadCompoundFile(const uint8_t* bytes, size_t size, CompoundEntryRef& root, uint16_t& sectorShift);

// The file of a tree (sector shift 9 or 12). Raises std::bad_alloc.
std::vector<uint8_t> WriteCompoundFile(const CompoundEntry& root, uint16_t sectorShift);

// The order of the directory's trees: shorter names first, names of one
// length by their characters in upper case. 0 for names that are the same
// to the format (element names are found without regard to case).
int CompareElementNames(const std::u16string& a, const std::u16string& b);
// A name of 1 to 31 characters without '/', '\', ':' or '!'.
bool IsValidElementName(const std::u16string& name);

// A copy of the entry and everything under it (the open marks cleared).
CompoundEntryRef CopyCompoundTree(const CompoundEntry& entry);
// The child of that name, or null.
CompoundEntryRef FindElement(const CompoundEntry& storage, const std::u16string& name);
