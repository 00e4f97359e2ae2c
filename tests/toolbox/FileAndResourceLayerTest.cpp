/*
 * Checks the start-up of the file and resource layers, the places of the settings and plug-in
 * folders, and the resource libraries the build produces. Fixture cases fill a small library with
 * strings and tables and then call Start; two of them shut the resource layer down again to run
 * the real start-up step themselves. Folders made on the way are real ones on the host and are
 * removed at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/kernel/File.h"
#include "platform/kernel/Path.h"
#include "platform/kernel/Profile.h"
#include "platform/kernel/Resource.h"
#include "platform/kernel/UserFolders.h"
#include "tests/toolbox/ResourceFixture.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/FileAndResourceLayer.h"
#include "toolbox/FileObject.h"
#include "toolbox/FolderSpecial.h"
#include "toolbox/IniFile.h"
#include "toolbox/RecentFiles.h"
#include "toolbox/StringList.h"

namespace {

// 'errs' table bytes: count, then (low, high, value) triples, little-endian.
std::string ErrsTable(const std::vector<std::array<int16_t, 3>>& rows) {
  std::string data;
  // The cast to unsigned keeps the sign out of the shift: -43 is 0xFFD5 and is stored as D5, FF.
  auto put = [&](int16_t v) {
    data += char(uint16_t(v) & 0xFF);
    data += char(uint16_t(v) >> 8);
  };
  put(int16_t(rows.size()));
  for (const auto& row : rows)
    for (int16_t v : row) put(v);
  return data;
}

}  // namespace

TEST_F(ResourceLayerTest, StartUpSetsUpTheIniFileRecentFilesAndAlertTexts) {
  first.String(18, "Test.ini")
      .String(98, "NoSuchParent\\Settings")  // cannot be created: the user's settings folder
      .Bases({{128, 1}})
      .String(107, "the file could not be found.")
      .Add(FourCC("errs"), 128, ErrsTable({{0, 0, 128}, {-43, -43, 7}}));
  Start();
  // Start has already brought the layer up, and the call under test has to do that from nothing.
  ShutDownResourceLayer();
  SetPlugInFolderChooser([] { return std::string("R:\\chosen"); });
  EXPECT_EQ(InitFileAndResourceLayer(kq1, kq2, prog), 1);
  // String 98 asks for a folder whose parent does not exist, so the INI file lands directly in the
  // user's settings folder.
  EXPECT_EQ(IniFilePath(), HostPathToProgram(HostConfigFolder()) + "\\Test.ini");
  EXPECT_EQ(CurrentPlugInFolder(), "R:\\chosen");
  // The row {0, 0, 128} names the list and {-43, -43, 7} item 7 in it, which is string 107 here.
  // No row covers -44, so its text is empty.
  EXPECT_EQ(LookupErrorText(-43, 1128, 128), "the file could not be found.");
  EXPECT_EQ(LookupErrorText(-44, 1128, 128), "");
  // The chooser, the folders and the recent files outlive the case and would reach the next one.
  SetPlugInFolderChooser(nullptr);
  SetCurrentPlugInFolder("");
  SetWindowsDirectory(nullptr);
  ResetRecentFiles();
}

// What a person's use writes lies in their settings folder; the plug-ins
// the program comes with lie beside it.
TEST_F(ResourceLayerTest, SettingsFolderIsMadeInTheUsersSettingsAndPlugInsLieBesideTheProgram) {
  // The process number keeps test runs at the same time out of each other's folders.
  std::string name = "lumi-settings-test-" + std::to_string(::getpid());
  // String 98 names the settings folder and 79 the plug-in folder. They share a name here, so only
  // the parent folder tells them apart.
  first.String(98, name).String(79, name);
  Start();
  std::string folder = GetSettingsFolder();
  EXPECT_EQ(folder, HostPathToProgram(HostConfigFolder()) + "\\" + name);
  EXPECT_TRUE(FolderExists(folder, true));
  std::string plugIns;
  // A missing plug-in folder is reported, not created, and the path comes back empty.
  EXPECT_FALSE(GetPlugInFolder(plugIns));
  EXPECT_EQ(plugIns, "");
  // ProgramFolder already ends in a separator, so the name is simply appended.
  const std::string beside = ProgramFolder() + name;
  ASSERT_TRUE(CreateDirectory(beside.c_str(), nullptr));
  EXPECT_TRUE(GetPlugInFolder(plugIns));
  EXPECT_EQ(plugIns, beside);
  RemoveDirectory(beside.c_str());
  RemoveDirectory(folder.c_str());
}

// At start-up the INI file is named before the resource layer knows its
// libraries: it still lies in the settings folder the library names.
TEST_F(ResourceLayerTest, TheIniFileIsNamedInTheSettingsFolderBeforeTheResourceLayerStarts) {
  const std::string name = "lumi-ini-test-" + std::to_string(::getpid());
  first.String(18, "Early.ini").String(98, name);
  Start();
  // With the layer down, strings 18 and 98 have to come straight from the library handle passed
  // in.
  ShutDownResourceLayer();
  SetProgramIniFile(kq1);
  const std::string folder = HostPathToProgram(HostConfigFolder()) + "\\" + name;
  EXPECT_EQ(IniFilePath(), folder + "\\Early.ini");
  SetWindowsDirectory(nullptr);
  RemoveDirectory(folder.c_str());
}

// The libraries the build makes: every error code the toolbox raises has a
// text, and the list-base table holds the lists.
TEST(BuiltResourceLibraries, ErrorTextsAndStringLists) {
  std::string path = std::string(LUMI_BIN_DIR) + "/KQ1.DLL";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "KQ1.DLL not built";
  HMODULE kq1 = LoadLibrary(HostPathToProgram(path).c_str());
  HMODULE kq2 = LoadLibrary(HostPathToProgram(std::string(LUMI_BIN_DIR) + "/KQ2.DLL").c_str());
  ASSERT_NE(kq1, nullptr);
  ASSERT_NE(kq2, nullptr);
  InitResourceLayer(kq1, kq2, GetModuleHandle(nullptr));
  // The list bases are loaded from the resource layer, so it has to be up first, and the hooks
  // below rely on both.
  ASSERT_EQ(LoadStringListBases(), 0);
  FailureServices().loadErrsTable = [](int16_t id, std::vector<uint8_t>& bytes) {
    MemoryHandle h = GetResourceByTypeAndId(FourCC("errs"), id);
    if (h == nullptr) return false;
    // The bytes are copied into the caller's vector, which then does not depend on the handle.
    bytes.assign(HandleData(h), HandleData(h) + GetHandleLogicalSize(h));
    return true;
  };
  FailureServices().listItem = [](uint16_t list, uint16_t item) { return IndexedString(list, item); };
  // The codes include positive 1 and 0x8001, which is -32767 as a signed word.
  for (int code : {-108, -109, -111, -192, -193, -185, -39, -34, -35, -36, -37, -40, -41, -42,
                   -43, -44, -45, -50, -51, -54, -1, 1, int(int16_t(0x8001)), -25600})
    EXPECT_FALSE(LookupErrorText(ErrorCode(code), 1128, 128).empty()) << code;
  EXPECT_FALSE(LookupErrorText(-43, 1130, 130).empty());
  EXPECT_FALSE(LookupErrorText(-108, 1129, 129).empty());
  EXPECT_NE(IndexedString(1310, 2), "");
  char text[16];
  EXPECT_GT(LoadString(kq1, 18, text, 15), 0);
  // The hooks read through the resource layer and its libraries, so they go first, then the layer,
  // then the libraries.
  FailureServices().loadErrsTable = nullptr;
  FailureServices().listItem = nullptr;
  ShutDownResourceLayer();
  FreeLibrary(kq1);
  FreeLibrary(kq2);
}
