// Reading the target of a shell-link file: well-formed links, links without a
// local path, and damaged ones, which fail without touching bytes outside
// the file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "devtools/fuzz/shelllink/ShellLinkBytes.h"
#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/Path.h"
#include "platform/shell32/ShellLink.h"
#include "tests/platform/kernel/TempDrive.h"

namespace {

// Reads from an exact-size heap copy, so that the sanitizer sees any read
// past the end.
HRESULT ReadTarget(const std::vector<uint8_t>& bytes, std::string& target) {
  std::vector<uint8_t> copy(bytes);
  return ReadShellLinkTarget(copy.empty() ? nullptr : copy.data(), copy.size(), target);
}

// The header takes 0x4C bytes; an item-id list adds a two-byte size word and its items, so an
// empty list still moves the link information to 0x4E.
size_t LinkInfoStart(const ShellLinkLayout& layout) { return 0x4C + (layout.idList ? 2 + layout.idListSize : 0); }

// The layouts vary the default link. S_OK comes with a target, while S_FALSE marks a well-formed
// link that has no local path to give.
TEST(ShellLinkTest, WellFormedLinksAnswerTheirLocalPath) {
  struct Case {
    const char* name;
    ShellLinkLayout layout;
    HRESULT result;
    std::string target;
  };
  ShellLinkLayout plain;
  ShellLinkLayout noIdList;
  noIdList.idList = false;
  ShellLinkLayout emptyIdList;
  emptyIdList.idListSize = 0;
  ShellLinkLayout dotted;
  // Cancelling old with the two dots and raising the drive letter gives the plain link's path; the
  // file name comes from the default suffix.
  dotted.basePath = "c:\\Pictures\\old\\..\\Holiday";
  ShellLinkLayout network;
  network.localPath = false;
  ShellLinkLayout noInfo;
  noInfo.linkInfo = false;
  ShellLinkLayout emptyPath;
  // The target is base path and suffix joined, so both have to be empty.
  emptyPath.basePath = "";
  emptyPath.suffix = "";
  const Case cases[] = {
      {"plain", plain, S_OK, "C:\\Pictures\\Holiday\\beach.jpg"},
      {"no item-id list", noIdList, S_OK, "C:\\Pictures\\Holiday\\beach.jpg"},
      {"empty item-id list", emptyIdList, S_OK, "C:\\Pictures\\Holiday\\beach.jpg"},
      {"dotted path made normal", dotted, S_OK, "C:\\Pictures\\Holiday\\beach.jpg"},
      {"network only", network, S_FALSE, ""},
      {"no link information", noInfo, S_FALSE, ""},
      {"empty path", emptyPath, S_FALSE, ""},
  };
  for (const Case& c : cases) {
    // A leftover value shows that the target is cleared even when the answer is S_FALSE.
    std::string target = "stale";
    EXPECT_EQ(ReadTarget(MakeShellLinkBytes(c.layout), target), c.result) << c.name;
    EXPECT_EQ(target, c.target) << c.name;
  }
}

// Every case in the table damages a fresh copy of one good link, so a failure comes from that
// damage alone. The offsets from info are fields of the link information: its size at 0, its
// header's size at 4, the base path's offset at 16 and the suffix's at 24.
TEST(ShellLinkTest, DamagedOrUnsafeLinksFail) {
  const ShellLinkLayout plain;
  const std::vector<uint8_t> good = MakeShellLinkBytes(plain);
  const size_t info = LinkInfoStart(plain);
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // Two cuts fall just short of a boundary: 0x4B is one byte under the header, 0x4D leaves half
  // the list's size word. The size 0xFFFFFFFF, added to info in 32 bits, would wrap to info - 1
  // and seem to fit.
  const Case cases[] = {
      {"empty", [](auto& b) { b.clear(); }},
      {"header cut short", [](auto& b) { b.resize(0x4B); }},
      {"wrong header size", [](auto& b) { PutU32At(b, 0, 0x4D); }},
      {"wrong class id", [](auto& b) { b[4] ^= 1; }},
      {"item-id list size word cut off", [](auto& b) { b.resize(0x4D); }},
      {"item-id list longer than the file", [](auto& b) { b[0x4C] = 0xFF, b[0x4D] = 0xFF; }},
      {"link information cut short", [&](auto& b) { b.resize(info + 10); }},
      {"link information longer than the file", [&](auto& b) { PutU32At(b, info, uint32_t(b.size())); }},
      {"link information size wraps", [&](auto& b) { PutU32At(b, info, 0xFFFFFFFF); }},
      {"header smaller than its fields", [&](auto& b) { PutU32At(b, info + 4, 0x10); }},
      {"header larger than the information", [&](auto& b) { PutU32At(b, info + 4, 0x1000); }},
      {"base path outside", [&](auto& b) { PutU32At(b, info + 16, 0x7FFFFFF0); }},
      {"base path inside the header", [&](auto& b) { PutU32At(b, info + 16, 4); }},
      {"suffix outside", [&](auto& b) { PutU32At(b, info + 24, 0xFFFFFFFF); }},
      {"no terminator before the end", [&](auto& b) {
         // The terminator stays in the file, just past the declared size, so the reader must stop
         // at that size and not at the end of the file.
         const uint32_t size = uint32_t(b.size() - info - 4 - 1);  // ends before the suffix's terminator
         PutU32At(b, info, size);
       }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    std::string target = "stale";
    EXPECT_EQ(ReadTarget(bytes, target), E_FAIL) << c.name;
    EXPECT_EQ(target, "") << c.name;
  }

  // Paths this system cannot hold or that are not local are refused too.
  const char* badPaths[] = {"\\\\server\\share\\a.jpg", "Pictures\\a.jpg", "C:relative.jpg", "C:\\bad\x01name.jpg"};
  for (const char* path : badPaths) {
    ShellLinkLayout layout;
    layout.basePath = path;
    layout.suffix = "";
    std::string target;
    EXPECT_EQ(ReadTarget(MakeShellLinkBytes(layout), target), E_FAIL) << path;
  }
  ShellLinkLayout longPath;
  // The base is 253 characters, and beach.jpg from the default suffix takes it to at least 262,
  // beyond MAX_PATH (260).
  longPath.basePath = "C:\\" + std::string(250, 'a');
  std::string target;
  EXPECT_EQ(ReadTarget(MakeShellLinkBytes(longPath), target), E_FAIL);
}

TEST(ShellLinkTest, LoadResolveAndGetPath) {
  TempDrive drive('Q');
  const std::vector<uint8_t> good = MakeShellLinkBytes(ShellLinkLayout{});
  drive.WriteHostFile("good.lnk", std::string(good.begin(), good.end()));
  // Sixty bytes end inside the 76-byte header.
  drive.WriteHostFile("bad.lnk", std::string(good.begin(), good.begin() + 60));

  ShellLink link;
  char path[MAX_PATH] = "stale";
  EXPECT_EQ(link.Resolve(nullptr, SLR_ANY_MATCH), E_FAIL);  // nothing loaded
  EXPECT_EQ(link.GetPath(path, MAX_PATH, SLGP_UNCPRIORITY), S_FALSE);
  EXPECT_STREQ(path, "");
  ASSERT_EQ(link.Load(drive.Path("good.lnk").c_str(), STGM_READ), S_OK);
  EXPECT_EQ(link.Resolve(nullptr, SLR_ANY_MATCH), S_OK);
  EXPECT_EQ(link.GetPath(path, MAX_PATH, SLGP_UNCPRIORITY), S_OK);
  EXPECT_STREQ(path, "C:\\Pictures\\Holiday\\beach.jpg");
  // Six bytes hold five characters and the terminator; the path is cut, yet the answer is still
  // S_OK.
  char small[6];
  EXPECT_EQ(link.GetPath(small, sizeof small, 0), S_OK);
  EXPECT_STREQ(small, "C:\\Pi");

  // A failed load also drops the target loaded before, so the link answers as if nothing had been
  // loaded.
  EXPECT_EQ(link.Load(drive.Path("bad.lnk").c_str(), STGM_READ), E_FAIL);
  EXPECT_EQ(link.Resolve(nullptr, SLR_ANY_MATCH), E_FAIL);
  EXPECT_EQ(link.GetPath(path, MAX_PATH, 0), S_FALSE);
  EXPECT_STREQ(path, "");
  EXPECT_EQ(link.Load(drive.Path("missing.lnk").c_str(), STGM_READ), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(link.Load("", STGM_READ), E_INVALIDARG);
}

}  // namespace
