#pragma once
// The one application object: the last handler of the target chain, owner of
// the queue of pending commands, of the lists of open documents and windows,
// and head of the chain of handlers that get idle time. It runs the idle
// pass, the menu set-up pass, the application's own menu commands and the
// quit sequence.
#include <cstdint>
#include <functional>

#include "framework/commands/ApplicationHandler.h"
#include "framework/objects/ObjectList.h"
#include "platform/gdi/GdiTypes.h"
#include "toolbox/CountedString.h"
#include "toolbox/ErrorCodes.h"

class TBaseDocument;
class TFileObject;
class TFileObjectList;
class TTrackingCommand;
class TUndoableCommand;
class TWindow;
struct DrawingPort;
struct PortRegion;

// Command numbers the application itself answers.
constexpr CommandNumber kAboutCommand = 1;
constexpr CommandNumber kNewCommand = 10;
constexpr CommandNumber kOpenCommand = 20;
constexpr CommandNumber kOpenAsCommand = 21;
constexpr CommandNumber kQuitAppCommand = 36;
constexpr CommandNumber kPrintCommand = 178;
constexpr CommandNumber kCloseAllCommand = 8198;
constexpr CommandNumber kToggleStatusBarCommand = 9986;
constexpr CommandNumber kOpenRecentFileCommand = 31567;
constexpr CommandNumber kOpenPathCommand = 31568;
// A file that no document class accepts.
constexpr ErrorCode kNoDocumentForFileError = ErrorCode(uint16_t(45530));

class TApplication : public TApplicationHandler {
 public:
  TApplication();
  ~TApplication() override;

  // Completes the object: becomes gApplication and its own target, with an
  // empty queue and lists, all events accepted and menu bar 128 requested.
  virtual void Init(FourCharCode creator);

  // Handler operations.
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  int32_t DoMenuCommand(CommandNumber command) override;
  void DoSetupMenus() override;
  TCommandBase* NextReadyCommand() override;
  void PostCommand(TCommandBase* command) override;

  // Hooks of the program's own application; the base has none of them.
  virtual void BeforeMessageLoop() {}
  bool WantsCursorTracking() override;
  virtual void Run();
  virtual bool IsModal() const { return modalLevel_ > 1; }
  // Adds the node at the head of the idle chain, or unlinks it.
  virtual void InstallIdleHandler(THandlerNode* node, bool add);
  void SetTarget(THandlerNode* target) override;
  THandlerNode* GetTarget() const override { return target_ != nullptr ? target_ : const_cast<TApplication*>(this); }
  virtual bool CanOpenFile(CommandNumber command, TFileObject* file);
  // The first open document whose file is this one; none when none.
  TBaseDocument* FindDocumentForFile(const TFileObject& file) const override;
  // The open dialog without opening: a new list of the chosen files.
  virtual bool ChooseFiles(CommandNumber command, TFileObjectList*& files);
  // A new document for the command, reading the file when one is given
  // (none for New). The program's application makes its documents; here
  // it is abstract. A document made takes the file object; one that fails
  // leaves it to the caller.
  virtual TBaseDocument* MakeDocument(CommandNumber command, TFileObject* file);
  // A new file object: blank type, no creator, read permission, data only.
  TFileObject* NewFileObject(CommandNumber command) override;
  virtual CommandNumber DocumentCommandForFile(CommandNumber command, TFileObject* file);
  // Opens, or shows again, a document for each file of a list of file
  // objects (TFileObjectList), first to last; the first failure ends it.
  void OpenFiles(CommandNumber command, TBaseObject* fileList) override;
  // The quit sequence: closes every document window and window, then posts
  // the quit message. A cancelled save question leaves the program running.
  virtual void Close();
  void AddDocument(TBaseObject* document) override;
  void AddWindow(TBaseObject* window);
  void RemoveDocument(TBaseObject* document) override { documents_.Delete(document); }
  void RemoveWindow(TBaseObject* window) { windows_.Delete(window); }
  const TObjectList& Documents() const { return documents_; }
  const TObjectList& Windows() const { return windows_; }
  // Calls the procedure for every open document, first to last.
  virtual void ForEachDocument(const std::function<void(TBaseDocument*)>& procedure);
  // For every open document, its own walk over its windows.
  virtual void ForEachDocumentElement(const std::function<void(TWindow*)>& procedure);
  // The framework window that owns a port: the one its peer records; none
  // for a port without one.
  virtual TWindow* GetPortWindowObject(const DrawingPort* port) const;
  // The idle pass: the idle chain from its head, then the target chain.
  virtual void RunIdlePass(int phase);
  virtual void TargetChanged() {}
  // Sets the text of menu command 101: undo when true, else redo.
  void SetUndoItemText(bool undo, CommandNumber command) override;
  // The menu set-up pass.
  virtual void SetupMenus();
  // The text of the Quit item (command 36).
  virtual void SetQuitItemText(const CountedString& text);
  // The item at a position (from 1) of the first menu of the menu bar takes
  // a new command and text and is enabled; false when there is no such menu
  // or item.
  virtual bool SetFileMenuItem(int16_t position, CommandNumber command, const CountedString& text);
  virtual void ProcessCommand(TCommandBase* command);
  // Before the quit (and when the program goes inactive): with the flag, the
  // clipboard's document is claimed for the program's private data, once.
  virtual void PrepareClipboardForQuit(bool flag);
  virtual void Beep();
  // The application's failure alert.
  virtual void ShowError(ErrorCode error, MessageNumber message);
  // Runs pending commands and dispatches waiting messages until both are
  // drained; answers whether the last round ran commands.
  virtual bool PumpPendingWork();
  // Visits every open document and each of its views (each keeps its own
  // last command).
  void ForEachUndoHandler(void (*visit)(TCommandHandler* handler)) override;
  // Shows the clue card of a guided step waiting for the files just opened.
  void ShowPendingStepClueCard() override;
  // After a JPEG save: the clue card of a guided step that asks for it.
  virtual void ShowSaveClueCardIfWanted();
  // The view last focused for drawing is forgotten.
  virtual void ForgetFocusView();
  // Item 10074 of the first resource library, at most 50 characters.
  virtual void GetApplicationName(CountedString& result);
  // A mouse-down at a global point: the window under it gets the click in
  // its own coordinates. While modal a click outside the active window only
  // beeps. The event record goes on to the views untouched.
  virtual void HandleMouseDown(POINT where, void* event);
  // The window object whose content lies under a screen point, or none.
  TWindow* ContentWindowAt(POINT where) const;
  // Follows the mouse for a tracking command until the button goes up; the
  // answer is the command the last step gave back.
  virtual TUndoableCommand* TrackMouse(TTrackingCommand* command);
  // Sets the cursor for a global point: the window under it lets its views
  // choose; the arrow when none did.
  void AdjustCursor(POINT where) override;
  virtual void SetCursorAtPoint(POINT where, PortRegion* region);
  // The region in which the current cursor stays valid.
  PortRegion* CursorRegion();

  // Performs every ready command in queue order; answers how many ran and
  // left the queue.
  int ProcessPendingCommands();

  // Ticks until the idle pass has work: 0 with commands ready, with an
  // application that asked for idle time, or a handler or behaviour in the
  // idle or target chain already due; kNeverIdle when none asks for any.
  // A behaviour is due when the idle dispatch will next run it and not
  // before the time its NextIdleTime names (kNeverIdle: it has no work).
  uint32_t TicksUntilIdleWork() const;

  TCommandQueue& GetCommandQueue() override { return queue_; }
  THandlerNode* IdleChain() const { return idleChain_; }
  int32_t IdlePhase() const { return idlePhase_; }
  void SetIdlePhase(int32_t phase) { idlePhase_ = phase; }
  bool Quitting() const { return quitting_; }
  uint16_t EventMask() const { return eventMask_; }
  void SetEventMask(uint16_t mask) { eventMask_ = mask; }
  bool UndoItemSaysUndo() const { return undoItemSaysUndo_; }
  CommandNumber UndoItemCommand() const { return undoItemCommand_; }
  int16_t ModalLevel() const { return modalLevel_; }
  void RaiseModalLevel() { ++modalLevel_; }
  void LowerModalLevel() { --modalLevel_; }
  int16_t MenuBarId() const { return menuBarId_; }
  void SetMenuBarId(int16_t id) { menuBarId_ = id; }
  // A status word of the application that engine code clears.
  uint16_t StatusWord() const { return statusWord_; }
  void SetStatusWord(uint16_t word) { statusWord_ = word; }

 protected:
  void RememberUndoItem(bool undo, CommandNumber command) {
    undoItemSaysUndo_ = undo;
    undoItemCommand_ = command;
  }
  // Sends command 31 down the target chain while a document window is open.
  void CloseAllDocumentWindows();

 private:
  TCommandQueue queue_;
  int32_t idlePhase_ = 0;
  bool quitting_ = false;
  uint16_t eventMask_ = 0xFFFF;
  bool undoItemSaysUndo_ = true;
  CommandNumber undoItemCommand_ = 0;
  TObjectList documents_;
  TObjectList windows_;
  THandlerNode* idleChain_ = nullptr;
  THandlerNode* target_ = nullptr;
  int16_t modalLevel_ = 1;
  int16_t menuBarId_ = 128;
  uint16_t statusWord_ = 0;
  PortRegion* cursorRegion_ = nullptr;
  bool clipboardClaimed_ = false;
};

extern TApplication* gApplication;
void ClearApplicationStatusWord();
// Set while the quit sequence runs; the OLE server does not end meanwhile.
bool QuitInProgress();
// Gives back the keyboard repeat speed that the run method replaced.
void RestoreApplicationKeyboardSpeed();
// Set once the run method has started.
bool ApplicationRunning();
// The first shown document window that does not float, front to back; none
// when there is none.
TWindow* FrontDocumentWindow();
// After the display's settings changed: the floating windows' frames are
// redrawn and, with INI flag REDRAWBKDOCS, the frame and every window in it;
// without, the active document window when an image view is active.
void RedrawAllAfterSettingChange();
