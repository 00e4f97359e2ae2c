// The splash window while the program starts and the About window from the
// Help menu: its credits stand still, then scroll a row at a time on the
// virtual clock, and a click closes it. The About command through the
// application cleans the virtual memory up before the window opens.
#include <gtest/gtest.h>

#include "tests/appframe/FreshProgramSettings.h"
#include "tests/support/GoldenImage.h"

#include <string>

#include "framework/application/Application.h"
#include "framework/prefs/PreferencesFile.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/kernel/Clock.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "appframe/AboutWindow.h"
#include "appframe/CommandEntry.h"
#include "appframe/MainFrame.h"
#include "appframe/MessageLoop.h"
#include "appframe/ProgramMainRoutine.h"
#include "appframe/ScrollText.h"
#include "appframe/AppFrameGlobals.h"

namespace {

void CompareWithGolden(const std::string& name) {
  PaintAllWindows();
  ExpectBitmapMatchesGolden(VirtualScreen::Surface(), "tests/appframe/golden/" + name + ".png", name + ".png");
}

TEST(AboutWindowTest, VersionText) { EXPECT_EQ(GetVersionText(), "1.0"); }

TEST(AboutWindowTest, SplashDuringStartAndAboutFromTheHelpMenu) {
  TestProgramRun run("about-window");
  VirtualScreen::Configure(800, 600);
  bool splashAt55 = false, aboutReusedSplash = false, splashClosed = false;
  SetStartupStatusListener([&](int16_t item, const std::string&) {
    if (item != 55 || CurrentAboutWindow() == nullptr) return;
    splashAt55 = true;
    aboutReusedSplash = OpenSplashWindowSafely() == CurrentAboutWindow();
    CompareWithGolden("splash-window");
  });
  int step = 0;
  TVXScrollText* credits = nullptr;
  int16_t offsets[4] = {-1, -1, -1, -1};
  bool animated = false, closedByClick = false, openedByCommand = false, closedAgain = false;
  int cleanUps = 0;
  EXPECT_EQ(run.Run([&] {
    SetMessageWaitHook([&] {
      switch (step++) {
        case 0:
          splashClosed = CurrentAboutWindow() == nullptr;
          PostMessage(GetFrameWindow(), WM_COMMAND, 1, 0);
          return true;
        case 1: {
          if (CurrentAboutWindow() == nullptr || CurrentAboutWindow()->Credits() == nullptr) {
            --step;
            return false;
          }
          credits = CurrentAboutWindow()->Credits();
          animated = credits->IsAnimated();
          offsets[0] = credits->ScrollOffset();
          CompareWithGolden("about-window");
          AdvanceVirtualClock(300 * 16);
          return true;
        }
        case 2:
          offsets[1] = credits->ScrollOffset();
          AdvanceVirtualClock(100);
          return true;
        case 3:
          offsets[2] = credits->ScrollOffset();
          AdvanceVirtualClock(100);
          return true;
        case 4:
          offsets[3] = credits->ScrollOffset();
          // A click anywhere in the window ends it (event 1).
          {
            RECT rect{};
            GetWindowRect(CurrentAboutWindow()->PortWindow(), &rect);
            InjectClick(rect.left + 40, rect.top + 40);
          }
          return true;
        case 5: {
          closedByClick = CurrentAboutWindow() == nullptr;
          // The About command through the application: its behaviour cleans
          // the virtual memory up first, then the window runs until a click.
          auto& preferences = GetPreferencesServices();
          const auto saved = preferences.cleanUpVirtualMemory;
          preferences.cleanUpVirtualMemory = [&] { ++cleanUps; };
          MenuCommandEntry(1);
          preferences.cleanUpVirtualMemory = saved;
          closedAgain = CurrentAboutWindow() == nullptr;
          return true;
        }
        case 6: {
          openedByCommand = CurrentAboutWindow() != nullptr;
          if (!openedByCommand) return false;
          RECT rect{};
          GetWindowRect(CurrentAboutWindow()->PortWindow(), &rect);
          InjectClick(rect.left + 40, rect.top + 40);
          return true;
        }
        case 7:
          SetMessageWaitHook(nullptr);
          PostMessage(GetFrameWindow(), WM_COMMAND, kQuitAppCommand, 0);
          return true;
        default: return false;
      }
    });
    ProgramMain();
  }),
            0);
  SetStartupStatusListener(nullptr);
  EXPECT_TRUE(splashAt55);
  EXPECT_TRUE(aboutReusedSplash);
  EXPECT_TRUE(splashClosed);
  EXPECT_TRUE(animated);
  EXPECT_EQ(offsets[0], 0);
  EXPECT_EQ(offsets[1], 0);  // not past 300 ticks yet
  EXPECT_GT(offsets[2], 0);
  EXPECT_GT(offsets[3], offsets[2]);
  EXPECT_TRUE(closedByClick);
  EXPECT_TRUE(openedByCommand);
  EXPECT_EQ(cleanUps, 1);
  EXPECT_TRUE(closedAgain);
}

}  // namespace
