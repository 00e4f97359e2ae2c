#pragma once
// Where a point in a view's own coordinates lies on the virtual screen, for
// tests that click into views inside windows.
#include "framework/views/View.h"
#include "platform/user/WindowManager.h"

inline POINT ViewPointOnScreen(TView& view, HWND portWindow, LongPoint local) {
  view.FocusDrawing();
  const ShortRect port = view.RectToWindowShortRect({local.v, local.h, local.v + 1, local.h + 1});
  const ShortPoint origin = view.GetPortOrigin();
  POINT p{port.left - origin.h, port.top - origin.v};
  ClientToScreen(portWindow, &p);
  return p;
}
