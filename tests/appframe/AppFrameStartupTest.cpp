// Start-up of the program on the virtual screen: the frame with its MDI
// client and timer 0, a picture of the screen, and the hand-over of a second
// instance's command line.
#include <gtest/gtest.h>

#include "tests/appframe/FreshProgramSettings.h"
#include "tests/support/GoldenImage.h"

#include "platform/kernel/Path.h"
#include "platform/kernel/Profile.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <filesystem>

#include "framework/application/Application.h"
#include "framework/prefs/PreferencesFile.h"
#include "platform/gdi/Png.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/kernel/Atom.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Resource.h"
#include "platform/kernel/Sync.h"
#include "platform/user/Clipboard.h"
#include "platform/user/Menu.h"
#include "platform/user/Message.h"
#include "platform/user/MessageBox.h"
#include "platform/user/Timer.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "appframe/MainFrame.h"
#include "appframe/MenuManager.h"
#include "appframe/MessageLoop.h"
#include "appframe/ProgramEntry.h"
#include "appframe/ProgramMainRoutine.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/AppFrameServices.h"
#include "toolbox/IniFile.h"

namespace {

std::string FrameTitle() {
  char title[101] = "Lumicrafter";
  if (HMODULE library = LoadLibrary("KQ1.DLL")) {
    char text[101] = {};
    if (LoadString(library, 10002, text, sizeof text) > 0) std::strcpy(title, text);
    FreeLibrary(library);
  }
  return title;
}

void CompareWithGolden(const std::string& name) {
  ExpectBitmapMatchesGolden(VirtualScreen::Surface(), "tests/appframe/golden/" + name + ".png",
                            name + ".png");
}

TEST(AppFrameStartupTest, HeadlessRunMakesTheFrameTheMdiClientAndTimerZero) {
  // The picture is of the frame's first placement, not of one stored by an
  // earlier run of the program from this folder.
  TestProgramRun run;
  VirtualScreen::Configure(1024, 768);
  std::vector<std::string> boxes;
  SetMessageBoxAnswerer([&](const std::string& text, const std::string&, UINT) {
    boxes.push_back(text);
    return IDYES;
  });
  bool ran = false;
  RECT mdi{}, frameClient{};
  UINT interval = 0, privateFormat = 0;
  POINT mdiCorner{};
  EXPECT_EQ(run.Run([&] {
    SetMessageWaitHook([&] {
      ran = true;
      HWND frame = GetFrameWindow();
      HWND client = GetMdiClientWindow();
      interval = GetTimerInterval(frame, 0);
      privateFormat = PrivateClipboardFormat();
      GetWindowRect(client, &mdi);
      GetClientRect(frame, &frameClient);
      mdiCorner = {mdi.left, mdi.top};
      ScreenToClient(frame, &mdiCorner);
      PaintAllWindows();
      CompareWithGolden("headless-frame");
      SetMessageWaitHook(nullptr);
      PostQuitMessage(0);
      return true;
    });
    RunMessageLoop();
  }),
            0);
  ASSERT_TRUE(ran);
  EXPECT_EQ(interval, 50u);
  // The program's own clipboard format is registered at start-up.
  EXPECT_NE(privateFormat, 0u);
  EXPECT_EQ(privateFormat, RegisterClipboardFormat("Velna Lumicrafter Image"));
  EXPECT_EQ(mdiCorner.x, 138);
  EXPECT_EQ(mdiCorner.y, 112);
  // The frame's layout gives the MDI client the rest of the client area.
  EXPECT_EQ(mdi.right - mdi.left, frameClient.right - 138);
  EXPECT_EQ(GetFrameWindow(), nullptr);  // destroyed at shut-down
  // Windows NT needs no 16-bit thunk library: nobody was asked anything.
  EXPECT_TRUE(boxes.empty());
}

// The whole program as the entry runs it: the menu bar is built from 'MBAR'
// 128, the loop runs, Quit entered through the frame ends the run with code 0
// and every menu is gone again. A second run in the same process starts from
// what the first one took down.
TEST(AppFrameStartupTest, TheProgramShowsItsMenuBarAndQuitsCleanlyTwiceInOneProcess) {
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE("run " + std::to_string(pass));
    TestProgramRun run("program-startup");
    std::vector<std::string> titles;
    bool running = false;
    EXPECT_EQ(run.Run([&] {
      SetMessageWaitHook([&] {
        running = gApplication != nullptr;
        HMENU bar = GetMenu(GetFrameWindow());
        for (int i = 0; i < GetMenuItemCount(bar); ++i) {
          char text[64] = {};
          GetMenuString(bar, UINT(i), text, sizeof text, MF_BYPOSITION);
          titles.emplace_back(text);
        }
        SetMessageWaitHook(nullptr);
        PostMessage(GetFrameWindow(), WM_COMMAND, kQuitAppCommand, 0);
        return true;
      });
      ProgramMain();
    }),
              0);
    EXPECT_TRUE(running);
    ASSERT_EQ(titles.size(), 10u);
    EXPECT_EQ(titles.front(), "&File");
    EXPECT_EQ(titles.back(), "&Help");
    EXPECT_EQ(gApplication, nullptr);
    EXPECT_TRUE(MenuList().empty());
    EXPECT_EQ(GetIniInt("STATUSVISIBLE", -1), 0);
    EXPECT_TRUE(std::filesystem::exists(run.folder / "prefs.psp"));
  }
}

struct HandOver {
  const char* commandLine;
  const char* sent;  // null: nothing sent
};

TEST(AppFrameStartupTest, SecondInstanceHandsItsFirstPathOverAndEnds) {
  UseVirtualClock(true);
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "RunningInstance";
  RegisterClass(&wc);
  const std::string title = FrameTitle();
  HWND running = CreateWindowEx(0, "RunningInstance", title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(running, nullptr);
  HANDLE first = CreateMutex(nullptr, TRUE, "VXUT 1.0");
  const std::string longPath = "C:\\" + std::string(253, 'a');  // 256 characters
  const HandOver cases[] = {
      {"-p C:\\My Photos\\a b.jpg D:\\c.jpg", "-p C:\\My Photos\\a b.jpg"},
      {"C:\\one.jpg", "C:\\one.jpg"},
      {"C:\\my-tests\\two.jpg", "C:\\my-tests\\two.jpg"},
      {"-t", nullptr},
      {"C:\\x.jpg -t", nullptr},
      {longPath.c_str(), nullptr},
      {"", nullptr},
  };
  for (const HandOver& c : cases) {
    ClearMessageQueue();
    EXPECT_TRUE(CheckSingleInstance(c.commandLine)) << c.commandLine;
    MSG msg;
    bool restored = false;
    std::string sent;
    bool any = false;
    while (PeekMessage(&msg, running, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_SYSCOMMAND && msg.wParam == SC_RESTORE) restored = true;
      if (msg.message == kHandOverMessage) {
        char text[300] = {};
        GlobalGetAtomName(ATOM(msg.wParam), text, sizeof text);
        GlobalDeleteAtom(ATOM(msg.wParam));
        sent = text;
        any = true;
      }
    }
    EXPECT_TRUE(restored) << c.commandLine;
    EXPECT_EQ(any, c.sent != nullptr) << c.commandLine;
    if (c.sent != nullptr) {
      EXPECT_EQ(sent, c.sent);
    }
  }
  CloseHandle(first);
  DestroyWindow(running);
  UseVirtualClock(false);
}

TEST(AppFrameStartupTest, TestModeIsASwitchOfItsOwnAndEmbeddingCutsTheLine) {
  const std::pair<const char*, bool> cases[] = {
      {"-t", true},       {"C:\\a.jpg -t", true},       {"-t C:\\a.jpg", true},
      {"C:\\my-tests\\a.jpg", false}, {"-tx", false}, {"C:\\a-t", false},
  };
  for (auto [line, expected] : cases) EXPECT_EQ(HasTestModeSwitch(line), expected) << line;
  char text[] = "C:\\a.jpg -Embedding C:\\b.jpg";
  EXPECT_TRUE(TakeEmbeddingFlag(text));
  EXPECT_STREQ(text, "C:\\a.jpg ");
  EXPECT_TRUE(IsEmbedded());
  AppFrameState().embedded = false;
}

}  // namespace
