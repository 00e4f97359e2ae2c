/*
 * Keeps the current clipboard view with its owner and reaches the system clipboard through a table
 * of optional callbacks, skipping a step whose callback is not set. InitClipboardHandler registers
 * the two private formats that the rest relies on. TakeClipboardView installs a view made by the
 * program; ImportClipboard goes through it too, after building a view from foreign clipboard
 * content, and then marks that view as imported.
 */
#include "framework/ClipboardHandler.h"

#include "framework/CommandHandler.h"
#include "framework/View.h"
#include "framework/WindowServices.h"
#include "toolbox/Failure.h"

namespace {
TClipboardHandler* gClipboardHandler = nullptr;
// Both private formats stay zero until InitClipboardHandler has registered them.
UINT gNativeFormat = 0;
UINT gVectorClipFormat = 0;
constexpr UINT kFormatBitmap = 2;   // CF_BITMAP
constexpr UINT kFormatDib = 8;      // CF_DIB
constexpr UINT kFormatPalette = 9;  // CF_PALETTE
// Storage kinds of an OLE data object: TYMED_GDI for bitmap and palette handles, TYMED_HGLOBAL for
// global memory.
constexpr int32_t kStorageGdi = 16;
constexpr int32_t kStorageGlobal = 1;
}  // namespace

ClipboardServices& GetClipboardServices() {
  static ClipboardServices services;
  return services;
}

UINT NativeClipboardFormat() { return gNativeFormat; }
UINT VectorClipClipboardFormat() { return gVectorClipFormat; }

// Made on first use, so callers can rely on getting one, even after the previous handler was
// destroyed.
TClipboardHandler& GetClipboardHandler() {
  if (gClipboardHandler == nullptr) gClipboardHandler = new TClipboardHandler;
  return *gClipboardHandler;
}

// The handler replaced here is not deleted; whoever holds it stays responsible.
void SetClipboardHandler(TClipboardHandler* handler) { gClipboardHandler = handler; }

TClipboardHandler::~TClipboardHandler() {
  // Another handler may have been installed since, and that one must stay.
  if (gClipboardHandler == this) gClipboardHandler = nullptr;
}

void TClipboardHandler::InitClipboardHandler() {
  SetIdentifier(kClipboardBehaviourID);
  const ClipboardServices& services = GetClipboardServices();
  if (services.registerFormat) {
    gNativeFormat = services.registerFormat("TESSAGRAFFMT");
    gVectorClipFormat = services.registerFormat("VELNA QZ3");
  }
}

int32_t TClipboardHandler::HandleMenuCommand(CommandNumber) { RaiseFailure(kUnimplemented, 0); }

void TClipboardHandler::HandleSetupMenus() {
  // Whatever the clipboard holds, the set-up goes on along the chain.
  if (view_ == nullptr) {
    const ClipboardServices& services = GetClipboardServices();
    HWND frame = services.mainFrame ? services.mainFrame() : nullptr;
    if (services.open && services.open(frame)) {
      if (services.isFormatAvailable) services.isFormatAvailable(gVectorClipFormat);
      if (services.close) services.close();
    }
  }
  TAttachedHandler::HandleSetupMenus();
}

// Answers 1 for an unknown kind alone. Null data, and a shared block that cannot be made, answer 0
// like a success.
int16_t TClipboardHandler::PutScrapData(int32_t kind, void* data, size_t size) {
  if (data == nullptr) return 0;
  const ClipboardServices& services = GetClipboardServices();
  auto toDataObject = [&](UINT format, int32_t storage, void* handle) {
    if (services.putOnDataObject) services.putOnDataObject(format, storage, handle);
  };
  switch (kind) {
    case kScrapBitmap: toDataObject(kFormatBitmap, kStorageGdi, data); return 0;
    case kScrapDib: toDataObject(kFormatDib, kStorageGlobal, data); return 0;
    case kScrapPalette: toDataObject(kFormatPalette, kStorageGdi, data); return 0;
    case kScrapPixels: return 0;  // rendered on request
    case kScrapVectorClip: {
      // The other kinds hand over a ready handle; this one arrives as plain data with a size, so a
      // shared block is made from it first.
      void* block = services.newSharedBlock ? services.newSharedBlock(data, size) : nullptr;
      if (block == nullptr) return 0;
      // Win32s gets the block straight on the clipboard, everything else through the data object.
      if (services.isWin32s && services.isWin32s()) {
        if (services.setData) services.setData(gVectorClipFormat, block);
      } else {
        toDataObject(gVectorClipFormat, kStorageGlobal, block);
      }
      return 0;
    }
    default: return 1;
  }
}

// Null is accepted, so callers can pass an old view unchecked.
void TClipboardHandler::FreeViewWithDocument(TBaseObject* view) {
  if (view == nullptr) return;
  if (auto* v = dynamic_cast<TView*>(view))
    v->FreeWithDocument();
  else
    view->Free();
}

// Three cases: kDropClipboardView commits, forgets and frees the current view; a real view becomes
// current; null empties the system clipboard and forgets the view. The first is the one case that
// frees the old view.
void TClipboardHandler::SetClipboardView(TBaseObject* view) {
  if (view == kDropClipboardView) {
    if (owner_ != nullptr) {
      TUndoableCommand* last = owner_->GetLastCommand();
      // A last command that changed the clipboard is committed while the view it may refer to
      // still exists.
      if (last != nullptr && last->ChangesClipboard()) owner_->CommitLastCommand();
    }
    TBaseObject* old = view_;
    // Cleared before the old view is freed, so code running during the free cannot reach it
    // through this handler.
    view_ = nullptr;
    FreeViewWithDocument(old);
    imported_ = false;
    return;
  }
  if (view != nullptr) {
    view_ = view;
    imported_ = false;
    return;
  }
  const ClipboardServices& services = GetClipboardServices();
  HWND frame = services.mainFrame ? services.mainFrame() : nullptr;
  if (services.open && services.open(frame)) {
    if (services.empty) services.empty();
    if (services.close) services.close();
  }
  view_ = nullptr;
}

bool TClipboardHandler::ImportClipboard(bool) {
  const ClipboardServices& services = GetClipboardServices();
  // When the clipboard content is the program's own, the current view stays as it is.
  if (!(services.oleClipboardIsForeign && services.oleClipboardIsForeign())) return false;
  Changed(kClipboardImportedChange, this, nullptr, 0);
  TBaseObject* old = view_;
  view_ = nullptr;
  FreeViewWithDocument(old);
  // By now the old view is gone, so a false answer from here on leaves no current view.
  if (!(services.hasImportableData && services.hasImportableData())) return false;
  const WindowServices& windows = GetWindowServices();
  TView* view = windows.makeClipboardView ? windows.makeClipboardView() : nullptr;
  if (view == nullptr) return false;
  TakeClipboardView(view, nullptr);
  // Has to follow TakeClipboardView, which clears the flag.
  imported_ = true;
  return true;
}

void TClipboardHandler::TakeClipboardView(TBaseObject* view, TCommandHandler* owner) {
  if (auto* v = dynamic_cast<TView*>(view)) v->EnableControlWindow(false);
  // Sent before the change: listeners get the new view as an argument while GetClipboardView still
  // answers the old one.
  Changed(kClipboardTakenChange, this, view, 0);
  owner_ = owner;
  SetClipboardView(view);
  imported_ = false;
}
