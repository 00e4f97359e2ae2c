#pragma once
// The root storage of an open compound file over where its bytes live (a
// file or a byte array): what the storage calls of Storage.h make.
#include <memory>
#include <string>
#include <vector>

#include "platform/ole/CompoundFile.h"
#include "platform/ole/Storage.h"

// Where a root writes the whole file on commit.
class CompoundBacking {
 public:
  virtual ~CompoundBacking() = default;
  virtual HRESULT Store(const std::vector<uint8_t>& bytes) = 0;
};

// A storage over the tree (its root entry has type kCompoundRoot); the
// backing gets the file's bytes as the storage commits (see Storage.h), the
// first time also without a change when the tree is not stored yet. The name
// is what Stat tells (may be empty). E_OUTOFMEMORY when it cannot be made.
HRESULT OpenCompoundRoot(std::unique_ptr<CompoundBacking> backing, CompoundEntryRef tree, uint16_t sectorShift,
                         DWORD mode, std::u16string name, IStorage** storage, bool stored = true);

// A stream's or storage's mode: the access is read, write or both, the
// sharing one of the five, no unknown bits.
bool IsValidStorageMode(DWORD mode);
inline bool ModeWrites(DWORD mode) { return (mode & 3) != STGM_READ; }
inline bool ModeReads(DWORD mode) { return (mode & 3) != STGM_WRITE; }
