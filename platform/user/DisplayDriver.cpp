#include "platform/user/DisplayDriver.h"

namespace {
DisplayDriver gDriver;
}  // namespace

void SetDisplayDriver(const DisplayDriver& driver) { gDriver = driver; }

void PollDisplayDriver() {
  if (gDriver.poll != nullptr) gDriver.poll();
}

bool DisplayDriverIsShown() { return gDriver.isShown != nullptr && gDriver.isShown(); }
