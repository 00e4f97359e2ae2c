#pragma once
// The splash and About window: one window template serves twice. While the
// program starts it is the splash window, showing what is being done; from
// Help > About it runs modally, its credits scroll after a pause, and a click
// anywhere closes it. Only one such window exists at a time.
#include <cstdint>
#include <functional>
#include <string>

#include "framework/dialogs/TGDialog.h"

class TVXScrollText;

constexpr int16_t kAboutWindowTemplate = 2840;
constexpr FourCharCode kAboutClassID = FourCC("tgab");
constexpr FourCharCode kCreditsViewID = FourCC("scrl");
constexpr FourCharCode kStatusItemID = FourCC("sta3");

class TTGAboutDialog : public TTGDialog {
 public:
  FourCharCode GetClassID() const override { return kAboutClassID; }
  // Events 1 and 3 (OK and Cancel) end the modal run first.
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  // A click anywhere closes the window.
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;
  // The window's background around the credits, then the views.
  void Draw(const LongRect& area) override;

  // The dialog's items, the credits, and no default button.
  void SetUpItems() override;
  // Runs the window modally; answers how it ended.
  virtual int32_t PoseModally() { return RunModalDialog(); }

  TVXScrollText* Credits() const { return credits_; }

 private:
  TVXScrollText* credits_ = nullptr;
};

// The start-up form: builds, centres, opens and draws the window, without
// animation. Nothing when one is open already or the template is missing.
void OpenSplashWindow();
// Shows a text in the window's status item and has it drawn; nothing
// without a window.
void SetSplashStatus(const std::string& text);
// Empties the status item, closes the window and reactivates the main window.
void CloseSplashWindow();
// The About form: answers the open window when there is one; else builds one
// with animated credits and runs it modally until it is closed.
TTGAboutDialog* OpenSplashWindowSafely();
void SetUpAboutWindow(TWindow* window, bool animate);
// One step of the open window's credits.
void AdvanceAboutCredits(TWindow* window);
// The open splash or About window (null when closed).
TTGAboutDialog* CurrentAboutWindow();

// "1.0": the version without a last ".0".
std::string GetVersionText();

// The start-up status panel of the program (the splash window unless the
// program runs embedded): opened when the preferences start loading, shown
// item n of string list 1002 with a suffix, closed before the message loop
// starts or when start-up fails.
void OpenStartupPanel();
void ShowStartupStatusFromList(int16_t item, const std::string& suffix = "");
void CloseStartupPanel(bool succeeded);
// Told each status the panel shows, once it is drawn (tests; none by default).
void SetStartupStatusListener(std::function<void(int16_t item, const std::string& text)> listener);
// Fills the preferences loader's status hooks and the About command.
void InstallStartupPanelServices();

// The About command's behaviour on the application (attached by its
// preference unit at start-up): before the About window opens, a
// virtual-memory clean-up pass and the arrow cursor.
class TAboutBehaviour : public TAttachedHandler {
 public:
  TAboutBehaviour() { SetIdentifier(FourCC("abot")); }
  int32_t HandleMenuCommand(CommandNumber command) override;
};

// Registers the window's and the credits' classes with the class registry.
void RegisterAboutClasses();
