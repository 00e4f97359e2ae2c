/*
 * Drives one template-built window in two roles: the splash with its status line during start-up,
 * and the modal About box with scrolling credits. gAboutWindow holds whichever is open; the
 * openers look at it first, so a second window is not built. Start-up statuses travel from the
 * preference hooks through ShowStartupStatusFromList to SetSplashStatus, which draws at once. The
 * About command travels through the showAbout hook to OpenSplashWindowSafely, where an idle
 * handler moves the credits while the modal run lasts. InstallStartupPanelServices has to fill the
 * hooks before either path works.
 */
#include "appframe/AboutWindow.h"

#include <algorithm>

#include "framework/application/Application.h"
#include "framework/application/ResourceGetters.h"
#include "framework/commands/ApplicationServices.h"
#include "framework/controls/StaticText.h"
#include "framework/prefs/PreferencesFile.h"
#include "framework/prefs/PrefsUnit.h"
#include "framework/views/DialogView.h"
#include "framework/views/ClassRegistry.h"
#include "framework/views/ViewBuilder.h"
#include "platform/user/Cursor.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "appframe/CommandEntry.h"
#include "appframe/InputPlumbing.h"
#include "appframe/ModalDialog.h"
#include "appframe/ScrollText.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/AppFrameServices.h"
#include "toolbox/Failure.h"
#include "toolbox/FontNumbers.h"
#include "toolbox/PortColors.h"
#include "toolbox/ResourceManager.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/StringList.h"

namespace {

constexpr EventCode kOKEvent = 1;
constexpr EventCode kCancelEvent = 3;
constexpr uint32_t kCreditsStepTicks = 2;
constexpr uint16_t kStartupStatusList = 1002;
constexpr size_t kLongestVersionText = 31;
constexpr CommandNumber kAboutCommandNumber = 1;
constexpr FourCharCode kDialogViewID = FourCC("dlog");
constexpr FourCharCode kNoDefaultItemID = FourCC("sta0");

// Set before the window is opened and cleared before each CloseWindow call here, so code that runs
// during the closing already finds no window.
TTGAboutDialog* gAboutWindow = nullptr;
std::function<void(int16_t, const std::string&)> gStatusListener;
std::string gVersionText;

// Advances the About window's credits at idle for as long as the window is
// open, then takes itself out of the idle chain.
class TCreditsRunner : public THandlerNode {
 public:
  TCreditsRunner() { SetIdleFrequency(kCreditsStepTicks); }
  bool DoIdle(int) override {
    // The window can go while this node is still in the idle chain; the next idle call then
    // notices it and unhooks the node.
    if (gAboutWindow == nullptr) {
      Uninstall();
      return false;
    }
    AdvanceAboutCredits(gAboutWindow);
    return false;
  }
  void Install() {
    // The flag keeps the node from entering the chain twice. Without an application nothing is
    // marked, so a later call can still install it.
    if (installed_ || gApplication == nullptr) return;
    gApplication->InstallIdleHandler(this, true);
    installed_ = true;
  }
  void Uninstall() {
    if (!installed_ || gApplication == nullptr) return;
    gApplication->InstallIdleHandler(this, false);
    installed_ = false;
  }

 private:
  bool installed_ = false;
};

TCreditsRunner& CreditsRunner() {
  // A function static lives until the program exits, so the pointer given to the idle chain stays
  // valid between About runs.
  static TCreditsRunner runner;
  return runner;
}

TTGAboutDialog* BuildAboutWindow() {
  TViewBuilder* builder = GetViewBuilder();
  if (builder == nullptr) return nullptr;
  TWindow* window = builder->CreateWindowFromTemplate(kAboutWindowTemplate, nullptr);
  auto* about = dynamic_cast<TTGAboutDialog*>(window);
  // A template that yields some other window class is closed again rather than left behind without
  // an owner; the caller then sees null, as for a missing template.
  if (about == nullptr && window != nullptr) window->CloseAndFree();
  return about;
}

// Has everything posted so far performed and the window drawn now.
void DrawNow(TWindow* window) {
  ProcessPendingCommands();
  // UpdateWindow paints directly instead of waiting for a message loop to fetch the paint message.
  // Start-up needs this, as it is busy and not yet looping.
  if (HWND port = window->PortWindow()) {
    if (HWND frame = GetParent(port)) UpdateWindow(frame);
    UpdateWindow(port);
  }
}

void OpenBuiltWindow(TTGAboutDialog* window, bool animate) {
  // Recorded before Open and DrawNow, because both can run code that asks for the current window.
  gAboutWindow = window;
  CenterWindowOnFrame(window);
  SetUpAboutWindow(window, animate);
  window->Open();
  DrawNow(window);
}

}  // namespace

// ---- The window ----

void TTGAboutDialog::SetUpItems() {
  TTGDialog::SetUpItems();
  // Either lookup may find nothing: credits_ then stays null, and Draw paints the whole area
  // instead of leaving a hole.
  credits_ = dynamic_cast<TVXScrollText*>(FindSubView(kCreditsViewID));
  if (auto* dialog = dynamic_cast<TDialogView*>(FindSubView(kDialogViewID))) dialog->SetDefaultItem(kNoDefaultItemID);
}

int32_t TTGAboutDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kOKEvent || code == kCancelEvent) DismissModal();
  return TTGDialog::DoEvent(code, source, data);
}

bool TTGAboutDialog::HandleMouseDown(LongPoint, void* event, int32_t) {
  // A click takes the same route as event 1, wherever it lands, so the dismissal stays in DoEvent.
  DoEvent(kOKEvent, this, event);
  return true;
}

void TTGAboutDialog::Draw(const LongRect& area) {
  const ShortRect whole = RectToWindowShortRect(area);
  // With no credits shown the hole stays all zero. For an area of 0,0 to 200,300 top and bottom
  // both become 0, and the second band alone covers everything.
  ShortRect hole{};
  if (credits_ != nullptr && credits_->IsShown()) {
    hole = RectToWindowShortRect(credits_->GetFrame());
    hole.left -= 1;
    hole.right -= 1;
  }
  SetPortBackIndexed(kWhiteColorNumber);
  // The area less the credits: the bands above, below, left and right of them.
  const int16_t top = std::clamp(hole.top, whole.top, whole.bottom);
  // Clamped from top, not from whole.top, so a hole outside the area gives empty side bands and
  // never overlapping ones. With top 50, bottom 150, left 20 and right 280 in an area 200 high and
  // 300 wide, the bands are rows 0-50, rows 150-200, columns 0-20 and columns 280-300.
  const int16_t bottom = std::clamp(hole.bottom, top, whole.bottom);
  const ShortRect bands[] = {{whole.top, whole.left, top, whole.right},
                             {bottom, whole.left, whole.bottom, whole.right},
                             {top, whole.left, bottom, std::clamp(hole.left, whole.left, whole.right)},
                             {top, std::clamp(hole.right, whole.left, whole.right), bottom, whole.right}};
  for (const ShortRect& band : bands)
    if (band.bottom > band.top && band.right > band.left) FillShortRectWithBackColor(band);
  // The views draw last; filling the bands after them would wipe out the items outside the
  // credits.
  TTGDialog::Draw(area);
}

// ---- The splash and About forms ----

TTGAboutDialog* CurrentAboutWindow() { return gAboutWindow; }

void SetUpAboutWindow(TWindow* window, bool animate) {
  if (window == nullptr) return;
  if (auto* credits = dynamic_cast<TVXScrollText*>(window->FindSubView(kCreditsViewID)))
    credits->StartScrollText(animate);
}

void AdvanceAboutCredits(TWindow* window) {
  if (window == nullptr) return;
  if (auto* credits = dynamic_cast<TVXScrollText*>(window->FindSubView(kCreditsViewID)))
    credits->AdvanceScroll();
}

void OpenSplashWindow() {
  if (gAboutWindow != nullptr) return;
  if (TTGAboutDialog* window = BuildAboutWindow()) OpenBuiltWindow(window, false);
}

void SetSplashStatus(const std::string& text) {
  if (gAboutWindow == nullptr) return;
  TView* item = gAboutWindow->FindSubView(kStatusItemID);
  if (item == nullptr) return;
  if (auto* label = dynamic_cast<TStaticText*>(item)) label->SetText(CountedString(text), true);
  DrawNow(gAboutWindow);
}

void CloseSplashWindow() {
  if (gAboutWindow == nullptr) return;
  // Must come while gAboutWindow is still set, since SetSplashStatus does nothing without it.
  SetSplashStatus("");
  TTGAboutDialog* window = gAboutWindow;
  gAboutWindow = nullptr;
  window->CloseWindow();
  ReactivateMainWindow();
}

TTGAboutDialog* OpenSplashWindowSafely() {
  // With a window already open, even the splash, that window is answered and no modal run starts.
  // Null covers both a failed build and a finished run.
  if (gAboutWindow != nullptr) return gAboutWindow;
  TTGAboutDialog* window = BuildAboutWindow();
  if (window == nullptr) return nullptr;
  OpenBuiltWindow(window, true);
  CreditsRunner().Install();
  FailureFrame frame;
  if (!frame.Try([&] { window->PoseModally(); })) {
    // The failure passes on once the window is gone.
    if (gAboutWindow == window) {
      // Both clean-ups first check that gAboutWindow is still this window, so one that
      // CloseSplashWindow has closed during the run is not closed again.
      gAboutWindow = nullptr;
      window->CloseWindow();
    }
    CreditsRunner().Uninstall();
  }
  frame.Pop();
  // The modal run has ended: the window goes.
  if (gAboutWindow == window) {
    gAboutWindow = nullptr;
    window->CloseWindow();
  }
  // Harmless when the node is already out of the chain: Uninstall tests its own flag.
  CreditsRunner().Uninstall();
  return nullptr;
}

std::string GetVersionText() {
  std::string text = "1.0.0";
  // "1.0.0" ends in 0 and loses its last two characters, giving "1.0". The size test keeps the
  // subtraction from going below zero.
  if (!text.empty() && text.back() == '0' && text.size() >= 2) text.resize(text.size() - 2);
  if (text.size() > kLongestVersionText) text.resize(kLongestVersionText);
  gVersionText = text;
  return text;
}

// ---- The start-up status panel ----

void OpenStartupPanel() {
  // Embedded runs get no splash. Later status calls then find no window and draw nothing.
  if (!IsEmbedded()) OpenSplashWindow();
}

void ShowStartupStatusFromList(int16_t item, const std::string& suffix) {
  // The suffix joins before the marks are stripped, so an "&" in it counts too.
  std::string text = IndexedString(kStartupStatusList, uint16_t(item)) + suffix;
  if (IsSystemFontShiftJis()) {
    // Japanese texts carry the mnemonic as a bracketed group at the end: "Open(&O)" has it at 4,
    // and erasing 4 characters leaves "Open".
    if (const size_t group = text.find("(&"); group != std::string::npos && group + 4 <= text.size())
      text.erase(group, 4);
  }
  // Other texts lose just the mark: "Load &fonts" becomes "Load fonts".
  if (const size_t mark = text.find('&'); mark != std::string::npos) text.erase(mark, 1);
  SetSplashStatus(text);
  // Called whether or not a window is open, so embedded runs report their statuses as well.
  if (gStatusListener) gStatusListener(item, text);
}

void SetStartupStatusListener(std::function<void(int16_t item, const std::string& text)> listener) {
  gStatusListener = std::move(listener);
}

void CloseStartupPanel(bool) {
  // The success flag plays no part; both outcomes close the splash the same way.
  if (!IsEmbedded()) CloseSplashWindow();
}

void InstallStartupPanelServices() {
  PreferencesServices& preferences = GetPreferencesServices();
  preferences.openStartupStatus = [] { OpenStartupPanel(); };
  preferences.showStartupStatus = [](int16_t item) { ShowStartupStatusFromList(item); };
  // A unit that started or ended may have left another module current.
  preferences.restoreResourceModule = [] {
    if (const int16_t module = ApplicationResourceModule(); module != kNoApplicationResourceModule)
      UseResourceModule(module);
  };
  GetAppFrameServices().showAbout = [] { OpenSplashWindowSafely(); };
  GetApplicationServices().showAbout = [] { OpenSplashWindowSafely(); };
}

// ---- The About command ----

int32_t TAboutBehaviour::HandleMenuCommand(CommandNumber command) {
  if (command != kAboutCommandNumber) return TAttachedHandler::HandleMenuCommand(command);
  // A clean-up pass of the virtual memory (the hook the image engine fills).
  if (const auto& cleanUp = GetPreferencesServices().cleanUpVirtualMemory) cleanUp();
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  // Goes through the hook, so the command does nothing until InstallStartupPanelServices has
  // filled it.
  if (GetAppFrameServices().showAbout) GetAppFrameServices().showAbout();
  return 0;
}

namespace {

// Attaches the About behaviour to the application as the units start, and
// takes it away again as they end.
class TAboutBehaviourUnit final : public TInitTermPrefsUnit {
 public:
  TAboutBehaviourUnit() : TInitTermPrefsUnit(kNoFourCC, 1, "program-main") {}
  void Init() override {
    // A repeated Init must not attach a second behaviour, as Terminate detaches and frees just
    // one.
    if (gApplication == nullptr || behaviour_ != nullptr) return;
    behaviour_ = new TAboutBehaviour;
    gApplication->AttachHandler(behaviour_);
  }
  void Terminate() override {
    if (behaviour_ == nullptr) return;
    // Detached before it is freed, or the application would hold a dead handler. Clearing the
    // pointer afterwards lets Init run again.
    if (gApplication != nullptr) gApplication->DetachHandler(behaviour_);
    behaviour_->Free();
    behaviour_ = nullptr;
  }

 private:
  TAboutBehaviour* behaviour_ = nullptr;
};

TAboutBehaviourUnit gAboutBehaviourUnit;

}  // namespace

void RegisterAboutClasses() {
  RegisterObjectClass<TTGAboutDialog>("TTGAboutDialog");
  RegisterObjectClass<TVXScrollText>("TVXScrollText");
}
