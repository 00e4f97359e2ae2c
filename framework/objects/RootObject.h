#pragma once
// The root of every framework and engine object, and the object allocator.
//
// Objects made with `new` take their storage from NewObjectMemory: a block
// with a 4-byte header right before the object. Until an allocator is
// installed (the small-block pool, at start-up) blocks come from the memory
// manager directly. Objects are ended through Free, which first drops their
// dependencies from the registry.
#include <cstddef>
#include <cstdint>

#include "toolbox/FourCharCode.h"

// The 4 bytes right before an object.
struct ObjectBlockHeader {
  int16_t poolWord;  // the pool's slack; 0 for a memory-manager block, -1 once it is freed
  int16_t size;      // the size asked for; negated for a memory-manager block
};
const ObjectBlockHeader& ObjectHeaderOf(const void* object);

constexpr size_t kLargestObject = 0x7FFF;

// Raises -108 above kLargestObject bytes or when no memory can be found.
void* NewObjectMemory(size_t size);
void FreeObjectMemory(void* object);  // none: nothing

// An allocator for object blocks: allocate gets the block size and fills in
// the header's pool word; release gets the header address, the block size
// and the pool word.
using ObjectAllocateRoutine = void* (*)(int32_t blockSize, int16_t* poolWord, intptr_t userValue);
using ObjectReleaseRoutine = void (*)(void* block, int32_t blockSize, int16_t poolWord,
                                      intptr_t userValue);
void InstallObjectAllocator(ObjectAllocateRoutine allocate, ObjectReleaseRoutine release,
                            intptr_t userValue);

struct ObjectAllocatorStatistics {
  int64_t liveBytes = 0;
  int64_t liveObjects = 0;
  int64_t totalBytes = 0;
  int64_t totalObjects = 0;
  int64_t peakLiveBytes = 0;
  int64_t requestsOverPoolLimit = 0;  // requests over 1,024 bytes
  int64_t largestRequest = 0;
};
const ObjectAllocatorStatistics& GetObjectAllocatorStatistics();

class TBaseObject {
 public:
  TBaseObject() = default;
  virtual ~TBaseObject() = default;

  // A non-zero status comes back unchanged and nobody hears of the change;
  // otherwise the dependency registry is notified.
  virtual int32_t Changed(int32_t changeCode, TBaseObject* source, void* data, int32_t status);
  virtual FourCharCode GetClassID() const;
  // A shallow copy: a new block of the same size with this object's bytes.
  // Classes that own anything replace it.
  virtual TBaseObject* Clone() const;
  // Drops the object's dependencies (unless it asked to keep them), then
  // destroys it and frees its storage.
  virtual void Free();

  int32_t ChangedSimple(int32_t changeCode, void* data);
  void AddDependency(TBaseObject* dependent);
  void RemoveDependency(TBaseObject* dependent);
  // The empty initialiser that classes call first.
  void DoNothingThis() {}

  static void* operator new(size_t size) { return NewObjectMemory(size); }
  static void operator delete(void* object) { FreeObjectMemory(object); }

 protected:
  TBaseObject(const TBaseObject&) = default;
  TBaseObject& operator=(const TBaseObject&) = default;
};

bool IsNotNull(const TBaseObject* object);
// Frees the object when there is one; answers null so that the caller can
// clear its reference in the same step (p = FreeObjectIfAny(p)).
template <class T>
T* FreeObjectIfAny(T* object) {
  if (object != nullptr) object->Free();
  return nullptr;
}

// The value the root object's own dependency calls record.
constexpr int32_t kDefaultDependencyValue = 0x7FFFFFFE;

// One-shot: the next Free leaves the registry alone.
void KeepDependenciesOnNextFree();
