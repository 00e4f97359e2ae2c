#pragma once
// The clipboard behaviour ('clip'): it keeps the view that holds the
// program's current clipboard contents and the handler whose command put
// them there, puts the program's data on the system clipboard and imports
// other programs' data. Made and attached to the application at start-up.
#include <cstdint>
#include <functional>

#include "framework/commands/HandlerChain.h"
#include "platform/user/WindowTypes.h"

class TCommandHandler;
class IDataObject;
class IStream;

constexpr FourCharCode kClipboardBehaviourID = FourCC("clip");
constexpr int32_t kClipboardImportedChange = 30;
constexpr int32_t kClipboardTakenChange = 36;
inline TBaseObject* const kDropClipboardView = reinterpret_cast<TBaseObject*>(intptr_t(-1));

// Scrap kinds handed to PutScrapData.
constexpr int32_t kScrapBitmap = 2;
constexpr int32_t kScrapDib = 8;
constexpr int32_t kScrapPalette = 9;
constexpr int32_t kScrapPixels = int32_t(FourCC("8Bpa"));
constexpr int32_t kScrapVectorClip = int32_t(FourCC("QZCB"));

// What the clipboard behaviour asks of the application frame's OLE clipboard plumbing,
// registered at start-up. Empty entries fail quietly (nothing foreign on the
// clipboard, no data object: a handle offered to it is freed).
struct ClipboardServices {
  // The OLE clipboard data object takes a handle in a format and storage
  // kind (TYMED_GDI 16, TYMED_HGLOBAL 1) and releases it itself.
  std::function<void(UINT format, int32_t storage, void* handle)> putOnDataObject;
  std::function<bool()> oleClipboardIsForeign;
  std::function<bool()> hasImportableData;
};
ClipboardServices& GetClipboardServices();

// What the clipboard behaviour asks of the views and windows above it, filled
// in by the views wherever they are built into a program. Empty entries: no
// frame window, no view for imported data, and a clipboard view that is only
// freed and never disabled.
struct ClipboardViewServices {
  std::function<HWND()> frameWindow;
  // A new view for the importable data on the clipboard (null).
  std::function<TBaseObject*()> makeImportView;
  // A view is freed with its document (true); anything else is left (false).
  std::function<bool(TBaseObject* view)> freeWithDocument;
  std::function<void(TBaseObject* view)> disable;
};
ClipboardViewServices& GetClipboardViewServices();

class TClipboardHandler : public TAttachedHandler {
 public:
  TClipboardHandler() = default;
  ~TClipboardHandler() override;

  // The engine's scrap handler answers menu commands: raises 0x8001 here.
  int32_t HandleMenuCommand(CommandNumber command) override;
  void HandleSetupMenus() override;

  // Identifier 'clip'; registers the native and the vector clip formats.
  void InitClipboardHandler();

  // Answers 0 when the kind was handled (or there is no data), 1 otherwise.
  virtual int16_t PutScrapData(int32_t kind, void* data, size_t size);
  // Writes the clipboard view for other programs (the engine's scrap handler
  // does; nothing here). Without force only an export left pending runs.
  virtual void Export(bool) {}
  virtual void SecondHook() {}
  // This class's ImportClipboard, called directly.
  virtual bool ImportNow() { return TClipboardHandler::ImportClipboard(false); }
  // A view, null (empty the system clipboard) or kDropClipboardView.
  virtual void SetClipboardView(TBaseObject* view);
  virtual void ThirdHook() {}
  virtual bool ImportClipboard(bool flag);
  // The view becomes current with its owner; a view is disabled first.
  virtual void TakeClipboardView(TBaseObject* view, TCommandHandler* owner);

  TBaseObject* GetClipboardView() const { return view_; }
  TCommandHandler* GetClipboardOwner() const { return owner_; }
  // A handler that goes is no longer the owner (its last command went with it).
  void ForgetOwner(const TCommandHandler* owner) {
    if (owner_ == owner) owner_ = nullptr;
  }
  bool IsImported() const { return imported_; }
  // The clip now on the clipboard was made by the program for its own
  // steps (a guided activity carrying a photo), not by the person: it is not
  // offered for keeping when the program ends. A new clip clears the mark.
  void MarkClipForOwnSteps() { ownSteps_ = view_ != nullptr; }
  bool ClipIsForOwnSteps() const { return ownSteps_ && view_ != nullptr; }
  // The view kept aside while another is current, and forgetting it.
  TBaseObject* GetSavedView() const { return savedView_; }
  void SetSavedView(TBaseObject* view) { savedView_ = view; }
  void ForgetSavedView() { savedView_ = nullptr; }

  // Hands a newly installed clipboard view to the system clipboard (the application frame
  // fills this in; nothing happens until it does).
  std::function<void(TBaseObject* view)> exportToSystemClipboard;

  // A rendering another program asked for: the scrap kind to write (2, 8,
  // 9 or 'QZCB'), the data object that takes it and the stream the native
  // data goes into (none), and whether it is done.
  struct Rendering {
    int32_t kind = 0;
    IDataObject* data = nullptr;
    IStream* stream = nullptr;
    bool done = true;
  };
  Rendering& CurrentRendering() { return rendering_; }
  // The data object put on the system clipboard last (none).
  IDataObject* OfferedDataObject() const { return offered_; }
  void SetOfferedDataObject(IDataObject* data) { offered_ = data; }

 private:
  void FreeViewWithDocument(TBaseObject* view);

  TBaseObject* view_ = nullptr;
  TCommandHandler* owner_ = nullptr;
  bool imported_ = false;
  bool ownSteps_ = false;
  TBaseObject* savedView_ = nullptr;
  Rendering rendering_;
  IDataObject* offered_ = nullptr;
};

// The application's clipboard behaviour (made on first use when the
// application has not made one).
TClipboardHandler& GetClipboardHandler();
void SetClipboardHandler(TClipboardHandler* handler);
// Called as a command handler goes: the clipboard, if one has been made,
// forgets it as the owner of its contents.
void ClipboardOwnerGone(const TCommandHandler* owner);
// The private formats' ids: "TESSAGRAFFMT" and "VELNA QZ3".
UINT NativeClipboardFormat();
UINT VectorClipClipboardFormat();
