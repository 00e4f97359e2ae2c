// Splitting paths and their parts.
#include <gtest/gtest.h>

#include <string>

#include "appframe/AppFrameGlobals.h"
#include "appframe/AppFramePaths.h"

namespace {

// Checks the path helpers on literal strings: splitting, numbered parts, trailing backslashes,
// drive numbers and files that do not exist. The second test hands one output string from call to
// call and sets a program-wide flag around a single one of them.
TEST(AppFramePathsTest, SplitPathFindsDriveFolderNameAndExtension) {
  const struct {
    const char* path;
    const char *drive, *folder, *name, *extension;
  } cases[] = {
      {"C:\\photos\\cat.jpg", "C:", "\\photos\\", "cat", ".jpg"},
      {"C:\\photos\\.profile", "C:", "\\photos\\", ".profile", ""},
      {"a.b.tif", "", "", "a.b", ".tif"},
      {"dir/sub\\name", "", "dir/sub\\", "name", ""},
      {"D:", "D:", "", "", ""},
  };
  for (const auto& c : cases) {
    std::string drive, folder, name, extension;
    SplitPath(c.path, &drive, &folder, &name, &extension);
    EXPECT_EQ(drive, c.drive) << c.path;
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(extension, c.extension) << c.path;
  }
}

TEST(AppFramePathsTest, PartsBackslashesAndDriveNumbers) {
  std::string out;
  // Starts as true so that the false expected below must have been written by the call.
  bool cut = true;
  // Part 3 is drive and folder without the closing backslash, 2 + 7 = 9 characters.
  EXPECT_EQ(GetPathPart("C:\\photos\\cat.jpg", out, 3, &cut), 9u);
  EXPECT_EQ(out, "C:\\photos");
  EXPECT_FALSE(cut);
  GetPathPart("C:\\photos\\", out, 5, nullptr);
  EXPECT_EQ(out, "photos");
  GetPathPart("C:\\", out, 3, nullptr);
  EXPECT_EQ(out, "C:");
  std::string root = "C:\\";
  StripTrailingBackslash(root, true);
  EXPECT_EQ(root, "C:\\");
  // False gives up even the root's backslash; the two appends that follow then add just one.
  StripTrailingBackslash(root, false);
  EXPECT_EQ(root, "C:");
  AppendBackslash(root);
  AppendBackslash(root);
  EXPECT_EQ(root, "C:\\");
  EXPECT_EQ(DriveLetterToNumber('c'), 3);
  EXPECT_EQ(DriveNumberToLetter(26), 'Z');

  // Win32s keeps names to 8 characters and says when it cut one.
  AppFrameState().win32s = true;
  GetPathPart("C:\\long file name.jpg", out, 6, &cut);
  // Cleared before the checks, because the flag is shared state that later path calls read.
  AppFrameState().win32s = false;
  EXPECT_EQ(out, "long fil");
  EXPECT_TRUE(cut);
}

TEST(AppFramePathsTest, MissingFilesAnswerMinusOne) {
  EXPECT_EQ(GetFileSizeByName("Z:\\no\\such\\file"), -1);
  EXPECT_EQ(GetFileModificationTime("Z:\\no\\such\\file"), -1);
  EXPECT_FALSE(FileExists("Z:\\tmp"));  // a folder is no file
}

}  // namespace
