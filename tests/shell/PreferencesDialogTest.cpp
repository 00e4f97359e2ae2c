// File > Preferences in the whole program: the dialog shows the preferences
// record (its picture is kept as a golden image), OK applies what was changed,
// Cancel nothing, the More dialog edits the same copy, and the settings are
// still there when the program starts again.
#include <gtest/gtest.h>

#include "tests/shell/FreshProgramSettings.h"
#include "tests/support/GoldenImage.h"

#include <functional>
#include <string>
#include <vector>

#include "framework/application/Application.h"
#include "framework/controls/Button.h"
#include "framework/controls/Popup.h"
#include "framework/dialogs/PreferencesDialogs.h"
#include "framework/prefs/GeneralPreferences.h"
#include "framework/prefs/PrefsUnit.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/Window.h"
#include "platform/user/WindowPaint.h"
#include "shell/MainFrame.h"
#include "shell/ModalDialog.h"
#include "shell/ProgramMainRoutine.h"
#include "shell/ShellGlobals.h"

namespace {

constexpr WPARAM kPreferencesCommand = 2301;

// Null for no dialog, an unknown key or an item without a window, so callers need a single check.
HWND ItemWindow(TTGDialog* dialog, FourCharCode key) {
  TView* item = dialog != nullptr ? dialog->FindSubView(key) : nullptr;
  return item != nullptr ? static_cast<HWND>(item->GetWindowHandle()) : nullptr;
}

// Clicks 8 pixels in from the left edge at half height, where a check box or radio button has its
// mark: an item from (100, 40) to (220, 56) is clicked at (108, 48). A missing item fails the test
// but ends only this function; the calling step goes on.
void ClickItem(TTGDialog* dialog, FourCharCode key) {
  HWND window = ItemWindow(dialog, key);
  ASSERT_NE(window, nullptr);
  RECT r{};
  GetWindowRect(window, &r);
  InjectClick(r.left + 8, (r.top + r.bottom) / 2);
}

// The dialog must not be null here. An item that is missing or no check box reads as unchecked.
bool Checked(TTGDialog* dialog, FourCharCode key) {
  auto* box = dynamic_cast<TCheckBox*>(dialog->FindSubView(key));
  return box != nullptr && box->IsChecked();
}

// Runs the program; each step runs when the message loop waits, one after
// the other (a step answers false to be asked again). The program quits
// after the last one.
int RunProgramWith(TestProgramRun& run, std::vector<std::function<bool()>> steps) {
  // A new process: the units have read and written nothing yet.
  for (TPrefsUnit* u = TPrefsUnit::FirstUnit(); u != nullptr; u = u->NextUnit()) ResetPrefsUnitRunState(u);
  // The hook refers to this counter and to the steps by reference; both outlive it because Run
  // returns only after ProgramMain has ended.
  size_t next = 0;
  // The quit is itself the last step. It takes the hook away first, so no step is asked while the
  // program closes down.
  steps.push_back([] {
    SetMessageWaitHook(nullptr);
    PostMessage(GetFrameWindow(), WM_COMMAND, kQuitAppCommand, 0);
    return true;
  });
  return run.Run([&] {
    SetMessageWaitHook([&] {
      if (next >= steps.size()) return false;
      if (steps[next]()) ++next;
      return true;
    });
    ProgramMain();
  });
}

// Null both when no dialog is up and when the current one is of another class. Steps use this to
// wait for a dialog, and to tell the More dialog from the Preferences dialog beneath it.
template <class T>
T* Showing() {
  return dynamic_cast<T*>(CurrentDialog());
}

// Runs the program twice on one TestProgramRun. The first run changes three settings through the
// dialogs; the record in memory is then set to the defaults, so the values seen in the second run
// must come from what the first one stored.
TEST(PreferencesDialogTest, ChangesAppliedOnOKSurviveARestart) {
  TestProgramRun run("preferences-dialog");
  // The golden image is compared with the whole screen surface, so the screen size has to be
  // fixed.
  VirtualScreen::Configure(800, 600);
  PreferencesRecord shown;
  bool moreOpened = false;
  const std::vector<std::function<bool()>> first = {
      [] {
        // Posted, so that the step returns before the dialog opens; the later steps then run from
        // the dialog's own waiting.
        PostMessage(GetFrameWindow(), WM_COMMAND, kPreferencesCommand, 0);
        return true;
      },
      [&] {
        TPreferencesDialog* dialog = Showing<TPreferencesDialog>();
        if (dialog == nullptr) return false;
        shown = CurrentPreferences();
        // The surface holds only what has been painted, so pending painting is done before the
        // comparison.
        PaintAllWindows();
        ExpectBitmapMatchesGolden(VirtualScreen::Surface(), "tests/shell/golden/general-preferences.png",
                                  "general-preferences.png");
        EXPECT_EQ(dynamic_cast<TPopup*>(dialog->FindSubView(FourCC("intp")))->GetCurrentItem(), 3);
        EXPECT_TRUE(Checked(dialog, FourCC("diff")));
        EXPECT_EQ(dialog->GetRadioIndexByKey(FourCC("pcls")), 3);  // brush size
        EXPECT_EQ(dialog->GetRadioIndexByKey(FourCC("cmyk")), 2);  // no fast CMYK offered
        // The box was on, so this click turns dithering off; after OK the record must hold 0.
        ClickItem(dialog, FourCC("diff"));
        return true;
      },
      [&] {
        // Each click has a step of its own: an injected click is handled by the message loop, and
        // the next step runs only when that loop waits again.
        TPreferencesDialog* dialog = Showing<TPreferencesDialog>();
        ClickItem(dialog, FourCC("pprc"));  // precise painting cursor
        return true;
      },
      [&] {
        ClickItem(Showing<TPreferencesDialog>(), FourCC("more"));
        return true;
      },
      [&] {
        TMorePrefsDialog* more = Showing<TMorePrefsDialog>();
        // The More dialog may not be up yet; answering false has this step asked again.
        if (more == nullptr) return false;
        moreOpened = true;
        EXPECT_FALSE(Checked(more, FourCC("beep")));
        ClickItem(more, FourCC("beep"));
        return true;
      },
      [&] {
        ClickItem(Showing<TMorePrefsDialog>(), FourCC("ok  "));
        return true;
      },
      [&] {
        // The cast gives null until the More dialog has closed and Preferences is current again.
        TPreferencesDialog* dialog = Showing<TPreferencesDialog>();
        if (dialog == nullptr) return false;
        // Nothing is applied before OK.
        EXPECT_EQ(CurrentPreferences().beepWhenDone, 0);
        ClickItem(dialog, FourCC("ok  "));
        return true;
      },
      [&] {
        // OK is applied as the dialog ends, so the record is read only once no dialog is left.
        if (CurrentDialog() != nullptr) return false;
        EXPECT_EQ(CurrentPreferences().diffusionDither, 0);
        EXPECT_EQ(CurrentPreferences().paintingCursor, 1);
        EXPECT_EQ(CurrentPreferences().beepWhenDone, 1);
        return true;
      },
  };
  EXPECT_EQ(RunProgramWith(run, first), 0);
  EXPECT_TRUE(moreOpened);
  EXPECT_EQ(shown.diffusionDither, 1);

  // The next start reads them back; Cancel in the dialog changes nothing.
  CurrentPreferences() = DefaultPreferences();
  PreferencesRecord afterRestart;
  const std::vector<std::function<bool()>> second = {
      [&] {
        // Copied before the dialog opens, so it shows what the start of the program read.
        afterRestart = CurrentPreferences();
        PostMessage(GetFrameWindow(), WM_COMMAND, kPreferencesCommand, 0);
        return true;
      },
      [&] {
        TPreferencesDialog* dialog = Showing<TPreferencesDialog>();
        if (dialog == nullptr) return false;
        EXPECT_FALSE(Checked(dialog, FourCC("diff")));
        // The radio index counts from 1 and the record from 0: the precise cursor is index 2 here
        // and paintingCursor 1 below.
        EXPECT_EQ(dialog->GetRadioIndexByKey(FourCC("pcls")), 2);
        // A change for Cancel to throw away; channelsDisplay must still be 0 afterwards.
        ClickItem(dialog, FourCC("csep"));
        return true;
      },
      [&] {
        ClickItem(Showing<TPreferencesDialog>(), FourCC("cncl"));
        return true;
      },
      [&] {
        if (CurrentDialog() != nullptr) return false;
        EXPECT_EQ(CurrentPreferences().channelsDisplay, 0);
        return true;
      },
  };
  EXPECT_EQ(RunProgramWith(run, second), 0);
  EXPECT_EQ(afterRestart.diffusionDither, 0);
  EXPECT_EQ(afterRestart.paintingCursor, 1);
  EXPECT_EQ(afterRestart.beepWhenDone, 1);
}

// Only the changes that matter to them reach the image views and documents.
TEST(PreferencesDialogTest, ApplyingTellsWhatChanged) {
  // Counts the calls each service receives. The services are shared by the whole process and the
  // replacements refer to these locals, so the saved ones must be put back before the test
  // returns.
  int prepared = 0, invalidated = 0, picker = 0;
  PreferencesApplyServices& services = GetPreferencesApplyServices();
  const PreferencesApplyServices saved = services;
  services.prepareImageViewsAgain = [&] { ++prepared; };
  services.invalidateAllDocumentViews = [&] { ++invalidated; };
  services.switchPickerRepresentation = [&] { ++picker; };
  const PreferencesRecord before = CurrentPreferences();
  // Each case names a change and the calls expected of the three services. Flipping with ^= 1
  // makes a real change whether the field held 0 or 1.
  struct Case {
    const char* what;
    std::function<void(PreferencesRecord&)> change;
    int prepared, invalidated, picker;
  } cases[] = {
      {"nothing", [](PreferencesRecord&) {}, 0, 0, 0},
      {"dither", [](PreferencesRecord& r) { r.diffusionDither ^= 1; }, 1, 0, 0},
      {"system palette", [](PreferencesRecord& r) { r.systemPalette ^= 1; }, 1, 0, 0},
      {"points per inch", [](PreferencesRecord& r) { r.traditionalPoints ^= 1; }, 0, 1, 0},
      {"ruler units", [](PreferencesRecord& r) { r.rulerUnits = int16_t(r.rulerUnits + 1); }, 0, 1, 0},
      {"picker panel", [](PreferencesRecord& r) { r.pickerPanelOption ^= 1; }, 0, 0, 1},
      {"beep", [](PreferencesRecord& r) { r.beepWhenDone ^= 1; }, 0, 0, 0},
  };
  for (const Case& c : cases) {
    prepared = invalidated = picker = 0;
    // Starting from the current record leaves at most one field different, so the calls counted
    // belong to that field alone.
    PreferencesRecord record = CurrentPreferences();
    c.change(record);
    ApplyPreferences(record);
    EXPECT_EQ(prepared, c.prepared) << c.what;
    EXPECT_EQ(invalidated, c.invalidated) << c.what;
    EXPECT_EQ(picker, c.picker) << c.what;
  }
  services = saved;
  CurrentPreferences() = before;
}

}  // namespace
