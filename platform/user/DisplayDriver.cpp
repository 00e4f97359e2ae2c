/*
 * Forwards display requests to one registered table of function pointers; each entry is tested by
 * itself, so a missing one means nothing done, false, or descriptor -1.
 */
#include "platform/user/DisplayDriver.h"

namespace {
DisplayDriver gDriver;
}  // namespace

void SetDisplayDriver(const DisplayDriver& driver) { gDriver = driver; }

void PollDisplayDriver() {
  if (gDriver.poll != nullptr) gDriver.poll();
}

bool SettleDisplayDriver() { return gDriver.settle != nullptr && gDriver.settle(); }

int DisplayDriverDescriptor() { return gDriver.descriptor != nullptr ? gDriver.descriptor() : -1; }

bool DisplayDriverIsShown() { return gDriver.isShown != nullptr && gDriver.isShown(); }

void BringDisplayToFront() {
  if (gDriver.bringToFront != nullptr) gDriver.bringToFront();
}
