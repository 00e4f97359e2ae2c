// The program as a whole, headless: it starts, builds its menus, enters its
// loop, and a Quit command entered through the frame ends it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "framework/application/Application.h"
#include "framework/prefs/PreferencesFile.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Path.h"
#include "platform/user/Message.h"
#include "platform/user/MessageBox.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowTypes.h"
#include "appframe/CommandEntryHelp.h"
#include "appframe/ProgramEntry.h"
#include "appframe/ProgramMainRoutine.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/AppFrameServices.h"
#include "tests/appframe/FreshProgramSettings.h"
#include "toolbox/IniFile.h"

namespace {

TEST(ProgramRunTest, InjectedQuitEndsTheRunAndWritesTheSettings) {
  TestProgramRun run("program-run");
  bool loopEntered = false;
  bool menusBuilt = false;
  EXPECT_EQ(run.Run([&] {
    // The hook has to be in place before ProgramMain, which returns only once the loop has ended.
    // The flags are set inside it because gApplication is null again by the time the checks below
    // run.
    SetMessageWaitHook([&] {
      loopEntered = true;
      menusBuilt = gApplication != nullptr && gApplication->MenuBarId() != 0;
      // Unhooking first keeps a later wait from posting a second Quit.
      SetMessageWaitHook(nullptr);
      PostMessage(GetFrameWindow(), WM_COMMAND, kQuitAppCommand, 0);
      return true;
    });
    ProgramMain();
  }),
            0);
  EXPECT_TRUE(loopEntered);
  EXPECT_TRUE(menusBuilt);
  EXPECT_EQ(gApplication, nullptr);  // freed by the framework's shut-down
  // The fallback of -1 tells a missing entry from a stored 0, so this passes only if the key was
  // written.
  EXPECT_EQ(GetIniInt("STATUSVISIBLE", -1), 0);
  EXPECT_TRUE(std::filesystem::exists(run.folder / "prefs.psp"));
}

TEST(CommandHelpTest, CommandsShowTheirTopicsAndOthersTheContents) {
  // Pairs of command and expected topic; 0 stands for the contents, as for 1008 and 4321.
  const std::pair<int32_t, int32_t> cases[] = {
      {10, 1213}, {21, 1610}, {1008, 0}, {1047, 2203}, {1121, 2203}, {8196, 1225}, {5068, 1823}, {4321, 0}};
  for (auto [command, topic] : cases) EXPECT_EQ(HelpTopicForCommand(command), topic) << command;
  // Both calls pass the same text, so the differing topics come from the number alone.
  EXPECT_EQ(HelpTopicForMenuItem(66, "x"), 1616);
  EXPECT_EQ(HelpTopicForMenuItem(67, "x"), 1638);
  std::vector<std::pair<unsigned, uintptr_t>> asked;
  // The recorder holds a reference to the local vector, so it is removed before the test returns.
  GetAppFrameServices().showHelp = [&](UINT command, uintptr_t data) { asked.emplace_back(command, data); };
  ShowCommandHelp(10);
  ShowCommandHelp(10258);
  GetAppFrameServices().showHelp = nullptr;
  // 10 arrives with its topic 1213, while 10258 still asks for help, with topic 0.
  EXPECT_EQ(asked, (std::vector<std::pair<unsigned, uintptr_t>>{{kHelpContext, 1213}, {kHelpContext, 0}}));
}

}  // namespace
