#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "framework/prefs/PreferencesFile.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/FileFaultInjection.h"
#include "platform/kernel/Path.h"
#include "tests/support/EndedRuns.h"
#include "tests/support/FailureTesting.h"

namespace {

// A unit that keeps a number and a short text.
class NumberUnit : public TPrefsUnit {
 public:
  NumberUnit(const char (&key)[5], int16_t version, int32_t defaultValue)
      : TPrefsUnit(FourCC(key), version), defaultValue_(defaultValue) {}
  void ReadBlock(TStreamReader* reader) override {
    if (reader == nullptr) {
      value = defaultValue_;
      readDefaults = true;
      return;
    }
    value = reader->ReadLong();
    readDefaults = false;
  }
  void WriteBlock(TStreamWriter& writer) override {
    writer.WriteLong(value);
    writer.WriteByte(7);  // an odd length, so the next block needs padding
  }
  void FinishRun() override { ++finished; }
  int32_t value = 0;
  bool readDefaults = false;
  int finished = 0;

 private:
  int32_t defaultValue_;
};

// A unit that reads more than it wrote.
class GreedyUnit : public NumberUnit {
 public:
  using NumberUnit::NumberUnit;
  void ReadBlock(TStreamReader* reader) override {
    NumberUnit::ReadBlock(reader);
    if (reader != nullptr) reader->ReadLong();
  }
};

// A unit whose block holds a value it refuses (a colour of no known space,
// a setting out of range), or whose reading runs out of memory.
class RefusingUnit : public NumberUnit {
 public:
  RefusingUnit(const char (&key)[5], ErrorCode refusal) : NumberUnit(key, 1, -9), refusal_(refusal) {}
  void ReadBlock(TStreamReader* reader) override {
    NumberUnit::ReadBlock(reader);
    if (reader != nullptr) RaiseFailure(refusal_, 0);
  }

 private:
  ErrorCode refusal_;
};

class PreferencesFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("lumi-prefs-" + std::to_string(::getpid()) + "-" +
           testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    hostPath = (dir / "Prefs").string();
    SetPreferencesFilePath(HostPathToProgram(hostPath));
  }
  void TearDown() override {
    SetPreferencesFilePath("");
    std::filesystem::remove_all(dir);
  }
  void Reset(std::initializer_list<TPrefsUnit*> units) {
    for (TPrefsUnit* u : units) ResetPrefsUnitRunState(u);
  }
  ErrorCode Load() {
    ErrorCode result = 0;
    CaughtFailure caught = CatchAnyFailure([&] { result = LoadPreferences(); });
    EXPECT_FALSE(caught.raised) << caught.error;
    return result;
  }
  std::vector<uint8_t> FileBytes() {
    std::ifstream in(hostPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void WriteBytes(const std::vector<uint8_t>& bytes) {
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::filesystem::path dir;
  std::string hostPath;
};

TEST_F(PreferencesFileTest, WrittenFileHasTheLayoutAnIndependentReaderExpects) {
  NumberUnit a("aaaa", 3, 1), b("bbbb", 5, 2), c("cccc", 1, 3);
  TInitTermPrefsUnit blank(kNoFourCC, 1, "blank-for-test");
  EXPECT_EQ(Load(), 0);
  EXPECT_TRUE(a.readDefaults && b.readDefaults && c.readDefaults);
  EXPECT_TRUE(blank.IsInitialised());
  a.value = 100;
  b.value = 200;
  c.value = 300;
  SavePreferencesFile();
  EXPECT_EQ(a.finished, 1);
  EXPECT_FALSE(std::filesystem::exists(hostPath + ".new"));

  std::vector<uint8_t> bytes = FileBytes();
  ASSERT_GE(bytes.size(), 9u + 14 * 3);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "winL");
  EXPECT_EQ(bytes[4], 0);
  EXPECT_EQ(bytes[5], 24);
  EXPECT_EQ(bytes[6], 1);

  std::string script = std::string(LUMI_SOURCE_DIR) + "/tests/framework/prefs/tools/read_prefs.py";
  std::string command = "python3 " + script + " '" + hostPath + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char line[256];
  while (fgets(line, sizeof line, pipe) != nullptr) out += line;
  EXPECT_EQ(pclose(pipe), 0) << out;
  // Newest unit first, as the list of all units runs; the blank unit is left out.
  EXPECT_NE(out.find("cccc 1 "), std::string::npos) << out;
  EXPECT_NE(out.find("bbbb 5 "), std::string::npos) << out;
  EXPECT_NE(out.find("aaaa 3 "), std::string::npos) << out;
  EXPECT_LT(out.find("cccc"), out.find("aaaa"));

  // A second run reads the values back.
  Reset({&a, &b, &c});
  a.value = b.value = c.value = 0;
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(a.value, 100);
  EXPECT_EQ(b.value, 200);
  EXPECT_EQ(c.value, 300);
  TerminateAllPrefsUnits();
  EXPECT_FALSE(blank.IsInitialised());
}

// A second save in the same run writes every block again: a unit written by
// the first must not keep its old place in the index, where the next unit's
// block now lies.
TEST_F(PreferencesFileTest, ASecondSaveInOneRunWritesTheSameFile) {
  NumberUnit a("aaaa", 3, 1), b("bbbb", 5, 2);
  EXPECT_EQ(Load(), 0);
  a.value = 7;
  b.value = 9;
  SavePreferencesFile();
  const std::vector<uint8_t> first = FileBytes();
  SavePreferencesFile();
  EXPECT_EQ(FileBytes(), first);
  Reset({&a, &b});
  a.value = b.value = 0;
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(a.value, 7);
  EXPECT_EQ(b.value, 9);
}

TEST_F(PreferencesFileTest, UnknownKeysAndOtherVersionsAreHandledPerUnit) {
  {
    NumberUnit gone("gone", 1, 0), a("aaaa", 1, 0), b("bbbb", 2, 0);
    Load();
    gone.value = 9;
    a.value = 11;
    b.value = 22;
    SavePreferencesFile();
  }
  NumberUnit a("aaaa", 1, -1), b("bbbb", 3, -2);  // "gone" no longer exists; b changed version
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(a.value, 11);
  EXPECT_TRUE(b.readDefaults);
  EXPECT_EQ(b.value, -2);
}

TEST_F(PreferencesFileTest, DamagedFilesGiveDefaultsNeverACrash) {
  std::vector<uint8_t> good;
  {
    NumberUnit a("aaaa", 1, 0), b("bbbb", 1, 0);
    Load();
    a.value = 5;
    b.value = 6;
    SavePreferencesFile();
    good = FileBytes();
  }
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    ErrorCode expected;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, 0});
  cases.push_back({"header only", {good.begin(), good.begin() + 7}, 0});
  cases.push_back({"truncated blocks", {good.begin(), good.end() - 6}, kPreferencesDeletedError});
  std::vector<uint8_t> wrongSignature = good;
  wrongSignature[0] = 'X';
  cases.push_back({"wrong signature", wrongSignature, 0});
  std::vector<uint8_t> wrongVersion = good;
  wrongVersion[5] = 23;
  cases.push_back({"wrong version", wrongVersion, 0});
  std::vector<uint8_t> hugeCount = good;
  hugeCount[7] = hugeCount[8] = 0xFF;
  cases.push_back({"index count past the end", hugeCount, 0});
  for (const Case& c : cases) {
    WriteBytes(c.bytes);
    NumberUnit a("aaaa", 1, 41), b("bbbb", 1, 42);
    EXPECT_EQ(Load(), c.expected) << c.what;
    EXPECT_TRUE(a.value == 5 || a.value == 41) << c.what;
    EXPECT_TRUE(b.value == 6 || b.value == 42) << c.what;
  }
}

TEST_F(PreferencesFileTest, UnitReadingPastItsBlockGetsDefaultsAndOthersStillLoad) {
  {
    NumberUnit a("aaaa", 1, 0), greedy("grdy", 1, 0), c("cccc", 1, 0);
    Load();
    a.value = 1;
    greedy.value = 2;
    c.value = 3;
    SavePreferencesFile();
  }
  NumberUnit a("aaaa", 1, -1);
  GreedyUnit greedy("grdy", 1, -2);
  NumberUnit c("cccc", 1, -3);
  EXPECT_EQ(Load(), kPreferencesDeletedError);
  EXPECT_EQ(a.value, 1);
  EXPECT_EQ(greedy.value, -2);
  EXPECT_EQ(c.value, 3);
  EXPECT_FALSE(std::filesystem::exists(hostPath));  // the damaged file is gone
}

// A block a unit refuses is a damaged block: the unit takes its defaults,
// the others load, and the file goes, so that the next start is not stopped
// by the same block again. Running out of memory is no damage: it passes on.
TEST_F(PreferencesFileTest, ABlockAUnitRefusesGivesItsDefaultsAndTheFileGoes) {
  for (ErrorCode refusal : {ErrorCode(uint16_t(40466)), ErrorCode(uint16_t(39916)), kMemFullErr}) {
    SCOPED_TRACE(refusal);
    {
      NumberUnit a("aaaa", 1, 0), r("rfse", 1, 0);
      Reset({&a, &r});
      Load();
      a.value = 1;
      r.value = 2;
      SavePreferencesFile();
    }
    NumberUnit a("aaaa", 1, -1);
    RefusingUnit r("rfse", refusal);
    ErrorCode result = 0;
    const CaughtFailure caught = CatchAnyFailure([&] { result = LoadPreferences(); });
    if (refusal == kMemFullErr) {
      EXPECT_TRUE(caught.raised);
      EXPECT_EQ(caught.error, kMemFullErr);
      EXPECT_TRUE(std::filesystem::exists(hostPath));
      std::filesystem::remove(hostPath);
      continue;
    }
    EXPECT_FALSE(caught.raised) << caught.error;
    EXPECT_EQ(result, kPreferencesDeletedError);
    EXPECT_EQ(a.value, 1);
    EXPECT_EQ(r.value, -9);
    EXPECT_FALSE(std::filesystem::exists(hostPath));
  }
}

TEST_F(PreferencesFileTest, HiddenMainWindowKeepsThePreviousFile) {
  NumberUnit a("aaaa", 1, 0);
  Load();
  a.value = 1;
  SavePreferencesFile();
  std::vector<uint8_t> before = FileBytes();
  ResetPrefsUnitRunState(&a);
  GetPreferencesServices().mainWindowVisible = [] { return false; };
  a.value = 2;
  SavePreferencesFile();
  GetPreferencesServices().mainWindowVisible = nullptr;
  EXPECT_EQ(FileBytes(), before);
  EXPECT_EQ(a.finished, 2);
}

// A save that fails at any step loses nothing: the old file stays whole
// until the new one is complete and takes its place in one step, and
// nothing of the failed save is left beside it. A run killed at that step
// leaves the old file and a temporary one, which the next save removes.
TEST_F(PreferencesFileTest, AFailedSaveKeepsTheOldFileOrTheNewOne) {
  NumberUnit a("aaaa", 1, 0);
  Load();
  a.value = 1;
  SavePreferencesFile();
  const std::vector<uint8_t> first = FileBytes();
  ASSERT_FALSE(first.empty());
  auto entries = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    return names;
  };

  const struct {
    const char* name;
    std::function<void()> inject;
  } faults[] = {
      {"a full disk", [] { InjectFullVolumeAfter(3); }},
      {"a failing write", [] { InjectWriteFault(ERROR_NOT_READY); }},
      {"a failing flush", [] { InjectFlushFault(ERROR_NOT_READY); }},
      {"a refused rename", [] { InjectMoveFault(ERROR_ACCESS_DENIED); }},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.name);
    Reset({&a});
    a.value = 2;
    fault.inject();
    SavePreferencesFile();
    ClearFileFaults();
    EXPECT_EQ(FileBytes(), first);
    EXPECT_EQ(entries(), std::vector<std::string>{"Prefs"});
  }

  Reset({&a});
  a.value = 3;
  InEndedProcess([&] {
    InjectKillAtMove();
    SavePreferencesFile();
    return true;
  });
  EXPECT_EQ(FileBytes(), first);
  EXPECT_EQ(entries().size(), 2u);
  SavePreferencesFile();
  EXPECT_EQ(entries(), std::vector<std::string>{"Prefs"});
  Reset({&a});
  a.value = 0;
  Load();
  EXPECT_EQ(a.value, 3);
  EXPECT_FALSE(a.readDefaults);
}

// A file left by an earlier version's save that stopped after the old file
// had gone is taken by the next load.
TEST_F(PreferencesFileTest, ANewFileLeftWithoutTheOldOneIsTaken) {
  NumberUnit a("aaaa", 1, 0);
  Load();
  a.value = 4;
  SavePreferencesFile();
  std::filesystem::rename(hostPath, hostPath + ".new");
  Reset({&a});
  a.value = 0;
  Load();
  EXPECT_EQ(a.value, 4);
  EXPECT_TRUE(std::filesystem::exists(hostPath));
}

}  // namespace
