// Settings files: their types, reading and writing them through the file
// dialogs, failures shown with the default message, and the "util" unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include "formats/SettingsFiles.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "platform/comdlg/CommonDialog.h"
#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/FileFaultInjection.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/StandardFileDialog.h"
#include "tests/color/StreamBytes.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/appframe/MenuAppFrameFixture.h"
#include "toolbox/FileErrors.h"
#include "toolbox/IniFile.h"

namespace {

constexpr FourCharCode kLevels = FourCC("8BLS");
constexpr MessageNumber kLoadMessage = MakeMessage(130, 6);

class SettingsFilesTest : public MenuAppFrameFixture {
 protected:
  void SetUp() override {
    MenuAppFrameFixture::SetUp();
    saved_ = AppFrameState();
    AppFrameState().library1 = kq1_;
    AppFrameState().frameWindow = frame_;
    ResetFileDialogState();
    SetIniFilePath(drive_.Path("test.ini"));
    RecordedFailureAlerts().clear();
  }
  void TearDown() override {
    SetFileDialogScript(nullptr);
    ResetFileDialogState();
    AppFrameState() = saved_;
    RecordedFailureAlerts().clear();
    MenuAppFrameFixture::TearDown();
  }
  // The next file dialog chooses this name in the drive's root.
  void Choose(const std::string& name) {
    SetFileDialogScript([this, name](FileDialogSession& session) {
      session.ChangeFolder(drive_.Path());
      session.TypeName(name);
      session.PressOK();
    });
    SetMessageBoxAnswerer([](const std::string&, const std::string&, UINT) { return IDYES; });
  }
  bool WriteLevels(const std::string& name, const std::string& text, bool fail = false) {
    Choose(name);
    return WriteSettingsFile(74, CountedString("Levels"), kLevels,
                             [&](TStreamWriter& writer) {
                               writer.WritePString(text, 0);
                               if (fail) RaiseFailure(-34, 0);
                             },
                             kLoadMessage);
  }

  TempDrive drive_{'S'};
  AppFrameStartupState saved_;
  // The program's outermost frame: failures the operations show are not
  // shown a second time by it.
  FailureFrame outermost_;
};

TEST_F(SettingsFilesTest, TypesComeFromTheStoredTypeOrTheExtension) {
  struct Case {
    FourCharCode stored;
    const char* name;
    FourCharCode type;
  } cases[] = {
      {FourCC("????"), "S:\\a.vbr", FourCC("8BBR")},  // not a settings type: the extension's
      {FourCC("8BLS"), "S:\\a.vbr", FourCC("8BLS")},  // a settings type is kept
      {FourCC("????"), "S:\\a.txt", FourCC("????")},  // neither
      {FourCC("8BM2"), "S:\\a", FourCC("8BM2")},
  };
  for (const Case& c : cases) {
    auto file = NewOpenFileObject(c.stored, 0, true, kResourceUnused, false, false);
    file->SetName(c.name);
    EXPECT_EQ(GetSettingsFileType(*file), c.type) << c.name;
  }
  EXPECT_TRUE(SameFileSpec(FileSpec{0, 0, "S:\\Dir\\A.VLV"}, FileSpec{0, 0, "s:\\dir\\a.vlv"}));
  EXPECT_FALSE(SameFileSpec(FileSpec{0, 0, "S:\\a.vlv"}, FileSpec{0, 1, "S:\\a.vlv"}));
  EXPECT_EQ(MakeFileSpecFromName(3, 9, CountedString("x.vlv")).name, "x.vlv");
}

TEST_F(SettingsFilesTest, WrittenSettingsReadBack) {
  ASSERT_TRUE(WriteLevels("levels.vlv", "midtones"));
  Choose("levels.vlv");
  std::string read;
  FileSpec chosen;
  FourCharCode type = 0;
  const FourCharCode types[] = {FourCC("8BCT"), kLevels};
  EXPECT_TRUE(ReadSettingsFileOfTypes(
      types, 2,
      [&](TStreamReader& reader) {
        uint8_t text[257] = {};
        reader.ReadPString(text, 0);
        read.assign(reinterpret_cast<char*>(text + 1), text[0]);
      },
      kLoadMessage, &chosen, &type));
  EXPECT_EQ(read, "midtones");
  EXPECT_EQ(chosen.name, drive_.Path("levels.vlv"));
  EXPECT_EQ(type, FourCC("8BCT"));  // the dialog's first type; the extension is not a settings one
}

TEST_F(SettingsFilesTest, AFailedWriteKeepsTheFileItWouldHaveReplaced) {
  ASSERT_TRUE(WriteLevels("keep.vlv", "old settings"));
  const std::string before = drive_.ReadHostFile("keep.vlv");
  EXPECT_FALSE(WriteLevels("keep.vlv", "new settings", true));
  EXPECT_EQ(drive_.ReadHostFile("keep.vlv"), before);
  ASSERT_EQ(RecordedFailureAlerts().size(), 1u);
  EXPECT_EQ(RecordedFailureAlerts()[0].error, -34);
  // No partial file is left beside it, nor a new file where none was.
  EXPECT_FALSE(WriteLevels("new.vlv", "settings", true));
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(drive_.Host())) {
    const std::string name = entry.path().filename().string();
    if (name != "test.ini") ++files;
  }
  EXPECT_EQ(files, 1);
  // A write that succeeds replaces it.
  ASSERT_TRUE(WriteLevels("keep.vlv", "newer"));
  EXPECT_NE(drive_.ReadHostFile("keep.vlv"), before);
}

// A settings file is replaced as a document is saved: the old file keeps
// its place until the new one takes it in one step with its mode; a link's
// file is the one replaced and the link stays; a read-only file and a loop
// of links are refused before anything is written; a failed replace leaves
// the old file, and the folder is on the disk before the write counts.
TEST_F(SettingsFilesTest, AReplacedFileKeepsItsModeAndLinkAndNothingIsLost) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(WriteLevels("mode.vlv", "old"));
  fs::permissions(drive_.Host("mode.vlv"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(WriteLevels("mode.vlv", "new"));
  EXPECT_EQ(fs::status(drive_.Host("mode.vlv")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  fs::create_directory(drive_.Host("real"));
  ASSERT_TRUE(WriteLevels("real\\levels.vlv", "linked"));
  fs::create_symlink("real/levels.vlv", drive_.Host("link.vlv"));
  ASSERT_TRUE(WriteLevels("link.vlv", "through the link"));
  EXPECT_TRUE(fs::is_symlink(drive_.Host("link.vlv")));
  EXPECT_NE(drive_.ReadHostFile("real/levels.vlv").find("through the link"), std::string::npos);

  ASSERT_TRUE(WriteLevels("locked.vlv", "locked"));
  fs::permissions(drive_.Host("locked.vlv"), fs::perms::owner_read);
  fs::create_symlink("loop.vlv", drive_.Host("loop.vlv"));
  ASSERT_TRUE(WriteLevels("keep.vlv", "kept"));
  const std::string locked = drive_.ReadHostFile("locked.vlv"), kept = drive_.ReadHostFile("keep.vlv");
  const struct {
    const char* name;
    std::function<void()> inject;
    ErrorCode error;
    std::function<bool()> after;
  } refusals[] = {
      {"locked.vlv", [] {}, -44, [&] { return drive_.ReadHostFile("locked.vlv") == locked; }},
      {"loop.vlv", [] {}, kLinkLoopErr, [&] { return fs::is_symlink(drive_.Host("loop.vlv")); }},
      {"keep.vlv", [] { InjectMoveFault(ERROR_ACCESS_DENIED); }, -54,
       [&] { return drive_.ReadHostFile("keep.vlv") == kept; }},
      // The new file took the old one's place, but the folder is not known
      // to be on the disk: the write is not reported done.
      {"keep.vlv", [] { InjectFolderSyncFault(ERROR_NOT_READY); }, -36,
       [&] { return drive_.ReadHostFile("keep.vlv") != kept; }},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    RecordedFailureAlerts().clear();
    refusal.inject();
    EXPECT_FALSE(WriteLevels(refusal.name, "new settings"));
    ClearFileFaults();
    EXPECT_EQ(RecordedFailureAlerts().size(), 1u);
    if (!RecordedFailureAlerts().empty()) {
      EXPECT_EQ(RecordedFailureAlerts()[0].error, refusal.error);
    }
    EXPECT_TRUE(refusal.after());
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(drive_.Host())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"keep.vlv", "link.vlv", "locked.vlv", "loop.vlv", "mode.vlv", "real",
                                             "test.ini"}));
  fs::permissions(drive_.Host("locked.vlv"), fs::perms::owner_all);
}

TEST_F(SettingsFilesTest, ReadFailuresAreShownWithTheDefaultMessageButCancelIsNot) {
  drive_.WriteHostFile("short.vlv", "");
  Choose("short.vlv");
  EXPECT_FALSE(ReadSettingsFileOfType(kLevels, [](TStreamReader& reader) { reader.ReadLong(); }, kLoadMessage,
                                      nullptr));
  ASSERT_EQ(RecordedFailureAlerts().size(), 1u);
  EXPECT_EQ(RecordedFailureAlerts()[0].error, -39);

  RecordedFailureAlerts().clear();
  SetFileDialogScript([](FileDialogSession& session) { session.PressCancel(); });
  bool ran = false;
  EXPECT_FALSE(ReadSettingsFileOfType(kLevels, [&](TStreamReader&) { ran = true; }, kLoadMessage, nullptr));
  EXPECT_FALSE(WriteSettingsFile(74, CountedString("x"), kLevels, [&](TStreamWriter&) { ran = true; }, kLoadMessage));
  EXPECT_FALSE(ran);
  EXPECT_TRUE(RecordedFailureAlerts().empty());
}

TEST_F(SettingsFilesTest, TheUtilityUnitKeeps63Characters) {
  TUtilityPrefsUnit& unit = UtilityPrefsUnit();
  const std::string longText(80, 'u');
  const auto block = WrittenBytes([&](TStreamWriter& w) { w.WritePString(longText, 0); });
  ReadBytesWith(block, [&](TStreamReader& r) { unit.ReadBlock(&r); });
  EXPECT_EQ(unit.Text().Length(), 63);
  const auto written = WrittenBytes([&](TStreamWriter& w) { unit.WriteBlock(w); });
  EXPECT_EQ(written.size(), 64u);
  EXPECT_EQ(written[0], 63);
  unit.ReadBlock(nullptr);  // no block in the preferences file
  EXPECT_TRUE(unit.Text().IsEmpty());
}

}  // namespace
