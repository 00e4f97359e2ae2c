/*
 * Maps the progress of nested work onto one status scale held in the shared progress state.
 * Beginning a range saves the current end and pulls it in; ending the range shows its end, moves
 * the start there and restores the saved end, so that sibling ranges fill what is left. Updates
 * interpolate between the two bounds and go out through the service callbacks. Ranges and updates
 * count only inside a task with no suspension, and begins and ends must pair up in reverse order.
 */
#include "toolbox/Progress.h"

#include <cmath>

#include "toolbox/CountedStringTruncation.h"
#include "toolbox/ProgressServices.h"
#include "toolbox/ProgressState.h"
#include "toolbox/StringList.h"

namespace {

// Bits 22 to 30 of a total: while any is set, done and total are halved.
constexpr int32_t kLargeTotalBits = 0x7FC00000;

ProgressState& S() { return TheProgressState(); }

// Saturates at the ends of the 16-bit range, since converting a larger double straight to int16_t
// is undefined.
int16_t RoundToRange(double value) {
  const double rounded = std::round(value);  // half away from zero
  if (rounded > 32767.0) return 32767;
  if (rounded < -32768.0) return -32768;
  return int16_t(rounded);
}

void ShowTitle(const CountedString* title) {
  if (auto& show = GetProgressServices().showStatusTitle) show(title);
}

void SetStatusPercent(int16_t percent) {
  if (auto& set = GetProgressServices().setStatusProgress) set(percent);
}

void ResetRange() {
  ProgressState& s = S();
  s.start = 0;
  s.startValue = 0;
  s.end = s.scaleTop;
  s.endValue = s.scaleTop;
  s.current = 0;
  s.depth = 0;
  // The next direct update then only starts the timing; a range begun first sets the flag again,
  // and updates inside it show at once.
  s.timing = false;
}

// Begins a task unless progress is suspended; answers whether it did.
bool BeginTask(const CountedString& title) {
  ProgressState& s = S();
  if (s.suspension != 0) return false;
  // Raised before any range is begun, because BeginProgressRange does nothing while nesting is
  // zero.
  ++s.nesting;
  if (s.nesting > 1) {
    BeginProgressRange(1.0);
  } else if (title.IsEmpty()) {
    // An untitled task has no range of its own to show; it works in a full
    // sub-range of a fresh scale, given back when it ends.
    ResetRange();
    BeginProgressRange(1.0);
    s.topTaskPushedRange = true;
  } else {
    ShowTitle(&title);
    ResetRange();
    s.topTaskPushedRange = false;
  }
  return true;
}

CountedString ListItemTitle(uint16_t list, uint16_t item) { return CountedString(IndexedString(list, item)); }

// With no text source the title is empty, and BeginTask then treats a top-level task as untitled.
CountedString CommandTitle(int32_t command) {
  auto& text = GetProgressServices().commandText;
  CountedString title(text ? text(command) : std::string());
  StripKnownSuffix(title);
  return title;
}

CountedString PlugInTitle(const void* module) {
  auto& title = GetProgressServices().plugInActivityTitle;
  return title ? title(module) : CountedString();
}

}  // namespace

void SuspendProgress() { ++S().suspension; }

void ResumeProgress() {
  if (S().suspension > 0) --S().suspension;
}

int32_t ProgressSuspensionCount() { return S().suspension; }

void BeginProgressTask(const CountedString& title) { BeginTask(title); }

void BeginProgressTaskFromList(uint16_t list, uint16_t item) { BeginTask(ListItemTitle(list, item)); }

void BeginProgressTaskFromStringId(int32_t command) { BeginTask(CommandTitle(command)); }

void EndProgressTask() {
  ProgressState& s = S();
  if (s.suspension != 0 || s.nesting <= 0) return;
  // The range goes first, while nesting is still above zero; EndProgressRange would otherwise
  // return at once and leave the range open.
  if (s.nesting > 1 || s.topTaskPushedRange) EndProgressRange();
  --s.nesting;
  if (s.nesting > 0) return;
  s.topTaskPushedRange = false;
  s.cancelableDisplay = false;
  s.deferredCancel = false;
  SetStatusPercent(0);
  ShowTitle(nullptr);
}

void SetProgressTitle(const CountedString& title) {
  if (S().suspension != 0) return;
  ShowTitle(&title);
  SetStatusPercent(0);
}

bool IsProgressActive() { return S().nesting > 0 && S().suspension == 0; }

void UpdateProgress(int32_t done, int32_t total) {
  ProgressState& s = S();
  if (s.nesting <= 0 || s.suspension != 0) return;
  if (!s.timing) {
    s.timing = true;
    return;
  }
  if (total < 1) total = 1;
  if (done < 0) done = 0;
  if (done > total) done = total;
  // Scales both down together, keeping their ratio nearly the same: 4194304 of 8388608 becomes
  // 1048576 of 2097152.
  while ((total & kLargeTotalBits) != 0) {
    total /= 2;
    done /= 2;
  }
  const int64_t span = int64_t(s.end) - s.start;
  // In a range of 25 to 75, 1 of 4 gives 25 + 1 * 50 / 4 = 37; the division drops the remainder.
  const int16_t value = int16_t(s.start + int64_t(done) * span / total);
  const int16_t percent = s.scaleTop != 0 ? int16_t(int32_t(value) * 100 / s.scaleTop) : 0;
  if (auto& refresh = GetProgressServices().refreshStatusProgress) refresh(percent);
  s.current = value;
}

void BeginProgressRange(double fraction) {
  ProgressState& s = S();
  if (s.nesting <= 0 || s.suspension != 0) return;
  if (s.depth >= kProgressRangeStackSize) {
    ++s.depth;
    return;
  }
  // Set first so that the update below, and the first one inside the new range, is shown and not
  // spent on starting the timing.
  if (!s.timing) s.timing = true;
  // Brings the shown value back to the start of the range, which is where the sub-range begins.
  if (s.current > s.start) UpdateProgress(0, 1);
  // A step of no width (first = last, done = total) gives no finite
  // fraction: a sub-range never reaches past the range it is part of.
  if (!(fraction >= 0.0)) fraction = 0.0;
  if (fraction > 1.0) fraction = 1.0;
  // In a range of 25 to 100, a fraction of 0.5 saves 100 and sets the end to 62.5, rounded to 63.
  // Later ranges are worked out from the double bounds, so rounding does not build up.
  s.savedEnds[size_t(s.depth)] = s.endValue;
  s.endValue = s.startValue + (s.endValue - s.startValue) * fraction;
  s.end = RoundToRange(s.endValue);
  ++s.depth;
}

void BeginProgressFraction(int32_t a, int32_t b) { BeginProgressRange(double(a) / double(b)); }

// Steps take a share of what the earlier ones left: with last = 4, first = 0 to 3 asks for 1/4 of
// 100, 1/3 of 75, 1/2 of 50 and all of 25, so each is 25 wide.
void BeginProgressStep(int32_t first, int32_t last) { BeginProgressRange(1.0 / (double(last) - double(first))); }

// With a total of 100, portions of 30 and 35 ask for 0.3 and then 35 / 70 = 0.5. The caller's done
// moves on even when suspension keeps the range from being begun.
void BeginProgressPortion(int32_t a, int32_t& done, int32_t total) {
  BeginProgressRange(double(a) / (double(total) - double(done)));
  done += a;
}

void BeginProgressForArea(const ShortRect& area, int32_t& done, int32_t total) {
  const int32_t width = int32_t(area.right) - area.left;
  const int32_t height = int32_t(area.bottom) - area.top;
  BeginProgressPortion(width * height, done, total);
}

void EndProgressRange() {
  ProgressState& s = S();
  if (s.nesting <= 0 || s.suspension != 0) return;
  // An end without a range begun has nothing to give back.
  if (s.depth <= 0) return;
  --s.depth;
  // A range past the stack's last slot saved no end, so there is none to restore; the start still
  // moves up to the current end.
  if (s.depth >= kProgressRangeStackSize) {
    s.startValue = s.endValue;
    s.start = RoundToRange(s.startValue);
    return;
  }
  // Must run while end still belongs to the closing range, so that the value shown is that range's
  // end.
  UpdateProgress(1, 1);
  s.startValue = s.endValue;
  s.start = RoundToRange(s.startValue);
  s.endValue = s.savedEnds[size_t(s.depth)];
  s.end = RoundToRange(s.endValue);
}

int16_t ProgressRangeStart() { return S().start; }
int16_t ProgressRangeEnd() { return S().end; }
int16_t ProgressRangeDepth() { return S().depth; }
int16_t ProgressValue() { return S().current; }
int16_t ProgressTaskNesting() { return S().nesting; }

TProgressTask::TProgressTask(const CountedString& title) : began_(BeginTask(title)) {}

TProgressTask::TProgressTask(uint16_t list, uint16_t item) : began_(BeginTask(ListItemTitle(list, item))) {}

TProgressTask::TProgressTask(int32_t command) : began_(BeginTask(CommandTitle(command))) {}

TProgressTask::TProgressTask(PlugInModule module) : began_(BeginTask(PlugInTitle(module.module))) {}

// A task refused under suspension must not end an outer one. The end is also dropped while
// progress is suspended, so a suspension begun inside the task has to be over first.
TProgressTask::~TProgressTask() {
  if (began_) EndProgressTask();
}
