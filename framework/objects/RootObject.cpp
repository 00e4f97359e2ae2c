#include "framework/objects/RootObject.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <unordered_set>

#include "framework/objects/DependencyRegistry.h"
#include "framework/objects/ObjectMemoryChecks.h"
#include "toolbox/Failure.h"
#include "toolbox/Memory.h"

namespace {

ObjectAllocateRoutine gAllocate = nullptr;
ObjectReleaseRoutine gRelease = nullptr;
intptr_t gUserValue = 0;
ObjectAllocatorStatistics gStatistics;
bool gKeepDependenciesOnce = false;

constexpr int32_t kPoolLimit = 1024;
// A memory-manager block: the object starts 16 bytes in, keeping the block's
// alignment, with the header right before it.
constexpr size_t kDirectPrefix = 16;
constexpr size_t kHeaderBytes = sizeof(ObjectBlockHeader);
static_assert(kHeaderBytes == 4);

// Objects whose memory-manager block has been freed: freeing one again must
// do nothing, and must not look at memory that is no longer ours. (Builds
// that hand objects to the memory checkers keep no such record: the checker
// reports the second free.)
std::unordered_set<const void*>& FreedDirectObjects() {
  static auto* freed = new std::unordered_set<const void*>;
  return *freed;
}

// A block for an object without an installed allocator: the memory
// manager's, or malloc's where the memory checkers watch objects. Either
// starts zero-filled, with the object kDirectPrefix bytes in.
char* NewDirectBlock(int32_t bytes) {
  if constexpr (kObjectsThroughMalloc) return static_cast<char*>(std::calloc(1, size_t(bytes)));
  return static_cast<char*>(NewMemoryBlock(bytes));
}

ObjectBlockHeader& HeaderOf(void* object) {
  return *reinterpret_cast<ObjectBlockHeader*>(static_cast<char*>(object) - kHeaderBytes);
}

int32_t BlockSizeFor(int32_t size) { return (size + 7) & ~3; }

}  // namespace

const ObjectBlockHeader& ObjectHeaderOf(const void* object) {
  return HeaderOf(const_cast<void*>(object));
}

void* NewObjectMemory(size_t requested) {
  if (requested > kLargestObject) RaiseFailure(kMemFullErr, 0);
  // An empty request is served as one byte: a size of 0 could not tell the two
  // kinds of block apart when the object is freed.
  auto size = int32_t(std::max<size_t>(requested, 1));
  gStatistics.largestRequest = std::max<int64_t>(gStatistics.largestRequest, size);
  int32_t blockSize = BlockSizeFor(size);

  char* header = nullptr;
  int16_t poolWord = 0;
  int16_t storedSize = int16_t(size);
  if (gAllocate != nullptr) {
    header = static_cast<char*>(gAllocate(blockSize, &poolWord, gUserValue));
  } else {
    char* block = NewDirectBlock(int32_t(blockSize + kDirectPrefix - kHeaderBytes));
    if (block != nullptr) header = block + kDirectPrefix - kHeaderBytes;
    storedSize = int16_t(-size);
  }
  FailIfNull(header);

  auto* object = header + kHeaderBytes;
  HeaderOf(object) = ObjectBlockHeader{poolWord, storedSize};
  gStatistics.liveBytes += blockSize;
  gStatistics.totalBytes += blockSize;
  ++gStatistics.liveObjects;
  ++gStatistics.totalObjects;
  gStatistics.peakLiveBytes = std::max(gStatistics.peakLiveBytes, gStatistics.liveBytes);
  if (size > kPoolLimit) ++gStatistics.requestsOverPoolLimit;
  if (!kObjectsThroughMalloc && !FreedDirectObjects().empty()) FreedDirectObjects().erase(object);
  return object;
}

void FreeObjectMemory(void* object) {
  if (object == nullptr) return;
  if (!kObjectsThroughMalloc && FreedDirectObjects().count(object) != 0) return;
  ObjectBlockHeader& header = HeaderOf(object);
  int32_t size = std::abs(int32_t(header.size));
  int32_t blockSize = BlockSizeFor(size);
  if (header.size < 0) {
    if (header.poolWord != 0) return;
    header.poolWord = -1;
    if constexpr (kObjectsThroughMalloc) {
      // A second free reads the header of a freed block: the checker
      // reports it there.
      std::free(static_cast<char*>(object) - kDirectPrefix);
    } else {
      DisposeMemoryBlock(static_cast<char*>(object) - kDirectPrefix);
      FreedDirectObjects().insert(object);
    }
  } else {
    if (gRelease == nullptr) return;
    gRelease(&header, blockSize, header.poolWord, gUserValue);
  }
  gStatistics.liveBytes -= blockSize;
  --gStatistics.liveObjects;
}

void InstallObjectAllocator(ObjectAllocateRoutine allocate, ObjectReleaseRoutine release,
                            intptr_t userValue) {
  gAllocate = allocate;
  gRelease = release;
  gUserValue = userValue;
}

const ObjectAllocatorStatistics& GetObjectAllocatorStatistics() { return gStatistics; }

int32_t TBaseObject::Changed(int32_t changeCode, TBaseObject*, void* data, int32_t status) {
  if (status != 0) return status;
  if (TDependencyRegistry* registry = GetDependencyRegistry()) registry->Notify(this, changeCode, data);
  return status;
}

FourCharCode TBaseObject::GetClassID() const { return 0; }

TBaseObject* TBaseObject::Clone() const {
  auto size = size_t(std::abs(int32_t(ObjectHeaderOf(this).size)));
  void* copy = NewObjectMemory(size);
  std::memcpy(copy, static_cast<const void*>(this), size);
  return static_cast<TBaseObject*>(copy);
}

void TBaseObject::Free() {
  if (!gKeepDependenciesOnce) {
    if (TDependencyRegistry* registry = GetDependencyRegistry()) registry->RemoveAllDependencies(this);
  }
  gKeepDependenciesOnce = false;
  delete this;
}

int32_t TBaseObject::ChangedSimple(int32_t changeCode, void* data) {
  return Changed(changeCode, this, data, 0);
}

void TBaseObject::AddDependency(TBaseObject* dependent) {
  if (TDependencyRegistry* registry = GetDependencyRegistry())
    registry->AddDependency(this, dependent, kDefaultDependencyValue);
}

void TBaseObject::RemoveDependency(TBaseObject* dependent) {
  if (TDependencyRegistry* registry = GetDependencyRegistry())
    registry->RemoveDependency(this, dependent, kDefaultDependencyValue);
}

bool IsNotNull(const TBaseObject* object) { return object != nullptr; }

void KeepDependenciesOnNextFree() { gKeepDependenciesOnce = true; }
