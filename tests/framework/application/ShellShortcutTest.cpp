// Following a ".lnk" shortcut to its target, and what the command line makes
// of a shortcut that cannot be followed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devtools/fuzz/shelllink/ShellLinkBytes.h"
#include "framework/application/ApplicationCommandLine.h"
#include "framework/application/ShellShortcut.h"
#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/Path.h"
#include "tests/platform/kernel/TempDrive.h"

namespace {

// Takes a whole shortcut, one cut to half its bytes, one without a local path, a missing file and
// an overlong path through the resolver, then passes some of them to the command-line helper.
TEST(ShellShortcutTest, ResolvesTargetsAndReportsFailuresThroughTheResult) {
  TempDrive drive('S');
  const std::vector<uint8_t> good = MakeShellLinkBytes(ShellLinkLayout{});
  drive.WriteHostFile("beach.lnk", std::string(good.begin(), good.end()));
  drive.WriteHostFile("broken.lnk", std::string(good.begin(), good.begin() + good.size() / 2));
  ShellLinkLayout network;
  network.localPath = false;
  const std::vector<uint8_t> remote = MakeShellLinkBytes(network);
  drive.WriteHostFile("remote.LNK", std::string(remote.begin(), remote.end()));

  // Starts with other text to show that the target is replaced. A later failure must also clear
  // it, or the caller would be left with the previous shortcut's path.
  std::string target = "stale";
  EXPECT_EQ(ResolveShellShortcut(drive.Path("beach.lnk"), target), S_OK);
  EXPECT_EQ(target, "C:\\Pictures\\Holiday\\beach.jpg");
  EXPECT_EQ(ResolveShellShortcut(drive.Path("broken.lnk"), target), E_FAIL);
  EXPECT_EQ(target, "");
  EXPECT_EQ(ResolveShellShortcut(drive.Path("missing.lnk"), target), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // S_FALSE counts as success in COM, so a caller that tests only for failure must also check for
  // an empty target.
  EXPECT_EQ(ResolveShellShortcut(drive.Path("remote.LNK"), target), S_FALSE);  // no local path
  EXPECT_EQ(target, "");
  // 304 characters of file name exceed the usual Windows limit of 260 for a path.
  EXPECT_EQ(ResolveShellShortcut(drive.Path(std::string(300, 'x') + ".lnk"), target), E_INVALIDARG);

  // The command line: only the extension (in either case) makes a shortcut.
  EXPECT_EQ(ResolveShortcutPath(drive.Path("beach.lnk")), "C:\\Pictures\\Holiday\\beach.jpg");
  // The helper returns no code, so an empty path is how it reports a shortcut that gives nothing
  // to open.
  EXPECT_EQ(ResolveShortcutPath(drive.Path("broken.lnk")), "");
  EXPECT_EQ(ResolveShortcutPath(drive.Path("remote.LNK")), "");
  EXPECT_EQ(ResolveShortcutPath("C:\\links.lnk\\beach.jpg"), "C:\\links.lnk\\beach.jpg");
  EXPECT_EQ(ResolveShortcutPath("C:\\beach.jpg"), "C:\\beach.jpg");
}

}  // namespace
