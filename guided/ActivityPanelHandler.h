#pragma once
// The base of the guided activities: while an activity runs, its handler owns
// the activity panel window, whose tabs are the numbered steps of the task,
// and sees every guide command before the guide shell does.
#include <cstdint>
#include <span>

class TFloatPalette;
class TView;
class TWindow;

// The heading, source and closing panels every activity shows.
constexpr int16_t kHeadingPanel = 10027;
constexpr int16_t kSourcePanel = 10030;
constexpr int16_t kClosingPanel = 10028;
// The second photo source panel (the hold-photo activities').
constexpr int16_t kHoldSourcePanel = 10250;

// A step panel of an activity: its view and the guide string that titles its
// tab instead of the view's own name (0: the view's name).
struct StepPanel {
  int16_t view = 0;
  int16_t title = 0;
};

class TActivityPanelHandler {
 public:
  TActivityPanelHandler();
  // Zooms the active image view to fit the screen (unless the program is
  // ending) and frees the panel window.
  virtual ~TActivityPanelHandler();
  TActivityPanelHandler(const TActivityPanelHandler&) = delete;
  TActivityPanelHandler& operator=(const TActivityPanelHandler&) = delete;

  virtual bool ShowsHoldTip() { return true; }
  virtual bool TrackersFollowScroll() { return true; }
  // The command number of the next resize of the whole photo.
  virtual int32_t TransformCommandNumber() { return 1030; }
  virtual bool AllowsMove() { return true; }
  virtual bool WantsSaveTip() { return false; }
  // The common command handler: true when the command was handled.
  virtual bool DoGuideCommand(int32_t command);
  virtual bool MoveTrackerFlag() { return false; }

  // The step rule run when the mouse is released on a tab: true lets the tab
  // come forward. The common rule: the last tab ends the activity; tab 1 and
  // a tab not next to the front one are refused; 4 reached from step 3 posts
  // 10998; the step is stored, the hint panel closed and the default tool
  // made current.
  virtual bool StepTab(int16_t tab);

  void NoteStepDone() { tipFlag_ = true; }
  bool TakeStepDone() {
    const bool done = tipFlag_;
    tipFlag_ = false;
    return done;
  }
  bool IsPastStep3() const;
  // The window's front tab (0 without a window).
  int16_t FrontTab() const;
  void CloseHintPanel();
  void EndActivity();

  TFloatPalette* PanelWindow() const { return window_; }
  TWindow* StartingGuideWindow() const { return startingWindow_; }
  int16_t Step() const { return step_; }
  void SetStep(int16_t step) { step_ = step; }
  bool Landscape() const { return landscape_; }
  void SetLandscape(bool on) { landscape_ = on; }

  // The front document's layer named as guide string 119 is shown or hidden;
  // false when there is no such layer (or no document).
  static bool ShowGuideLayer(bool visible);

 protected:
  // Builds the panel window: scheme 0 with the step callback, the heading
  // panel titled with the heading guide string, the picture panel (in
  // front), the step panels (the photo sources through AddSourcePanel, a
  // title replaced where one is given) and the closing panel; then shows it
  // without a command.
  void BuildPanelWindow(int16_t heading, int16_t picturePanel, std::span<const StepPanel> steps);

  // The variants of the common rule: what reaching a tab adds before the step
  // is stored, whether the hint panel closes (on the closing tab and on a
  // move), and whether the tool stays as the tab is reached.
  virtual void ReachTab(int16_t tab) { (void)tab; }
  virtual bool ClosesHintOnTabs() const { return true; }
  virtual bool KeepsToolOnTab(int16_t tab) const {
    (void)tab;
    return false;
  }
  // The tab is the closing one, or is refused (tab 1, or not next to the
  // front tab): the answer of the common rule for it; nothing for a move.
  bool ClosingOrRefused(int16_t tab, bool closeHint, bool& answer);

 private:
  TWindow* startingWindow_ = nullptr;
  bool tipFlag_ = false;
  bool flagA_ = false;
  bool flagB_ = false;
  bool landscape_ = false;
  TFloatPalette* window_ = nullptr;
  int16_t field_ = 0;
  int16_t step_ = 2;
};

// The tab callback of every activity: the current activity's step rule; a
// null title answers true.
bool StepTabCallback(TView* title, int16_t tab);
// The pointer, the guided default tool, becomes current when another is.
void MakeDefaultToolCurrent();
// The landscape flag of the current activity and the shell's copy.
void SetLandscapeFlag(bool landscape);
// Slots of the current activity, with their defaults when none runs.
bool AskActivityTrackingFlag();
bool CurrentActivityKind();
// After the open commands: while the current activity's front tab is the
// photo source (tab 3) and its step was done, the tip that the photo is
// open, later.
void ShowPendingStepClueCard();
// At the end of a JPEG save: the tip on the saved JPEG file when the current
// activity wants it, shown once the save is over.
void ShowSaveClueCardIfWanted();
// The command number of a resize of the whole photo (the current activity's,
// 1030 without one).
int32_t CurrentActivityResizeCommandNumber();
// Whether the move tool may move (the current activity's answer; yes
// without one).
bool AskActivityMoveFlag();
// A marquee drag that ends inside an activity hands on to the layer-move
// tool: while an activity runs and the marquee tool is current, the
// layer-move tool is made current.
void SwitchAwayFromToolInActivity();
