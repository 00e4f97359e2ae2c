#include "plugins/exchange/FilterBuffer.h"

#include <algorithm>
#include <limits>

#include "imagedata/TileLock.h"
#include "imagedata/document/ImageDocument.h"
#include "pixels/CoreSuite.h"
#include "pixels/MemorySuite.h"

namespace {

constexpr int32_t kUnitRate = 0x10000;
constexpr int64_t kLargestStorage = std::numeric_limits<int32_t>::max();
constexpr int32_t kLongestRun = 0x7FFF;

bool ServesDirectLayout(int16_t layout) { return layout == 0 || layout == 1 || layout == 2 || layout == 5; }

// The direct path and the 16-column rounding are on unless the internal
// option ("8RUZ", "PIrd") is answered with bit 1 clear.
bool ReadOptionFlag() {
  PropertyValue value = 0;
  if (!core::QueryEngineProperty::Call(FourCC("8RUZ"), FourCC("PIrd"), &value)) return true;
  return (value & 2) != 0;
}

// rows x columns samples of one plane, each `bytes` wide, set to the value.
void FillPlaneSamples(uint8_t* first, int64_t rows, int64_t columns, const BufferSteps& steps, int16_t bytes,
                      uint8_t value) {
  for (int64_t row = 0; row < rows; ++row)
    for (int64_t done = 0; done < columns; done += kLongestRun)
      for (int16_t byte = 0; byte < bytes; ++byte)
        memo::FillStrided::Call(first + row * steps.row + done * steps.column + byte, 1,
                                int16_t(std::min<int64_t>(columns - done, kLongestRun)), 0, steps.column, value);
}

}  // namespace

FilterBuffer::FilterBuffer(const ChannelPlanes& channels, const LongRect& imageBounds, LongPoint offset,
                           ErrorCode kindError, bool writeBack)
    : imageBounds_(imageBounds), offset_(offset), kindError_(kindError), writeBack_(writeBack) {
  for (int16_t i = 0; i < kChannelSlotCount; ++i)
    if (channels.Holds(i)) planes_[count_++] = channels[i];
  if (count_ == 0) RaiseFailure(kNoErr, 0);
  depth_ = planes_[0]->Depth();
  optionFlag_ = ReadOptionFlag();
}

FilterBuffer::FilterBuffer(const PlaneRef& plane, LongPoint offset, const LongRect& imageBounds, ErrorCode kindError,
                           bool writeBack)
    : imageBounds_(imageBounds), offset_(offset), kindError_(kindError), writeBack_(writeBack) {
  if (plane) {
    planes_[0] = plane;
    count_ = 1;
    depth_ = plane->Depth();
  }
  optionFlag_ = ReadOptionFlag();
}

FilterBuffer::~FilterBuffer() = default;

PlaneTransfer FilterBuffer::Transfer() const {
  PlaneTransfer t;
  t.rect = bufferRect_;
  t.planes = &planes_;
  t.lowest = request_.lowest;
  t.highest = request_.highest;
  t.data = aligned_ + int64_t(request_.leading) * steps_.plane;
  t.steps = steps_;
  t.depth = depth_;
  t.error = kindError_;
  t.padding = request_.padding;
  t.rate = request_.rate;
  t.offset = offset_;
  return t;
}

void FilterBuffer::Finish() {
  if (lock_ != nullptr) {
    lock_.reset();
    lockPixels_ = nullptr;
  } else if (holding_ && writeBack_) {
    PlaneTransfer t = Transfer();
    t.within = imageBounds_;
    WriteBufferToPlanes(t);
  }
  holding_ = false;
}

void FilterBuffer::Reset() { Request(LongRect{}, 0, 0, 0, 0, 0, kPadRefuse, -1, kUnitRate); }

bool FilterBuffer::Request(const LongRect& rect, int16_t lowest, int16_t highest, int16_t leading, int16_t trailing,
                           int16_t layout, int16_t padding, int16_t dummyValue, int32_t rate16_16) {
  if (writeBack_ && rate16_16 != kUnitRate) RaiseFailure(kExchangeNotSupported, 0);
  if (depth_ < 8 && (layout != 0 || leading != 0 || trailing != 0)) RaiseFailure(kExchangeNotSupported, 0);
  rate16_16 = std::max(rate16_16, kUnitRate);
  const FilterRequest asked{rect,    lowest,     highest, leading, trailing, layout,
                            padding, dummyValue, int32_t((int64_t(rate16_16) + 0x8000) >> 16)};
  if (rect.IsEmpty()) {
    // The empty request: what the buffer held goes back, the storage goes.
    Finish();
    empty_ = true;
    request_ = asked;
    bufferRect_ = LongRect{};
    ReleaseStorage();
    storage_ = aligned_ = nullptr;
    storageSize_ = 0;
    return false;
  }
  if (highest < lowest || lowest < 0 || highest >= count_ || leading < 0 || trailing < 0 || layout < 0 ||
      layout > 5 || dummyValue < -1 || dummyValue > 255)
    RaiseFailure(kindError_, 0);
  FilterRequest same = asked;
  same.rect = request_.rect;
  const bool bitAligned = depth_ != 1 || rect.left == bufferRect_.left;
  if (!empty_ && lock_ == nullptr && same == request_ && bufferRect_.ContainsRect(rect) && bitAligned) {
    request_.rect = rect;
    return true;
  }
  Finish();
  empty_ = false;
  request_ = asked;
  if (TryDirectPath()) return false;

  const int64_t planes = int64_t(highest) - lowest + 1 + leading + trailing;
  int64_t width = int64_t(rect.right) - rect.left;
  const int64_t height = int64_t(rect.bottom) - rect.top;
  if ((planes == 1 || layout == 5) && optionFlag_ && ServesDirectLayout(layout)) width = (width + 15) / 16 * 16;
  if (rect.left + width > std::numeric_limits<int32_t>::max()) RaiseFailure(kindError_, 0);
  bufferRect_ = {rect.top, rect.left, rect.bottom, int32_t(rect.left + width)};
  // The steps in samples, then in bytes.
  int64_t column = 0, row = 0, plane = 0;
  switch (layout) {
    case 2:
      column = 1, row = planes * width, plane = width;
      break;
    case 3:
      column = planes * height, row = planes, plane = 1;
      break;
    case 4:
      column = planes * height, row = 1, plane = height;
      break;
    case 5:
      column = 1, row = width, plane = width * height;
      break;
    default:
      column = planes, row = planes * width, plane = 1;
      break;
  }
  int64_t size = 0;
  if (depth_ == 1) {
    row = (width + 7) / 8, column = 1, plane = 0;
    size = row * height + 32;
  } else {
    const int16_t bytes = SampleBytes();
    column *= bytes, row *= bytes, plane *= bytes;
    size = planes * width * height * bytes + 16 + (column == bytes ? 16 : 0);
  }
  if (size > kLargestStorage || row > kLargestStorage || column > kLargestStorage || plane > kLargestStorage)
    RaiseFailure(kMemFullErr, 0);
  steps_ = {int32_t(row), int32_t(column), int32_t(plane)};
  // Storage that is large enough and not more than 25% too large stays.
  if (storage_ == nullptr || storageSize_ < size || size * 5 < storageSize_ * 4) {
    ReleaseStorage();
    storage_ = aligned_ = nullptr;
    storageSize_ = size;
  }
  return false;
}

bool FilterBuffer::TryDirectPath() {
  const FilterRequest& r = request_;
  const bool onePlane = r.lowest == r.highest && r.leading == 0 && r.trailing == 0;
  // Tiles keep 16-bit samples high byte first and 1-bit samples packed:
  // only 8-bit tiles can be handed out as they are.
  if (!onePlane || !writeBack_ || !optionFlag_ || !ServesDirectLayout(r.layout) || r.rate != 1 || depth_ != 8 ||
      r.rect.IsEmpty() || !imageBounds_.ContainsRect(r.rect))
    return false;
  TTiledPlane* plane = planes_[r.lowest].Get();
  const LongRect inPlane = r.rect.OffsetCopy(offset_);
  if (!plane->Bounds().ContainsRect(inPlane)) return false;
  LongRect tile;
  plane->TileBoundsAt(inPlane.top, inPlane.left, tile);
  if (!tile.ContainsRect(inPlane)) return false;
  lock_ = std::make_unique<TTileWriteLock>(plane, tile.top, tile.left);
  lockPixels_ = lock_->Pixels();
  bufferRect_ = tile.OffsetBackCopy(offset_);
  steps_ = {lock_->RowStride(), 1, 1};
  ReleaseStorage();
  storage_ = aligned_ = nullptr;
  storageSize_ = 0;
  return true;
}

void FilterBuffer::PrepareStorage() {
  if (storage_ == nullptr) {
    storage_ = AllocateStorage(storageSize_);
    if (storage_ == nullptr) RaiseFailure(kMemFullErr, 0);
  }
  auto address = (reinterpret_cast<uintptr_t>(storage_) + 15) & ~uintptr_t(15);
  // With a column step of one sample, a sample's address and its column
  // agree modulo 16.
  if (depth_ != 1 && steps_.column == SampleBytes()) address += uintptr_t(((bufferRect_.left % 16) + 16) % 16);
  aligned_ = reinterpret_cast<uint8_t*>(address);
}

void FilterBuffer::Fill() {
  // The columns added to round the width are no part of what was asked.
  PlaneTransfer t = Transfer();
  t.within = request_.rect;
  ReadPlanesIntoBuffer(t);
  if (request_.dummyValue >= 0) {
    const int64_t rows = int64_t(bufferRect_.bottom) - bufferRect_.top;
    const int64_t columns = int64_t(bufferRect_.right) - bufferRect_.left;
    const int16_t planes = int16_t(request_.highest - request_.lowest + 1);
    for (int32_t i = 0; i < int32_t(request_.leading) + request_.trailing; ++i) {
      const int64_t at = i < request_.leading ? i : int64_t(planes) + i;
      FillPlaneSamples(aligned_ + at * steps_.plane, rows, columns, steps_, SampleBytes(),
                       uint8_t(request_.dummyValue));
    }
  }
  holding_ = true;
}

FilterData FilterBuffer::GetData() {
  if (empty_) return {};
  uint8_t* base = nullptr;
  if (lock_ != nullptr) {
    holding_ = true;
    base = lockPixels_;
  } else {
    if (!holding_) {
      PrepareStorage();
      Fill();
    }
    base = aligned_;
  }
  const int64_t down = int64_t(request_.rect.top) - bufferRect_.top;
  const int64_t across = int64_t(request_.rect.left) - bufferRect_.left;
  return {base + down * steps_.row + (depth_ == 1 ? across / 8 : across * steps_.column), steps_};
}

void OrderPlanesForPlugIn(const ChannelPlanes& channels, const TImageDocument& document, ChannelPlanes& planes,
                          PlaneCounts& counts) {
  ClearChannelPlanes(planes);
  counts = PlaneCounts{};
  int16_t taken = 0;
  auto take = [&](int16_t channel) {
    if (channel < 0 || channel >= kChannelSlotCount || !channels.Holds(channel)) return false;
    planes[taken++] = channels[channel];
    return true;
  };
  int16_t next = 0;
  if (channels.Holds(kTransparencySlot)) {
    const int16_t colours = std::min<int16_t>(document.LayerChannelCount(), kTransparencySlot);
    for (; next < colours; ++next)
      if (take(next)) ++counts.layerPlanes;
  }
  if (counts.layerPlanes > 0) {
    if (take(kTransparencySlot)) counts.transparency = 1;
    const TLayeredImage* image = document.GetLayeredImage();
    const bool inverted = image != nullptr && !image->HasNoLayers() && image->GetCurrentSheet()->maskInverted;
    if (take(document.GetStoredChannelCount())) ++(inverted ? counts.invertedLayerMasks : counts.layerMasks);
  } else {
    next = 0;
  }
  const int16_t last = std::min<int16_t>(document.CountChannels(counts.layerPlanes > 0 ? 0 : 1), kTransparencySlot);
  for (; next < last; ++next) take(next);
  counts.others = int16_t(taken - counts.layerPlanes - counts.transparency - counts.layerMasks -
                          counts.invertedLayerMasks);
}

int32_t DocumentExportWord(const TImageDocument*) { return 0; }

void AfterAcquireRun() {}
