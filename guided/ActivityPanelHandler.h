#pragma once
// The base of the guided activities: while an activity runs, its handler owns
// the activity panel window, whose tabs are the numbered steps of the task,
// and sees every guide command before the guide shell does.
#include <cstdint>

class TFloatPalette;
class TView;
class TWindow;

// The heading, source and closing panels every activity shows.
constexpr int16_t kHeadingPanel = 10027;
constexpr int16_t kSourcePanel = 10030;
constexpr int16_t kClosingPanel = 10028;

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
  virtual int32_t TransformCommandNumber() { return 1030; }
  virtual bool AllowsMove() { return true; }
  virtual bool WantsSaveTip() { return false; }
  // The common command handler: true when the command was handled.
  virtual bool DoGuideCommand(int32_t command);
  virtual bool MoveTrackerFlag() { return false; }

  // The step rule run when the mouse is released on a tab: true lets the tab
  // come forward.
  virtual bool StepTab(int16_t tab);

  void NoteStepDone() { tipFlag_ = true; }
  bool TakeStepDone() {
    const bool done = tipFlag_;
    tipFlag_ = false;
    return done;
  }
  bool IsPastStep3() const;
  void CloseHintPanel();
  void EndActivity();

  TFloatPalette* PanelWindow() const { return window_; }
  TWindow* StartingGuideWindow() const { return startingWindow_; }
  int16_t Step() const { return step_; }
  void SetStep(int16_t step) { step_ = step; }
  bool Landscape() const { return landscape_; }
  void SetLandscape(bool on) { landscape_ = on; }

 protected:
  // Builds the panel window: scheme 0 with the step callback, the heading
  // panel, the picture panel (in front), the source panel when asked, the
  // step panels and the closing panel; then shows it without a command.
  void BuildPanelWindow(int16_t picturePanel, bool sourcePanel, const int16_t* stepPanels, int count);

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
