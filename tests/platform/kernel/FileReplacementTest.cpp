// Whole files written in place of others: the old file stays whole until
// the new one is complete, links are followed, read-only files and loops of
// links refused, and only what ended runs of the program left is cleaned up.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/kernel/File.h"
#include "platform/kernel/FileFaultInjection.h"
#include "platform/kernel/FileReplacement.h"
#include "platform/kernel/TemporaryFiles.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/support/EndedRuns.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool Write(const std::string& path, const std::string& bytes) {
  return WriteWholeFile(path.c_str(), bytes.data(), bytes.size());
}

TEST(FileReplacement, ANewFileTakesTheOldOnesPlaceWithItsModeThroughItsLinks) {
  TempDrive d('Q');
  ASSERT_TRUE(Write(d.Path("new.ini"), "first"));
  EXPECT_EQ(d.ReadHostFile("new.ini"), "first");

  d.WriteHostFile("old.ini", "old");
  fs::permissions(d.Host("old.ini"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(Write(d.Path("old.ini"), "replaced"));
  EXPECT_EQ(d.ReadHostFile("old.ini"), "replaced");
  EXPECT_EQ(fs::status(d.Host("old.ini")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // Through a link: the linked file is replaced beside itself, the link stays.
  fs::create_directory(d.Host("real"));
  d.WriteHostFile("real/settings.ini", "linked");
  fs::create_symlink("real/settings.ini", d.Host("link.ini"));
  ASSERT_TRUE(Write(d.Path("link.ini"), "through the link"));
  EXPECT_TRUE(fs::is_symlink(d.Host("link.ini")));
  EXPECT_EQ(d.ReadHostFile("real/settings.ini"), "through the link");
  EXPECT_EQ(Entries(d.Host()), (std::vector<std::string>{"link.ini", "new.ini", "old.ini", "real"}));
  EXPECT_EQ(Entries(d.Host("real")), std::vector<std::string>{"settings.ini"});
}

// Nothing is written where it must not be, and nothing is left behind: a
// read-only file, a loop of links (whose place a file would take), a folder
// that is not there, a folder that takes no new files, a folder in the
// target's place.
TEST(FileReplacement, RefusesReadOnlyFilesLoopsAndMissingFoldersBeforeWriting) {
  TempDrive d('Q');
  d.WriteHostFile("locked.ini", "keep me");
  fs::permissions(d.Host("locked.ini"), fs::perms::owner_read);
  fs::create_symlink("loop-b.ini", d.Host("loop-a.ini"));
  fs::create_symlink("loop-a.ini", d.Host("loop-b.ini"));
  fs::create_symlink("self.ini", d.Host("self.ini"));
  fs::create_directory(d.Host("shut"));
  fs::permissions(d.Host("shut"), fs::perms::owner_read | fs::perms::owner_exec);
  fs::create_directory(d.Host("folder.ini"));
  const struct {
    const char* name;
    DWORD error;
  } cases[] = {
      {"locked.ini", ERROR_WRITE_PROTECT},
      {"loop-a.ini", ERROR_CANT_RESOLVE_FILENAME},
      {"self.ini", ERROR_CANT_RESOLVE_FILENAME},
      {"missing\\x.ini", ERROR_PATH_NOT_FOUND},
      {"shut\\x.ini", ERROR_CANNOT_MAKE},
      {"folder.ini", ERROR_DIRECTORY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_FALSE(Write(d.Path(c.name), "new"));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(d.ReadHostFile("locked.ini"), "keep me");
  EXPECT_TRUE(fs::is_symlink(d.Host("loop-a.ini")));
  EXPECT_TRUE(fs::is_symlink(d.Host("self.ini")));
  EXPECT_EQ(Entries(d.Host()), (std::vector<std::string>{"folder.ini", "locked.ini", "loop-a.ini", "loop-b.ini",
                                                          "self.ini", "shut"}));
  EXPECT_TRUE(fs::is_empty(d.Host("shut")));
  EXPECT_TRUE(fs::is_empty(d.Host("folder.ini")));
  fs::permissions(d.Host("locked.ini"), fs::perms::owner_all);
  fs::permissions(d.Host("shut"), fs::perms::owner_all);
}

// A failure at any step before the new file takes its place leaves the old
// file whole and no temporary file.
TEST(FileReplacement, AFailureAtAnyStepLeavesTheOldFileWhole) {
  TempDrive d('Q');
  const struct {
    const char* step;
    std::function<void()> inject;
  } faults[] = {
      {"write", [] { InjectWriteFault(ERROR_DISK_FULL); }},
      {"full volume", [] { InjectFullVolumeAfter(3); }},
      {"flush", [] { InjectFlushFault(ERROR_NOT_READY); }},
      {"close", [] { InjectCloseFault(ERROR_NOT_READY); }},
      {"move", [] { InjectMoveFault(ERROR_ACCESS_DENIED); }},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.step);
    d.WriteHostFile("a.ini", "the old settings");
    fault.inject();
    EXPECT_FALSE(Write(d.Path("a.ini"), "the new settings, longer"));
    ClearFileFaults();
    EXPECT_EQ(d.ReadHostFile("a.ini"), "the old settings");
    EXPECT_EQ(Entries(d.Host()), std::vector<std::string>{"a.ini"});
  }
}

// Two writers of one file each write their own temporary file: neither
// takes the other's.
TEST(FileReplacement, EachWriterHasATemporaryFileOfItsOwn) {
  TempDrive d('Q');
  FileReplacement first(d.Path("out.ppm")), second(d.Path("out.ppm"));
  ASSERT_TRUE(first.Started());
  ASSERT_TRUE(second.Started());
  EXPECT_EQ(Entries(d.Host()).size(), 2u);
  ASSERT_TRUE(second.Write("second", 6));
  ASSERT_TRUE(first.Write("first", 5));
  EXPECT_TRUE(second.Commit());
  EXPECT_TRUE(first.Commit());
  EXPECT_EQ(d.ReadHostFile("out.ppm"), "first");
  EXPECT_EQ(Entries(d.Host()), std::vector<std::string>{"out.ppm"});
}

// Several processes writing one settings file over and over at the same
// time (a running program and another start of it): every write succeeds,
// the file is always one writer's whole text, and no temporary file stays.
TEST(FileReplacement, WritersInSeveralProcessesNeverMeetInTheirTemporaryFiles) {
  TempDrive d('Q');
  const std::string target = d.Path("Lumicraft.ini");
  constexpr int kWriters = 4, kWrites = 40;
  const auto text = [](int writer) { return "[writer " + std::to_string(writer) + "]\r\n" + std::string(20000, char('a' + writer)); };
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      for (int i = 0; i < kWrites; ++i) failures += !Write(target, text(w));
      _exit(failures == 0 ? 0 : 1);
    }
    writers.push_back(pid);
  }
  for (pid_t pid : writers) {
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed to write";
  }
  const std::string last = d.ReadHostFile("Lumicraft.ini");
  bool whole = false;
  for (int w = 0; w < kWriters; ++w) whole = whole || last == text(w);
  EXPECT_TRUE(whole) << "the file is no writer's whole text";
  EXPECT_EQ(Entries(d.Host()), std::vector<std::string>{"Lumicraft.ini"});
}

// What a killed run left of a file's temporary goes with the next write of
// that file; a person's file of such a name, a running writer's file and
// another file's leftovers stay.
TEST(TemporaryFiles, OnlyLeftoversOfEndedRunsAreRemoved) {
  TempDrive d('Q');
  const std::string target = d.Path("a.ini");
  auto entry = [](const std::string& path) { return path.substr(path.rfind('\\') + 1); };
  const std::string abandoned = TemporaryNameBeside(target, 0), mine = TemporaryNameBeside(target, 1),
                    running = TemporaryNameBeside(target, 2), other = TemporaryNameBeside(d.Path("b.ini"), 0);
  ASSERT_TRUE(LeaveTemporaryFileOfEndedRun(abandoned, std::string(5000, 'x')));
  ASSERT_TRUE(LeaveTemporaryFileOfEndedRun(other, "b's leftover"));
  d.WriteHostFile(entry(mine), "a person's own file");
  HANDLE live = CreateOwnTemporaryFile(running.c_str(), GENERIC_WRITE);
  ASSERT_NE(live, INVALID_HANDLE_VALUE);
  CloseHandle(live);

  ASSERT_TRUE(Write(target, "settings"));
  std::vector<std::string> expected = {"a.ini", entry(mine), entry(running), entry(other)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(d.Host()), expected);
  EXPECT_EQ(d.ReadHostFile(entry(mine)), "a person's own file");
}

// A run killed as its new file was about to take the target's place leaves
// the target as it was and a marked temporary file, which the next write of
// the target removes; whether the target existed or not.
TEST(FileReplacement, AKillAtTheRenameLeavesATemporaryTheNextWriteRemoves) {
  for (const bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "replacing a file" : "a new file");
    TempDrive d('Q');
    const std::string target = d.Path("a.ini");
    if (existed) {
      ASSERT_TRUE(Write(target, "old"));
    }
    InEndedProcess([&] {
      InjectKillAtMove();
      return Write(target, std::string(5000, 'n'));
    });
    const std::vector<std::string> left = Entries(d.Host());
    ASSERT_EQ(left.size(), existed ? 2u : 1u);
    if (existed) {
      EXPECT_EQ(d.ReadHostFile("a.ini"), "old");
    }
    ASSERT_TRUE(Write(target, "newer"));
    EXPECT_EQ(Entries(d.Host()), std::vector<std::string>{"a.ini"});
    EXPECT_EQ(d.ReadHostFile("a.ini"), "newer");
  }
}

TEST(TemporaryFiles, ScratchFoldersOfEndedRunsAreRemoved) {
  TempDrive d('Q');
  const std::string ended = LeaveTemporaryFolderOfEndedRun(d.Host(), "kqconvert");
  ASSERT_FALSE(ended.empty());
  EXPECT_TRUE(fs::exists(ended + "/scratch"));
  const std::string running = CreateOwnTemporaryFolder(d.Host(), "kqconvert");
  const std::string otherTool = LeaveTemporaryFolderOfEndedRun(d.Host(), "kqother");
  fs::create_directory(d.Host("kqconvert-mine12"));
  d.WriteHostFile("kqconvert-mine12/photo.jpg", "a person's photo");

  RemoveAbandonedTemporaryFolders(d.Host(), "kqconvert");
  EXPECT_FALSE(fs::exists(ended));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_TRUE(fs::exists(otherTool));
  EXPECT_EQ(d.ReadHostFile("kqconvert-mine12/photo.jpg"), "a person's photo");
  // The running folder carries the sweep's name at once, and the hidden name
  // it was marked under is gone.
  EXPECT_EQ(fs::path(running).filename().string().rfind("kqconvert-", 0), 0u) << running;
  for (const auto& entry : fs::directory_iterator(d.Host()))
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

}  // namespace
