#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/FileFaultInjection.h"
#include "platform/kernel/Profile.h"
#include "tests/platform/kernel/TempDrive.h"

TEST(Profile, WritesReadsAndDeletesKeepingOtherLines) {
  TempDrive d('Q');
  d.WriteHostFile("p.ini", "; kept comment\r\n[Other]\r\nKey=other\r\n");
  std::string file = d.Path("p.ini");
  EXPECT_TRUE(WritePrivateProfileString("Lumicrafter 1.0", "FILE1", "C:\\a.kqd", file.c_str()));
  EXPECT_TRUE(WritePrivateProfileString("Lumicrafter 1.0", "Size", "  -12x", file.c_str()));
  char buffer[64];
  EXPECT_EQ(GetPrivateProfileString("lumicrafter 1.0", "file1", "def", buffer, sizeof buffer,
                                    file.c_str()),
            8u);
  EXPECT_STREQ(buffer, "C:\\a.kqd");
  EXPECT_EQ(int(GetPrivateProfileInt("Lumicrafter 1.0", "Size", 5, file.c_str())), -12);
  EXPECT_EQ(GetPrivateProfileInt("Lumicrafter 1.0", "FILE1", 5, file.c_str()), 5u);
  EXPECT_EQ(GetPrivateProfileString("Lumicrafter 1.0", "Missing", "def", buffer, 3, file.c_str()),
            2u);
  EXPECT_STREQ(buffer, "de");  // cut to the buffer

  EXPECT_TRUE(WritePrivateProfileString("Lumicrafter 1.0", "FILE1", nullptr, file.c_str()));
  EXPECT_EQ(GetPrivateProfileString("Lumicrafter 1.0", nullptr, "", buffer, sizeof buffer,
                                    file.c_str()),
            5u);
  EXPECT_STREQ(buffer, "Size");
  std::string text = d.ReadHostFile("p.ini");
  EXPECT_NE(text.find("; kept comment\r\n[Other]\r\nKey=other\r\n"), std::string::npos);
  EXPECT_EQ(text.find("FILE1"), std::string::npos);
}

TEST(Profile, WinIniLivesInTheWindowsFolder) {
  TempDrive d('Q');
  SetWindowsDirectory(d.Path("").c_str());
  EXPECT_TRUE(WriteProfileString("embedding", "Lumicrafter.Image.3", "x"));
  EXPECT_NE(d.ReadHostFile("WIN.INI").find("[embedding]"), std::string::npos);
  char folder[260];
  GetWindowsDirectory(folder, sizeof folder);
  EXPECT_STREQ(folder, "Q:\\");
  SetWindowsDirectory(nullptr);
}

// The file is written anew beside the old one and takes its place only when
// complete: a write that fails at any point (here the first write, as a kill
// at that moment would) leaves the old settings whole and nothing else, and
// a failure is said once, not at every write.
TEST(Profile, AFailedWriteLeavesTheOldFileWholeAndIsSaidOnce) {
  TempDrive d('Q');
  const std::string old = "[Lumicrafter 1.0]\r\nFILE1=C:\\a.kqd\r\n";
  d.WriteHostFile("kept.ini", old);
  const std::string file = d.Path("kept.ini");
  InjectWriteFault(ERROR_DISK_FULL);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(WritePrivateProfileString("Lumicrafter 1.0", "FILE2", "C:\\b.kqd", file.c_str()));
  EXPECT_FALSE(WritePrivateProfileString("Lumicrafter 1.0", "FILE3", "C:\\c.kqd", file.c_str()));
  const std::string said = testing::internal::GetCapturedStderr();
  ClearFileFaults();
  EXPECT_EQ(d.ReadHostFile("kept.ini"), old);
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(d.Host())) count += entry.is_regular_file();
  EXPECT_EQ(count, 1u);
  EXPECT_NE(said.find("kept.ini: the disk is full"), std::string::npos) << said;
  EXPECT_EQ(said.find("kept.ini", said.find("kept.ini") + 1), std::string::npos) << said;
  // Once the disk has room again, the next write takes.
  EXPECT_TRUE(WritePrivateProfileString("Lumicrafter 1.0", "FILE2", "C:\\b.kqd", file.c_str()));
  EXPECT_NE(d.ReadHostFile("kept.ini").find("FILE2=C:\\b.kqd"), std::string::npos);
}

// The program stores some values at every start; a write that leaves the
// file's bytes as they are neither writes nor replaces it (the armed fault
// is not met, the file is the same file), while a changed value is written.
TEST(Profile, AWriteThatChangesNothingLeavesTheFileAlone) {
  TempDrive d('Q');
  const std::string text = "[Lumicrafter 1.0]\r\nPhysicalRam=64\r\n";
  d.WriteHostFile("same.ini", text);
  const std::string file = d.Path("same.ini");
  struct stat before {}, after {};
  ASSERT_EQ(::stat(d.Host("same.ini").c_str(), &before), 0);
  InjectWriteFault(ERROR_DISK_FULL);
  EXPECT_TRUE(WritePrivateProfileString("Lumicrafter 1.0", "PhysicalRam", "64", file.c_str()));
  EXPECT_TRUE(WritePrivateProfileString("Lumicrafter 1.0", "Missing", nullptr, file.c_str()));
  ClearFileFaults();
  ASSERT_EQ(::stat(d.Host("same.ini").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(d.ReadHostFile("same.ini"), text);
  // The same lines with other line ends are written in the file's own form.
  d.WriteHostFile("same.ini", "[Lumicrafter 1.0]\nPhysicalRam=64\n");
  EXPECT_TRUE(WritePrivateProfileString("Lumicrafter 1.0", "PhysicalRam", "64", file.c_str()));
  EXPECT_EQ(d.ReadHostFile("same.ini"), text);
  EXPECT_TRUE(WritePrivateProfileString("Lumicrafter 1.0", "PhysicalRam", "65", file.c_str()));
  EXPECT_EQ(d.ReadHostFile("same.ini"), "[Lumicrafter 1.0]\r\nPhysicalRam=65\r\n");
  // A folder where the file should be reads as no settings and takes none.
  std::filesystem::create_directory(d.Host("folder.ini"));
  char value[16];
  EXPECT_EQ(GetPrivateProfileString("Lumicrafter 1.0", "Key", "def", value, sizeof value, d.Path("folder.ini").c_str()),
            3u);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(WritePrivateProfileString("Lumicrafter 1.0", "Key", "", d.Path("folder.ini").c_str()));
  testing::internal::GetCapturedStderr();
}
