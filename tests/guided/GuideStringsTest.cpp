// The guide strings' relative paths, where a data item is found, and the
// guided part of the save dialog's set-up.
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/documents/DocumentServices.h"
#include "guided/GuidedFace.h"
#include "guided/GuideStrings.h"
#include "platform/kernel/File.h"
#include "tests/guided/GuidedScript.h"
#include "tests/platform/kernel/TempDrive.h"
#include "toolbox/FolderSpecial.h"
#include "toolbox/IniFile.h"

namespace {

using namespace guided_script;

// A leading colon is dropped and each later one becomes a backslash, so ":Art:Frames:Oval.kqd"
// gives "Art\Frames\Oval.kqd" and "::" gives a single "\".
TEST(GuideStringsTest, RelativePathsTurnColonsIntoSeparators) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {":Samples:", "Samples\\"},
      {"Samples", "Samples"},
      {":Art:Frames:Oval.kqd", "Art\\Frames\\Oval.kqd"},
      {"::", "\\"},
      {"C:\\Photos", "C:\\Photos"},  // a ':' before a separator stays
      {"", ""},
  };
  for (const auto& [written, converted] : cases) EXPECT_EQ(ConvertGuidePath(written), converted) << written;
}

// The two folders made here tell a plain join of value and item from a join that adds a separator:
// "R:\data\" plus "Hold" finds data/Hold, "R:\plain" plus "Hold" finds plainHold, while "R:\data"
// would need a dataHold that does not exist and so falls through to the settings folder.
TEST(GuideStringsTest, ADataItemIsLookedForBesideTheProgramThenUnderDataDirectoryThenInTheSettings) {
  TempDrive drive('R');
  std::filesystem::create_directories(drive.Host("data/Hold"));
  std::filesystem::create_directories(drive.Host("plainHold"));
  const std::filesystem::path beside = std::filesystem::path(LUMI_BIN_DIR) / "Hold";
  struct Case {
    const char* dataDirectory;  // null: no key
    bool besideProgram;
    std::string expected;  // "settings": in the settings folder
    bool missing;
  };
  const std::vector<Case> cases = {
      {"R:\\data\\", false, "R:\\data\\Hold\\", false},
      // The value is used as it stands: it must end with a separator.
      {"R:\\data", false, "settings", true},
      {"R:\\plain", false, "R:\\plainHold\\", false},
      {nullptr, false, "settings", true},
      {"R:\\data\\", true, "program", false},
  };
  const int result = RunGuided("guided-data-folders", {[&] {
    // The hold folder the start made in the settings folder goes first.
    RemoveDirectory((GetSettingsFolder() + "\\Hold").c_str());
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.dataDirectory != nullptr ? c.dataDirectory : "no key") + (c.besideProgram ? " beside" : ""));
      // A null value takes the key away, which is how the "no key" row is set up after rows that
      // wrote one.
      PutIniString("DataDirectory", c.dataDirectory);
      std::error_code error;
      if (c.besideProgram) std::filesystem::create_directories(beside, error);
      FileSpec spec;
      const bool missing = GetDataFolderPath(kHoldFolderItem, spec);
      // The folder beside the program goes before anything is checked, so it cannot answer the
      // lookup of a later row or test.
      if (c.besideProgram) std::filesystem::remove_all(beside, error);
      EXPECT_EQ(missing, c.missing);
      // Even when the item is reported missing, the spec still holds a full path, the one in the
      // settings folder.
      if (c.expected == "settings")
        EXPECT_EQ(spec.name, GetSettingsFolder() + "\\Hold\\");
      else if (c.expected == "program")
        EXPECT_TRUE(spec.name.ends_with("bin\\Hold\\")) << spec.name;
      else
        EXPECT_EQ(spec.name, c.expected);
    }
    // The key would otherwise outlast the loop with the last row's value.
    PutIniString("DataDirectory", nullptr);
  }});
  EXPECT_EQ(result, 0);
}

TEST(GuideStringsTest, OnlySaveAsWithTheHoldRequestChoosesTheHoldDialogAndEverySaveAsClearsIt) {
  struct Case {
    int32_t request, command;
    int16_t dialog;
    int32_t requestAfter;
  };
  const std::vector<Case> cases = {
      {kHoldSaveRequest, 32, 10000, 0},
      {0, 32, 1, 0},
      {5, 32, 1, 0},
      {kHoldSaveRequest, 30, 1, kHoldSaveRequest},
  };
  const int result = RunGuided("guided-save-hook", {[&] {
    for (const Case& c : cases) {
      GetGuideShell()->SetSaveDialogRequest(c.request);
      SaveDialogOptions options;
      // The dialog starts as 1, so a result of 1 means the hook left the choice alone and 10000
      // means it replaced it. Command 30 with the hold request pending must change neither the
      // dialog nor the request, while command 32 clears even the unrelated request 5.
      options.dialogId = 1;
      GuideFileDialogHook(c.command, options);
      EXPECT_EQ(options.dialogId, c.dialog) << c.request << " " << c.command;
      EXPECT_EQ(GetGuideShell()->SaveDialogRequest(), c.requestAfter);
    }
  }});
  EXPECT_EQ(result, 0);
}

}  // namespace
