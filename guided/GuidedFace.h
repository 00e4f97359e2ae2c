#pragma once
// The guide shell: one object for the whole run that builds the permanent
// windows of the guided interface (the desktop, the main button palette at
// the left edge and the banner strip along the top), keeps the guide windows
// that the main buttons open, owns the behaviours that answer guide commands
// and holds the current activity. It is a preference unit ("VXut", whose
// block holds nothing) and the handler node that every guide command targets.
#include <array>
#include <cstdint>
#include <vector>

#include "framework/commands/HandlerChain.h"
#include "framework/prefs/PrefsUnit.h"
#include "toolbox/LongRect.h"
#include "toolbox/ShortRect.h"
#include "guided/GuidedViews.h"

class TActivityPanelHandler;
class TAttachedHandler;
class TFloatPalette;
class TView;
class TVXButton;
class TWindow;

constexpr int16_t kGuideShellVersion = 14;

// The guide commands of the main buttons.
enum : int32_t {
  kGuideHomeCommand = 9992,
  kGuideFixCommand = 9994,
  kGuideProjectsCommand = 9995,
  kGuideShareCommand = 9996,
  kGuideBackCommand = 9998,
  kGuideEditModeCommand = 9999,
  kGuideActivityModeCommand = 10001,
  kGuideOpenWindowCommand = 10002,
  kGuideEditWindowCommand = 10003,
  kGuideDocumentWindowCommand = 10004,
  kGuideEffectsWindowCommand = 10030,
};

class TGuideShell : public TInitTermPrefsUnit, public THandlerNode {
 public:
  TGuideShell();
  ~TGuideShell() override;

  void ReadBlock(TStreamReader*) override {}
  void WriteBlock(TStreamWriter&) override {}
  void Init() override;
  void Terminate() override;

  // The button of the main button palette for a guide command, or null.
  TVXButton* FindMainButton(int32_t number) const;
  void SetMainMode(int16_t mode);
  int16_t MainMode() const { return mainMode_; }
  // Makes the window the shown guide window and attaches the "vxmt"
  // behaviour of the command (0: none).
  void ShowGuideWindow(TWindow* window, int32_t command);
  void HideGuideWindow();
  // The cached guide window of an opening command, built on first use.
  TWindow* GuideWindowFor(int32_t command);
  // The guide window a command has built already, or null.
  TWindow* CachedGuideWindow(int32_t command) const;
  void CloseActivity();
  void SetActivity(TActivityPanelHandler* handler) { activity_ = handler; }
  TActivityPanelHandler* Activity() const { return activity_; }
  // The "vxmt" behaviour now attached, or null.
  TAttachedHandler* AttachedCommandBehaviour() const;

  TFloatPalette* Desktop() const { return desktop_; }
  TFloatPalette* MainPalette() const { return mainPalette_; }
  TFloatPalette* Banner() const { return banner_; }
  TWindow* ShownGuideWindow() const { return shown_; }
  int32_t ShownGuideCommand() const { return shownCommand_; }
  bool NudgeFlag() const { return nudge_; }
  void SetNudgeFlag(bool on) { nudge_ = on; }
  int32_t SaveDialogRequest() const { return saveRequest_; }
  void SetSaveDialogRequest(int32_t request) { saveRequest_ = request; }
  bool LandscapeFlag() const { return landscape_; }
  void SetLandscapeFlag(bool on) { landscape_ = on; }

  // The area the guided windows place themselves in (screen coordinates).
  static ShortRect ScreenArea();
  // Moves the front document window out of the way of a guided window (a
  // guide window, or the banner): below it, so that its caption shows.
  void NudgeDocumentWindow(TFloatPalette* guided);
  // A photo's window that comes to the front with its caption under the
  // shown guide window or the hint window moves down just below them, so
  // that its title shows (unless that would take it off the screen). None:
  // the front photo's window.
  void KeepCaptionClear(TWindow* documentWindow = nullptr);
  // The frame moved or changed size: the permanent windows take their places
  // again and every guide window moves with the frame's client area.
  void FollowFrame();
  // The frame is minimised: the guided windows that show are noted and
  // hidden, with whether main button 10060 and the hold-photo area show.
  void RememberGuidePanelsVisible();
  // The frame came back: what was noted shows again.
  void RestoreGuidePanelsVisible();

 private:
  void BuildPermanentWindows();
  // The permanent windows, the built guide windows and the shown one.
  std::vector<TWindow*> GuidedWindows() const;
  TAttachedHandler* BehaviourForCommand(int32_t command) const;
  void ShowSelectionCluster(bool shown);

  TFloatPalette* desktop_ = nullptr;
  TFloatPalette* mainPalette_ = nullptr;
  TFloatPalette* banner_ = nullptr;
  TWindow* shown_ = nullptr;
  int32_t shownCommand_ = 0;
  // The four "vxmt" behaviours: activity starter, open, layer, document.
  std::array<TAttachedHandler*, 4> commandBehaviours_{};
  TAttachedHandler* windowBehaviour_ = nullptr;
  TAttachedHandler* menuBehaviour_ = nullptr;
  TAttachedHandler* clueCardBehaviour_ = nullptr;
  TView* selectionCluster_ = nullptr;
  TActivityPanelHandler* activity_ = nullptr;
  // By opening command: 9994, 9995, 9996, 10002, 10003, 10004, 10030.
  std::array<TWindow*, 7> guideWindows_{};
  bool nudge_ = false;
  // Where the guided area's top left was when the guided windows were last
  // placed; the windows hidden with the frame and the two remembered panels.
  ShortPoint areaOrigin_{};
  std::vector<TWindow*> hiddenWithFrame_;
  bool rememberedPanels_ = false;
  bool button10060Shown_ = false;
  bool holdAreaShown_ = false;
  bool landscape_ = false;
  int32_t saveRequest_ = 0;
  int16_t mainMode_ = 0;
};

// The one shell (made by InstallGuidedInterface), and its handler node.
TGuideShell* GetGuideShell();
THandlerNode* GuideShellNode();
void SetGuideShell(TGuideShell* shell);

// Where guided code places a new window: (92, 2) when a guide window is
// shown whose bottom lies below the banner's and above 400 (the nudge flag is
// set then), else (2, 2).
ShortPoint GetGuideWindowOffset();

// Hides every visible floating palette and marks it (false), or shows the
// marked ones again (true).
void HideOrRestoreFloatingPalettes(bool restore);
