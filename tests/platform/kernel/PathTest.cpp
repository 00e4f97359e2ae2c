#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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
