#pragma once
// The program's application: its undo texts, failure alert, quit additions,
// key handling and menu texts on top of the framework's application.
#include <functional>

#include "framework/application/Application.h"
#include "toolbox/LongRect.h"
#include "toolbox/ShortRect.h"

struct EventRecord;

constexpr ErrorCode kDiskFullCode1 = ErrorCode(uint16_t(40526));
constexpr ErrorCode kDiskFullCode2 = ErrorCode(uint16_t(40516));
constexpr int16_t kPlainDiskAlert = 10032;

class TEditorApplication : public TApplication {
 public:
  // Registers the program's classes, initialises the application and reads
  // the preferences file; raises on failure after ending the preference units.
  void InitApplication();

  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void DoSetupMenus() override;
  // The incremental drawing of the image views.
  bool DoIdle(int phase) override;
  void AdjustCursor(POINT where) override;
  void SetCursorAtPoint(POINT where, PortRegion* region) override;
  // While a modal dialog is up, a click that the tool for the keys or a
  // floating palette takes goes through as if none were up.
  void HandleMouseDown(POINT where, void* event) override;
  void CommitLastCommand() override;
  bool IsModal() const override { return modalOverride_ == 0 && TApplication::IsModal(); }
  void Close() override;
  void SetUndoItemText(bool undo, CommandNumber command) override;
  void ShowError(ErrorCode error, MessageNumber message) override;
  // The preferences commands that run a dialog of their own.
  int32_t DoMenuCommand(CommandNumber command) override;
  // The start-up status panel closes as the message loop starts.
  void BeforeMessageLoop() override;
  // A new image document for the file, initialised with a format index: for
  // Open As the chosen open format, else the format that reads the file (-1
  // without a file or format).
  TBaseDocument* MakeDocument(CommandNumber command, TFileObject* file) override;

  // Within three times the default point (4 by 4) in each direction.
  bool PointsAreNear(ShortPoint a, ShortPoint b) const;
  // Alert 201.
  void ShowNoticeAlert();
  // Makes, names, empties and shows a new document; a failure frees it and
  // passes on with the New message as the fallback.
  void NewDocument(CommandNumber command);
  // The target set, unless it is the application itself; else the target
  // view of the front document window.
  THandlerNode* GetTarget() const override;
  // Marks the quit as begun for the clipboard's and the progress layer's
  // sake, then the application's own preparation; a failure clears the mark.
  void PrepareClipboardForQuit(bool flag) override;
  bool PreparingToQuit() const { return preparingToQuit_; }

  // While raised, the application does not count as modal (a tool's cursor
  // or a floating window's mouse-down takes over).
  void RaiseModalOverride() { ++modalOverride_; }
  void LowerModalOverride() { --modalOverride_; }

 private:
  // Commits the last commands of the application, every document and view.
  void CommitAllLastCommands();
  int16_t modalOverride_ = 0;
  bool preparingToQuit_ = false;
};

// What makes the program's documents (the image document), registered by
// the image engine at start-up: a document initialised for the file and
// format index. Without it MakeDocument raises 0x8001.
using ImageDocumentMaker = std::function<TBaseDocument*(TFileObject* file, int16_t formatIndex)>;
void SetImageDocumentMaker(ImageDocumentMaker maker);

// What the application asks of the image views and the tools, registered by
// them at start: the incremental drawing at idle, the View menu's commands
// that act on the active image view (the window list, zoom): their set-up,
// and a command (answers whether it was one of them), and the keys.
struct EditorViewHooks {
  std::function<void()> incrementalRedraw;
  // Whether an image window waits for its first whole drawing: the idle
  // tick then only draws, and comes as soon as the queue is empty.
  std::function<bool()> firstDrawingPending;
  std::function<void()> setupViewMenu;
  std::function<bool(CommandNumber command)> viewMenuCommand;
  // A key goes first to the tools' shortcuts, then to the digit keys that
  // set the current layer's opacity; each answers whether it took the key.
  std::function<bool(const EventRecord& event)> toolShortcutKey;
  std::function<bool(const EventRecord& event)> layerOpacityKey;
  // While a long operation polls in the background with nothing left to
  // draw: the selection outline of the active image view advances.
  std::function<void()> advanceSelectionOutlines;
  // The pointer moved (the cursor is being set): the rulers' marks and the
  // Info palette follow it.
  std::function<void()> pointerMoved;
  // While a modal dialog is up: whether the tool for the keys held takes the
  // cursor and a click in the window (the eyedropper over the image a
  // sampling dialog samples), and whether a floating palette takes a click at
  // a point of its own (window coordinates).
  std::function<bool(TWindow* window)> toolTakesClick;
  std::function<bool(TWindow* window, LongPoint point)> paletteTakesClick;
};
EditorViewHooks& GetEditorViewHooks();

class TCommandBase;
class TFileObjectList;

// The guided interface's open (filled by it at start-up): while its open
// mode is on, Open lets the user choose the files and posts the guided
// open-files command for them instead of opening them itself.
struct GuidedOpenHooks {
  std::function<bool()> guidedOpenMode;
  // A new command that owns the list.
  std::function<TCommandBase*(TFileObjectList* files)> newGuidedOpenFilesCommand;
};
GuidedOpenHooks& GetGuidedOpenHooks();

// Registers the engine's 173 view and dialog classes by name, in their fixed
// order; a class whose subsystem is not part of the program yet is
// registered as a stand-in view.
void RegisterEngineClasses();

// The application's general string list 1002.
std::string GetAppString(uint16_t item);
