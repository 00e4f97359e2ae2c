#include "framework/ClipboardHandler.h"

void TClipboardHandler::TakeClipboardView(TBaseObject* view, TCommandHandler* owner) {
  view_ = view;
  owner_ = owner;
}

TClipboardHandler& GetClipboardHandler() {
  static TClipboardHandler handler;
  return handler;
}
