#pragma once
// The modal loop that runs every framework dialog, with its keyboard rules,
// the disabling of the windows behind it and its result codes, and the state
// that alerts and menus ask about.
#include <cstdint>
#include <functional>

#include "platform/user/WindowTypes.h"
#include "toolbox/FourCharCode.h"

// What the application frame needs of the dialog view being run. The framework's dialog
// view fills it in.
class ModalDialogView {
 public:
  virtual ~ModalDialogView() = default;
  virtual HWND DialogWindow() = 0;
  virtual int16_t TemplateId() { return 0; }
  virtual bool CentreHorizontally() { return false; }
  virtual bool CentreVertically() { return false; }
  virtual void PrepareWindow() {}
  // The edit field to focus first, or null (the top child is then focused).
  virtual HWND TargetEditField() { return nullptr; }
  virtual void Activate(bool active) { (void)active; }
  virtual int16_t HelpId() { return 0; }
};

constexpr FourCharCode kResultOK = FourCC("ok  ");
constexpr FourCharCode kResultCancel = FourCC("cncl");
constexpr FourCharCode kResultYes = FourCC("yes ");
constexpr FourCharCode kResultNo = FourCC("no  ");

// Runs the dialog modally; answers 'ok  ', 'cncl', 'yes ', 'no  ' or an
// item's own value. A failure inside restores every saved state, then travels on.
int32_t RunModalDialog(ModalDialogView* dialog);
int32_t ModalDialogLoop(ModalDialogView* dialog, HWND window);
// Performs the pending commands, ends the loop and stores its value.
int32_t EndModalLoop(int32_t value);
void FocusFirstDialogItem(ModalDialogView* dialog);

HWND SetModalDialogWindow(HWND window);  // answers the previous one
HWND GetModalDialogWindow();
HWND GetSavedActiveWindow();
bool MenuBarLiveInDialog();
// The loop's running flag: set while ModalDialogLoop runs (a nested loop
// gives it back as it found it, also when a failure ends it) and cleared by
// EndModalLoop. The shell's modal state (InModalState) is this flag or an
// open common file dialog.
bool InModalLoop();
int ModalDepth();
// Called while a key of a modal dialog is handed to the target chain: the
// chain took the key for itself, and the dialog's controls do not get it.
void ConsumeDialogKey();
ModalDialogView* CurrentModalDialog();
int16_t ModalDialogHelpContext();
void ReactivateMainWindow();

// The application's modal level (kept by the application): 1 normally, one
// more per modal dialog or modal behaviour.
int ApplicationModalLevel();

bool IsRadioButton(HWND window);
bool IsComboBox(HWND window);
bool IsButton(HWND window);
void FocusNextTabStop(HWND dialog, HWND focus);
bool MnemonicMatches(HWND window, const MSG& message);

inline int32_t ReturnZeroOfThree(int32_t, int32_t, int32_t) { return 0; }
[[noreturn]] void FailUnimplementedOne(int32_t);

// The frame window and its parts as the loop needs them; the frame code sets
// them when it makes the frame.
struct ModalLoopWindows {
  HWND frame = nullptr;
  HWND mdiClient = nullptr;
  HACCEL accelerators = nullptr;
};
ModalLoopWindows& GetModalLoopWindows();

// Services of other parts of the application frame and of the engine that the loop calls;
// each part fills in its own at start-up. Empty ones do nothing.
struct ModalDialogServices {
  // Performs the commands waiting in the application's queue.
  std::function<bool()> processPendingCommands;
  std::function<void(ModalDialogView*)> assignMnemonics;
  std::function<void(bool enable)> enablePaletteControls;
  std::function<void()> endLongOperation;
  std::function<void()> leaveContextHelp;
  std::function<void()> repaintFrameNonClient;
  std::function<void()> deactivateImageView;
  // Answers true when the message was consumed.
  std::function<bool(MSG&)> messageToEvent;
  std::function<void(MSG&)> routeDialogKeyToTextView;
  std::function<void(MSG&)> dispatchKeyMessage;
  std::function<bool()> guidedColourPickerClosed;
  std::function<bool()> toolCapturesClicks;
};
ModalDialogServices& GetModalDialogServices();

// Fills the services above with those of the application frame's input plumbing and
// command entry; done by the start-up code.
void RegisterModalDialogServices();
