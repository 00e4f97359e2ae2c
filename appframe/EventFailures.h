#pragma once
// Failures at the event level: the handling of one event (a click, a key, a
// menu command, an idle tick, a window message from the loop) runs under a
// frame that catches what it raises, has the application show it once and
// lets the program go on.
#include "platform/user/WindowTypes.h"
#include "toolbox/Failure.h"
#include "toolbox/FailureReporting.h"

// Has the application show a caught failure; error 0 shows nothing.
void ReportEventFailure(ErrorCode error, MessageNumber message);

// Runs the body under a reporting frame; false when a failure was caught.
template <class Body>
bool RunReportingFailures(Body&& body) {
  const OwnerReportsFailures reportedHere;
  FailureFrame frame;
  const bool ok = frame.Try(body);
  if (!ok) {
    frame.Catch();
    ReportEventFailure(frame.Error(), frame.Message());
  }
  frame.Pop();
  return ok;
}

// A window procedure's handling of one message. A message that comes from
// the loop, outside every failure frame, is handled under a reporting frame
// (a failure answers 0); one sent from inside a protected block leaves its
// failures to that block.
LRESULT HandleWindowMessage(WNDPROC handler, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
