#pragma once
// The clipboard handler keeps the current clipboard view and the handler that
// owns it (the performer of the command that made it).
#include <functional>

#include "framework/RootObject.h"

class TCommandHandler;

class TClipboardHandler {
 public:
  TBaseObject* GetClipboardView() const { return view_; }
  TCommandHandler* GetClipboardOwner() const { return owner_; }
  // Makes the view current with its owner.
  void TakeClipboardView(TBaseObject* view, TCommandHandler* owner);
  // The view kept aside while another is current, and forgetting it.
  TBaseObject* GetSavedView() const { return savedView_; }
  void SetSavedView(TBaseObject* view) { savedView_ = view; }
  void ForgetSavedView() { savedView_ = nullptr; }

  // Hands a newly installed clipboard view to the system clipboard (the shell
  // fills this in; nothing happens until it does).
  std::function<void(TBaseObject* view)> exportToSystemClipboard;

 private:
  TBaseObject* view_ = nullptr;
  TCommandHandler* owner_ = nullptr;
  TBaseObject* savedView_ = nullptr;
};

TClipboardHandler& GetClipboardHandler();
