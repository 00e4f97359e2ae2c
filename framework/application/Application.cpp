/*
 * Runs the program from start to quit. Init makes the object the global application, Run prepares
 * the menus, opens the command line's files and enters the message loop, and Close posts the quit
 * message once no document is left. Posted commands wait in an ordered queue that
 * ProcessPendingCommands and PumpPendingWork drain, while menu and idle work travels along the
 * handler chain that starts at the target. The surrounding shell is reached through tables of
 * optional callbacks, and a callback that is not set is skipped.
 */
#include "framework/application/Application.h"

#include <algorithm>
#include <array>
#include <cfenv>

#include "framework/application/ApplicationCommandLine.h"
#include "framework/application/BusyCursorSource.h"
#include "framework/application/FrameworkStartup.h"
#include "framework/commands/ApplicationServices.h"
#include "framework/commands/ClipboardHandler.h"
#include "framework/documents/Document.h"
#include "framework/documents/DocumentFileList.h"
#include "framework/documents/DocumentServices.h"
#include "framework/views/TrackingCommand.h"
#include "framework/views/Window.h"
#include "platform/kernel/Sync.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/MessageBox.h"
#include "platform/user/SystemParameters.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowTypes.h"
#include "toolbox/CursorState.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/PortServices.h"
#include "toolbox/EventPolling.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"
#include "toolbox/IniFile.h"
#include "toolbox/PortRegion.h"
#include "toolbox/RecentFiles.h"
#include "toolbox/StringList.h"
#include "toolbox/Ticks.h"
#include "toolbox/UniqueName.h"
#include "toolbox/WindowParts.h"

// Set by Init and cleared by the destructor of the same object; the callbacks installed here test
// it for null.
TApplication* gApplication = nullptr;

namespace {

// Raised when Close begins; lowered when a failure stops the close, when the application is
// destroyed or when a new one is initialised.
bool gQuitInProgress = false;
bool gApplicationRunning = false;
// Saved by Run before it changes the system-wide setting.
UINT gSavedKeyboardSpeed = 0;

// The values of WM_MDICASCADE, WM_MDITILE and WM_MDIICONARRANGE.
constexpr uint32_t kMdiCascade = 0x0227;
constexpr uint32_t kMdiTile = 0x0226;
constexpr uint32_t kMdiIconArrange = 0x0228;
constexpr CommandNumber kWindowMenuCloseCommand = 8193;
constexpr CommandNumber kCascadeCommand = 8195;
constexpr CommandNumber kTileCommand = 8196;
constexpr CommandNumber kArrangeIconsCommand = 8197;
constexpr uint16_t kUndoTextString = 60;
constexpr uint16_t kRedoTextString = 61;
constexpr uint16_t kApplicationNameString = 10074;
constexpr int kUndoSearchLimit = 100;

// Lists count from 1, so inserting before size + 1 appends. The elements are the pointers
// themselves, hence the address of value; null is ignored.
void AppendToList(TObjectList& list, TBaseObject* value) {
  if (value != nullptr) list.InsertElementsBefore(list.GetSize() + 1, &value, 1);
}

std::string LibraryString(uint16_t id, size_t limit) {
  auto& services = GetApplicationServices();
  return services.libraryString ? services.libraryString(id, limit) : std::string();
}

// Brings back the default rounding and exception masks. Run does this before, between and after
// its stages, so a mode changed in one does not carry into the next.
void ResetFloatingPoint() { std::feupdateenv(FE_DFL_ENV); }

}  // namespace

bool QuitInProgress() { return gQuitInProgress; }
bool ApplicationRunning() { return gApplicationRunning; }

TApplication::TApplication() {
  // Reads the global at each call, so it follows the current application and answers null when
  // there is none.
  SetApplicationSource([]() -> TApplicationHandler* { return gApplication; });
  documents_.InitObjectList();
  windows_.InitObjectList();
}

TApplication::~TApplication() {
  // Commands still queued belong to the queue; stay-queued ones are owned by
  // whoever made them.
  while (!queue_.IsEmpty()) {
    TCommandBase* command = queue_.At(queue_.GetSize());
    // Taken out of the queue before it is freed, so the queue never holds a dead pointer.
    queue_.Delete(command);
    if (!command->StayQueued()) command->Free();
  }
  if (cursorRegion_ != nullptr) DisposePortRegion(cursorRegion_);
  cursorRegion_ = nullptr;
  // Another application may have become current meanwhile; its global and its callbacks must
  // survive.
  if (gApplication == this) {
    gApplication = nullptr;
    // The callback captured this object and must not outlive it.
    UniqueNames().openDocumentNames = nullptr;
    // Its quit, if it quit, is over.
    gQuitInProgress = false;
  }
}

void TApplication::Init(FourCharCode) {
  // The application ends the handler chain, so nothing comes after it.
  SetNextHandler(nullptr);
  SetLastCommand(nullptr);
  gApplication = this;
  // A new application has not begun to quit (a run before it in the same
  // process may have).
  gQuitInProgress = false;
  // Assigned directly, so TargetChanged is not called for the first target.
  target_ = this;
  // Asks the documents at each call, so the names are always those open at that moment.
  UniqueNames().openDocumentNames = [this] {
    std::vector<CountedString> names;
    for (int32_t i = 1; i <= documents_.GetSize(); ++i) {
      CountedString name;
      static_cast<TBaseDocument*>(documents_.At(i))->GetName(name);
      names.push_back(name);
    }
    return names;
  };
  eventMask_ = 0xFFFF;
  menuBarId_ = 128;
  if (cursorRegion_ == nullptr) cursorRegion_ = NewPortRegion();
  MakeBusyCursorSource();
  // These callbacks look up gApplication instead of capturing this object, so they can stay
  // installed after it is gone.
  GetWindowServices().trackMouse = [](TTrackingCommand* command) -> TUndoableCommand* {
    return gApplication != nullptr ? gApplication->TrackMouse(command) : nullptr;
  };
  // Windows without a document (palettes, dialogs) are the application's.
  GetWindowServices().addApplicationWindow = [](TWindow* window) {
    if (gApplication != nullptr) gApplication->AddWindow(window);
  };
  GetWindowServices().removeApplicationWindow = [](TWindow* window) {
    if (gApplication != nullptr) gApplication->RemoveWindow(window);
  };
}

int32_t TApplication::DoEvent(EventCode code, THandlerNode* source, void* data) {
  return THandlerNode::DoEvent(code, source, data);
}

// Sends Close to the target again and again while the number of windows keeps falling. From three
// windows, a round that leaves two goes on; one that still leaves three stops.
void TApplication::CloseAllDocumentWindows() {
  auto& services = GetApplicationServices();
  if (!services.documentWindowCount) return;
  // A round that closes nothing (no handler answered Close) ends the loop
  // rather than spinning for ever.
  for (int open = services.documentWindowCount(); open > 0;) {
    // The target is read afresh each round, because closing a window can change it.
    THandlerNode::HandleMenuCommand(GetTarget(), kCloseCommand);
    const int now = services.documentWindowCount();
    if (now >= open) break;
    open = now;
  }
}

// Handles the application's own commands and passes the rest to the base handler. Close also ends
// there, after the free transform has been ended.
int32_t TApplication::DoMenuCommand(CommandNumber command) {
  auto& services = GetApplicationServices();
  auto endFreeTransform = [&] {
    if (services.endFreeTransformMode) services.endFreeTransformMode();
  };
  switch (command) {
    case kAboutCommand:
      if (services.showAbout) services.showAbout();
      return 0;
    case kNewCommand:
    case kOpenCommand:
    case kOpenAsCommand:
      if (services.openDocumentFromCommand) services.openDocumentFromCommand(command, 0, {});
      return 0;
    case kCloseCommand:
      endFreeTransform();
      return TCommandHandler::DoMenuCommand(command);
    case kQuitAppCommand: {
      endFreeTransform();
      // Comes before Close, while the clipboard view can still be handed over.
      PrepareClipboardForQuit(true);
      // A failure here (a cancel) ends the quit and passes outward.
      if (services.handOverClipboardAtExit) services.handOverClipboardAtExit();
      Close();
      return 0;
    }
    case kWindowMenuCloseCommand:
      return TCommandHandler::DoMenuCommand(kCloseCommand);
    case kCascadeCommand:
    case kTileCommand:
    case kArrangeIconsCommand:
      if (services.sendToMdiClient)
        services.sendToMdiClient(command == kCascadeCommand ? kMdiCascade
                                 : command == kTileCommand  ? kMdiTile
                                                            : kMdiIconArrange);
      return 0;
    case kCloseAllCommand:
      endFreeTransform();
      CloseAllDocumentWindows();
      return 0;
    case kToggleStatusBarCommand:
      if (services.toggleStatusBar) services.toggleStatusBar();
      return 0;
    default:
      break;
  }
  // The range excludes its upper end. The command number is passed along as the second argument,
  // which tells the service which entry was picked.
  if (command >= kFirstRecentFileCommand && command < kFirstRecentFileCommand + kRecentFileCount) {
    // With an active image view the pick brings up an alert and opens nothing.
    if (services.hasActiveImageView && services.hasActiveImageView()) {
      if (services.showAlert) services.showAlert(10004, {});
    } else if (services.openDocumentFromCommand) {
      services.openDocumentFromCommand(kOpenRecentFileCommand, command, {});
    }
    return 0;
  }
  return TCommandHandler::DoMenuCommand(command);
}

void TApplication::DoSetupMenus() {
  THandlerNode::DoSetupMenus();
  auto& services = GetApplicationServices();
  const bool live = services.menuBarLiveInDialog && services.menuBarLiveInDialog();
  // Under a modal dialog without a live menu bar the items stay as they were.
  if (modalLevel_ > 1 && !live) return;
  if (!services.setCommandEnabled) return;
  for (CommandNumber command : {kNewCommand, kOpenCommand, kOpenAsCommand, kQuitAppCommand})
    services.setCommandEnabled(command, true);
  services.setCommandEnabled(kAboutCommand, live);
}

TCommandBase* TApplication::NextReadyCommand() { return queue_.NextReadyCommand(); }

void TApplication::PostCommand(TCommandBase* command) {
  if (command == nullptr) return;
  queue_.InsertOrdered(command);
}

bool TApplication::WantsCursorTracking() {
  auto& services = GetApplicationServices();
  // Without the callback the application counts as active.
  return !services.applicationActive || services.applicationActive();
}

// The order matters: menus are set up before the first files open, and the closing steps run after
// the message loop has returned.
void TApplication::Run() {
  auto& services = GetApplicationServices();
  ResetFloatingPoint();
  gApplicationRunning = true;
  if (services.frameMinimised && services.frameMinimised() && services.showOrHideFloatingWindows)
    services.showOrHideFloatingWindows(false);
  SetupMenus();
  // Read before the next line overwrites it, or the user's own speed would be lost.
  SystemParametersInfo(SPI_GETKEYBOARDSPEED, 0, &gSavedKeyboardSpeed, 0);
  SystemParametersInfo(SPI_SETKEYBOARDSPEED, 3, nullptr, 0);
  OpenFilesFromCommandLine(services.commandLine ? services.commandLine() : std::string());
  BeforeMessageLoop();
  ResetFloatingPoint();
  if (services.runMessageLoop) services.runMessageLoop();
  // Asked before the shutdown, while the status bar can still say whether it is visible.
  PutIniInt("STATUSVISIBLE", services.statusBarVisible && services.statusBarVisible() ? 1 : 0);
  ShutDownApplication();
  ResetFloatingPoint();
}

// Needs Run to have saved the speed; before that it would set 0, the slowest rate.
void RestoreApplicationKeyboardSpeed() { SystemParametersInfo(SPI_SETKEYBOARDSPEED, gSavedKeyboardSpeed, nullptr, 0); }

// The idle chain uses the nodes' own next-handler links, so a node can be in one chain at a time.
// Adding one that is already the head would link it to itself and make RunIdlePass loop for ever.
void TApplication::InstallIdleHandler(THandlerNode* node, bool add) {
  if (node == nullptr) return;
  if (add) {
    node->SetNextHandler(idleChain_);
    idleChain_ = node;
    return;
  }
  THandlerNode* previous = nullptr;
  for (THandlerNode* each = idleChain_; each != nullptr; previous = each, each = each->GetNextHandler()) {
    // A node that is not on the chain falls through the loop and nothing changes.
    if (each != node) continue;
    if (previous == nullptr)
      idleChain_ = node->GetNextHandler();
    else
      previous->SetNextHandler(node->GetNextHandler());
    // Cuts the removed node's link, so it no longer leads into the idle chain.
    node->SetNextHandler(nullptr);
    return;
  }
}

void TApplication::SetTarget(THandlerNode* target) {
  // Null stands for the application itself, so there is always a handler to start from.
  if (target == nullptr) target = this;
  if (target == GetTarget()) return;
  // Stored before the notice, so TargetChanged already sees the new target.
  target_ = target;
  TargetChanged();
}

void TApplication::AddDocument(TBaseObject* document) { AppendToList(documents_, document); }
void TApplication::AddWindow(TBaseObject* window) { AppendToList(windows_, window); }

bool TApplication::CanOpenFile(CommandNumber, TFileObject*) { return true; }

CommandNumber TApplication::DocumentCommandForFile(CommandNumber command, TFileObject*) { return command; }

// Answers the first match in list order, or null when no open document uses the file.
TBaseDocument* TApplication::FindDocumentForFile(const TFileObject& file) const {
  for (int32_t i = 1; i <= documents_.GetSize(); ++i) {
    auto* document = static_cast<TBaseDocument*>(documents_.At(i));
    if (document->IsFileOfDocument(file)) return document;
  }
  return nullptr;
}

bool TApplication::ChooseFiles(CommandNumber command, TFileObjectList*& files) {
  const DocumentServices& services = GetDocumentServices();
  // Cleared first, so the caller gets null when no chooser is installed.
  files = nullptr;
  return services.chooseFilesToOpen && services.chooseFilesToOpen(command, files);
}

TBaseDocument* TApplication::MakeDocument(CommandNumber, TFileObject*) { RaiseFailure(kUnimplemented, 0); }

TFileObject* TApplication::NewFileObject(CommandNumber) {
  auto* file = new TFileObject;
  file->Init(kNoFourCC, 0, true, kResourceUnused, false, false);
  return file;
}

// Opens the files one by one, taking each off the list. A file belongs to this method until
// MakeDocument has answered a document, which then takes it over. The first failure ends the whole
// call, and the files not yet taken stay in the list.
void TApplication::OpenFiles(CommandNumber command, TBaseObject* fileList) {
  auto* list = dynamic_cast<TFileObjectList*>(fileList);
  if (list == nullptr) return;
  while (TFileObject* first = list->TakeFirst()) {
    TFileObject* file = first;
    std::string name;
    // Copied up front, because the file object may be deleted or handed over before the name is
    // used again.
    file->GetNameCopy(name);
    TBaseDocument* document = nullptr;
    FailureFrame frame;
    if (!frame.Try([&] {
          // A file that is already open brings its document forward instead of being read twice,
          // and the spare file object is deleted.
          if (TBaseDocument* open = FindDocumentForFile(*file)) {
            open->ShowAgain(command);
            delete file;
            file = nullptr;
            return;
          }
          if (!CanOpenFile(command, file)) RaiseFailure(kNoDocumentForFileError, 0);
          document = MakeDocument(DocumentCommandForFile(command, file), file);
          if (document == nullptr) RaiseFailure(kMemFullErr, 0);
          // From here on the document answers for the file; clearing the pointer keeps the failure
          // path from deleting it as well.
          file = nullptr;
          document->ReadDocument(0);
          document->SetName(CountedString(name));
          document->MakeWindows(0);
          if (ConformOpenedDocument(document, name))
            document->ShowDocument(false);
          else
            document = nullptr;  // refused: closed and freed already
        })) {
      // Error and message are copied out before the frame is popped, since both are needed for the
      // new failure below.
      const ErrorCode error = frame.Error();
      const MessageNumber message = frame.Message();
      frame.Catch();
      frame.Pop();
      // Without a message of its own, the failure gets the file's name as context.
      if (message == 0) SetFailureContextText(name);
      // One of the two still belongs here: the document once it was made, otherwise the file.
      // Deleting a null file does nothing.
      if (document != nullptr)
        document->Free();
      else
        delete file;
      RaiseFailureWithFallbackMessage(error, message, MakeMessage(kFileMessageList, 6));
    }
    frame.Pop();
  }
}

// Each document comes before its own views, whether or not it has anything to undo.
void TApplication::ForEachUndoHandler(void (*visit)(TCommandHandler* handler)) {
  for (int32_t i = 1; i <= documents_.GetSize(); ++i) {
    auto* document = static_cast<TBaseDocument*>(documents_.At(i));
    visit(document);
    document->EachView([visit](TView* view) { visit(view); });
  }
}

// Tries to close everything and quits if no document remains. A failure on the way, such as a
// cancel, is held here and not passed on, so the program goes on running.
void TApplication::Close() {
  auto& services = GetApplicationServices();
  // Raised before the windows close, so code that runs during the closing can tell a quit from a
  // plain close.
  gQuitInProgress = true;
  FailureFrame frame;
  if (!frame.Try([&] {
        CloseAllDocumentWindows();
        // A window that leaves the list as it closes is not skipped past.
        for (int32_t i = 1; i <= windows_.GetSize();) {
          const int32_t before = windows_.GetSize();
          if (auto* window = dynamic_cast<TWindow*>(windows_.At(i))) window->Close();
          // Closing item 1 of 3 leaves 2, and the next window has moved into position 1, so the
          // index stays. It advances when the list did not shrink.
          if (windows_.GetSize() >= before) ++i;
        }
        if (documents_.GetSize() == 0) {
          quitting_ = true;
          HANDLE mutex = CreateMutex(nullptr, TRUE, "goingDownForeverKQ10");
          if (services.setGoingDownMutex)
            services.setGoingDownMutex(mutex != nullptr ? mutex : reinterpret_cast<HANDLE>(uintptr_t(1)));
          PostQuitMessage(0);
        }
      })) {
    gQuitInProgress = false;
  }
  frame.Pop();
}

void TApplication::RunIdlePass(int phase) {
  for (THandlerNode* node = idleChain_; node != nullptr;) {
    // Fetched before the step, because a node may unlink itself while it runs. The target chain
    // below does the same.
    THandlerNode* next = node->GetNextHandler();
    IdleStep(node, phase);
    node = next;
  }
  for (THandlerNode* node = GetTarget(); node != nullptr;) {
    THandlerNode* next = node->GetNextHandler();
    IdleStep(node, phase);
    node = next;
  }
}

// Tells the message loop how long it may sleep: 0 when something is due now, kNeverIdle when
// nothing waits. It takes the minimum over the idle chain and the target chain.
uint32_t TApplication::TicksUntilIdleWork() const {
  if (queue_.HasReadyCommand() || IdleFrequency() != kNeverIdle) return 0;
  const uint32_t now = GetTicks();
  // The idle dispatch runs a handler or behaviour once its frequency has
  // passed since it last ran (a behaviour that never ran counts from tick 0).
  auto untilDispatch = [now](uint32_t last, uint32_t frequency) {
    // Unsigned subtraction stays right when the tick counter wraps: now 5 and last 0xFFFFFFFB give
    // 10 ticks passed, so a frequency of 30 leaves 20.
    const uint32_t passed = now - last;
    return passed >= frequency ? 0u : frequency - passed;
  };
  uint32_t soonest = kNeverIdle;
  for (THandlerNode* chain : {idleChain_, GetTarget()})
    for (THandlerNode* node = chain; node != nullptr; node = node->GetNextHandler()) {
      if (node->IdleFrequency() != kNeverIdle)
        soonest = std::min(soonest, untilDispatch(node->LastIdleTick(), node->IdleFrequency()));
      for (TAttachedHandler* b = node->FirstBehaviour(); b != nullptr; b = b->GetNext()) {
        if (!b->IsEnabled() || b->IdleFrequency() == kNeverIdle) continue;
        // What the behaviour answers says when it has work; it is not run
        // before the dispatch gets to it.
        const uint32_t wanted = b->NextIdleTime();
        if (wanted == kNeverIdle) continue;
        // The signed difference tells past from future across a wrap: at tick 120, wanted 100
        // gives -20 and so 0, while wanted 150 gives 30.
        const uint32_t untilWanted = int32_t(wanted - now) <= 0 ? 0u : wanted - now;
        // Both conditions have to hold, so the later one counts: 30 ticks until wanted and 10
        // until the dispatch make 30.
        soonest = std::min(soonest, std::max(untilWanted, untilDispatch(b->LastIdleTick(), b->IdleFrequency())));
      }
    }
  return soonest;
}

void TApplication::SetUndoItemText(bool undo, CommandNumber) {
  std::string text = LibraryString(undo ? kUndoTextString : kRedoTextString, kUndoSearchLimit);
  undoItemSaysUndo_ = undo;
  // Text that begins with U or R is cut to its first four letters, so "Undo Brush" becomes "Undo";
  // other text is kept whole.
  if (!text.empty() && (text[0] == 'U' || text[0] == 'R')) text.resize(std::min<size_t>(text.size(), 4));
  auto& services = GetApplicationServices();
  if (services.setCommandText) services.setCommandText(kUndoCommand, text);
}

// Starts from disabled menus and lets the handlers switch on what applies, so the disabling has to
// come first or it would wipe out their answers.
void TApplication::SetupMenus() {
  auto& services = GetApplicationServices();
  if (services.disableAllMenusExceptWindows) services.disableAllMenusExceptWindows();
  TUndoableCommand* last = GetLastCommand();
  // Without a last command, or with one that is done, the item says Undo; after an undo it says
  // Redo.
  SetUndoItemText(last == nullptr || last->IsDone(), 0);
  if (modalLevel_ <= 1 && services.enableFrameMenuItems) services.enableFrameMenuItems();
  if (services.clipboardSetupMenus) services.clipboardSetupMenus();
  if (services.enableMenusForModalState) services.enableMenusForModalState();
  if (modalLevel_ <= 1) RebuildRecentFilesMenu();
  THandlerNode* from = GetTarget();
  // When a modal dialog holds the menus, the pass starts at the application, so the target and the
  // handlers before it enable nothing.
  if (services.modalDialogHoldsMenus && services.modalDialogHoldsMenus()) from = this;
  from->HandleSetupMenus();
  if (services.updateMenusForWindowCount) services.updateMenusForWindowCount();
  // The service answers the menu bar now in use, which is what the next pass hands in.
  if (services.applyMenuBar) menuBarId_ = services.applyMenuBar(menuBarId_);
  if (services.updateEmbeddedDocumentTitle) services.updateEmbeddedDocumentTitle();
}

void TApplication::ProcessCommand(TCommandBase* command) {
  if (command != nullptr) command->Process();
}

void TApplication::SetQuitItemText(const CountedString& text) {
  auto& services = GetApplicationServices();
  if (services.setCommandText) services.setCommandText(kQuitAppCommand, text.ToString());
}

bool TApplication::SetFileMenuItem(int16_t position, CommandNumber command, const CountedString& text) {
  auto& services = GetApplicationServices();
  return services.setFileMenuItem && services.setFileMenuItem(position, command, text.ToString());
}

void TApplication::PrepareClipboardForQuit(bool flag) {
  // The claim is made once; a second quit after a cancelled one does not repeat it.
  if (!flag || clipboardClaimed_) return;
  auto& services = GetApplicationServices();
  if (services.claimClipboardForPrivateData)
    services.claimClipboardForPrivateData(GetClipboardHandler().GetClipboardView());
  // Set after the call, so a claim that fails can be tried again.
  clipboardClaimed_ = true;
}

void TApplication::ForgetFocusView() { ClearFocusView(); }

void TApplication::ShowPendingStepClueCard() {
  if (const auto& show = GetApplicationServices().showPendingStepClueCard) show();
}

void TApplication::ShowSaveClueCardIfWanted() {
  if (const auto& show = GetApplicationServices().showSaveClueCardIfWanted) show();
}

void TApplication::Beep() { MessageBeep(MB_OK); }

// Shows one of three alerts: 129 when the message names a command, 128 when it names a listed
// string, 130 when neither gives any text. Zero and a user's cancel show nothing.
void TApplication::ShowError(ErrorCode error, MessageNumber message) {
  if (error == 0 || error == kUserCancelled) return;
  std::array<std::string, 4> parameters;
  int16_t alert = 128;
  if (message < 0x10000) {
    auto& services = GetApplicationServices();
    if (services.commandText) parameters[2] = services.commandText(int32_t(message));
    alert = 129;
  } else {
    // The high word is the string list and the low word the item: 0x00640005 is item 5 of list
    // 100. Values below 0x10000 have no list and are command numbers.
    parameters[2] = IndexedString(uint16_t(message >> 16), uint16_t(message & 0xFFFF));
  }
  parameters[0] = LookupErrorText(error, 1128, 128);
  parameters[1] = LookupErrorText(error, 1129, 129);
  parameters[3] = FailureContextText();
  // Comes after both branches, because either kind of text may turn out empty.
  if (parameters[2].empty()) alert = 130;
  auto& services = GetApplicationServices();
  if (services.showAlert) services.showAlert(alert, parameters);
}

int TApplication::ProcessPendingCommands() {
  int ran = 0;
  while (TCommandBase* command = NextReadyCommand()) {
    // Asked before the command runs, since it may be gone afterwards.
    const bool stays = command->StayQueued();
    ProcessCommand(command);
    // Commands that stay queued are run but not counted, so a standing command does not look like
    // progress to PumpPendingWork.
    if (!stays) ++ran;
  }
  return ran;
}

// Alternates between running commands and dispatching one message at a time, until a round brings
// neither a command that ran nor a message that promises more.
bool TApplication::PumpPendingWork() {
  auto& services = GetApplicationServices();
  auto runCommands = [&] {
    return services.processPendingCommands ? services.processPendingCommands() != 0 : ProcessPendingCommands() > 0;
  };
  bool ran = false;
  for (;;) {
    runCommands();
    bool moreExpected = false;
    MSG message{};
    // The quit message stays for the message loop.
    if (PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE) && message.message != WM_QUIT) {
      if (GetMessage(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessage(&message);
      }
      // Paint, timer and idle messages can keep arriving on their own; counting them as progress
      // could keep this loop going for ever.
      moreExpected = message.message != WM_PAINT && message.message != WM_TIMER &&
                     message.message != WM_ENTERIDLE;
    }
    // The message just dispatched may have posted commands, so the queue is run a second time.
    ran = runCommands();
    if (!moreExpected && !ran) return ran;
  }
}

void TApplication::GetApplicationName(CountedString& result) {
  result = CountedString(LibraryString(kApplicationNameString, 50));
}

void ClearApplicationStatusWord() {
  if (gApplication != nullptr) gApplication->SetStatusWord(0);
}

// ---------------------------------------------------------------------------
// Mouse-down dispatch, tracking and the cursor

PortRegion* TApplication::CursorRegion() {
  if (cursorRegion_ == nullptr) cursorRegion_ = NewPortRegion();
  return cursorRegion_;
}

namespace {
// Answers the part code and hands back the window's object. That is null over the desktop, so
// callers test it before use.
int WindowPartAt(const TApplication& application, POINT where, TWindow** window) {
  DrawingPort* port = nullptr;
  const int16_t part = ClassifyWindowPartAt(PackScreenPoint(int16_t(where.x), int16_t(where.y)), &port);
  *window = part != kPartDesktop ? application.GetPortWindowObject(port) : nullptr;
  return part;
}

// Window location is the screen position of the client area: a global
// point becomes the window's own coordinates through it.
LongPoint GlobalToWindow(TWindow* window, POINT where) {
  // The point is built vertical first, so y comes before x.
  return window->SuperToLocalPoint({where.y, where.x});
}
}  // namespace

// Anything but a content part answers null.
TWindow* TApplication::ContentWindowAt(POINT where) const {
  TWindow* window = nullptr;
  return WindowPartAt(*this, where, &window) == kPartContent ? window : nullptr;
}

void TApplication::HandleMouseDown(POINT where, void* event) {
  TWindow* window = nullptr;
  if (WindowPartAt(*this, where, &window) != kPartContent) return;
  const WindowServices& services = GetWindowServices();
  if (IsModal()) {
    TWindow* active = services.activeWindowObject ? services.activeWindowObject() : nullptr;
    // While a modal window is up, a click in any other content area beeps and goes no further.
    if (window != active) {
      Beep();
      return;
    }
  }
  if (window == nullptr) return;
  window->FocusDrawing();
  window->HandleMouseDown(GlobalToWindow(window, where), event, 0);
}

// Follows the mouse from button down to button up, calling the command at begin, while it
// continues and at the end. The answer is the last command TrackMove returned, or the original one
// if it returned none.
TUndoableCommand* TApplication::TrackMouse(TTrackingCommand* command) {
  TView* view = command->TrackedView();
  if (view == nullptr) return command;
  view->FocusDrawing();
  TUndoableCommand* answer = command;
  FailureFrame frame;
  const bool ok = frame.Try([&] {
    TWindow* window = view->GetWindow();
    // Capture keeps mouse input coming to this window when the pointer leaves it.
    SetCapture(window != nullptr ? window->PortWindow() : nullptr);
    TTrackingCommand* c = command;
    c->anchor = c->previous = c->current = c->StartPoint();
    // The loop keeps the mouse in window coordinates and converts it to view coordinates each time
    // it is used.
    ShortPoint mouse = view->LocalToWindowPoint(c->current);
    // Remembers the points of the last feedback, so that it can be repeated at the same place.
    auto save = [&] {
      c->savedAnchor = c->anchor;
      c->savedPrevious = c->previous;
      c->savedCurrent = c->current;
    };
    int phase = kTrackBegin;
    bool moved = true;
    bool first = true;
    do {
      // A still mouse is skipped unless the command asks for it; moved starts true, so the begin
      // phase always runs.
      if (moved || c->TracksWithoutMovement()) {
        save();
        c->previous = c->current;
        c->current = view->WindowToLocalPoint(mouse.Packed());
        if (c->Constrains()) c->TrackConstrain(phase, c->anchor, c->previous, c->current, moved);
        // Repeats the last feedback at its old points before the new one is drawn, so feedback
        // drawn by inversion cancels itself. In the first round there is nothing to repeat.
        if (!first) c->TrackFeedback(phase, c->savedAnchor, c->savedPrevious, c->savedCurrent, moved, false);
        c->TrackFeedback(phase, c->anchor, c->previous, c->current, moved, false);
        if (TTrackingCommand* next = c->TrackMove(phase, c->anchor, c->previous, c->current, moved))
          answer = next;
        // TrackMove may have moved the drawing focus, and the mouse is read in the focused port
        // next.
        view->FocusDrawing();
        first = false;
      }
      phase = kTrackContinue;
      const ShortPoint old = mouse;
      GetMouseInPort(mouse);
      moved = !(old == mouse);
    } while (IsMouseStillDown());
    view->FocusDrawing();
    InputEvent up;
    // The release event knows exactly where the button came up, while the last poll may be a
    // little older. Without an event the polled position stands.
    if (TakeMouseButtonEvent(kMouseUpMask, up)) {
      ShortPoint last = up.where;
      ScreenPointToLocal(last);
      moved = !(last == mouse);
      mouse = last;
    }
    phase = kTrackEnd;
    ReleaseCapture();
    save();
    c->previous = c->current;
    c->current = view->WindowToLocalPoint(mouse.Packed());
    if (c->Constrains()) c->TrackConstrain(phase, c->anchor, c->previous, c->current, moved);
    // Takes away the last feedback; no new one is drawn in the end phase.
    c->TrackFeedback(phase, c->savedAnchor, c->savedPrevious, c->savedCurrent, true, false);
    if (TTrackingCommand* next = c->TrackMove(phase, c->anchor, c->previous, c->current, moved))
      answer = next;
  });
  // A failure may come before the normal release, and the mouse must not stay captured. The
  // failure is not passed on; the answer found so far is returned.
  if (!ok) ReleaseCapture();
  frame.Pop();
  return answer;
}

void TApplication::AdjustCursor(POINT where) {
  PortRegion* region = CursorRegion();
  // Emptied first, so that an area left from the previous call is not taken for a new one.
  ClearPortRegion(region);
  if (WantsCursorTracking()) SetCursorAtPoint(where, region);
  // A region still empty means that no window claimed the cursor, so it becomes the arrow.
  if (IsPortRegionEmpty(region)) SetCursorFromRecord(kArrowCursorRecord);
  if (const auto& settle = DrawingPortServices().settleToolCursor) settle();
}

void TApplication::SetCursorAtPoint(POINT where, PortRegion* region) {
  TWindow* window = nullptr;
  const int part = WindowPartAt(*this, where, &window);
  if (window == nullptr) return;
  // An inactive window sets the cursor just when it tracks while inactive or is marked for it.
  if (part == kPartContent &&
      (window->IsInActiveWindow() || window->TracksCursorWhenInactive() || window->IsMarkedForCursor()))
    window->TrackCursorAt(GlobalToWindow(window, where), region);
  RefreshBusyCursor();
}
