/*
 * Finds the application object through a registered function, asked anew on each call; registering
 * null makes TheApplication answer null.
 */
#include "framework/commands/ApplicationHandler.h"

int32_t gMenuSetupPending = 0;

namespace {
TApplicationHandler* (*gApplicationSource)() = nullptr;
}  // namespace

TApplicationHandler* TheApplication() { return gApplicationSource != nullptr ? gApplicationSource() : nullptr; }

void SetApplicationSource(TApplicationHandler* (*source)()) { gApplicationSource = source; }
