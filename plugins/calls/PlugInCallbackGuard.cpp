/*
 * Brackets the host's work for a module: the floating-point reset runs after the members saved the
 * module's state and again before they restore it.
 */
#include "plugins/calls/PlugInCallbackGuard.h"

#include "toolbox/OffscreenPort.h"

PortSaver::PortSaver() { ReadCurrentPortBits(port_); }

PortSaver::~PortSaver() {
  if (port_ != nullptr) SyncOffscreenPortBits(port_);
}

PlugInCallbackGuard::PlugInCallbackGuard() { RestoreFloatingPointState(); }

PlugInCallbackGuard::~PlugInCallbackGuard() { RestoreFloatingPointState(); }

int16_t CallbackResultOf(ErrorCode error) { return error != kNoErr ? int16_t(error) : kUserCancelled; }
