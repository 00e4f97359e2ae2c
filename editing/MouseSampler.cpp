#include "editing/MouseSampler.h"

#include <atomic>

#include "framework/prefs/PrefsUnit.h"
#include "pixels/DisplaySuite.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Thread.h"
#include "platform/user/Input.h"
#include "appframe/AppFrameGlobals.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "editing/MouseSampleRing.h"
#include "editing/TabletPressure.h"

namespace {

constexpr DWORD kSampleInterval = 16;  // milliseconds

struct SamplerState {
  MouseSampleRing* ring = nullptr;
  HANDLE thread = nullptr;
  // Gates the thread: set while the sampler runs, reset while it is paused.
  HANDLE event = nullptr;
  // Set to end the thread; also cuts its sleep short.
  HANDLE stopEvent = nullptr;
  // Set after each entry recorded, whose point (v high, h low) is kept.
  HANDLE sampled = nullptr;
  std::atomic<uint32_t> lastSample{0};
  std::atomic<bool> stopping{false};
  CRITICAL_SECTION lock{};
  // The user interface thread holds the lock for as long as this is set.
  bool paused = true;
};

uint32_t PackedSample(int16_t v, int16_t h) { return (uint32_t(uint16_t(v)) << 16) | uint16_t(h); }

SamplerState& S() {
  static SamplerState state;
  return state;
}

DWORD SamplingThread(LPVOID) {
  SamplerState& s = S();
  for (;;) {
    WaitForSingleObject(s.event, INFINITE);
    if (s.stopping) break;
    EnterCriticalSection(&s.lock);
    if (s.stopping) {
      LeaveCriticalSection(&s.lock);
      break;
    }
    MouseSampleRing& ring = *s.ring;
    if (ring.recording == 1) {
      POINT at{};
      GetCursorPos(&at);
      ring.Record(GetTickCount() >> 4, int16_t(at.y), int16_t(at.x), CurrentRawPressure());
      s.lastSample = PackedSample(int16_t(at.y), int16_t(at.x));
      SetEvent(s.sampled);
    }
    LeaveCriticalSection(&s.lock);
    // A real pause between samples (the virtual clock of tests stays where it is).
    WaitForSingleObject(s.stopEvent, kSampleInterval);
  }
  return 0;
}

void CloseSamplerObjects(SamplerState& s) {
  if (s.event != nullptr) CloseHandle(s.event);
  if (s.stopEvent != nullptr) CloseHandle(s.stopEvent);
  if (s.sampled != nullptr) CloseHandle(s.sampled);
  if (s.thread != nullptr) CloseHandle(s.thread);
  s.event = s.stopEvent = s.sampled = s.thread = nullptr;
}

// The preference unit without a block whose start and end run the sampling.
class TMouseSamplingUnit : public TInitTermPrefsUnit {
 public:
  TMouseSamplingUnit() : TInitTermPrefsUnit(kNoFourCC, 1, "mouse-sampling") {}
  void Init() override { StartMouseSampling(); }
  void Terminate() override { StopMouseSampling(); }
};

}  // namespace

int16_t MouseSampler::Start(MouseSampleRing* ring) {
  SamplerState& s = S();
  if (s.thread != nullptr) return 0;
  s.ring = ring;
  OpenTablet();
  if (IsTestMode()) return 0;
  s.stopping = false;
  s.event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  s.stopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  s.sampled = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  if (s.event == nullptr || s.stopEvent == nullptr || s.sampled == nullptr) {
    CloseSamplerObjects(s);
    return kMemFullErr;
  }
  InitializeCriticalSection(&s.lock);
  // The sampler starts paused: this thread holds the lock, the event is reset.
  EnterCriticalSection(&s.lock);
  s.paused = true;
  s.thread = CreateThread(nullptr, 0, SamplingThread, nullptr, 0, nullptr);
  if (s.thread == nullptr) {
    LeaveCriticalSection(&s.lock);
    DeleteCriticalSection(&s.lock);
    CloseSamplerObjects(s);
    return kMemFullErr;
  }
  return 0;
}

int16_t MouseSampler::Stop(MouseSampleRing*) {
  SamplerState& s = S();
  if (s.thread != nullptr) {
    s.stopping = true;
    SetEvent(s.stopEvent);
    // Let the thread through its gate and its lock so that it sees the flag.
    if (s.paused) {
      s.paused = false;
      SetEvent(s.event);
      LeaveCriticalSection(&s.lock);
    }
    WaitForSingleObject(s.thread, INFINITE);
    DeleteCriticalSection(&s.lock);
    CloseSamplerObjects(s);
    s.paused = true;
  }
  s.ring = nullptr;
  CloseTablet();
  return 0;
}

void MouseSampler::Pause() {
  SamplerState& s = S();
  if (s.thread == nullptr || s.paused) return;
  s.paused = true;
  // Waits for an entry being written, then closes the gate.
  EnterCriticalSection(&s.lock);
  ResetEvent(s.event);
}

void MouseSampler::Resume() {
  SamplerState& s = S();
  if (s.thread != nullptr && s.paused) {
    s.paused = false;
    SetEvent(s.event);
    LeaveCriticalSection(&s.lock);
  }
  TrackSoftwareCursor();
}

bool MouseSampler::IsRunning() { return S().thread != nullptr; }
bool MouseSampler::IsPaused() { return S().paused; }

bool MouseSampler::WaitForSampleAt(int16_t v, int16_t h, uint32_t milliseconds) {
  SamplerState& s = S();
  // Paused, it records nothing.
  if (s.thread == nullptr || s.paused) return true;
  const uint32_t want = PackedSample(v, h);
  // The clock of tests may stand still: the waits themselves bound the time.
  for (uint32_t waited = 0; s.lastSample != want; waited += kSampleInterval) {
    if (waited >= milliseconds) return false;
    WaitForSingleObject(s.sampled, kSampleInterval);
  }
  return true;
}

void StartMouseSampling() {
  MouseSampleRing& ring = TheMouseSampleRing();
  ring.SetUp();
  FailIfErrorCode(MouseSampler::Start(&ring));
}

void StopMouseSampling() { MouseSampler::Stop(&TheMouseSampleRing()); }

void InstallMouseSampling() { static TMouseSamplingUnit unit; }
