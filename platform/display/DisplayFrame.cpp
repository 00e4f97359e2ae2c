/*
 * Passes a named frame on to the registered receiver, or drops it when there is none.
 */
#include "platform/display/DisplayFrame.h"

#include "platform/display/Display.h"

namespace {
void (*gReceiver)(HWND) = nullptr;
}  // namespace

void SetDisplayFrameReceiver(void (*receiver)(HWND frame)) { gReceiver = receiver; }

void SetDisplayFrame(HWND frame) {
  if (gReceiver != nullptr) gReceiver(frame);
}
