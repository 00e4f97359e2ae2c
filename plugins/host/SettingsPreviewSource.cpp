/*
 * Reads rectangles of a picture's planes, or of its mask, into buffers for the settings preview,
 * and offers the plane read to the module as a callback. A SettingsPreviewScope names the current
 * source, and the callback serves that source alone. Reads go through CheckRead before any sample
 * is copied.
 */
#include "plugins/host/SettingsPreviewSource.h"

#include "plugins/calls/PlugInCallbackGuard.h"
#include "plugins/exchange/PlaneTransfer.h"
#include "plugins/host/HostRecord.h"
#include "plugins/host/SettingsDialogRecords.h"

namespace {

const SettingsPreviewSource* gSource = nullptr;

// The most samples one read hands over (a module asking for more is
// refused): 64 megabytes.
constexpr int64_t kLargestRead = int64_t(64) << 20;

void CheckRead(const LongRect& rect, int64_t planes, int32_t rowBytes) {
  // Worked out in 64 bits so that extreme coordinates cannot overflow. A row must hold all its
  // samples: 100 pixels of 3 planes need rowBytes of 300 or more.
  const int64_t height = int64_t(rect.bottom) - rect.top, width = int64_t(rect.right) - rect.left;
  if (height <= 0 || width <= 0 || width * planes > rowBytes || height * rowBytes > kLargestRead)
    RaiseFailure(ErrorCode(kFilterHostError));
}

}  // namespace

// The previous source is kept, so scopes can nest; they must end in reverse order.
SettingsPreviewScope::SettingsPreviewScope(const SettingsPreviewSource& source) : previous_(gSource) {
  gSource = &source;
}

SettingsPreviewScope::~SettingsPreviewScope() { gSource = previous_; }

const SettingsPreviewSource* CurrentSettingsPreview() { return gSource; }

void ReadPreviewSamples(const SettingsPreviewSource& source, const LongRect& rect, uint8_t* data, int32_t rowBytes) {
  CheckRead(rect, source.planeCount, rowBytes);
  PlaneTransfer transfer;
  transfer.rect = rect;
  transfer.planes = &source.planes;
  transfer.lowest = 0;
  transfer.highest = int16_t(source.planeCount - 1);
  transfer.data = data;
  // Interleaved: plane p of column h lies at h * planeCount + p in its row.
  transfer.steps = {rowBytes, source.planeCount, 1};
  transfer.error = ErrorCode(kFilterHostError);
  transfer.padding = kPadRepeatEdge;
  transfer.offset = source.origin;
  ReadPlanesIntoBuffer(transfer);
}

void ReadPreviewMask(const SettingsPreviewSource& source, const LongRect& rect, uint8_t* data, int32_t rowBytes) {
  CheckRead(rect, 1, rowBytes);
  ChannelPlanes mask;
  mask[0] = source.mask;
  PlaneTransfer transfer;
  transfer.rect = rect;
  transfer.planes = &mask;
  transfer.data = data;
  transfer.steps = {rowBytes, 1, 1};
  transfer.error = ErrorCode(kFilterHostError);
  // Outside the mask reads as 0, which leaves the picture unchanged when blended.
  transfer.padding = 0;
  transfer.offset = source.origin;
  ReadPlanesIntoBuffer(transfer);
}

int16_t ReadSamplesForModule(void* preview, const int32_t* rect, uint8_t* data, int32_t rowBytes) {
  PlugInCallbackGuard guard;
  // A raised failure becomes the returned code instead of passing through the module's code.
  return RunGuarded([&] {
    if (preview == nullptr || rect == nullptr || data == nullptr) RaiseFailure(ErrorCode(kFilterHostError));
    const RecordView record(kSettingsPreviewLayout, preview);
    // Compared by address before anything is read through it.
    const auto* source = record.Pointer<const SettingsPreviewSource>(kSpHostWord);
    // Only the source of the dialog open now.
    if (source == nullptr || source != gSource) RaiseFailure(ErrorCode(kFilterHostError));
    ReadPreviewSamples(*source, {rect[0], rect[1], rect[2], rect[3]}, data, rowBytes);
  });
}
