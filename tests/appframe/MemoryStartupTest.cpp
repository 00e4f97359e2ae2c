// The start-up memory check as the program entry runs it: too little memory
// ends the program with alert 999, and a No to the small-paging-file
// question ends it without storing the answer.
#include <gtest/gtest.h>

#include "tests/appframe/FreshProgramSettings.h"

#include <string>
#include <vector>

#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/MessageBox.h"
#include "platform/user/WindowManager.h"
#include "appframe/ModalDialog.h"
#include "toolbox/IniFile.h"
#include "toolbox/MemoryCheck.h"

namespace {

constexpr int64_t kMB = 1048576;

struct MachineMemory {
  explicit MachineMemory(MemorySizes sizes) : saved(GetMemoryCheckServices()) {
    GetMemoryCheckServices().measure = [sizes] { return sizes; };
  }
  ~MachineMemory() { GetMemoryCheckServices() = saved; }
  MemoryCheckServices saved;
};

TEST(MemoryStartupTest, BelowTheFloorTheProgramEndsWithTheLowMemoryAlert) {
  TestProgramRun run;
  MachineMemory machine({6291455, 64 * kMB});
  std::vector<int16_t> alerts;
  bool started = false;
  // The alert is answered with Enter; its texts are kept.
  std::string shown;
  SetMessageWaitHook([&] {
    HWND alert = GetModalDialogWindow();
    if (alert == nullptr) return false;
    for (HWND item = GetWindow(alert, GW_CHILD); item != nullptr; item = GetWindow(item, GW_HWNDNEXT)) {
      char text[256] = {};
      GetWindowText(item, text, sizeof text);
      shown += std::string(text) + "|";
    }
    InjectKeyStroke(VK_RETURN);
    return true;
  });
  EXPECT_EQ(run.Run([&] { started = true; }), 0);
  SetMessageWaitHook(nullptr);
  EXPECT_FALSE(started);
  EXPECT_NE(shown.find("not enough memory"), std::string::npos) << shown;
  // The program's own alert hook is the one that was asked.
  GetMemoryCheckServices().showAlert = [&](int16_t id) { alerts.push_back(id); };
  EXPECT_FALSE(CheckStartupMemory());
  EXPECT_EQ(alerts, std::vector<int16_t>{kLowMemoryAlert});
}

TEST(MemoryStartupTest, NoToThePagingFileQuestionEndsWithoutStoringTheAnswer) {
  TestProgramRun run;
  // 6 MB of memory with a 14 MB paging file passes the floors.
  MachineMemory machine({6 * kMB, 14 * kMB});
  std::vector<std::string> questions;
  SetMessageBoxAnswerer([&](const std::string& text, const std::string&, UINT style) {
    if (text.find("paging file") == std::string::npos) return IDYES;
    questions.push_back(text);
    EXPECT_EQ(style, 0x1064u);
    return IDNO;
  });
  bool started = false;
  EXPECT_EQ(run.Run([&] { started = true; }), 0);
  EXPECT_FALSE(started);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("16384 K"), std::string::npos);
  EXPECT_EQ(GetIniString("MEMORYWARNING", "unset"), "unset");
  EXPECT_EQ(GetIniString("PhysicalRam", ""), std::to_string(6 * kMB));

  // Yes goes on and stores the answer, so the question is not asked again.
  questions.clear();
  SetMessageBoxAnswerer([&](const std::string& text, const std::string&, UINT) {
    if (text.find("paging file") != std::string::npos) questions.push_back(text);
    return IDYES;
  });
  EXPECT_EQ(run.Run([&] { started = true; }), 0);
  EXPECT_TRUE(started);
  EXPECT_EQ(GetIniInt("MEMORYWARNING", 1), 0);
  const size_t asked = questions.size();
  EXPECT_GE(asked, 1u);
  started = false;
  EXPECT_EQ(run.Run([&] { started = true; }), 0);
  EXPECT_TRUE(started);
  EXPECT_EQ(questions.size(), asked);
}

}  // namespace
