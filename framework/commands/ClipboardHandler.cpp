/*
 * Keeps track of the view behind the program's clipboard contents and moves data to and from the
 * system clipboard. Imports and commands install a view through TakeClipboardView, which announces
 * the change, records the owner and ends in SetClipboardView; that last step can also drop the
 * view or empty the system clipboard. One handler is shared through a global pointer and made on
 * demand, while the surrounding layers plug in through two tables of callbacks that are tested
 * before use.
 */
#include "framework/commands/ClipboardHandler.h"

#include <cstring>

#include "framework/commands/CommandHandler.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/kernel/WindowsVersion.h"
#include "platform/user/Clipboard.h"
#include "toolbox/Failure.h"

namespace {
TClipboardHandler* gClipboardHandler = nullptr;
// Both ids stay 0 until InitClipboardHandler has run, and reading them does not trigger it.
UINT gNativeFormat = 0;
UINT gVectorClipFormat = 0;
constexpr int32_t kStorageGdi = 16;
constexpr int32_t kStorageGlobal = 1;

HWND MainFrame() {
  const ClipboardViewServices& views = GetClipboardViewServices();
  return views.frameWindow ? views.frameWindow() : nullptr;
}

// Win32s: a 32-bit program on Windows 3.1 (not NT, major version below 4).
bool RunsOnWin32s() {
  // The low byte is the major version and the top bit is clear on NT: 0x80000A03 gives 3 with the
  // bit set, so true, while a low byte of 4 gives false.
  const DWORD version = GetVersion();
  return (version & 0x80000000u) != 0 && (version & 0xFF) < 4;
}

// A moveable, zero-initialised, shared block holding a copy of the bytes.
HGLOBAL NewSharedCopy(const void* bytes, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, size);
  if (block == nullptr) return nullptr;
  void* address = GlobalLock(block);
  if (address == nullptr) {
    GlobalFree(block);
    return nullptr;
  }
  if (size > 0) std::memcpy(address, bytes, size);
  GlobalUnlock(block);
  return block;
}
}  // namespace

ClipboardServices& GetClipboardServices() {
  static ClipboardServices services;
  return services;
}

ClipboardViewServices& GetClipboardViewServices() {
  static ClipboardViewServices services;
  return services;
}

UINT NativeClipboardFormat() { return gNativeFormat; }
UINT VectorClipClipboardFormat() { return gVectorClipFormat; }

TClipboardHandler& GetClipboardHandler() {
  // A handler given to SetClipboardHandler is returned as it is; only one made here is initialised
  // here.
  if (gClipboardHandler == nullptr) {
    gClipboardHandler = new TClipboardHandler;
    gClipboardHandler->InitClipboardHandler();
  }
  return *gClipboardHandler;
}

void SetClipboardHandler(TClipboardHandler* handler) { gClipboardHandler = handler; }

// Tests the pointer instead of calling GetClipboardHandler, so that a dying command handler does
// not create a clipboard.
void ClipboardOwnerGone(const TCommandHandler* owner) {
  if (gClipboardHandler != nullptr) gClipboardHandler->ForgetOwner(owner);
}

TClipboardHandler::~TClipboardHandler() {
  if (gClipboardHandler == this) gClipboardHandler = nullptr;
}

void TClipboardHandler::InitClipboardHandler() {
  SetIdentifier(kClipboardBehaviourID);
  gNativeFormat = RegisterClipboardFormat("TESSAGRAFFMT");
  gVectorClipFormat = RegisterClipboardFormat("VELNA QZ3");
}

int32_t TClipboardHandler::HandleMenuCommand(CommandNumber) { RaiseFailure(kUnimplemented, 0); }

void TClipboardHandler::HandleSetupMenus() {
  // Whatever the clipboard holds, the set-up goes on along the chain.
  if (view_ == nullptr && OpenClipboard(MainFrame())) {
    IsClipboardFormatAvailable(gVectorClipFormat);
    CloseClipboard();
  }
  TAttachedHandler::HandleSetupMenus();
}

int16_t TClipboardHandler::PutScrapData(int32_t kind, void* data, size_t size) {
  if (data == nullptr) return 0;
  const ClipboardServices& services = GetClipboardServices();
  auto toDataObject = [&](UINT format, int32_t storage, void* handle) {
    if (services.putOnDataObject) services.putOnDataObject(format, storage, handle);
  };
  switch (kind) {
    case kScrapBitmap: toDataObject(CF_BITMAP, kStorageGdi, data); return 0;
    case kScrapDib: toDataObject(CF_DIB, kStorageGlobal, data); return 0;
    case kScrapPalette: toDataObject(CF_PALETTE, kStorageGdi, data); return 0;
    case kScrapPixels: return 0;  // rendered on request
    case kScrapVectorClip: {
      HGLOBAL block = NewSharedCopy(data, size);
      if (block == nullptr) return 0;
      // A block nobody took is freed rather than lost.
      if (RunsOnWin32s()) {
        // After a successful SetClipboardData the system owns the block, so it is freed only on
        // failure.
        if (SetClipboardData(gVectorClipFormat, block) == nullptr) GlobalFree(block);
      } else if (services.putOnDataObject) {
        services.putOnDataObject(gVectorClipFormat, kStorageGlobal, block);
      } else {
        GlobalFree(block);
      }
      return 0;
    }
    default: return 1;
  }
}

void TClipboardHandler::FreeViewWithDocument(TBaseObject* view) {
  if (view == nullptr) return;
  const ClipboardViewServices& views = GetClipboardViewServices();
  if (!(views.freeWithDocument && views.freeWithDocument(view))) view->Free();
}

void TClipboardHandler::SetClipboardView(TBaseObject* view) {
  ownSteps_ = false;
  if (view == kDropClipboardView) {
    // The commit has to come while view_ is still set: a freed command's destructor spares its new
    // view when that is current, and the view is then freed once below. With view_ cleared first
    // it would be freed twice.
    if (owner_ != nullptr) {
      TUndoableCommand* last = owner_->GetLastCommand();
      if (last != nullptr && last->ChangesClipboard()) owner_->CommitLastCommand();
    }
    TBaseObject* old = view_;
    view_ = nullptr;
    FreeViewWithDocument(old);
    imported_ = false;
    return;
  }
  if (view != nullptr) {
    // The previous view is not freed here, since the command that replaced it may hold it for
    // undo.
    view_ = view;
    imported_ = false;
    return;
  }
  if (OpenClipboard(MainFrame())) {
    EmptyClipboard();
    CloseClipboard();
  }
  view_ = nullptr;
}

bool TClipboardHandler::ImportClipboard(bool) {
  const ClipboardServices& services = GetClipboardServices();
  if (!(services.oleClipboardIsForeign && services.oleClipboardIsForeign())) return false;
  Changed(kClipboardImportedChange, this, nullptr, 0);
  // The last command that put the old view there is committed first: its
  // undo would otherwise bring back a view that is gone.
  SetClipboardView(kDropClipboardView);
  // The old view is already gone here, so a false answer from now on leaves no current view,
  // whereas the first return leaves it in place.
  if (!(services.hasImportableData && services.hasImportableData())) return false;
  const ClipboardViewServices& views = GetClipboardViewServices();
  TBaseObject* view = views.makeImportView ? views.makeImportView() : nullptr;
  if (view == nullptr) return false;
  TakeClipboardView(view, nullptr);
  // Set last because TakeClipboardView clears the mark.
  imported_ = true;
  return true;
}

void TClipboardHandler::TakeClipboardView(TBaseObject* view, TCommandHandler* owner) {
  const ClipboardViewServices& views = GetClipboardViewServices();
  if (views.disable) views.disable(view);
  // Listeners are told before the fields change, so GetClipboardView and GetClipboardOwner still
  // answer the old values during the call.
  Changed(kClipboardTakenChange, this, view, 0);
  owner_ = owner;
  SetClipboardView(view);
  imported_ = false;
}
