/*
 * Adapts the framework's application to the editor. Most overrides do the editor's share and then
 * hand over to the base class, or refine what the base class has just set up. Views, tools and
 * palettes take part through hook tables whose entries may be empty, so each is tested before it
 * is called. While a dialog is modal, a scoped override lets tools and palettes still receive
 * clicks on other windows. Documents come from an installed maker, which gets the format that the
 * opening code settled on.
 */
#include "appframe/EditorApplication.h"

#include <cstdlib>
#include <string>

#include "framework/application/ApplicationMenuText.h"
#include "framework/commands/ApplicationServices.h"
#include "framework/documents/Document.h"
#include "framework/documents/FileFormatServices.h"
#include "framework/application/ResourceGetters.h"
#include "framework/views/Window.h"
#include "framework/dialogs/CheckerOptionsCommand.h"
#include "framework/dialogs/PreferencesDialogs.h"
#include "framework/dialogs/UnitsDialog.h"
#include "framework/prefs/PreferencesFile.h"
#include "appframe/AboutWindow.h"
#include "appframe/DocumentOpening.h"
#include "appframe/EventRecords.h"
#include "appframe/IdleTick.h"
#include "appframe/MemoryPreferencesDialog.h"
#include "appframe/MenuManager.h"
#include "appframe/ModifierKeys.h"
#include "appframe/SettingsFailureAlert.h"
#include "appframe/Alerts.h"
#include "toolbox/FileObject.h"
#include "toolbox/Failure.h"
#include "toolbox/StringList.h"

namespace {

constexpr uint16_t kUndoTextList = 250;
constexpr uint16_t kMenuTextList = 1004;
constexpr uint16_t kGeneralStringList = 1002;

struct MenuTextItem {
  CommandNumber command;
  uint16_t item;
};
// Pairs of a menu command and the item of string list 1004 that holds its text.
constexpr MenuTextItem kMenuTexts[] = {{1024, 15}, {1015, 4},  {1002, 1},  {5029, 33}, {1071, 17},
                                       {1070, 23}, {1072, 26}, {1150, 28}, {1099, 34}, {1100, 36}};
constexpr CommandNumber kMemoryPreferencesCommand = 2304;
constexpr CommandNumber kGeneralPreferencesCommand = 2301;
constexpr CommandNumber kUnitsCommand = 2303;
constexpr CommandNumber kBackgroundCommand = 2312;
constexpr int16_t kFileMenu = 2;
constexpr int16_t kPreferencesMenu = 20;
constexpr CommandNumber kAlwaysEnabled[] = {2300, 2301, 2303, 2304, 2309, 2312};
constexpr int16_t kNoticeAlert = 201;
// The application's default point; points within three of it are near.
constexpr ShortPoint kDefaultPoint{4, 4};
constexpr CommandNumber kOpenAsCommandNumber = 21;

ImageDocumentMaker& DocumentMaker() {
  static ImageDocumentMaker maker;
  return maker;
}

}  // namespace

EditorViewHooks& GetEditorViewHooks() {
  static EditorViewHooks hooks;
  return hooks;
}

std::string GetAppString(uint16_t item) {
  std::string text;
  LoadListString(text, kGeneralStringList, item);
  return text;
}

// When the base class names only the application itself, the front document window's target view
// is used instead. A floating window that is its own target does not count.
THandlerNode* TEditorApplication::GetTarget() const {
  THandlerNode* target = TApplication::GetTarget();
  if (target != this) return target;
  if (TWindow* front = FrontDocumentWindow()) {
    TView* view = front->GetTargetView();
    if (view != nullptr && !(front->IsFloating() && view == front)) return view;
  }
  return target;
}

// The mark is set before the base class runs, so code called from there can see it. It stays set
// on success and is taken back on failure, which then passes on.
void TEditorApplication::PrepareClipboardForQuit(bool flag) {
  preparingToQuit_ = true;
  FailureFrame frame;
  if (!frame.Try([&] { TApplication::PrepareClipboardForQuit(flag); })) preparingToQuit_ = false;
  frame.Pop();
}

void TEditorApplication::InitApplication() {
  // The classes are registered before Init and the preferences loaded before the menus are set up.
  RegisterEngineClasses();
  Init(FourCC("VXUT"));
  FailureFrame frame;
  if (!frame.Try([&] {
        if (ErrorCode error = LoadPreferences(); error != 0) RaiseFailure(error, 0);
        SetupMenus();
      })) {
    // A failed start undoes the preferences units and closes the startup panel before the failure
    // passes on. After a good start the panel stays until the message loop is about to begin.
    TerminateAllPrefsUnits();
    CloseStartupPanel(false);
  }
  frame.Pop();
}

void TEditorApplication::BeforeMessageLoop() { CloseStartupPanel(true); }

int32_t TEditorApplication::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kQuitEvent) {
    TerminateAllPrefsUnits();
  } else if (code == kKeyDownEventCode && data != nullptr) {
    const auto& record = *static_cast<const EventRecord*>(data);
    const EditorViewHooks& hooks = GetEditorViewHooks();
    // A hook that takes the key ends the event here with 1; the tool shortcuts are asked before
    // the layer opacity keys.
    if (hooks.toolShortcutKey && hooks.toolShortcutKey(record)) return 1;
    if (hooks.layerOpacityKey && hooks.layerOpacityKey(record)) return 1;
  } else if (code == kControlKeyEventCode && data != nullptr) {
    NoteModifierKeys(source);
    auto* record = static_cast<EventRecord*>(data);
    // Makes Ctrl with the equals key count as plus, so no Shift is needed. Only the low byte
    // changes: 0x0D3D becomes 0x0D2B.
    if (record->CharacterCode() == '=') record->keyData = uint16_t((record->keyData & 0xFF00) | '+');
  }
  return TApplication::DoEvent(code, source, data);
}

bool TEditorApplication::DoIdle(int phase) {
  const EditorViewHooks& hooks = GetEditorViewHooks();
  if (hooks.incrementalRedraw) hooks.incrementalRedraw();
  ShowPendingSettingsFailure();
  return TApplication::DoIdle(phase);
}

void TEditorApplication::AdjustCursor(POINT where) {
  TApplication::AdjustCursor(where);
  // The hook runs after the base class has set the cursor, and only while tracking is wanted.
  if (const EditorViewHooks& hooks = GetEditorViewHooks(); hooks.pointerMoved && WantsCursorTracking())
    hooks.pointerMoved();
}

namespace {

// Raises the modal override and marks the window for as long as it lives.
class ModalOverride {
 public:
  ModalOverride(TEditorApplication& application, TWindow* marked) : application_(application), marked_(marked) {
    application_.RaiseModalOverride();
    if (marked_ != nullptr) marked_->SetMarkedForCursor(true);
  }
  // Undoes the constructor's two steps in reverse order, so every way out of the scope restores
  // the modal state.
  ~ModalOverride() {
    if (marked_ != nullptr) marked_->SetMarkedForCursor(false);
    application_.LowerModalOverride();
  }
  ModalOverride(const ModalOverride&) = delete;
  ModalOverride& operator=(const ModalOverride&) = delete;

 private:
  TEditorApplication& application_;
  TWindow* marked_;
};

bool ToolTakesClick(TWindow* window) {
  const EditorViewHooks& hooks = GetEditorViewHooks();
  return window != nullptr && hooks.toolTakesClick && hooks.toolTakesClick(window);
}

}  // namespace

void TEditorApplication::SetCursorAtPoint(POINT where, PortRegion* region) {
  // A window is looked up only in the modal state; otherwise it stays null and the base class
  // handles the point as usual.
  TWindow* window = TApplication::IsModal() ? ContentWindowAt(where) : nullptr;
  if (window == nullptr || window->IsInActiveWindow() || !ToolTakesClick(window)) {
    TApplication::SetCursorAtPoint(where, region);
    return;
  }
  // The base class runs inside the override, so it sets the cursor as if the dialog did not block
  // this window.
  const ModalOverride takeOver(*this, window);
  TApplication::SetCursorAtPoint(where, region);
}

void TEditorApplication::HandleMouseDown(POINT where, void* event) {
  TWindow* window = TApplication::IsModal() ? ContentWindowAt(where) : nullptr;
  const EditorViewHooks& hooks = GetEditorViewHooks();
  // The tool is asked first, and the palette only when the tool declines. The palette gets the
  // point in the window's own coordinates, vertical part first.
  const bool toolTakes = ToolTakesClick(window);
  const bool paletteTakes = !toolTakes && window != nullptr && hooks.paletteTakesClick &&
                            hooks.paletteTakesClick(window, window->SuperToLocalPoint({where.y, where.x}));
  if (!toolTakes && !paletteTakes) {
    TApplication::HandleMouseDown(where, event);
    return;
  }
  // The override and the mark last until the tracking the press began ends.
  const ModalOverride takeOver(*this, toolTakes ? window : nullptr);
  TApplication::HandleMouseDown(where, event);
  // Commands the click left behind run while the override is still raised, since it ends with this
  // method.
  ProcessPendingCommands();
}

void TEditorApplication::DoSetupMenus() {
  // The base class goes first, so the texts and enabled states set below are the ones that remain.
  TApplication::DoSetupMenus();
  if (const EditorViewHooks& hooks = GetEditorViewHooks(); hooks.setupViewMenu) hooks.setupViewMenu();
  for (const MenuTextItem& text : kMenuTexts) SetCommandTextFromList(text.command, kMenuTextList, text.item);
  // Command 1003 takes over the text of command 5007, unless that is empty.
  CountedString viewText;
  GetCommandText(5007, viewText);
  if (!viewText.IsEmpty()) SetCommandText(1003, viewText);
  for (CommandNumber command : kAlwaysEnabled) SetCommandEnabled(command, true);
  // The File menu's item that opens the Preferences menu, whose commands are
  // always available.
  if (MenuRecord* file = MenuById(kFileMenu)) {
    // Encoded menu commands count items from 1, hence the added one.
    for (size_t i = 0; i < file->items.size(); ++i)
      if (file->items[i].submenuId == kPreferencesMenu) SetCommandEnabled(EncodeMenuCommand(kFileMenu, int32_t(i + 1)), true);
  }
}

void TEditorApplication::CommitAllLastCommands() {
  // The base version is named explicitly because this class's CommitLastCommand calls this method;
  // an unqualified call would never end.
  TCommandHandler::CommitLastCommand();
  ForEachUndoHandler([](TCommandHandler* handler) { handler->CommitLastCommand(); });
}

void TEditorApplication::CommitLastCommand() { CommitAllLastCommands(); }

void TEditorApplication::Close() {
  // Pending commands are committed before the base class closes, and the preferences are written
  // last, so changes made while closing are saved too.
  CommitAllLastCommands();
  TApplication::Close();
  SavePreferencesFile();
}

void TEditorApplication::SetUndoItemText(bool undo, CommandNumber command) {
  // Nothing is rewritten when the menu item already shows this state and command.
  if (undo == UndoItemSaysUndo() && command == UndoItemCommand()) return;
  // Item 11 serves command -1; otherwise item 5 is for undo and 6 for redo. A text that starts
  // with U or R is cut to four characters, so "Undo Move" becomes "Undo" before the suffix is
  // added.
  std::string text = IndexedString(kUndoTextList, command == -1 ? 11 : undo ? 5 : 6);
  if (!text.empty() && (text[0] == 'U' || text[0] == 'R')) text.resize(std::min<size_t>(text.size(), 4));
  CountedString counted(text);
  AppendUndoSuffix(counted);
  SetCommandText(kUndoCommand, counted);
  RememberUndoItem(undo, command);
}

void TEditorApplication::ShowError(ErrorCode error, MessageNumber message) {
  // Either disk-full code gets the plain alert, whatever the message says. The remaining errors
  // are split between the base class and the failure alert by the upper part of the message.
  if (error == kDiskFullCode1 || error == kDiskFullCode2) {
    auto& services = GetApplicationServices();
    if (services.showAlert) services.showAlert(kPlainDiskAlert, {});
  } else if ((message >> 16) == 0xFFFF) {
    TApplication::ShowError(error, message);
  } else {
    ShowFailureAlert(error, message);
  }
  // Cleared on every branch, once the alert is over.
  SetErrorAlertPending(false);
}

int32_t TEditorApplication::DoMenuCommand(CommandNumber command) {
  // The view hook sees each command first and can keep it from everything below.
  if (const EditorViewHooks& hooks = GetEditorViewHooks(); hooks.viewMenuCommand && hooks.viewMenuCommand(command))
    return 0;
  if (command == kMemoryPreferencesCommand) {
    RunMemoryPreferencesDialog(0);
    return 0;
  }
  if (command == kGeneralPreferencesCommand) {
    RunPreferencesDialog();
    return 0;
  }
  if (command == kUnitsCommand) {
    RunUnitsDialog();
    return 0;
  }
  // The background dialog runs once the menu has gone.
  if (command == kBackgroundCommand) PostCheckerOptionsCommand();
  if (command == kOpenCommand) {
    const GuidedOpenHooks& guided = GetGuidedOpenHooks();
    // All the guided hooks must be present and the mode on; otherwise the ordinary Open runs. Once
    // the guided way is taken, a choice without files also ends here, so no second dialog follows.
    if (guided.guidedOpenMode && guided.newGuidedOpenFilesCommand && guided.guidedOpenMode()) {
      TFileObjectList* files = nullptr;
      if (ChooseFiles(command, files) && files != nullptr) PostCommandIfAny(guided.newGuidedOpenFilesCommand(files));
      return 0;
    }
  }
  return TApplication::DoMenuCommand(command);
}

GuidedOpenHooks& GetGuidedOpenHooks() {
  static GuidedOpenHooks hooks;
  return hooks;
}

void SetImageDocumentMaker(ImageDocumentMaker maker) { DocumentMaker() = std::move(maker); }

// Open As uses the format stored by the opening code, even when the file's contents say otherwise.
// Other commands identify the file, and a new document without a file gets -1.
TBaseDocument* TEditorApplication::MakeDocument(CommandNumber command, TFileObject* file) {
  if (!DocumentMaker()) RaiseFailure(kUnimplemented, 0);
  int16_t format = -1;
  if (command == kOpenAsCommandNumber)
    format = GetFileFormatState().openFormat;
  else if (file != nullptr)
    format = IdentifyOpenFileFormat(*file);
  return DocumentMaker()(file, format);
}

bool TEditorApplication::PointsAreNear(ShortPoint a, ShortPoint b) const {
  // The limit is 3 times 4, so 12 in each direction: 10 and 22 are near, 10 and 23 are not.
  return std::abs(a.v - b.v) <= 3 * kDefaultPoint.v && std::abs(a.h - b.h) <= 3 * kDefaultPoint.h;
}

void TEditorApplication::ShowNoticeAlert() { ShowAlertIgnoreResult(kNoticeAlert); }

void TEditorApplication::NewDocument(CommandNumber command) {
  FailureFrame frame;
  // MakeNewUntitledDocument has already freed the document when a failure arrives here. This frame
  // only adds the fallback message for New before raising it again.
  if (!frame.Try([&] { MakeNewUntitledDocument(DocumentCommandForFile(command, nullptr)); })) {
    const ErrorCode error = frame.Error();
    const MessageNumber message = frame.Message();
    frame.Catch();
    frame.Pop();
    RaiseFailureWithFallbackMessage(error, message, kNewFailedMessage);
  }
  frame.Pop();
}
