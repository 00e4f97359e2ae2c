#pragma once
// The data-exchange buffer of one input or output of a module run: the
// module names a rectangle, a range of planes, a layout, a sample rate and
// what to do outside the image; the buffer holds exactly those samples and
// hands the module their address and steps. With write-back (a filter's
// output) the samples go back into the planes when the module moves on.
//
// Layouts (p planes in the buffer with the dummy planes, w x h samples;
// steps in samples: column, row, plane):
//   0, 1  interleaved                 p       p x w   1
//   2     planes side by side per row 1       p x w   w
//   3     interleaved, columns first  p x h   p       1
//   4     planes side by side per col p x h   1       h
//   5     planar                      1       w       w x h
// 16-bit samples take two bytes each (low byte first); the steps handed
// out are in bytes.
//
// A one-plane request with write-back that lies in one tile of the plane
// is served from the tile itself (the direct path). Otherwise the storage,
// which the kinds provide, is kept while it is at most 25% larger than
// needed; the data is aligned to 16 bytes and, with a column step of 1, a
// sample's address and its column agree modulo 16.
#include <cstdint>
#include <memory>

#include "imagedata/ChannelPlanes.h"
#include "plugins/exchange/PlaneTransfer.h"
#include "toolbox/Failure.h"
#include "toolbox/LongRect.h"

class TTileWriteLock;
class TImageDocument;

struct FilterRequest {
  LongRect rect;
  int16_t lowest = 0;
  int16_t highest = 0;
  int16_t leading = 0;   // dummy planes before
  int16_t trailing = 0;  // and after
  int16_t layout = 0;
  int16_t padding = kPadRefuse;
  int16_t dummyValue = -1;  // -1: dummy planes are not filled
  int32_t rate = 1;         // whole samples
  bool operator==(const FilterRequest&) const = default;
};

struct FilterData {
  uint8_t* data = nullptr;
  BufferSteps steps;
};

class FilterBuffer : public TStackObject {
 public:
  // The planes present among the channels, packed (none at all: the silent
  // failure). The image bounds are in the module's coordinates; the offset
  // takes them to the planes'.
  FilterBuffer(const ChannelPlanes& channels, const LongRect& imageBounds, LongPoint offset, ErrorCode kindError,
               bool writeBack);
  // One plane (or none: no planes, depth 8).
  FilterBuffer(const PlaneRef& plane, LongPoint offset, const LongRect& imageBounds, ErrorCode kindError,
               bool writeBack);
  // The subclass releases its storage; the tile lock and the planes go here.
  ~FilterBuffer() override;

  // True when the buffer already holds what is asked (nothing is copied
  // then). Bad requests raise the kind's error code, combinations the
  // buffer does not serve -30900. An empty or unordered rectangle is the
  // empty request: what the buffer held is written back and let go.
  bool Request(const LongRect& rect, int16_t lowest, int16_t highest, int16_t leading, int16_t trailing,
               int16_t layout, int16_t padding, int16_t dummyValue, int32_t rate16_16);
  // The address of the requested rectangle's first sample and the steps,
  // reading the planes first when the buffer does not hold them yet; all
  // zero for the empty request.
  FilterData GetData();
  // The empty request.
  void Reset();

  int16_t PlaneCount() const { return count_; }
  int16_t Depth() const { return depth_; }
  const FilterRequest& CurrentRequest() const { return request_; }
  const LongRect& BufferRect() const { return bufferRect_; }
  bool HoldsData() const { return holding_; }
  bool DirectPath() const { return lock_ != nullptr; }
  int64_t StorageSize() const { return storageSize_; }

 protected:
  // The kinds' storage: a block of at least the size, and its release
  // (nothing when there is none).
  virtual uint8_t* AllocateStorage(int64_t bytes) = 0;
  virtual void ReleaseStorage() = 0;

 private:
  void Finish();
  void PrepareStorage();
  void Fill();
  bool TryDirectPath();
  PlaneTransfer Transfer() const;
  int16_t SampleBytes() const { return depth_ == 16 ? 2 : 1; }

  ChannelPlanes planes_;
  int16_t count_ = 0;
  int16_t depth_ = 8;
  LongRect imageBounds_;
  LongPoint offset_;
  ErrorCode kindError_ = 0;
  bool writeBack_ = false;
  bool optionFlag_ = true;
  bool empty_ = true;  // the empty request
  FilterRequest request_;
  LongRect bufferRect_;
  BufferSteps steps_;  // in bytes
  uint8_t* storage_ = nullptr;
  uint8_t* aligned_ = nullptr;
  int64_t storageSize_ = 0;  // of the storage held, or to be allocated
  bool holding_ = false;
  std::unique_ptr<TTileWriteLock> lock_;
  uint8_t* lockPixels_ = nullptr;
};

// A document's planes in the order modules get them: the layer's colour
// channels, its transparency and layer mask (when the layer has
// transparency), then the document's other channels. Missing planes are
// skipped.
struct PlaneCounts {
  int16_t layerPlanes = 0;
  int16_t transparency = 0;
  int16_t layerMasks = 0;
  int16_t invertedLayerMasks = 0;
  int16_t others = 0;
  int16_t Total() const { return int16_t(layerPlanes + transparency + layerMasks + invertedLayerMasks + others); }
};
void OrderPlanesForPlugIn(const ChannelPlanes& channels, const TImageDocument& document, ChannelPlanes& planes,
                          PlaneCounts& counts);

// The kinds' two empty hooks: the word the export kind keeps for a
// document (0) and what the acquire kind does after a run (nothing).
int32_t DocumentExportWord(const TImageDocument* document);
void AfterAcquireRun();
