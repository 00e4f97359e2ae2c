// File > Preferences in the whole program: the dialog shows the preferences
// record (its picture is kept as a golden image), OK applies what was changed,
// Cancel nothing, the More dialog edits the same copy, and the settings are
// still there when the program starts again.
#include <gtest/gtest.h>

#include "tests/appframe/DialogClicks.h"
#include "tests/appframe/FreshProgramSettings.h"
#include "tests/support/GoldenImage.h"

#include <functional>
#include <string>
#include <vector>

#include "framework/application/Application.h"
#include "framework/controls/Button.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/Popup.h"
#include "framework/dialogs/PreferencesDialogs.h"
#include "framework/dialogs/UnitsDialog.h"
#include "framework/prefs/GeneralPreferences.h"
#include "framework/prefs/PrefsUnit.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "appframe/MainFrame.h"
#include "appframe/ModalDialog.h"
#include "appframe/ProgramMainRoutine.h"
#include "appframe/AppFrameGlobals.h"

namespace {

constexpr WPARAM kPreferencesCommand = 2301;
constexpr WPARAM kUnitsCommand = 2303;

// Answers null when there is no dialog or no item with that key.
HWND ItemWindow(TTGDialog* dialog, FourCharCode key) {
  TView* item = dialog != nullptr ? dialog->FindSubView(key) : nullptr;
  return item != nullptr ? static_cast<HWND>(item->GetWindowHandle()) : nullptr;
}

void ClickItem(TTGDialog* dialog, FourCharCode key) { ClickControl(ItemWindow(dialog, key)); }

// False also covers a key that is missing or names something other than a check box. The dialog
// itself must not be null.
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
  size_t next = 0;
  // steps is this function's own copy, so the quitting step added here does not reach the caller's
  // list.
  steps.push_back([] {
    SetMessageWaitHook(nullptr);
    PostMessage(GetFrameWindow(), WM_COMMAND, kQuitAppCommand, 0);
    return true;
  });
  return run.Run([&] {
    // The hook is set inside the run, just before ProgramMain starts. A step that answers false
    // keeps its place and is asked again at the next wait, which lets steps wait for a dialog to
    // open or close.
    SetMessageWaitHook([&] {
      if (next >= steps.size()) return false;
      if (steps[next]()) ++next;
      return true;
    });
    ProgramMain();
  });
}

// Null when no dialog is up or the one up is of another type; a step uses this to see that its
// dialog has not come yet.
template <class T>
T* Showing() {
  return dynamic_cast<T*>(CurrentDialog());
}

// One TestProgramRun covers both starts, so what the first one stores is there for the second. The
// first start makes three changes, two in the dialog and one in More; the second reads them back
// and cancels a fourth.
TEST(PreferencesDialogTest, ChangesAppliedOnOKSurviveARestart) {
  TestProgramRun run("preferences-dialog");
  VirtualScreen::Configure(800, 600);
  PreferencesRecord shown;
  bool moreOpened = false;
  const std::vector<std::function<bool()>> first = {
      [] {
        PostMessage(GetFrameWindow(), WM_COMMAND, kPreferencesCommand, 0);
        return true;
      },
      [&] {
        TPreferencesDialog* dialog = Showing<TPreferencesDialog>();
        // The posted command may still be waiting in the queue, so the step asks again until the
        // dialog is up.
        if (dialog == nullptr) return false;
        // Kept before the first click, so the later check proves that the dither was on and the
        // click turned it off.
        shown = CurrentPreferences();
        PaintAllWindows();
        ExpectBitmapMatchesGolden(VirtualScreen::Surface(), "tests/appframe/golden/general-preferences.png",
                                  "general-preferences.png");
        EXPECT_EQ(dynamic_cast<TPopup*>(dialog->FindSubView(FourCC("intp")))->GetCurrentItem(), 3);
        EXPECT_TRUE(Checked(dialog, FourCC("diff")));
        // Radio indexes count from 1 and the stored cursor from 0: the precise cursor is index 2
        // in the dialog and paintingCursor 1 in the record.
        EXPECT_EQ(dialog->GetRadioIndexByKey(FourCC("pcls")), 3);  // brush size
        EXPECT_EQ(dialog->GetRadioIndexByKey(FourCC("cmyk")), 2);  // no fast CMYK offered
        ClickItem(dialog, FourCC("diff"));
        return true;
      },
      [&] {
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
        TPreferencesDialog* dialog = Showing<TPreferencesDialog>();
        // While More is still up, asking for a TPreferencesDialog gives null, so this waits until
        // More has closed.
        if (dialog == nullptr) return false;
        // Nothing is applied before OK.
        EXPECT_EQ(CurrentPreferences().beepWhenDone, 0);
        ClickItem(dialog, FourCC("ok  "));
        return true;
      },
      [&] {
        // The record is checked once the dialog is gone, when OK has done its work.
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
  // Filled at the first wait of the second start. The record in memory has just been set to the
  // defaults, so the changed values must come from the stored settings.
  PreferencesRecord afterRestart;
  const std::vector<std::function<bool()>> second = {
      [&] {
        afterRestart = CurrentPreferences();
        PostMessage(GetFrameWindow(), WM_COMMAND, kPreferencesCommand, 0);
        return true;
      },
      [&] {
        TPreferencesDialog* dialog = Showing<TPreferencesDialog>();
        if (dialog == nullptr) return false;
        EXPECT_FALSE(Checked(dialog, FourCC("diff")));
        EXPECT_EQ(dialog->GetRadioIndexByKey(FourCC("pcls")), 2);
        // A change is made first so that Cancel has something to drop: channelsDisplay must still
        // be 0 afterwards.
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

// Preferences > Units: a column width keeps its length in a new unit; OK
// takes the size of a point before it reads the lengths in points or picas,
// redraws the documents, and the choice is there after a restart.
TEST(PreferencesDialogTest, UnitsAreKeptAndLengthsFollowTheirUnit) {
  TestProgramRun run("units-dialog");
  VirtualScreen::Configure(800, 600);
  int redrawn = 0;
  PreferencesApplyServices& services = GetPreferencesApplyServices();
  // The services are global and the new function refers to a local counter, so this copy has to be
  // put back before the test returns.
  const PreferencesApplyServices saved = services;
  services.invalidateAllDocumentViews = [&] { ++redrawn; };
  auto dialog = [] { return Showing<TTGDialog>(); };
  auto text = [&](FourCharCode key) {
    char buffer[64] = {};
    GetWindowText(ItemWindow(dialog(), key), buffer, sizeof buffer);
    return std::string(buffer);
  };
  std::string picas, inches;
  int16_t gutterUnitShown = 0;
  auto popupItem = [&](FourCharCode key) { return dynamic_cast<TPopup*>(dialog()->FindSubView(key))->GetCurrentItem(); };
  const std::vector<std::function<bool()>> first = {
      [] {
        PostMessage(GetFrameWindow(), WM_COMMAND, kUnitsCommand, 0);
        return true;
      },
      [&] {
        if (dialog() == nullptr) return false;
        EXPECT_EQ(dialog()->GetRadioIndexByKey(FourCC("ppsz")), 1);
        EXPECT_EQ(dynamic_cast<TPopup*>(dialog()->FindSubView(FourCC("widP")))->GetCurrentItem(), 4);
        picas = text(FourCC("widT"));
        // Opening the list and picking from it are separate steps, so the list is up when the pick
        // comes.
        OpenPopupList(ItemWindow(dialog(), FourCC("widP")));
        return true;
      },
      [&] {
        PickPopupItem(ItemWindow(dialog(), FourCC("widP")), 1);
        return true;
      },
      [&] {
        // Both values are read before the size of a point changes, so the inches shown still come
        // from 72 points an inch.
        inches = text(FourCC("widT"));
        gutterUnitShown = popupItem(FourCC("gutP"));
        ClickItem(dialog(), FourCC("trad"));
        return true;
      },
      [&] {
        ClickItem(dialog(), FourCC("ok  "));
        return true;
      },
      [&] { return CurrentDialog() == nullptr; },
  };
  CurrentPreferences() = DefaultPreferences();
  EXPECT_EQ(RunProgramWith(run, first), 0);
  // 15 picas of 12 points are 180 points, which at 72 points an inch is 2.5 inches. The record
  // holds inches in 16.16 fixed point: 2.5 * 65536 = 163840 = 0x28000.
  EXPECT_EQ(picas, "15");
  EXPECT_EQ(inches, "2.5");
  EXPECT_EQ(gutterUnitShown, 4) << "the gutter keeps its own unit";
  const PreferencesRecord after = CurrentPreferences();
  EXPECT_EQ(after.traditionalPoints, 1);
  EXPECT_EQ(after.columnWidthUnit, 1);
  EXPECT_EQ(after.columnWidth, 0x28000);
  // The gutter stays one pica, now of 72.27 points an inch.
  EXPECT_EQ(after.gutterUnit, 4);
  // 12 / 72.27 is about 0.16604, against 0.16667 at 72 points an inch. The gap of 0.0006 is wider
  // than the tolerance, so a gutter read with the old point size fails.
  EXPECT_NEAR(after.gutter / 65536.0, 12 / 72.27, 1e-4);
  EXPECT_GE(redrawn, 1);

  CurrentPreferences() = DefaultPreferences();
  PreferencesRecord afterRestart;
  int16_t pointSize = 0, widthUnitShown = 0;
  const std::vector<std::function<bool()>> second = {
      [&] {
        afterRestart = CurrentPreferences();
        PostMessage(GetFrameWindow(), WM_COMMAND, kUnitsCommand, 0);
        return true;
      },
      [&] {
        if (dialog() == nullptr) return false;
        // Index 2 is the traditional size chosen in the first start. The click on the other button
        // then gives Cancel a change to drop.
        pointSize = dialog()->GetRadioIndexByKey(FourCC("ppsz"));
        widthUnitShown = popupItem(FourCC("widP"));
        ClickItem(dialog(), FourCC("post"));
        return true;
      },
      [&] {
        ClickItem(dialog(), FourCC("cncl"));
        return true;
      },
      [&] { return CurrentDialog() == nullptr; },
  };
  EXPECT_EQ(RunProgramWith(run, second), 0);
  EXPECT_EQ(afterRestart.traditionalPoints, 1);
  EXPECT_EQ(afterRestart.columnWidth, 0x28000);
  EXPECT_EQ(afterRestart.columnWidthUnit, 1);
  EXPECT_EQ(pointSize, 2);
  EXPECT_EQ(widthUnitShown, 1);
  EXPECT_EQ(CurrentPreferences().traditionalPoints, 1) << "Cancel keeps what was there";
  services = saved;
}

// Column widths and gutters in each unit: at most 8 inches, 20 cm, 600 points
// or 50 picas; a gutter may be 0, a width not.
TEST(PreferencesDialogTest, ColumnSizeRanges) {
  // The limits count in steps of the last decimal: 8000 with three decimals is 8.000 inches, and
  // 6000 with one is 600.0 points. A minimum of 1 is thus 0.001 inch.
  struct Case {
    int16_t unit, decimals;
    int32_t maximum;
  } cases[] = {{1, 3, 8000}, {2, 2, 2000}, {3, 1, 6000}, {4, 2, 5000}};
  TColumnWidUnit width;
  TColumnGutUnit gutter;
  for (const Case& c : cases) {
    int16_t decimals = 0;
    // These starting values fit no width range, so an output left unset fails. The gutter call
    // begins with the width's minimum of 1 and must overwrite it with 0.
    int32_t minimum = -1, maximum = 0;
    width.GetUnitRange(c.unit, decimals, minimum, maximum);
    EXPECT_EQ(decimals, c.decimals) << c.unit;
    EXPECT_EQ(minimum, 1) << c.unit;
    EXPECT_EQ(maximum, c.maximum) << c.unit;
    gutter.GetUnitRange(c.unit, decimals, minimum, maximum);
    EXPECT_EQ(minimum, 0) << c.unit;
    EXPECT_EQ(maximum, c.maximum) << c.unit;
  }
}

// Only the changes that matter to them reach the image views and documents.
TEST(PreferencesDialogTest, ApplyingTellsWhatChanged) {
  int prepared = 0, invalidated = 0, picker = 0;
  PreferencesApplyServices& services = GetPreferencesApplyServices();
  const PreferencesApplyServices saved = services;
  services.prepareImageViewsAgain = [&] { ++prepared; };
  services.invalidateAllDocumentViews = [&] { ++invalidated; };
  services.switchPickerRepresentation = [&] { ++picker; };
  const PreferencesRecord before = CurrentPreferences();
  // A row holds one change and how often each service must be called for it. The first row changes
  // nothing and must call none.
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
    // Starts from what the previous row applied, so the record differs from the current
    // preferences in this row's field alone. Flipping a flag or adding 1 is a change whatever the
    // value was.
    PreferencesRecord record = CurrentPreferences();
    c.change(record);
    ApplyPreferences(record);
    EXPECT_EQ(prepared, c.prepared) << c.what;
    EXPECT_EQ(invalidated, c.invalidated) << c.what;
    EXPECT_EQ(picker, c.picker) << c.what;
  }
  // The services refer to the counters of this test, so they must not outlive it. The preferences
  // go back too, because the rows were applied to the global record.
  services = saved;
  CurrentPreferences() = before;
}

}  // namespace
