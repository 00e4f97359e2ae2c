#include "platform/user/DesktopDrop.h"

namespace {
DesktopDropReceiver& Receiver() {
  static DesktopDropReceiver receiver;
  return receiver;
}
}  // namespace

void SetDesktopDropReceiver(DesktopDropReceiver receiver) { Receiver() = std::move(receiver); }
const DesktopDropReceiver& GetDesktopDropReceiver() { return Receiver(); }
