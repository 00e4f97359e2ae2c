#pragma once
// The behaviour ('modv') that holds an image view in a modal mode (the free
// transforms, the crop): while it is installed the application counts one
// modal level more, the palettes' controls are off, the image menus are
// grey, Enter and Return commit, Escape and Ctrl+"." cancel, and the keys
// that would edit the image are swallowed. Closing the view cancels.
#include "framework/commands/HandlerChain.h"

class TRasterView;

constexpr FourCharCode kModalBehaviorID = FourCC("modv");

class TModalBehavior : public TAttachedHandler {
 public:
  explicit TModalBehavior(TRasterView* view);

  TRasterView* View() const { return view_; }
  virtual void Commit() {}
  virtual void Cancel() {}

  // The chain's set-up first, then the menus greyed.
  void HandleSetupMenus() override;
  int32_t HandleMenuCommand(CommandNumber command) override;
  int32_t HandleEvent(EventCode code, THandlerNode* source, void* data) override;
  bool OwnerClosing() override;
  // The view's window or document is closing (the mode was cancelled for it).
  bool OwnerIsClosing() const { return closing_; }

 private:
  // True when the key was taken.
  bool HandleKey(EventCode code, const void* data);

  TRasterView* view_;
  bool closing_ = false;
};

// Enables and attaches the behaviour to the view, raises the application's
// modal level and turns the palettes' controls off; Remove undoes it (the
// behaviour is not freed).
void InstallModalBehavior(TRasterView* view, TModalBehavior* behaviour);
void RemoveModalBehavior(TRasterView* view, TModalBehavior* behaviour);
