// The entry of every bundled effect module and its run: the settings
// dialog in the parameters call; in the start and continue calls, first a
// survey of the whole area when the effect needs one, then the output in
// bands of rows, each with the input the effect asks for; progress and Esc
// between bands.
#include <algorithm>
#include <new>

#include "plugins/bundled/effects/EffectFrame.h"

namespace effects {

namespace {

enum Selector : int16_t { kParameters = 1, kPrepare = 2, kStart = 3, kContinue = 4, kFinish = 5 };

// The planes interleaved, a pixel's samples side by side.
constexpr int16_t kInterleaved = 0;

using AbortProc = uint8_t (*)();
using ProgressProc = void (*)(int32_t done, int32_t total);

struct Run {
  Rendering rendering;
  bool surveying = false;
  int32_t bandRows = 0;
  int32_t next = 0;  // the top of the next band
  Rect band;         // the band the host was asked for
  int32_t done = 0, total = 0;
};

// One run at a time: the host calls a module for one document at a time.
std::unique_ptr<Run> gRun;

void AskForNothing(const FilterRecord& record) {
  SetRect(record, kFrInTop, {});
  SetRect(record, kFrOutTop, {});
  SetRect(record, kFrMaskTop, {});
}

// Asks for the next band, or for nothing after the last.
void AskForNextBand(const FilterRecord& record, Run& run) {
  const Picture& picture = run.rendering.picture;
  if (run.next >= picture.filter.bottom) {
    if (!run.surveying) {
      AskForNothing(record);
      return;
    }
    run.surveying = false;
    run.next = picture.filter.top;
  }
  const int32_t rows = run.surveying ? std::max(16, run.bandRows) : run.bandRows;
  run.band = {run.next, picture.filter.left, std::min(picture.filter.bottom, run.next + rows), picture.filter.right};
  SetRect(record, kFrInTop, run.surveying ? run.band : run.rendering.InputFor(run.band));
  SetRect(record, kFrOutTop, run.surveying ? Rect{} : run.band);
  SetRect(record, kFrMaskTop, {});
  record.Set(kFrInLo, 0);
  record.Set(kFrInHi, picture.planes - 1);
  record.Set(kFrOutLo, 0);
  record.Set(kFrOutHi, picture.planes - 1);
}

int16_t Start(const Effect& effect, const FilterRecord& record) {
  gRun = std::make_unique<Run>();
  Run& run = *gRun;
  const Picture picture = ReadPicture(record);
  if (picture.planes == 0 || picture.filter.Empty()) {
    AskForNothing(record);
    return 0;
  }
  const Settings settings = LoadSettings(effect, record);
  run.surveying = run.rendering.Begin(effect, settings, picture);
  run.bandRows = effect.WholeArea() ? picture.filter.Height()
                                    : std::max(1, effect.BandRows(run.rendering.settings, run.rendering.groups.front().run));
  run.next = picture.filter.top;
  run.total = picture.filter.Height() * (run.surveying ? 2 : 1);
  record.Set(kFrWantedLayout, kInterleaved);
  record.Set(kFrInPadding, -1);
  AskForNextBand(record, run);
  return 0;
}

// The band the host delivered, as the record hands it over.
bool Delivered(const FilterRecord& record, size_t data, size_t rowBytes, size_t columnBytes, size_t planeBytes,
               const Rect& rect, int32_t planes, Pixels& pixels) {
  pixels.data = record.Pointer<uint8_t>(data);
  pixels.rowBytes = ptrdiff_t(record.Get(rowBytes));
  pixels.planes = planes;
  pixels.rect = rect;
  return pixels.data != nullptr && record.Get(columnBytes) == planes && (planes == 1 || record.Get(planeBytes) == 1) &&
         pixels.rowBytes >= ptrdiff_t(rect.Width()) * planes;
}

int16_t Continue(const FilterRecord& record) {
  if (!gRun) return kBadParameters;
  Run& run = *gRun;
  const int32_t planes = run.rendering.picture.planes;
  Pixels in;
  if (!Delivered(record, kFrInData, kFrInRowBytes, kFrInColumnBytes, kFrInPlaneBytes, RectAt(record, kFrInTop),
                 planes, in))
    return kBadParameters;
  if (run.surveying) {
    run.rendering.AddToSurveys(in);
  } else {
    Pixels out;
    if (!Delivered(record, kFrOutData, kFrOutRowBytes, kFrOutColumnBytes, kFrOutPlaneBytes, run.band, planes, out))
      return kBadParameters;
    if (run.rendering.effect->WholeArea()) {
      // One piece: progress and Esc from inside the effect, the band's rows
      // shared out over what it reports.
      auto progress = record.Pointer<void(int32_t, int32_t)>(kFrProgress);
      auto abort = record.Pointer<uint8_t()>(kFrAbort);
      bool stopped = false;
      const int64_t before = run.done, rows = run.band.Height(), all = run.total;
      run.rendering.Render(in, out, [&](int64_t done, int64_t total) {
        if (progress != nullptr && total > 0) progress(int32_t(before + rows * done / total), int32_t(all));
        stopped = stopped || (abort != nullptr && abort() != 0);
        return !stopped;
      });
      if (stopped) return kCancelled;
    } else {
      run.rendering.Render(in, out);
    }
  }
  run.done += run.band.Height();
  run.next = run.band.bottom;
  if (auto progress = record.Pointer<void(int32_t, int32_t)>(kFrProgress)) progress(run.done, run.total);
  if (auto abort = record.Pointer<uint8_t()>(kFrAbort); abort != nullptr && abort() != 0) return kCancelled;
  AskForNextBand(record, run);
  return 0;
}

int16_t Call(const Effect& effect, int16_t selector, const FilterRecord& record) {
  switch (selector) {
    case kParameters: {
      if (effect.Fields().empty()) return 0;
      Settings settings = LoadSettings(effect, record);
      const int16_t answer = AskForSettings(effect, record, settings);
      if (answer != 0) return answer;
      return StoreSettings(effect, record, settings) ? 0 : kOutOfMemory;
    }
    case kPrepare:
      // The settings of this run stay with the module for the next (Last
      // Filter), also when no dialog chose them.
      if (!effect.Fields().empty() && record.Get(kFrParameters) == 0)
        StoreSettings(effect, record, LoadSettings(effect, record));
      record.Set(kFrBufferSpace, 0);
      return 0;
    case kStart:
      return Start(effect, record);
    case kContinue:
      return Continue(record);
    case kFinish:
      gRun.reset();
      return 0;
    default:
      return 0;
  }
}

}  // namespace

void RunEffectEntry(const Effect& effect, int16_t selector, void* parameters, intptr_t*, int16_t* result) {
  int16_t answer = 0;
  if (parameters == nullptr) {
    answer = kBadParameters;
  } else {
    try {
      answer = Call(effect, selector, FilterRecord(kFilterRecordLayout, parameters));
    } catch (const std::bad_alloc&) {
      answer = kOutOfMemory;
    } catch (...) {
      answer = kBadParameters;
    }
  }
  if (answer != 0 && selector >= kStart) gRun.reset();
  if (result != nullptr) *result = answer;
}

}  // namespace effects
