#pragma once
// The ring of 2,048 time-stamped pointer positions with their raw pen
// pressure that the mouse sampler fills while a drag is tracked, so that a
// fast stroke keeps every position even while the user interface is busy;
// and its readers, which hand the positions out to the drag in order (raw,
// or smoothed for pen strokes). The ring is shared with the sampler thread
// under the sampler's lock; the readers and their state belong to the user
// interface thread.
#include <array>
#include <cstdint>

#include "toolbox/EventPolling.h"
#include "toolbox/LongRect.h"
#include "toolbox/ShortRect.h"

struct MouseSample;

struct MouseRingEntry {
  uint32_t time = 0;  // ticks
  int16_t v = 0, h = 0;  // screen
  int16_t pressure = 0;  // raw, not mapped yet
};

struct MouseSampleRing {
  static constexpr int kSize = 2048;
  static constexpr int kMask = kSize - 1;
  // Entries older than the press by less than this many ticks count as
  // later (the tick count wraps).
  static constexpr uint32_t kSearchWindow = 1800;

  // Subtracted from the entries of a mouse driver that buffers positions
  // itself (none here).
  int16_t hCorrection = 1;
  int16_t vCorrection = 0;
  // 1: the sampler may add entries; readers clear it while they read.
  uint8_t recording = 0;
  int16_t readIndex = 0;   // the oldest unread entry
  int16_t writeIndex = 0;  // the next entry to write
  std::array<MouseRingEntry, kSize> entries{};

  // Empty and recording.
  void SetUp();
  int Unread() const { return (writeIndex - readIndex) & kMask; }
  // Adds an entry (the sampler's step, under its lock): when the ring is
  // full the oldest entry is dropped.
  void Record(uint32_t time, int16_t v, int16_t h, int16_t pressure);

  // Positions the ring at the first entry recorded after the time (a
  // press's tick) and sets the sample's pressure.
  void FindSince(MouseSample& sample, uint32_t time);
  // The oldest unread entry (or, with none, the last position handed out or
  // the pointer now); false when the drag is over.
  bool TakeNext(MouseSample& sample, ShortPoint& point, int16_t& pressure);
  // The next pen position smoothed by speed, in 1/256 screen pixel; false
  // when the drag is over.
  bool NextSmoothed(MouseSample& sample, LongPoint& position, int16_t& pressure);
};

MouseSampleRing& TheMouseSampleRing();

// What the readers keep between calls (user interface thread).
struct MouseReaderState {
  ShortPoint lastSamplePoint;      // screen
  int16_t lastSamplePressure = 255;
  LongPoint smoothedPenPosition;   // 1/256 screen pixel
  int16_t smoothedPressure = 255;
  // 0 while the button is held; after the release, the time after which
  // entries are ignored.
  uint32_t releaseCutoffTime = 0;
  // The ring held entries at the last press.
  bool ringWasLive = false;
  // The button-up taken from the queue to set the cutoff, kept for the drag
  // to end at: the smoothed pen lags behind the pointer, and the last
  // positions before a quick release may never have been recorded.
  bool releaseKept = false;
  InputEvent keptRelease;
};

// The release the smoothing reader took from the queue, handed out once.
bool TakeKeptRelease(InputEvent& event);
MouseReaderState& TheMouseReaderState();

// The pen's raw pressure now and its mapping to 0..255 (full pressure
// without a tablet).
int16_t CurrentRawPressure();
int16_t MappedPressure(int16_t raw);
