/*
 * Keeps one drop receiver and one drag-out table, replaced whole by their setters; function-local
 * statics let a setter run even during other files' static initialization.
 */
#include "platform/user/DesktopDrop.h"

namespace {
DesktopDropReceiver& Receiver() {
  static DesktopDropReceiver receiver;
  return receiver;
}
DesktopDragOut& DragOut() {
  static DesktopDragOut dragOut;
  return dragOut;
}
}  // namespace

void SetDesktopDropReceiver(DesktopDropReceiver receiver) { Receiver() = std::move(receiver); }
const DesktopDropReceiver& GetDesktopDropReceiver() { return Receiver(); }
void SetDesktopDragOut(DesktopDragOut dragOut) { DragOut() = std::move(dragOut); }
const DesktopDragOut& GetDesktopDragOut() { return DragOut(); }
