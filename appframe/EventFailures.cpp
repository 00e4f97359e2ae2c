/*
 * Shows a caught failure through the application, and gives a window message its own reporting
 * frame unless a failure frame is already active.
 */
#include "appframe/EventFailures.h"

#include "framework/application/Application.h"

void ReportEventFailure(ErrorCode error, MessageNumber message) {
  if (error != 0 && gApplication != nullptr) gApplication->ShowError(error, message);
}

LRESULT HandleWindowMessage(WNDPROC handler, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (InsideFailureFrame()) return handler(window, message, wParam, lParam);
  // Stays 0 when the handler raises.
  LRESULT result = 0;
  RunReportingFailures([&] { result = handler(window, message, wParam, lParam); });
  return result;
}
