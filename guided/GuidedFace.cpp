/*
 * Runs the windows of the guided interface: it builds the permanent palettes, switches the main
 * modes, swaps guide windows and keeps document captions visible around them. Init registers the
 * shell and builds the permanent windows; after that ShowGuideWindow is the path by which a guide
 * window and the behaviour for its command come into use together. At most one guide window is
 * current, held in shown_, and the window cache, the nudge flag and the remembered area origin are
 * shared by the methods that place or hide windows. Terminate undoes the set-up and also runs from
 * the destructor.
 */
#include "guided/GuidedFace.h"
#include "guided/TemplateBuilding.h"
#include "guided/ToolHints.h"

#include <algorithm>

#include "framework/application/Application.h"
#include "framework/views/ViewBuilder.h"
#include "guided/ActivityPanelHandler.h"
#include "guided/ClueCards.h"
#include "guided/GuideBehaviours.h"
#include "guided/GuideStrings.h"
#include "platform/kernel/File.h"
#include "guided/GuidePanels.h"
#include "guided/GuidedButton.h"
#include "guided/GuidedPalettes.h"
#include "guided/GuideMenuBehavior.h"
#include "guided/GuidedSelectionModes.h"
#include "guided/collections/HoldArea.h"
#include "platform/user/WindowManager.h"
#include "appframe/FrameLayout.h"
#include "appframe/AppFrameGlobals.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "editing/Tool.h"
#include "imageviews/palettes/PaletteModule.h"

namespace {

TGuideShell* gShell = nullptr;

// The caption of the zoom readout tells the clue-card behaviour to show card 2.
constexpr FourCharCode kZoomCaptionID = FourCC("ZTxt");
constexpr FourCharCode kSelectionClusterID = FourCC("Sele");

struct MainButton {
  int32_t command;
  FourCharCode id;
};
// Links command numbers to views of the main palette for FindMainButton. "Btn8" and "Btn9" stand
// in no row of kModes, so the button loops of SetMainMode leave them alone.
constexpr MainButton kMainButtons[] = {
    {kGuideHomeCommand, FourCC("Bt13")}, {kGuideFixCommand, FourCC("Bt15")},
    {kGuideProjectsCommand, FourCC("Bt12")}, {kGuideShareCommand, FourCC("Bt14")},
    {kGuideBackCommand, FourCC("Btn1")}, {kGuideEditModeCommand, FourCC("Bt16")},
    {kGuideActivityModeCommand, FourCC("Bt17")}, {kGuideOpenWindowCommand, FourCC("Btn2")},
    {kGuideEditWindowCommand, FourCC("Btn3")}, {kGuideDocumentWindowCommand, FourCC("Btn4")},
    {10059, FourCC("Btn8")}, {kHoldButtonCommand, FourCC("Btn9")},
};

// The opening commands of the cached guide windows, in slot order.
constexpr int32_t kGuideWindowCommands[] = {
    kGuideFixCommand,        kGuideProjectsCommand,       kGuideShareCommand,         kGuideOpenWindowCommand,
    kGuideEditWindowCommand, kGuideDocumentWindowCommand, kGuideEffectsWindowCommand};

// What one main mode looks like: the cluster shown, the buttons made usable or not, and the banner
// picture. Shorter lists are filled up with kNone, which the loops skip.
struct ModeRow {
  FourCharCode cluster;
  FourCharCode enabled[4];
  FourCharCode disabled[8];
  FourCharCode picture;
};
constexpr FourCharCode kNone = 0;
// Indexed by the mode number, which differs from the digit in the cluster's name: mode 0 shows
// "clu1", mode 1 "clu2" and mode 2 "clu0".
constexpr ModeRow kModes[] = {
    {FourCC("clu1"),
     {FourCC("Bt16"), FourCC("Bt17"), kNone, kNone},
     {FourCC("Bt15"), FourCC("Bt12"), FourCC("Bt14"), FourCC("Bt13"), FourCC("Btn1"), FourCC("Btn2"), FourCC("Btn3"),
      FourCC("Btn4")},
     FourCC("pict")},
    {FourCC("clu2"),
     {FourCC("Bt15"), FourCC("Bt12"), FourCC("Bt14"), FourCC("Bt13")},
     {FourCC("Bt16"), FourCC("Btn1"), FourCC("Bt17"), FourCC("Btn2"), FourCC("Btn3"), FourCC("Btn4"), kNone, kNone},
     FourCC("pic1")},
    {FourCC("clu0"),
     {FourCC("Btn1"), FourCC("Btn2"), FourCC("Btn3"), FourCC("Btn4")},
     {FourCC("Bt15"), FourCC("Bt12"), FourCC("Bt14"), FourCC("Bt13"), FourCC("Bt16"), FourCC("Bt17"), kNone, kNone},
     FourCC("pic0")},
};
constexpr FourCharCode kClusters[] = {FourCC("clu0"), FourCC("clu1"), FourCC("clu2")};
constexpr FourCharCode kBannerPictures[] = {FourCC("pict"), FourCC("pic0"), FourCC("pic1")};

void ShowPalette(TFloatPalette* palette) {
  if (palette != nullptr && !palette->IsShown()) palette->OpenAndSelect();
}

void HidePalette(TFloatPalette* palette) {
  // ToggleShown serves to hide here, so it is called only for a palette that is shown.
  if (palette != nullptr && palette->IsShown()) palette->ToggleShown();
}

void ShowAndEnable(TView* view, bool on) {
  if (view == nullptr) return;
  view->SetShown(on, true);
  view->SetEnabledAndRedraw(on, true);
}

TVXPalette* BuildPalette(int16_t templateId) {
  auto* palette = BuildGuidedWindow<TVXPalette>(templateId);
  MakeGuidedWindow(palette);
  return palette;
}

// The MDI child window around a document window's port.
HWND DocumentFrameWindow(TWindow* window) {
  // Climbs from the port window until the parent is the MDI client. Running out of parents gives
  // null, which the callers take as having no document window to move.
  HWND client = GetMdiClientWindow();
  HWND w = window != nullptr ? window->PortWindow() : nullptr;
  while (w != nullptr && GetParent(w) != client) w = GetParent(w);
  return w;
}

}  // namespace

TGuideShell* GetGuideShell() { return gShell; }
THandlerNode* GuideShellNode() { return gShell; }
void SetGuideShell(TGuideShell* shell) { gShell = shell; }

TGuideShell::TGuideShell() : TInitTermPrefsUnit(FourCC("VXut"), kGuideShellVersion, "VXut") {}

TGuideShell::~TGuideShell() {
  Terminate();
  // Compared first, because another shell may have been set in the meantime.
  if (gShell == this) gShell = nullptr;
}

ShortRect TGuideShell::ScreenArea() {
  // The guided windows lie over the frame's client area above its status bar.
  HWND frame = GetFrameWindow();
  // The area assumed while there is no frame window.
  RECT client{0, 0, 1024, 768};
  POINT origin{0, 0};
  if (frame != nullptr) {
    GetClientRect(frame, &client);
    ClientToScreen(frame, &origin);
    if (HWND bar = GetStatusWindow(); bar != nullptr && IsWindowVisible(bar)) {
      RECT barRect{};
      GetWindowRect(bar, &barRect);
      client.bottom = std::max<LONG>(0, client.bottom - (barRect.bottom - barRect.top));
    }
  }
  // Screen coordinates in the order top, left, bottom, right. A client area 1000 wide and 700 high
  // at x 10, y 50, with a status bar 20 high, gives {50, 10, 730, 1010}.
  return {int16_t(origin.y), int16_t(origin.x), int16_t(origin.y + client.bottom), int16_t(origin.x + client.right)};
}

void TGuideShell::Init() {
  // Set before the windows are built, so that code running during the build can already reach the
  // shell through GetGuideShell.
  SetGuideShell(this);
  guideWindows_.fill(nullptr);
  BuildPermanentWindows();
}

void TGuideShell::BuildPermanentWindows() {
  // The desktop: built, placed and kept hidden behind the other windows.
  desktop_ = BuildPalette(kDesktopView);
  static_cast<TVXPalette*>(desktop_)->PlaceOnScreen();

  mainPalette_ = BuildPalette(kMainButtonPaletteView);
  if (auto* zoom = dynamic_cast<TControl*>(mainPalette_->FindSubView(kZoomCaptionID))) zoom->SetEventCode(kZoomCaptionEvent);
  if (gApplication != nullptr) {
    clueCardBehaviour_ = new TClueCardBehavior;
    gApplication->AttachHandler(clueCardBehaviour_);
  }
  mainPalette_->Resize(kZoomFull);
  static_cast<TVXPalette*>(mainPalette_)->PlaceOnScreen();
  ShowPalette(mainPalette_);

  banner_ = BuildPalette(kBannerView);
  static_cast<TVXPalette*>(banner_)->PlaceOnScreen();
  ShowPalette(banner_);

  // Needs both the main palette and the banner, since a mode sets the buttons of one and the
  // picture of the other.
  SetMainMode(0);
  static_cast<TVXPalette*>(mainPalette_)->BringForward();
  const ShortRect area = ScreenArea();
  // The starting point for FollowFrame, which moves windows by the distance from this origin.
  areaOrigin_ = {area.top, area.left};

  // The order is the one BehaviourForCommand indexes by. These are made once and attached one at a
  // time by ShowGuideWindow; the shell frees them in Terminate.
  commandBehaviours_ = {new TActivityStarterBehavior, new TGuideOpenBehavior, new TGuideLayerBehavior,
                        new TGuideDocumentBehavior};
  selectionCluster_ = mainPalette_->FindSubView(kSelectionClusterID);
  ShowSelectionCluster(false);
  shown_ = nullptr;
  shownCommand_ = 0;
  activity_ = nullptr;
  saveRequest_ = 0;
  // Stays attached for the shell's whole run, unlike the command behaviours, which change with the
  // guide window.
  windowBehaviour_ = new TGuideWindowBehavior;
  AttachHandler(windowBehaviour_);
  if (gApplication != nullptr) {
    menuBehaviour_ = new TGuideMenuBehavior;
    gApplication->AttachHandler(menuBehaviour_);
  }
  // The hold-photo area, hidden until main button 10060 shows it; the
  // button shows pressed while photos are held.
  CreateHoldArea();
  if (FindMainButton(kHoldButtonCommand) != nullptr && HoldAreaPanel() != nullptr) UpdateHoldButton();
  SelectTool(GetPointerTool());
}

void TGuideShell::Terminate() {
  CloseActivity();
  // A borrowed hint panel goes back before the palettes go.
  CloseToolHint();
  shown_ = nullptr;
  shownCommand_ = 0;
  // Detached before the loop below frees it, so that the handler chain keeps no pointer to a freed
  // behaviour.
  if (TAttachedHandler* attached = AttachedCommandBehaviour()) DetachHandler(attached);
  for (TAttachedHandler*& behaviour : commandBehaviours_) {
    if (behaviour != nullptr) behaviour->Free();
    // Cleared because the destructor calls Terminate again, and the second pass must find nothing
    // left to free.
    behaviour = nullptr;
  }
  if (windowBehaviour_ != nullptr) {
    DetachHandler(windowBehaviour_);
    windowBehaviour_->Free();
    windowBehaviour_ = nullptr;
  }
  // The application owns the behaviours attached to it, and the window list
  // the windows: both go with the end of the run.
  menuBehaviour_ = clueCardBehaviour_ = nullptr;
  ForgetHoldArea();
  desktop_ = mainPalette_ = banner_ = nullptr;
  selectionCluster_ = nullptr;
  guideWindows_.fill(nullptr);
  nudge_ = false;
}

// Answers null for a number not in the table, before the main palette is built, and when the view
// found is not a TVXButton.
TVXButton* TGuideShell::FindMainButton(int32_t number) const {
  if (mainPalette_ == nullptr) return nullptr;
  for (const MainButton& button : kMainButtons)
    if (button.command == number) return dynamic_cast<TVXButton*>(mainPalette_->FindSubView(button.id));
  return nullptr;
}

void TGuideShell::ShowSelectionCluster(bool shown) { ::ShowSelectionCluster(shown, true); }

void TGuideShell::SetMainMode(int16_t mode) {
  // The mode indexes kModes below, so a number outside 0 to 2 is ignored and the current mode
  // stays.
  if (mode < 0 || mode > 2 || mainPalette_ == nullptr) return;
  mainMode_ = mode;
  const ModeRow& row = kModes[mode];
  // One cluster is shown and the other two are hidden. The buttons come afterwards, so the
  // settings from the row are the last ones applied.
  for (FourCharCode cluster : kClusters) ShowAndEnable(mainPalette_->FindSubView(cluster), cluster == row.cluster);
  for (FourCharCode id : row.enabled) {
    if (auto* button = dynamic_cast<TVXButton*>(id != kNone ? mainPalette_->FindSubView(id) : nullptr)) {
      button->SetEnabledAndRedraw(true, true);
      // A button that becomes usable starts out released, whatever look it had in the previous
      // mode.
      button->SetState(0, true);
    }
  }
  for (FourCharCode id : row.disabled)
    if (TView* button = id != kNone ? mainPalette_->FindSubView(id) : nullptr) button->SetEnabledAndRedraw(false, false);
  if (banner_ != nullptr)
    for (FourCharCode picture : kBannerPictures)
      if (TView* view = banner_->FindSubView(picture)) view->SetShown(picture == row.picture, true);
  if (mode == 0) {
    ShowSelectionCluster(false);
    if (banner_ != nullptr) NudgeDocumentWindow(banner_);
  }
  ShowPalette(banner_);
}

// Looks without building: null means the window has not been made yet or the command has no slot.
// ShowGuideWindow compares against this, so that asking which window it has does not create one.
TWindow* TGuideShell::CachedGuideWindow(int32_t command) const {
  for (size_t i = 0; i < std::size(kGuideWindowCommands); ++i)
    if (kGuideWindowCommands[i] == command) return guideWindows_[i];
  return nullptr;
}

TWindow* TGuideShell::GuideWindowFor(int32_t command) {
  for (size_t i = 0; i < std::size(kGuideWindowCommands); ++i) {
    if (kGuideWindowCommands[i] != command) continue;
    // Built on first use and kept for later. A build that gives null leaves the slot empty, so the
    // next request tries again.
    if (guideWindows_[i] == nullptr) guideWindows_[i] = BuildGuideWindow(command);
    return guideWindows_[i];
  }
  return nullptr;
}

// The slots follow the order of commandBehaviours_ in BuildPermanentWindows. The fix, projects and
// share windows use one behaviour between them, as do the edit and effects windows.
TAttachedHandler* TGuideShell::BehaviourForCommand(int32_t command) const {
  switch (command) {
    case kGuideFixCommand:
    case kGuideProjectsCommand:
    case kGuideShareCommand: return commandBehaviours_[0];
    case kGuideOpenWindowCommand: return commandBehaviours_[1];
    case kGuideEditWindowCommand:
    case kGuideEffectsWindowCommand: return commandBehaviours_[2];
    case kGuideDocumentWindowCommand: return commandBehaviours_[3];
    default: return nullptr;
  }
}

// Recognises the behaviour by its identifier instead of a stored pointer. A new command behaviour
// has to carry the same identifier, or it would stay attached when the guide window changes.
TAttachedHandler* TGuideShell::AttachedCommandBehaviour() const {
  for (TAttachedHandler* b = FirstBehaviour(); b != nullptr; b = b->GetNext())
    if (b->Identifier() == kGuideCommandBehaviourID) return b;
  return nullptr;
}

// Moves the front document window below a guided window that lies over its top. The nudge flag
// makes moves come in pairs: a move caused by overlap sets it, and the next call then moves the
// document whatever its position and clears it again.
void TGuideShell::NudgeDocumentWindow(TFloatPalette* guided) {
  TWindow* document = FrontDocumentWindow();
  HWND child = DocumentFrameWindow(document);
  if (child == nullptr || guided == nullptr) {
    // Without a document there is nothing left to follow up, so the flag is dropped; a missing
    // guided window alone leaves it as it was.
    if (child == nullptr) nudge_ = false;
    return;
  }
  if (IsZoomed(child)) return;
  const LongRect frame = guided->OuterFrame();
  const int32_t clientHeight = guided->GetSize().v;
  RECT r{};
  GetWindowRect(child, &r);
  // With the flag clear, a document top at 100 and a guided window that ends at 150 and is 90
  // high, 98 is less than 150. If the document also starts left of the guided window's right edge,
  // its top goes to 152 on the screen.
  if (nudge_ || (r.top - 2 < frame.bottom && clientHeight < 400 && r.left < frame.right)) {
    // Just below the guided window, where no guided window covers its caption.
    POINT at{r.left, frame.bottom + 2};
    ScreenToClient(GetMdiClientWindow(), &at);
    // An MDI child is placed in the client coordinates of its parent, hence the conversion above.
    // The lower limit of 2 keeps the caption from sliding above the client area, and SWP_NOZORDER
    // means that HWND_TOP has no effect.
    SetWindowPos(child, HWND_TOP, at.x, std::max<LONG>(at.y, 2), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    nudge_ = !nudge_;
  }
}

// Moves a document down when the shown guide window or the hint window really covers its caption.
// It works from the overlap alone and neither reads nor changes the nudge flag. A null argument
// stands for the front document.
void TGuideShell::KeepCaptionClear(TWindow* documentWindow) {
  HWND child = DocumentFrameWindow(documentWindow != nullptr ? documentWindow : FrontDocumentWindow());
  if (child == nullptr || IsZoomed(child) || IsIconic(child)) return;
  RECT r{};
  GetWindowRect(child, &r);
  constexpr LONG kCaptionHeight = 20;
  // The lowest bottom of the guided windows that cover the caption.
  LONG below = r.top;
  for (TFloatPalette* guided : {dynamic_cast<TFloatPalette*>(shown_), GuideHintWindow()}) {
    if (guided == nullptr || !guided->IsShown()) continue;
    const LongRect frame = guided->OuterFrame();
    const bool covers = frame.top < r.top + kCaptionHeight && frame.bottom > r.top && frame.left < r.right &&
                        frame.right > r.left;
    // For a document top at 100, a guided window reaching from 60 to 140 across it gives 142; when
    // two cover the caption, the lower bottom counts.
    if (covers) below = std::max<LONG>(below, frame.bottom + 2);
  }
  if (below == r.top) return;
  const ShortRect area = ScreenArea();
  // The document stays where it is when its caption would no longer fit above the bottom of the
  // area.
  if (below + kCaptionHeight > area.bottom) return;
  POINT at{r.left, below};
  ScreenToClient(GetMdiClientWindow(), &at);
  SetWindowPos(child, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TGuideShell::ShowGuideWindow(TWindow* window, int32_t command) {
  if (window == nullptr) return;
  // Leaves before the command and the behaviour are touched, so showing the same window again
  // under another command changes neither.
  if (window == shown_ && window->IsShown()) return;
  TWindow* previous = shown_;
  shown_ = window;
  shownCommand_ = command;
  if (auto* palette = dynamic_cast<TFloatPalette*>(window))
    ShowPalette(palette);
  else
    window->SetShown(true, true);
  NudgeDocumentWindow(dynamic_cast<TFloatPalette*>(window));
  // The previous window goes only after the new one is up.
  if (previous != nullptr && previous != window) {
    if (auto* palette = dynamic_cast<TFloatPalette*>(previous))
      HidePalette(palette);
    else
      previous->SetShown(false, true);
    // Hidden here before the test below, so that going from the edit window to the effects window
    // ends with the cluster shown.
    if (previous == CachedGuideWindow(kGuideEditWindowCommand)) ShowSelectionCluster(false);
  }
  if (window == CachedGuideWindow(kGuideEditWindowCommand) || window == CachedGuideWindow(kGuideEffectsWindowCommand))
    ShowSelectionCluster(true);
  // Shown without a command (an activity's panel window, or the window an
  // activity returns to), the attached behaviour stays: the activity sees
  // every command first, and its window answers again once it ends.
  if (command != 0) {
    // The old behaviour goes first, which keeps at most one attached. A command that has no
    // behaviour leaves none.
    if (TAttachedHandler* attached = AttachedCommandBehaviour()) DetachHandler(attached);
    if (TAttachedHandler* behaviour = BehaviourForCommand(command)) AttachHandler(behaviour);
  }
}

void TGuideShell::HideGuideWindow() {
  if (TAttachedHandler* attached = AttachedCommandBehaviour()) DetachHandler(attached);
  // The pointer is kept after hiding. ShowGuideWindow also tests IsShown, so the same window can
  // be brought back.
  if (shown_ == nullptr) return;
  if (auto* palette = dynamic_cast<TFloatPalette*>(shown_))
    HidePalette(palette);
  else
    shown_->SetShown(false, true);
}

void TGuideShell::CloseActivity() {
  TActivityPanelHandler* activity = activity_;
  if (activity == nullptr) return;
  // The activity has to be asked for its panel window while it still exists; otherwise shown_
  // could go on pointing at a window that went with it.
  if (shown_ != nullptr && shown_ == activity->PanelWindow()) shown_ = nullptr;
  // Cleared before the delete, so that code run by the destructor no longer finds this activity in
  // the shell.
  activity_ = nullptr;
  delete activity;
}

// Lists each window once. The current guide window is often a cached one too, and a second entry
// would make FollowFrame move it by double the distance.
std::vector<TWindow*> TGuideShell::GuidedWindows() const {
  std::vector<TWindow*> windows;
  auto add = [&](TWindow* window) {
    if (window != nullptr && std::find(windows.begin(), windows.end(), window) == windows.end())
      windows.push_back(window);
  };
  add(desktop_);
  add(mainPalette_);
  add(banner_);
  for (TWindow* window : guideWindows_) add(window);
  add(shown_);
  add(HoldArea());
  return windows;
}

void TGuideShell::FollowFrame() {
  if (mainPalette_ == nullptr) return;
  const ShortRect area = ScreenArea();
  // If the area's corner goes from x 10, y 50 to x 30, y 60, the windows below move 20 right and
  // 10 down, which keeps their places relative to the frame.
  const int dx = area.left - areaOrigin_.h, dy = area.top - areaOrigin_.v;
  areaOrigin_ = {area.top, area.left};
  for (TWindow* window : GuidedWindows()) {
    if (window == desktop_ || window == mainPalette_ || window == banner_) continue;
    // Ends the loop but not the method, so the permanent palettes are placed again even when the
    // frame changed only its size.
    if (dx == 0 && dy == 0) break;
    HWND frame = FrameOf(window);
    if (frame == nullptr) continue;
    RECT r{};
    GetWindowRect(frame, &r);
    SetWindowPos(frame, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The banner's place depends on the main palette's, so it comes after it.
  for (TFloatPalette* palette : {desktop_, mainPalette_, banner_})
    if (auto* placed = dynamic_cast<TVXPalette*>(palette)) placed->PlaceOnScreen();
}

void TGuideShell::RememberGuidePanelsVisible() {
  TVXButton* button = FindMainButton(kHoldButtonCommand);
  button10060Shown_ = button != nullptr && button->IsShown();
  // The hold-photo area's frame hides with the other guided windows.
  holdAreaShown_ = HoldAreaShown();
  rememberedPanels_ = true;
  // Only their frames hide: the windows stay shown to the program, and
  // coming back takes no activation from the frame.
  for (TWindow* window : GuidedWindows()) {
    HWND frame = FrameOf(window);
    // Frames that are already invisible are left off the list, so restoring does not bring up
    // windows that were hidden for another reason. Windows listed by an earlier call keep their
    // single entry.
    if (frame == nullptr || !IsWindowVisible(frame) ||
        std::find(hiddenWithFrame_.begin(), hiddenWithFrame_.end(), window) != hiddenWithFrame_.end())
      continue;
    hiddenWithFrame_.push_back(window);
    ShowWindow(frame, SW_HIDE);
  }
}

void TGuideShell::RestoreGuidePanelsVisible() {
  std::vector<TWindow*> hidden;
  // Taken over at once, which leaves the member list empty for the next time the windows hide.
  hidden.swap(hiddenWithFrame_);
  // A window may have been destroyed in between. Its old pointer is only compared with the present
  // windows and is not followed unless it is found there.
  const std::vector<TWindow*> still = GuidedWindows();
  for (TWindow* window : hidden)
    if (std::find(still.begin(), still.end(), window) != still.end() && window->IsShown())
      if (HWND frame = FrameOf(window)) ShowWindow(frame, SW_SHOWNA);
  if (rememberedPanels_) {
    // Only ever shows the button; one that was hidden when the panels were remembered is left
    // alone.
    if (TVXButton* button = FindMainButton(kHoldButtonCommand); button != nullptr && button10060Shown_)
      button->SetShown(true, true);
    rememberedPanels_ = false;
  }
}

// Gives {92, 2} when the shown guide window ends below the banner but above 400, otherwise {2, 2}.
// With the banner ending at 90, a window ending at 180 gives the first and one ending at 450 the
// second. The first case also raises the shell's nudge flag, so a call is more than a query.
ShortPoint GetGuideWindowOffset() {
  TGuideShell* shell = GetGuideShell();
  if (shell != nullptr && shell->ShownGuideWindow() != nullptr && shell->ShownGuideWindow()->IsShown() &&
      shell->Banner() != nullptr) {
    const LongRect frame = shell->ShownGuideWindow()->GetFrame();
    if (frame.bottom > shell->Banner()->GetFrame().bottom && frame.bottom < 400) {
      shell->SetNudgeFlag(true);
      return {92, 2};
    }
  }
  return {2, 2};
}

void HideOrRestoreFloatingPalettes(bool restore) {
  // Carries the palettes from the hiding call to the restoring one. The calls belong in pairs: a
  // second hide before a restore starts the list afresh, without the palettes that are already
  // hidden.
  static std::vector<TFloatPalette*> hidden;
  if (!restore) {
    hidden.clear();
    for (TFloatPalette* palette : FloatingPalettes())
      if (palette->IsShown()) {
        palette->SetShown(false, true);
        hidden.push_back(palette);
      }
    return;
  }
  for (TFloatPalette* palette : hidden) {
    auto& all = FloatingPalettes();
    // A palette that has since left the floating list is passed over without its pointer being
    // used.
    if (std::find(all.begin(), all.end(), palette) != all.end()) palette->SetShown(true, true);
  }
  hidden.clear();
}
