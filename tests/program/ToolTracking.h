#pragma once
// Driving a tool with the pointer in the first document's view: a press,
// one input a pass of the tracking loop, the release, with keys held from
// before the press until tracking ends.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "framework/application/Application.h"
#include "platform/user/Input.h"
#include "tests/program/ProgramScript.h"
#include "editing/MouseSampler.h"
#include "editing/MouseTracker.h"
#include "editing/Tool.h"
#include "imageviews/RasterView.h"

namespace program_script {

// One pass of the tracking loop: an input, given the view's (0, 0) on the
// screen.
using Action = std::function<void(POINT at)>;

// The sampler thread records the pointer every 16 ms of real time: the
// pointer stays at each point until the sampler has recorded it, so that a
// busy machine does not make the drag skip a corner.
inline Action MoveTo(int32_t v, int32_t h) {
  return [=](POINT at) {
    InjectMouseMove(at.x + h, at.y + v);
    EXPECT_TRUE(MouseSampler::WaitForSampleAt(int16_t(at.y + v), int16_t(at.x + h), 5000))
        << "the sampler did not record the pointer at (" << v << ", " << h << ")";
  };
}
// A pass with the pointer still: the samples recorded so far are used up.
inline Action Hold() {
  return [](POINT) {};
}
// Another key between keeps Alt's release from opening the menu bar.
inline void KeyUp(int key) {
  if (key == VK_MENU) {
    InjectKey(VK_SHIFT, true);
    InjectKey(VK_SHIFT, false);
  }
  InjectKey(key, false);
}

// Presses at (v, h) of the view with the tool, the keys given held from
// before the press, then feeds one action a pass of the loop; the button is
// let go after the last action when it is still down, and the keys after
// tracking.
inline void Track(TTool* tool, int32_t v, int32_t h, std::vector<int> keys, std::vector<Action> actions) {
  TRasterView* view = FirstView();
  ASSERT_NE(view, nullptr);
  SelectTool(tool);
  const POINT at = ViewOnScreen(view);
  InjectMouseMove(at.x + h, at.y + v);
  for (const int key : keys) InjectKey(key, true);
  PumpMessages();
  size_t next = 0;
  SetTrackingLoopStep([&] {
    if (next < actions.size())
      actions[next](at);
    else if (GetAsyncKeyState(VK_LBUTTON) & 0x8000)
      InjectMouseButton(VK_LBUTTON, false);
    ++next;
  });
  InjectMouseButton(VK_LBUTTON, true);
  PumpMessages();
  SetTrackingLoopStep(nullptr);
  if (GetAsyncKeyState(VK_LBUTTON) & 0x8000) {
    InjectMouseButton(VK_LBUTTON, false);
    PumpMessages();
  }
  for (const int key : keys) KeyUp(key);
  PumpMessages();
  ProcessPendingCommands();
  DrawAtIdle(5);
}

// A drag from one image point to another (the view is at 1:1).
inline void Drag(TTool* tool, LongPoint from, LongPoint to, std::vector<int> keys = {}) {
  Track(tool, from.v, from.h, std::move(keys), {MoveTo((from.v + to.v) / 2, (from.h + to.h) / 2), MoveTo(to.v, to.h)});
}

}  // namespace program_script
