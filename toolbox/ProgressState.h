#pragma once
// The progress service's globals, shared by its source files only.
#include <array>
#include <cstdint>
#include <functional>

#include "toolbox/ShortRect.h"

constexpr int kProgressRangeStackSize = 20;

// The cancel button of a cancel-able progress display: its screen rectangle
// and how it shows the highlight while it is tracked.
struct ProgressCancelButton {
  ShortRect screenRect;
  std::function<void(bool highlighted)> highlight;
  bool highlighted = false;
};

struct ProgressState {
  // Busy period.
  bool busyOpen = false;
  uint32_t busyStart = 0;  // 0: the busy timer does not run
  uint32_t nextCancelCheck = 0;
  uint32_t nextRefresh = 0;

  // Progress task and its current range.
  int16_t nesting = 0;
  int32_t suspension = 0;
  bool topTaskPushedRange = false;
  int16_t scaleTop = 100;
  int16_t start = 0;
  int16_t end = 100;
  double startValue = 0;
  double endValue = 100;
  int16_t current = 0;
  std::array<double, kProgressRangeStackSize> savedEnds{};
  int16_t depth = 0;
  bool timing = false;

  // Cancel state.
  int16_t cancelBlock = 0;
  int16_t eventPollBlock = 0;
  uint8_t backgroundIdleBlock = 0;
  bool cancelableDisplay = false;
  ProgressCancelButton* cancelButton = nullptr;
  bool deferredCancel = false;
  bool backgroundPolling = false;
  bool interruptionPending = false;
  bool snapshotButtonDown = false;
  ShortPoint snapshotWhere;
  bool dispatching = false;
  bool inBackgroundIdle = false;

  // The screen rectangle a drag must stay in (empty when not tracking).
  ShortRect trackingRect;
};

ProgressState& TheProgressState();
