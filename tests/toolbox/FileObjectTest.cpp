/*
 * Checks file objects on temporary drives, from the mapping of Win32 errors to the choice of
 * temporary names. An object is given a name, creates the file if needed, gets its permissions and
 * is opened; reading, writing and sizing need it open, while renaming and deleting work by name.
 * Most operations return a code and hand counts back through a reference, but a name that cannot
 * be held raises a failure. Free-space limits, the TEMP variable, the tick source and the flag
 * word are process-wide, and the cases set them as they need.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/Drive.h"
#include "platform/kernel/File.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/FileObject.h"
#include "toolbox/IniFlags.h"
#include "toolbox/ResourceModules.h"
#include "toolbox/TempFile.h"

namespace {

// Gives an object that only carries the path; the file itself need not exist until it is opened.
std::unique_ptr<TFileObject> FileOn(const std::string& path) {
  auto file = NewOpenFileObject(FourCC("8BTG"), FourCC("8RUZ"), true, kResourceUnused, false, false);
  file->SetName(path);
  return file;
}

}  // namespace

TEST(FileErrors, MapsWin32Errors) {
  struct {
    DWORD win32;
    ErrorCode code;
  } cases[] = {{2, -43}, {3, -43}, {4, -42},  {5, -45},  {12, -54}, {13, -51}, {14, -41},
               {15, -35}, {20, -35}, {17, -1}, {19, -44}, {22, -37}, {25, -40}, {112, -34},
               {32, -36}, {0, -36}, {82, kFolderWriteProtectedErr}, {267, kNameIsFolderErr},
               {1921, kLinkLoopErr}};
  // Several Win32 errors share one code. A sharing violation, 32, comes out as -36 just as 0 does,
  // so the code alone does not tell them apart.
  for (auto c : cases) EXPECT_EQ(MapWin32ErrorToFileError(c.win32), c.code) << c.win32;
}

TEST(FileObject, ReadsWritesAndReportsTheEndOfTheFile) {
  TempDrive d('S');
  ClearOpenTable();
  auto file = FileOn(d.Path("data.bin"));
  // Opening for reading does not create the file; a missing one is reported.
  EXPECT_EQ(file->OpenDataFile(kPermissionRead), kFileNotFoundErr);
  EXPECT_EQ(file->Create(), 0);
  file->SetPermissions(kPermissionReadWrite, kPermissionRead);
  ASSERT_EQ(file->Open(), 0);
  EXPECT_TRUE(file->IsOpen());
  std::vector<uint8_t> block(65535);
  // The factor 7 is odd, so the bytes run through all 256 values before repeating, and shifted or
  // lost data shows up.
  for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i * 7);
  int32_t count = int32_t(block.size());
  EXPECT_EQ(file->Write(block.data(), count), 0);
  EXPECT_EQ(count, 65535);
  // Writing left the position at the end of the file, so it has to go back before reading.
  EXPECT_EQ(file->SetPosition(0), 0);
  std::vector<uint8_t> back(65535);
  count = 65535;
  EXPECT_EQ(file->Read(back.data(), count), 0);
  EXPECT_EQ(count, 65535);
  EXPECT_EQ(back, block);
  // Past the end: the bytes that were there, and -39.
  EXPECT_EQ(file->SetPosition(65530), 0);
  count = 100;
  EXPECT_EQ(file->Read(back.data(), count), kEofErr);
  // The count goes in as the wish and comes back as the result: from 65530 only 5 bytes remain.
  EXPECT_EQ(count, 5);
  int32_t size = 0;
  EXPECT_EQ(file->GetSize(size), 0);
  EXPECT_EQ(size, 65535);
  EXPECT_EQ(file->SetPosition(-5), kPositionErr);
  EXPECT_EQ(file->CloseAll(), 0);
  EXPECT_FALSE(file->IsOpen());
  EXPECT_EQ(file->GetSize(size), kRefNumErr);
  // Starting at 7 shows that the zero below was really written. Unlike GetSize, this call also
  // works on a closed file.
  int32_t dataSize = 0, resourceSize = 7;
  EXPECT_EQ(file->GetForkSizes(dataSize, resourceSize), 0);
  EXPECT_EQ(dataSize, 65535);
  EXPECT_EQ(resourceSize, 0);
  EXPECT_NE(file->GetDates(), 0u);
  // For a missing file the time is all ones, a value callers must test for before comparing.
  EXPECT_EQ(FileOn(d.Path("nothing"))->GetLocalModTime(), uint32_t(-1));
}

TEST(FileObject, DeletesRenamesAndComparesNames) {
  TempDrive d('S');
  auto file = FileOn(d.Path("a.kqd"));
  EXPECT_EQ(file->Create(), 0);
  EXPECT_EQ(file->Rename(d.Path("b.kqd")), 0);
  // Rename does not change the name the object holds. It still says a.kqd, which is gone, so
  // SetName has to follow.
  EXPECT_EQ(file->Rename(d.Path("c.kqd")), kFileNotFoundErr);
  file->SetName(d.Path("b.kqd"));
  EXPECT_TRUE(DocumentFileTooSmall(file.get()));
  EXPECT_EQ(file->Delete(), 0);
  EXPECT_EQ(file->Delete(), 0);  // already gone counts as success
  EXPECT_FALSE(file->WasCreated());
  // A file that does not exist is not reported as too small; the empty one above was.
  EXPECT_FALSE(DocumentFileTooSmall(file.get()));
  EXPECT_TRUE(FileOn("C:\\Photos\\A.KQD")->HasSameName(*FileOn("c:\\photos\\a.kqd")));
}

TEST(FileObject, GrowingPastTheFreeSpaceLeavesTheFileAlone) {
  TempDrive d('S');
  d.WriteHostFile("keep.bin", "0123456789");
  SetDriveFreeSpaceLimit('S', 4096);
  auto file = FileOn(d.Path("keep.bin"));
  file->SetPermissions(kPermissionReadWrite, kPermissionRead);
  ASSERT_EQ(file->Open(), 0);
  int32_t sectors = 0, sectorSize = 0;
  EXPECT_EQ(file->GetFreeSectors(sectors), 0);
  EXPECT_EQ(file->GetSectorSize(sectorSize), 0);
  EXPECT_EQ(int64_t(sectors) * sectorSize, 4096);
  // The check comes before the change: 8192 more bytes do not fit into 4096, and the file keeps
  // its ten bytes.
  EXPECT_EQ(file->SetEOF(10 + 8192), kDiskFullErr);
  EXPECT_EQ(file->SetEOF(-1), kDiskFullErr);
  EXPECT_EQ(d.ReadHostFile("keep.bin"), "0123456789");
  // Cutting the file from 10 to 4 bytes gives back 6, so 4102 are free for the next growth.
  EXPECT_EQ(file->SetEOF(4), 0);
  EXPECT_EQ(file->SetEOF(4 + 4096), 0);  // the room is there now; 6 bytes stay free
  // A write on a full volume reports -34 with what went out.
  EXPECT_EQ(file->SetPosition(4100), 0);
  int32_t count = 20;
  EXPECT_EQ(file->Write("abcdefghijklmnopqrst", count), kDiskFullErr);
  // Of the 20 bytes only the 6 still free were written, and the count says so.
  EXPECT_EQ(count, 6);
  file->CloseAll();
}

// A name longer than a file object holds is refused, never cut: a 259-byte
// path once became the 255-byte name of another file, which the save then
// replaced. The file object keeps the name it had.
TEST(FileObject, ANameTooLongIsRefusedNotCut) {
  TempDrive d('S');
  // The drive prefix takes 3 characters, so this path is exactly 255 bytes long and the next one
  // 259.
  const std::string fits = d.Path(std::string(255 - 3, 'n'));
  const std::string longer = fits + ".kqd";
  // This file bears the name that cutting the longer path at 255 bytes would give, so any damage
  // to it would show.
  d.WriteHostFile(std::string(255 - 3, 'n'), "someone else's");
  auto file = FileOn(d.Path("a.kqd"));
  EXPECT_FAILURE(kBadNameErr, file->SetName(longer));
  EXPECT_FAILURE(kBadNameErr, file->SetTemporaryName(kNoFolder, 0, longer));
  EXPECT_EQ(file->GetSpec().name, d.Path("a.kqd"));
  file->SetName(fits);
  EXPECT_EQ(file->FullPath(), fits);
  // Rename returns the code, whereas the two setters above raise it.
  EXPECT_EQ(FileOn(d.Path("b.kqd"))->Rename(longer), kBadNameErr);
  EXPECT_EQ(d.ReadHostFile(std::string(255 - 3, 'n')), "someone else's");
}

TEST(FileObject, FreeSpaceOfHugeVolumesIsClampedNotWrapped) {
  TempDrive d('S');
  SetDriveFreeSpaceLimit('S', uint64_t(6) << 40);  // 6 TB
  auto file = FileOn(d.Path("x"));
  int32_t sectors = 0;
  EXPECT_EQ(file->GetFreeSectors(sectors), 0);
  // 6 TB would be 12,884,901,888 sectors, more than 32 bits can hold. The answer stops at
  // 4,194,304.
  EXPECT_EQ(sectors, 2097152 * 2);  // 2 GB in 512-byte sectors
}

TEST(FileObject, FileSpecToPath) {
  // Volume numbers count from A as 1, so 3 is drive C. With volume 0 the name has to be a full
  // path already.
  EXPECT_EQ(FileSpecToPath(FileSpec{3, 0, "x.kqd"}), "C:\\x.kqd");
  // A path that does not fit is never cut: cut, it would name another file.
  EXPECT_FAILURE(1, FileSpecToPath(FileSpec{0, 0, "D:\\a\\b.kqd"}, 6));
  EXPECT_EQ(FileSpecToPath(FileSpec{0, 0, "\\\\srv\\f"}), "\\\\srv\\f");
  EXPECT_FAILURE(1, FileSpecToPath(FileSpec{3, 0, std::string(300, 'n')}));
}

TEST(TemporaryNames, UseTempOnlyOnTheSameDrive) {
  TempDrive d('D'), e('E');
  CreateDirectory("E:\\temp", nullptr);
  SetEnvironmentVariable("TEMP", "E:\\temp");
  // Only the first four digits of the tick go into the name, which keeps it at eight characters
  // before the dot.
  SetTemporaryNameTickSource([] { return 123456u; });
  // TEMP points to drive E, so for D the name falls back to the root of D.
  EXPECT_EQ(MakeTemporaryName("~KQT", 'D').value_or(""), "D:\\~KQT1234.tmp");
  EXPECT_EQ(MakeTemporaryName("~KQT", 'E').value_or(""), "E:\\temp\\~KQT1234.tmp");
  d.WriteHostFile("~KQT1234.tmp", "taken");
  // A name already in use is skipped and the next number tried.
  EXPECT_EQ(MakeTemporaryName("~KQT", 'D').value_or(""), "D:\\~KQT1235.tmp");
  SetEnvironmentVariable("TEMP", nullptr);
  SetTemporaryNameTickSource(nullptr);
}

TEST(TemporaryNames, FiftyTakenCandidatesFailAndStayUntouched) {
  TempDrive d('D');
  SetTemporaryNameTickSource([] { return 7000u; });
  // These fifty files cover each candidate from 7000 to 7049, so the search gives up without
  // reusing one.
  for (int n = 7000; n < 7050; ++n) d.WriteHostFile("~KQT" + std::to_string(n) + ".tmp", "old");
  auto file = NewOpenFileObject(0, 0, true, kResourceUnused, false, false);
  EXPECT_FAILURE(1, file->SetTemporaryName(4, kTemporaryNameFolderId, ""));
  EXPECT_EQ(d.ReadHostFile("~KQT7049.tmp"), "old");
  d.WriteHostFile("~KQT7049.tmp", "");
  std::filesystem::remove(d.Host("~KQT7049.tmp"));
  // With the last of them free again the fiftieth candidate succeeds, which shows that the limit
  // is fifty tries and not fewer.
  file->SetTemporaryName(4, kTemporaryNameFolderId, "");
  EXPECT_EQ(file->GetSpec().name, "D:\\~KQT7049.tmp");
  EXPECT_EQ(file->GetFolderId(), kTemporaryNameFolderId);
  SetTemporaryNameTickSource(nullptr);
}

TEST(FileObject, AsyncFlagFollowsTheFlagWord) {
  auto file = NewOpenFileObject(0, 0, true, kResourceUnused, false, false);
  EXPECT_EQ(file->AsyncIO(), kAsyncIOUndecided);
  uint32_t saved = GetIniFlag(kIniFlagVMAsyncIO);
  SetIniFlag(kIniFlagVMAsyncIO, 0);
  // A refusal is not remembered: once the flag is set, the same object allows asynchronous access.
  EXPECT_FALSE(file->EnableAsyncIO());
  SetIniFlag(kIniFlagVMAsyncIO, 1);
  EXPECT_TRUE(file->EnableAsyncIO());
  // The flag word is shared, so the value found at the start goes back.
  SetIniFlag(kIniFlagVMAsyncIO, saved);
}
