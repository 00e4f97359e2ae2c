// Compound files between the platform and Python: olefile reads what the
// platform writes at both sector sizes, and the platform reads the files of
// an independent writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ole/Storage.h"
#include "platform/user/Clipboard.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/platform/ole/interop/CompoundFileListing.h"

namespace {

using namespace compound_listing;

// Compares two independent readings of the same compound file. In one direction the platform
// writes a storage chosen to cross the format's size limits, and its own listing has to equal the
// one olefile makes; in the other a Python script writes the files together with the expected
// listings. Both tests skip themselves when no Python with olefile is found.
constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// Multiplying by 13 gives bytes that repeat every 256, and i >> 10 shifts them by one for each
// further 1024, so blocks put back in the wrong order are noticed. With seed 1, byte 0 is 5 and
// byte 1024 is 6.
void Write(IStorage* storage, const OLECHAR* name, size_t size, int seed) {
  std::string bytes(size, 0);
  for (size_t i = 0; i < size; ++i) bytes[i] = char(i * 13 + size_t(seed) * 5 + (i >> 10));
  IStream* stream = nullptr;
  ASSERT_EQ(storage->CreateStream(name, kCreate, 0, 0, &stream), S_OK);
  ULONG written = 0;
  ASSERT_EQ(stream->Write(bytes.data(), ULONG(bytes.size()), &written), S_OK);
  stream->Release();
}

// Streams in and out of the mini stream, a nested storage with a class, a
// class and user type of the root; many elements so that the directory
// takes several sectors.
void Fill(IStorage* root) {
  ASSERT_EQ(WriteClassStg(root, GUID{0x6C756D69, 0x6372, 0x6166, {0x74, 0x65, 0x72, 0x2E, 0x49, 0x6D, 0x61, 0x67}}),
            S_OK);
  ASSERT_EQ(WriteFmtUserTypeStg(root, CLIPFORMAT(RegisterClipboardFormat("Velna Lumicrafter Image")),
                                u"Velna Lumicrafter Image"),
            S_OK);
  Write(root, u"CONTENTS", 70000, 1);
  Write(root, u"Empty", 0, 2);
  Write(root, u"Small", 100, 3);
  // Streams under 4096 bytes live in the mini stream, so 4095 is the largest that does and 4096
  // the smallest that does not.
  Write(root, u"Edge", 4095, 4);
  Write(root, u"Exact", 4096, 5);
  // Sizes grow by 211 from 0 to 6119, passing the limit at i = 20 with 4220. The digit keeps names
  // apart after Z: i = 26 gives "Part A1". With 39 directory entries in all, four to a 512-byte
  // sector, the directory takes ten sectors.
  for (int i = 0; i < 30; ++i)
    Write(root, (u"Part " + std::u16string{char16_t(u'A' + i % 26), char16_t(u'0' + i / 26)}).c_str(),
          size_t(i) * 211, i);
  IStorage* inner = nullptr;
  ASSERT_EQ(root->CreateStorage(u"Objekt \u00e9", kCreate, 0, 0, &inner), S_OK);
  ASSERT_EQ(inner->SetClass(GUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}), S_OK);
  Write(inner, u"Inside", 5000, 6);
  inner->Release();
}

TEST(CompoundFileInteropTest, OlefileReadsWhatThePlatformWrites) {
  const std::string python = OlefilePython();
  if (python.empty()) GTEST_SKIP() << "no Python with olefile (python3-olefile)";
  TempDrive drive('Q');
  for (ULONG sectorSize : {ULONG(512), ULONG(4096)}) {
    SCOPED_TRACE(sectorSize);
    const std::string name = "ours-" + std::to_string(sectorSize) + ".cfb";
    STGOPTIONS options;
    options.ulSectorSize = sectorSize;
    IStorage* root = nullptr;
    ASSERT_EQ(StgCreateStorageEx(ProgramTextToWide(drive.Path(name)).c_str(), kCreate | STGM_TRANSACTED,
                                 STGFMT_DOCFILE, 0, &options, nullptr, IID_IStorage, reinterpret_cast<void**>(&root)),
              S_OK);
    Fill(root);
    // The root is transacted, so nothing from Fill would be in the file without this.
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    root->Release();
    const std::vector<std::string> ours = PlatformListing(drive.Path(name), drive.Host(name));
    ASSERT_FALSE(ours.empty());
    // Fixed text for the class, so that the two readers agreeing on a wrong one would not pass.
    EXPECT_EQ(ours.front(), "root 6C756D69-6372-6166-7465-722E496D6167");
    EXPECT_EQ(OlefileListing(python, drive.Host(name)), ours);
  }
}

TEST(CompoundFileInteropTest, ThePlatformReadsAnIndependentWritersFiles) {
  const std::string python = OlefilePython();
  if (python.empty()) GTEST_SKIP() << "no Python with olefile (python3-olefile)";
  TempDrive drive('Q');
  const std::string command =
      python + " " + Quoted(ScriptPath("write_compound_files.py")) + " " + Quoted(drive.Host());
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const char* name : {"python-512", "python-4096", "python-4096-small"}) {
    SCOPED_TRACE(name);
    const std::string file = std::string(name) + ".cfb";
    const std::vector<std::string> expected = ReadLines(drive.Host(std::string(name) + ".txt"));
    // Two empty listings would compare equal and prove nothing.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(PlatformListing(drive.Path(file), drive.Host(file)), expected);
  }
}

}  // namespace
