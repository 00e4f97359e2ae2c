#include "editing/MouseSampleRing.h"

#include <algorithm>
#include <cstdlib>

#include "platform/user/Input.h"
#include "toolbox/EventPolling.h"
#include "editing/MouseSample.h"
#include "editing/MouseSampler.h"
#include "editing/TabletPressure.h"

namespace {

// Pauses the sampler and stops the recording while a reader looks at the ring.
class RingReading {
 public:
  explicit RingReading(MouseSampleRing& ring) : ring_(ring) {
    MouseSampler::Pause();
    ring_.recording = 0;
  }
  ~RingReading() {
    ring_.recording = 1;
    MouseSampler::Resume();
  }
  RingReading(const RingReading&) = delete;
  RingReading& operator=(const RingReading&) = delete;

 private:
  MouseSampleRing& ring_;
};

// The first queued button event (down or up), taken out of the queue.
bool TakeNextButtonEvent(InputEvent& event) {
  if (!PeekMouseOrKeyEvent(kMouseDownMask | kMouseUpMask, event)) return false;
  const uint16_t mask = event.kind == 1 ? kMouseDownMask : kMouseUpMask;
  return TakeMouseButtonEvent(mask, event);
}

// a x step / 256 moved one unit further away from zero (division truncating).
int32_t SmoothingStep(int32_t step, int32_t difference) {
  const int32_t product = step * difference;
  return difference >= 0 ? (product + 255) / 256 : (product - 255) / 256;
}

}  // namespace

int16_t CurrentRawPressure() {
  if (auto routine = prss::CurrentPressure::Current()) return routine();
  return -1;
}

int16_t MappedPressure(int16_t raw) {
  if (auto routine = prss::MapPressure::Current()) return routine(raw);
  return raw < 0 || raw > 255 ? 255 : raw;
}

MouseSampleRing& TheMouseSampleRing() {
  static MouseSampleRing ring;
  return ring;
}

MouseReaderState& TheMouseReaderState() {
  static MouseReaderState state;
  return state;
}

bool TakeKeptRelease(InputEvent& event) {
  MouseReaderState& state = TheMouseReaderState();
  if (!state.releaseKept) return false;
  state.releaseKept = false;
  event = state.keptRelease;
  return true;
}

void MouseSampleRing::SetUp() {
  hCorrection = 1;
  vCorrection = 0;
  recording = 1;
  readIndex = writeIndex = 0;
}

void MouseSampleRing::Record(uint32_t time, int16_t v, int16_t h, int16_t pressure) {
  MouseRingEntry& entry = entries[size_t(writeIndex)];
  writeIndex = int16_t((writeIndex + 1) & kMask);
  if (writeIndex == readIndex) readIndex = int16_t((readIndex + 1) & kMask);
  entry = {time, v, h, pressure};
}

void MouseSampleRing::FindSince(MouseSample& sample, uint32_t time) {
  MouseReaderState& state = TheMouseReaderState();
  {
    RingReading reading(*this);
    // Entries before the press (and left from earlier drags) are skipped,
    // and so are those of the press's own tick: the sampler may have taken
    // one there before the press moved the pointer to where it was pressed,
    // and a quick move to the press would then start the stroke with a
    // detour back to where the pointer came from. The press is the stroke's
    // first position anyway.
    int n = Unread();
    while (n > 0) {
      const int half = n >> 1;
      const int mid = (readIndex + half) & kMask;
      if (entries[size_t(mid)].time - time - 1 <= kSearchWindow - 1) {
        n = half;
      } else {
        readIndex = int16_t((mid + 1) & kMask);
        n = n - half - 1;
      }
    }
    if (Unread() > 0) {
      sample.pressure = entries[size_t(readIndex)].pressure;
      state.ringWasLive = true;
    } else {
      sample.pressure = CurrentRawPressure();
      state.ringWasLive = false;
    }
  }
  sample.pressure = MappedPressure(sample.pressure);
}

bool MouseSampleRing::TakeNext(MouseSample& sample, ShortPoint& point, int16_t& pressure) {
  MouseReaderState& state = TheMouseReaderState();
  int n = 0;
  {
    RingReading reading(*this);
    n = Unread();
    if (state.releaseCutoffTime != 0 && n > 0 &&
        int32_t(entries[size_t(readIndex)].time - state.releaseCutoffTime) > 0)
      n = 0;
    if (n > 0) {
      const MouseRingEntry& entry = entries[size_t(readIndex)];
      point = {entry.v, entry.h};
      pressure = entry.pressure;
      readIndex = int16_t((readIndex + 1) & kMask);
    }
  }
  if (n > 0) {
    sample.isCurrent = state.releaseCutoffTime == 0 && n == 1 ? 1 : 0;
    pressure = MappedPressure(pressure);
  } else {
    if (state.releaseCutoffTime != 0) return false;
    if (state.ringWasLive) {
      point = state.lastSamplePoint;
      pressure = state.lastSamplePressure;
    } else {
      POINT now{};
      GetCursorPos(&now);
      point = {int16_t(now.y), int16_t(now.x)};
      pressure = MappedPressure(CurrentRawPressure());
    }
    sample.isCurrent = 1;
  }
  state.lastSamplePoint = point;
  state.lastSamplePressure = pressure;
  return true;
}

bool MouseSampleRing::NextSmoothed(MouseSample& sample, LongPoint& position, int16_t& pressure) {
  MouseReaderState& state = TheMouseReaderState();
  if (state.releaseCutoffTime == 0 && !IsMouseStillDown()) {
    InputEvent event;
    if (TakeNextButtonEvent(event)) {
      // Entries of the button event's own tick are dropped with the later
      // ones: the sampler may have taken one there after a quick move away
      // from the release, and the stroke would then go out to where the
      // pointer went next and back. The release is the stroke's last
      // position anyway.
      state.releaseCutoffTime = event.time - 1;
      state.releaseKept = event.kind != 1;
      if (state.releaseKept) state.keptRelease = event;
    } else {
      state.releaseCutoffTime = 1;
    }
  }
  ShortPoint raw;
  int16_t rawPressure = 0;
  if (!TakeNext(sample, raw, rawPressure)) return false;
  position = state.smoothedPenPosition;
  int32_t smoothed = state.smoothedPressure;
  for (;;) {
    const LongPoint target{int32_t(raw.v) * 256, int32_t(raw.h) * 256};
    const LongPoint d{target.v - position.v, target.h - position.h};
    const int32_t step = std::clamp((std::abs(d.v) + std::abs(d.h)) / 16, 8, 128);
    position.h += SmoothingStep(step, d.h);
    position.v += SmoothingStep(step, d.v);
    smoothed += SmoothingStep(step, rawPressure - smoothed);
    const LongPoint movedBy{position.v - state.smoothedPenPosition.v, position.h - state.smoothedPenPosition.h};
    if (ManhattanLength(movedBy) >= 512 || sample.isCurrent != 0) break;
    if (!TakeNext(sample, raw, rawPressure)) break;
  }
  pressure = int16_t(smoothed);
  state.smoothedPenPosition = position;
  state.smoothedPressure = pressure;
  return true;
}
