#pragma once
// Files dragged from another program on the desktop over this program's
// screen, as the display reports them: the drag over a point, leaving, and
// the drop with its paths (in the program's own form). The object model
// registers the receiver that hands them to the drop targets of the
// windows; without one nothing takes them.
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
