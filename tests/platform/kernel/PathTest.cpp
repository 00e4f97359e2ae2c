#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/kernel/CodePage.h"
#include "platform/kernel/Drive.h"
#include "platform/kernel/File.h"
#include "platform/kernel/Path.h"
#include "tests/platform/kernel/TempDrive.h"

TEST(Path, NormalizesWithoutLeavingTheDrive) {
  struct Case {
    const char* in;
    const char* out;  // null: refused
  } cases[] = {
      {"C:\\a\\b\\..\\c", "C:\\a\\c"},
      {"C:\\..\\..\\etc\\passwd", "C:\\etc\\passwd"},
      {"c:/x/./y/", "C:\\x\\y"},
      {"D:\\", "D:\\"},
      {"\\\\server\\share\\f", nullptr},
      {"C:\\a:b", nullptr},
      {"C:\\a\tb", nullptr},
  };
  for (const auto& c : cases) {
    auto out = NormalizeProgramPath(c.in);
    if (c.out == nullptr) {
      EXPECT_FALSE(out) << c.in;
    } else {
      ASSERT_TRUE(out) << c.in;
      EXPECT_EQ(*out, c.out) << c.in;
    }
  }
}

TEST(Path, MapsDrivesBothWays) {
  TempDrive d('Q');
  EXPECT_EQ(*ProgramPathToHost("Q:\\sub\\file.txt"), d.Host("sub/file.txt"));
  EXPECT_EQ(HostPathToProgram(d.Host("sub/file.txt")), "Q:\\sub\\file.txt");
  EXPECT_EQ(HostPathToProgram("/usr/share"), "Z:\\usr\\share");
  EXPECT_EQ(*ProgramPathToHost("Z:\\usr\\share"), "/usr/share");
  EXPECT_FALSE(ProgramPathToHost("K:\\unmapped"));
}

TEST(Path, ConvertsWindows1252AtTheEdge) {
  std::string inside = "caf\xE9 \x80 \x93";  // é, euro sign, left double quote
  std::string outside = Cp1252ToUtf8(inside);
  EXPECT_EQ(outside, "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9C");
  EXPECT_EQ(Utf8ToCp1252(outside), inside);
  EXPECT_EQ(Utf8ToCp1252("\xE4\xB8\xAD"), "?");       // not in Windows-1252
  EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");              // cut short
}

TEST(Path, InvalidUtf8NeverBecomesPathSyntax) {
  const struct {
    const char* outside;
    const char* inside;
  } cases[] = {
      {"\xC0\xAF", "?"},                  // overlong '/'
      {"\xC0\xAE\xC0\xAE", "??"},         // overlong ".."
      {"\xC0\x80", "?"},                  // overlong zero
      {"\xE0\x80\xAF", "?"},             // overlong '/' in three bytes
      {"\xF0\x80\x80\xAE", "?"},         // overlong '.' in four bytes
      {"\xC1\x9C", "?"},                  // overlong '\\'
      {"\xED\xA0\x80", "?"},             // a surrogate
      {"\xF4\x90\x80\x80", "?"},         // past U+10FFFF
      {"\xC2\xA0\xE0\xA0\x80", "\xA0?"},  // the smallest of each length are characters
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToCp1252(c.outside), c.inside) << c.inside;
  // A listed host name stays one name, the same bytes.
  const std::string odd = "/tmp/a\xC0\xAF\xC0\xAE\xC0\xAE\xC0\xAF" "b";
  EXPECT_EQ(HostPathToProgram(odd), "Z:\\tmp\\a\xC0\xAF\xC0\xAE\xC0\xAE\xC0\xAF" "b");
  EXPECT_EQ(*ProgramPathToHost(HostPathToProgram(odd)), odd);
}

// Every host name has a program name of its own and comes back to itself:
// names of letters Windows-1252 lacks (which all became '?' once) stay apart,
// as do bytes that are no UTF-8 at all.
TEST(Path, HostNamesPassByteForByteBothWays) {
  const std::string names[] = {"/tmp/\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE.tif",  // фото
                               "/tmp/\xD1\x81\xD0\xBE\xD0\xB2\xD0\xB0.tif",  // сова
                               "/tmp/caf\xC3\xA9.jpg", "/tmp/caf\xE9.jpg", "/tmp/\xE4\xB8\xAD photo.jpg"};
  std::vector<std::string> inside;
  for (const std::string& host : names) {
    inside.push_back(HostPathToProgram(host));
    EXPECT_EQ(*ProgramPathToHost(inside.back()), host);
  }
  EXPECT_EQ(inside[0], "Z:\\tmp\\\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE.tif");
  std::sort(inside.begin(), inside.end());
  EXPECT_EQ(std::unique(inside.begin(), inside.end()), inside.end());
}

TEST(Path, SplitsLikeTheRunTime) {
  std::string drive, folder, name, extension;
  SplitPath("C:\\dir\\sub\\photo.final.jpg", &drive, &folder, &name, &extension);
  EXPECT_EQ(drive, "C:");
  EXPECT_EQ(folder, "\\dir\\sub\\");
  EXPECT_EQ(name, "photo.final");
  EXPECT_EQ(extension, ".jpg");
}

TEST(Path, EnvironmentPathsAppearInProgramForm) {
  SetEnvironmentVariable("LUMI_TEST_VALUE", nullptr);
  char buffer[MAX_PATH];
  EXPECT_EQ(GetEnvironmentVariable("LUMI_TEST_VALUE", buffer, sizeof buffer), 0u);
  setenv("LUMI_TEST_HOST", "/var/tmp", 1);
  ASSERT_GT(GetEnvironmentVariable("LUMI_TEST_HOST", buffer, sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "Z:\\var\\tmp");
  SetEnvironmentVariable("LUMI_TEST_HOST", "E:\\temp");
  GetEnvironmentVariable("LUMI_TEST_HOST", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "E:\\temp");
}

// A Linux name may hold every byte but '/' and NUL; inside, ':' and '\' are
// the drive and folder separators. Each name has a program name of its own
// that holds none of the bytes program paths give a meaning, is its own
// normal form, and comes back to the same bytes; a person is shown it as it
// is on disk.
TEST(Path, EveryByteALinuxNameMayHoldGoesInAndComesBack) {
  std::string everyByte;
  for (int b = 1; b < 256; ++b)
    if (b != '/') everyByte += char(b);
  const std::string names[] = {"Screenshot from 2026-12-17 10:23:45.png",
                               "back\\slash.png",
                               "tab\there\nand a line.png",
                               "a*b?c\"d<e>f|g.jpg",
                               "\xEF\x80\xBA",              // the character a ':' becomes, itself
                               "\xEF\x80\x80\xEF\x80\xBA",  // and behind the escape
                               "cut \xEF\x80",
                               everyByte};
  std::string reserved = ":\\*?\"<>|";
  for (char c = 1; c < 0x20; ++c) reserved += c;
  std::vector<std::string> inside;
  for (const std::string& name : names) {
    const std::string host = "/tmp/" + name;
    const std::string program = HostPathToProgram(host);
    SCOPED_TRACE(program);
    const std::string part = program.substr(std::string("Z:\\tmp\\").size());
    EXPECT_EQ(part.find_first_of(reserved), std::string::npos);
    EXPECT_EQ(NormalizeProgramPath(program).value_or(""), program);
    EXPECT_EQ(ProgramPathToHost(program).value_or(""), host);
    inside.push_back(program);
  }
  EXPECT_EQ(ProgramTextToUtf8(inside[0]), "Z:\\tmp\\Screenshot from 2026-12-17 10:23:45.png");
  EXPECT_EQ(ProgramTextToUtf8(inside[1]), "Z:\\tmp\\back\\slash.png");
  std::sort(inside.begin(), inside.end());
  EXPECT_EQ(std::unique(inside.begin(), inside.end()), inside.end());
  // Program names that no Linux name gives are no names.
  for (const char* bad : {"Z:\\tmp\\a*b", "Z:\\tmp\\a?b", "Z:\\tmp\\a|b", "Z:\\tmp\\\xEF\x80\x80", "Z:\\tmp\\\xEF\x80\x80x"})
    EXPECT_FALSE(ProgramPathToHost(bad)) << bad;
}

// The file calls take such names: a folder lists them, and they open, read
// and are made under their own bytes.
TEST(Path, FilesWithSuchNamesAreListedOpenedAndMade) {
  TempDrive d('Q');
  const std::string names[] = {"10:23:45.png", "a\\b", "tab\t.jpg", "what?.tif", "whatX.tif"};
  for (const std::string& name : names) d.WriteHostFile(name, "bytes of " + name);
  std::vector<std::string> listed;
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile(d.Path("*").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  do {
    listed.push_back(data.cFileName);
  } while (FindNextFile(find, &data));
  FindClose(find);
  ASSERT_EQ(listed.size(), 5u);
  for (const std::string& name : listed) {
    const std::optional<std::string> host = ProgramPathToHost(d.Path(name));
    ASSERT_TRUE(host) << name;
    const std::string onDisk = host->substr(host->rfind('/') + 1);
    HANDLE file = CreateFile(d.Path(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << onDisk;
    char buffer[64] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "bytes of " + onDisk);
    CloseHandle(file);
    // "what?.tif" as a pattern would match more; as a name it is one file.
    WIN32_FIND_DATA one;
    HANDLE exact = FindFirstFile(d.Path(name).c_str(), &one);
    ASSERT_NE(exact, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::string(one.cFileName), name);
    EXPECT_FALSE(FindNextFile(exact, &one));
    FindClose(exact);
  }
  const std::string made = HostPathToProgram(d.Host("new 12:00.png"));
  HANDLE file = CreateFile(made.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_TRUE(std::filesystem::exists(d.Host("new 12:00.png")));
}

// Command-line arguments: a host path, absolute or relative to the current
// folder when it names something, comes in as a program path with its name
// kept; switches and other text stay as they are.
TEST(Path, CommandLineArgumentsThatNameFilesBecomeProgramPaths) {
  TempDrive d('Q');
  d.WriteHostFile("10:23.png", "x");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(d.Host());
  EXPECT_EQ(HostArgumentToProgram("10:23.png"), HostPathToProgram(d.Host("10:23.png")));
  EXPECT_EQ(HostArgumentToProgram(d.Host("10:23.png")), HostPathToProgram(d.Host("10:23.png")));
  EXPECT_EQ(ProgramPathToHost(HostArgumentToProgram("10:23.png")).value_or(""), d.Host("10:23.png"));
  EXPECT_EQ(HostArgumentToProgram("-t"), "-t");
  EXPECT_EQ(HostArgumentToProgram("missing.png"), "missing.png");
  std::filesystem::current_path(before);
}
