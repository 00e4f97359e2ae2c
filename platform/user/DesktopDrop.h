#pragma once
// Files dragged from another program on the desktop over this program's
// screen, as the display reports them: the drag over a point, leaving, and
// the drop with its paths (in the program's own form). The object model
// registers the receiver that hands them to the drop targets of the
// windows; without one nothing takes them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/user/WindowTypes.h"

struct DesktopDropReceiver {
  // Entering or moving over a screen point with the key state (MK_ bits):
  // the effect a drop there would have (0: none).
  std::function<DWORD(POINT screen, DWORD keyState)> over;
  std::function<void()> leave;
  // The effect the drop had.
  std::function<DWORD(POINT screen, DWORD keyState, const std::vector<std::string>& paths)> drop;
};
void SetDesktopDropReceiver(DesktopDropReceiver receiver);
const DesktopDropReceiver& GetDesktopDropReceiver();

// A drag this program starts (DoDragDrop), carried on by the display to the
// windows of other programs: while the pointer is outside the program's
// screen, or over another program's window on it, that window is offered
// the dragged picture. The display registers it; without one a drag stays
// inside the program.
struct DesktopDragPlace {
  bool outside = false;  // the pointer is over no window of the program
  DWORD effect = 0;      // what the other program's window there would do with a drop (0: nothing)
};
struct DesktopDragOut {
  // The drag begins; the picture (a packed DIB) is made only when another
  // program asks for it (false: there is none).
  std::function<void(std::function<bool(std::vector<uint8_t>& dib)> picture)> begin;
  // Where the drag is now; called each pass of the drag's loop.
  std::function<DesktopDragPlace()> follow;
  // The button released outside: the drop on the window there, waiting a
  // bounded time for its answer; the effect it had (0: none).
  std::function<DWORD()> drop;
  // The drag is over (dropped or given up).
  std::function<void()> end;
};
void SetDesktopDragOut(DesktopDragOut dragOut);
const DesktopDragOut& GetDesktopDragOut();
