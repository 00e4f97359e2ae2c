// The memory and scratch-disk dialog from the first resource library: what it
// shows for the memory the program found, how the percentage follows the
// scroll bar and the keyboard, and what OK, Cancel and F1 do.
#include "tests/appframe/MenuAppFrameFixture.h"

#include <functional>
#include <string>
#include <vector>

#include "framework/prefs/GeneralPreferences.h"
#include "platform/kernel/Drive.h"
#include "platform/shell32/WinHelp.h"
#include "platform/user/ComboBox.h"
#include "platform/user/Dialog.h"
#include "platform/user/Edit.h"
#include "platform/user/ScrollBar.h"
#include "appframe/IdleTick.h"
#include "appframe/MemoryPreferencesDialog.h"
#include "tests/platform/kernel/TempDrive.h"
#include "toolbox/IniFile.h"
#include "toolbox/IniFlags.h"
#include "toolbox/MemoryCheck.h"
#include "toolbox/MemorySettings.h"

namespace {

constexpr int64_t kMB = 1048576;

// Each test gets its own INI file on the temporary drive S, reset memory settings and a fixed list
// of scratch volumes. The state behind these is global, so SetUp keeps the old values in the saved
// fields and TearDown puts them back.
class MemoryDialogTest : public MenuAppFrameFixture {
 protected:
  void SetUp() override {
    MenuAppFrameFixture::SetUp();
    savedIni_ = IniFilePath();
    SetIniFilePath(settings_.Path("memory.ini"));
    savedCheck_ = GetMemoryCheckServices();
    savedPreferences_ = CurrentPreferences();
    ResetMemorySettings();
    ClearWinHelpRequests();
    GetMemoryDialogServices().scratchVolumes = [] {
      return std::vector<ScratchVolumeCandidate>{
          {"C:\\", 3}, {"", 0}, {"N:\\", 14}, {"O:\\", 15}, {"P:\\", 16}, {"Q:\\", 17}};
    };
  }
  // The flags are cleared while the INI path still points at the test's file; once the path is put
  // back, the same calls would address the settings in use before the test.
  void TearDown() override {
    GetMemoryDialogServices() = {};
    GetMemoryCheckServices() = savedCheck_;
    CurrentPreferences() = savedPreferences_;
    ResetMemorySettings();
    SetIniFlag(12, 0);
    SetIniFlag(13, 0);
    SetIniFilePath(savedIni_);
    MenuAppFrameFixture::TearDown();
  }

  // Has the program find this many kilobytes above its reserve, at 50 percent.
  void FindAvailableKilobytes(int32_t kilobytes) {
    // Both sizes are 65536 K, so the reserve is what remains after the wanted amount: 51200 K
    // available needs a reserve of 14336 K. SetUpApplicationMemory comes last because it works
    // from the values set here.
    GetMemoryCheckServices().measure = [] { return MemorySizes{64 * kMB, 64 * kMB}; };
    PutIniInt("BASERESERVE", 65536 - kilobytes);
    PutIniInt("MEMORYUSAGE", 50);
    SetUpApplicationMemory();
  }

  // Runs the dialog; each step runs once the dialog waits for input, until a
  // step answers false.
  int Run(int kind, std::vector<std::function<void(HWND)>> steps) {
    size_t step = 0;
    // The hook turns down a wait when the steps are used up or the frame is the active window. The
    // index moves on before the step is called, so a wait inside a step goes to the next one.
    SetMessageWaitHook([&] {
      HWND dialog = GetActiveWindow();
      if (step >= steps.size() || dialog == frame_) return false;
      steps[step++](dialog);
      return true;
    });
    const int result = RunMemoryPreferencesDialog(kind);
    // The hook refers to locals of Run, so it has to go before Run returns. The count then catches
    // a dialog that closed before its last step.
    SetMessageWaitHook(nullptr);
    EXPECT_EQ(step, steps.size());
    return result;
  }

  static std::string Text(HWND dialog, int item) {
    char text[64] = {};
    GetDlgItemText(dialog, item, text, sizeof text);
    return text;
  }
  // Reads the rows in list order, so a row's place in the result is also its CB_SETCURSEL index.
  // CB_GETLBTEXT takes no buffer size, so a row must fit in 64 bytes with its terminator.
  static std::vector<std::string> Disks(HWND dialog, int item) {
    std::vector<std::string> items;
    const LRESULT count = SendDlgItemMessage(dialog, item, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      char text[64] = {};
      SendDlgItemMessage(dialog, item, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      items.emplace_back(text);
    }
    return items;
  }
  // Sends what a vertical scroll bar sends its parent: the code in the low word, the position in
  // the high word and the bar's handle in lParam.
  static void Scroll(HWND dialog, int code, int position = 0) {
    SendMessage(dialog, WM_VSCROLL, MAKEWPARAM(code, position),
                reinterpret_cast<LPARAM>(GetDlgItem(dialog, kUsageScrollItem)));
  }
  // Selecting the whole field first makes the keys replace the old percentage instead of adding to
  // it. The keys arrive as input, so their effect is checked in a later step.
  static void Type(HWND dialog, const char* keys) {
    SetFocus(GetDlgItem(dialog, kUsagePercentItem));
    SendDlgItemMessage(dialog, kUsagePercentItem, EM_SETSEL, 0, -1);
    for (const char* k = keys; *k != 0; ++k) InjectKeyStroke(*k);
  }

  // S is not among the candidates and so stays out of the lists. N, given no type, is the one
  // offered as a fixed disk.
  TempDrive settings_{'S'};
  TempDrive fixed_{'N'};
  TempDrive cdrom_{'O', DRIVE_CDROM};
  TempDrive network_{'P', DRIVE_REMOTE};
  TempDrive removable_{'Q', DRIVE_REMOVABLE};
  std::string savedIni_;
  MemoryCheckServices savedCheck_;
  PreferencesRecord savedPreferences_;
};

// The least whole percentage that yields 1024 K: 2 percent of 51200 K is exactly that. With 1025
// K, 99 percent gives under 1015 K, so 100 is needed; below 1024 K the answer stays at 100.
TEST(MemoryDialogMinimum, IsThePercentageThatGivesOneMegabyte) {
  struct Case {
    int32_t kilobytes;
    int minimum;
  };
  for (const Case& c : {Case{51200, 2}, Case{60000, 2}, Case{102400, 1}, Case{102401, 1}, Case{1000, 100},
                        Case{1024, 100}, Case{1025, 100}, Case{0, 100}})
    EXPECT_EQ(MinimumMemoryUsagePercent(c.kilobytes), c.minimum) << c.kilobytes;
}

TEST_F(MemoryDialogTest, ShowsTheMemoryAndFollowsTheScrollBarAndTheKeyboard) {
  FindAvailableKilobytes(51200);
  CountedString second("N:\\");
  PreferencesRecord preferences = CurrentPreferences();
  preferences.secondScratchVolume = second;
  CurrentPreferences() = preferences;
  std::vector<std::string> first, seconds, shown;
  const int result = Run(0, {
      [&](HWND dialog) {
        first = Disks(dialog, kFirstScratchItem);
        seconds = Disks(dialog, kSecondScratchItem);
        EXPECT_EQ(SendDlgItemMessage(dialog, kFirstScratchItem, CB_GETCURSEL, 0, 0), 0);
        EXPECT_EQ(SendDlgItemMessage(dialog, kSecondScratchItem, CB_GETCURSEL, 0, 0), 1);
        shown = {Text(dialog, kAvailableMemoryItem), Text(dialog, kUsagePercentItem),
                 Text(dialog, kMemoryUsedItem)};
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kUsagePercentItem)));
        int low = 0, high = 0;
        GetScrollRange(GetDlgItem(dialog, kUsageScrollItem), SB_CTL, &low, &high);
        // One position for each percentage above the minimum: 100 - 2 = 98. The bar runs
        // downwards, so its position is 100 minus the percentage, and a line up adds one percent.
        EXPECT_EQ(high - low, 98);
        CompareScreenWithGolden("memory-dialog");
      },
      [&](HWND dialog) {
        Scroll(dialog, SB_LINEUP);
        EXPECT_EQ(Text(dialog, kUsagePercentItem), "51");
        EXPECT_EQ(Text(dialog, kMemoryUsedItem), "26112 K");
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kUsagePercentItem));
        // The thumb at the bottom is the minimum; past it the dialog beeps.
        Scroll(dialog, SB_THUMBPOSITION, 98);
        EXPECT_EQ(Text(dialog, kUsagePercentItem), "2");
        Scroll(dialog, SB_LINEDOWN);
        EXPECT_EQ(Text(dialog, kUsagePercentItem), "2");
        Scroll(dialog, SB_THUMBPOSITION, 0);
        EXPECT_EQ(Text(dialog, kUsagePercentItem), "100");
        Scroll(dialog, SB_LINEUP);
        EXPECT_EQ(Text(dialog, kUsagePercentItem), "100");
      },
      [&](HWND dialog) { Type(dialog, "75"); },
      [&](HWND dialog) {
        EXPECT_EQ(Text(dialog, kMemoryUsedItem), "38400 K");
        EXPECT_EQ(GetScrollPos(GetDlgItem(dialog, kUsageScrollItem), SB_CTL), 25);
        // Out of range: the field keeps the focus and the figures stay.
        InjectKeyStroke('5');
      },
      [&](HWND dialog) {
        EXPECT_EQ(Text(dialog, kUsagePercentItem), "755");
        EXPECT_EQ(Text(dialog, kMemoryUsedItem), "38400 K");
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kUsagePercentItem));
        InjectKeyStroke(VK_BACK);
      },
      [&](HWND dialog) {
        SendDlgItemMessage(dialog, kFirstScratchItem, CB_SETCURSEL, 1, 0);
        SendDlgItemMessage(dialog, kSecondScratchItem, CB_SETCURSEL, 0, 0);
        // Posted, not sent, so the step returns to the hook before the dialog acts on OK.
        PostMessage(dialog, WM_COMMAND, IDOK, 0);
      },
  });
  EXPECT_EQ(result, IDOK);
  // Only fixed disks: CD-ROM, network and removable drives are left out.
  EXPECT_EQ(first, (std::vector<std::string>{"Startup", "N:\\"}));
  EXPECT_EQ(seconds, (std::vector<std::string>{"None", "N:\\"}));
  EXPECT_EQ(shown, (std::vector<std::string>{"51200 K", "50", "25600 K"}));
  EXPECT_EQ(GetIniInt("MEMORYUSAGE", 0), 75);
  EXPECT_EQ(GetRecordedMemory().percent, 75);
  EXPECT_EQ(CurrentPreferences().firstScratchVolume, "N:\\");
  EXPECT_TRUE(CurrentPreferences().secondScratchVolume.IsEmpty());
}

// The controls sit inside group boxes; clicks go through the boxes to them.
TEST_F(MemoryDialogTest, ClicksReachTheControlsInsideTheGroups) {
  FindAvailableKilobytes(51200);
  std::string percent;
  bool dropped = false;
  // Window rectangles are in screen coordinates, so the offsets count from the control's top left
  // corner. On the scroll bar, 8 across and 3 down hits the up arrow, which turns 50 into 51.
  auto clickAt = [](HWND dialog, int item, int dx, int dy) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, item), &r);
    InjectClick(r.left + dx, r.top + dy);
  };
  EXPECT_EQ(Run(0, {[&](HWND dialog) { clickAt(dialog, kUsageScrollItem, 8, 3); },
                    [&](HWND dialog) {
                      percent = Text(dialog, kUsagePercentItem);
                      clickAt(dialog, kFirstScratchItem, 20, 8);
                    },
                    [&](HWND dialog) {
                      dropped = SendDlgItemMessage(dialog, kFirstScratchItem, CB_GETDROPPEDSTATE, 0, 0) != 0;
                      // Escape with the list dropped closes the list and leaves the dialog up for
                      // the next step's click on OK.
                      InjectKeyStroke(VK_ESCAPE);
                    },
                    [&](HWND dialog) { clickAt(dialog, IDOK, 8, 8); }}),
            IDOK);
  EXPECT_EQ(percent, "51");
  EXPECT_TRUE(dropped);
  EXPECT_EQ(GetIniInt("MEMORYUSAGE", 0), 51);
}

TEST_F(MemoryDialogTest, AtTheLeastMemoryThePercentageCannotChange) {
  FindAvailableKilobytes(1000);  // 1 MB at least
  std::vector<std::string> shown;
  // Both start as true, so the checks below fail if the step never runs. With 1024 K available the
  // minimum is already 100 percent, which leaves no range to choose from.
  bool fieldEnabled = true, barEnabled = true;
  EXPECT_EQ(Run(0, {[&](HWND dialog) {
                  shown = {Text(dialog, kAvailableMemoryItem), Text(dialog, kUsagePercentItem)};
                  fieldEnabled = IsWindowEnabled(GetDlgItem(dialog, kUsagePercentItem));
                  barEnabled = IsWindowEnabled(GetDlgItem(dialog, kUsageScrollItem));
                  InjectKeyStroke(VK_ESCAPE);
                }}),
            IDCANCEL);
  EXPECT_EQ(shown, (std::vector<std::string>{"1024 K", "100"}));
  EXPECT_FALSE(fieldEnabled);
  EXPECT_FALSE(barEnabled);
}

TEST_F(MemoryDialogTest, CancelKeepsEverythingAndF1ShowsTheTopic) {
  FindAvailableKilobytes(51200);
  SetIniFlag(12, 1);  // network scratch disks allowed
  SetIniFlag(13, 1);  // and removable ones
  std::vector<std::string> disks;
  EXPECT_EQ(Run(0, {[&](HWND dialog) {
                      disks = Disks(dialog, kFirstScratchItem);
                      Scroll(dialog, SB_LINEUP);
                      SendDlgItemMessage(dialog, kFirstScratchItem, CB_SETCURSEL, 1, 0);
                      // F1 is pressed with the focus on a control inside the dialog, and Escape
                      // waits for its own step so that the help request is handled first.
                      SetFocus(GetDlgItem(dialog, kFirstScratchItem));
                      InjectKeyStroke(VK_F1);
                    },
                    [&](HWND) { InjectKeyStroke(VK_ESCAPE); }}),
            IDCANCEL);
  // The flags add P and Q; the CD-ROM drive O stays out even so.
  EXPECT_EQ(disks, (std::vector<std::string>{"Startup", "N:\\", "P:\\", "Q:\\"}));
  EXPECT_EQ(GetIniInt("MEMORYUSAGE", 0), 50);
  EXPECT_EQ(GetRecordedMemory().percent, 50);
  EXPECT_TRUE(CurrentPreferences().firstScratchVolume.IsEmpty());
  ASSERT_FALSE(WinHelpRequests().empty());
  EXPECT_EQ(WinHelpRequests().back().command, HELP_CONTEXT);
  EXPECT_EQ(WinHelpRequests().back().data, kMemoryDialogHelpTopic);
}

TEST_F(MemoryDialogTest, ScratchOnlyFormsHoldTheIdlePassOff) {
  for (int kind : {1, 2}) {
    bool held = false;
    bool hasMemoryItems = true;
    EXPECT_EQ(Run(kind, {[&](HWND dialog) {
                    held = SystemDialogUp();
                    hasMemoryItems = GetDlgItem(dialog, kUsagePercentItem) != nullptr;
                    SendDlgItemMessage(dialog, kSecondScratchItem, CB_SETCURSEL, 1, 0);
                    InjectKeyStroke(VK_RETURN);
                  }}),
              IDOK);
    EXPECT_TRUE(held) << kind;
    EXPECT_FALSE(hasMemoryItems) << kind;
    EXPECT_FALSE(SystemDialogUp());
    EXPECT_EQ(CurrentPreferences().secondScratchVolume, "N:\\");
  }
  // Kind 7 is called without Run, since no step is expected to run; the number itself comes back
  // as the result.
  EXPECT_EQ(RunMemoryPreferencesDialog(7), 7);
}

}  // namespace
