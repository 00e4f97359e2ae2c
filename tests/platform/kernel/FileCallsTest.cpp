/*
 * Runs the Win32-style file calls on a temporary drive Q and checks both what a call reports
 * (result, byte count, GetLastError) and, in many tests, what the host file behind the drive path
 * then holds. Tests prepare files directly on the host through TempDrive, act through drive paths,
 * and close their handles before reading the host file back. Free-space limits and injected faults
 * are state kept outside the handles, so they are set after the files are prepared, and armed
 * faults are cleared before steps that must succeed. GetLastError is read straight after the
 * failing call, before another call can change it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/Drive.h"
#include "platform/kernel/File.h"
#include "platform/kernel/FileFaultInjection.h"
#include "tests/platform/kernel/TempDrive.h"

namespace {

// Leaves security, flags and template at their defaults, so a test varies only access, sharing and
// disposition. Failure is INVALID_HANDLE_VALUE, not null, and a handle that was opened is the
// caller's to close.
HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
  return CreateFile(path.c_str(), access, share, nullptr, disposition, 0, nullptr);
}

}  // namespace

TEST(FileCalls, WritesReadsSeeksAndTruncates) {
  TempDrive d('Q');
  HANDLE f = Open(d.Path("a.bin"), GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(f, "0123456789", 10, &n, nullptr));
  EXPECT_EQ(n, 10u);
  // A seek returns the new position. From 4 in a file of 10 bytes, 6 remain, so the read of 16
  // below succeeds with n = 6.
  EXPECT_EQ(SetFilePointer(f, 4, nullptr, FILE_BEGIN), 4u);
  char buffer[16] = {};
  ASSERT_TRUE(ReadFile(f, buffer, 16, &n, nullptr));
  EXPECT_EQ(n, 6u);  // fewer only at the end
  EXPECT_EQ(std::string(buffer, n), "456789");
  // SetEndOfFile cuts at the file pointer, so this seek decides the new size of 3.
  EXPECT_EQ(SetFilePointer(f, 3, nullptr, FILE_BEGIN), 3u);
  ASSERT_TRUE(SetEndOfFile(f));
  EXPECT_EQ(GetFileSize(f, nullptr), 3u);
  // With a null high part the distance is a signed 32-bit value, so this asks for position -1 and
  // is refused.
  EXPECT_EQ(SetFilePointer(f, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_TRUE(CloseHandle(f));
  EXPECT_FALSE(CloseHandle(f));
  // "012" is what the cut at 3 left of the ten digits.
  EXPECT_EQ(d.ReadHostFile("a.bin"), "012");
}

TEST(FileCalls, ReportsTheErrorsTheFileLayerMaps) {
  TempDrive d('Q');
  // A missing file in a folder that exists and a missing folder on the way give different errors.
  EXPECT_EQ(Open(d.Path("none.txt"), GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Open(d.Path("nodir\\x.txt"), GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  d.WriteHostFile("x.txt", "x");
  // CREATE_NEW never opens a file that is already there, even for reading only.
  EXPECT_EQ(Open(d.Path("x.txt"), GENERIC_READ, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_FALSE(DeleteFile(d.Path("gone.txt").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // Masked, because a folder may carry other attribute bits as well.
  EXPECT_EQ(GetFileAttributes(d.Path().c_str()) & FILE_ATTRIBUTE_DIRECTORY,
            FILE_ATTRIBUTE_DIRECTORY);
}

TEST(FileCalls, SharingRulesRefuseAConflictingOpen) {
  TempDrive d('Q');
  d.WriteHostFile("s.txt", "shared");
  // Share mode 0 lets nobody else in while this handle is open, so the next open fails although it
  // only reads and itself offers to share reading.
  HANDLE exclusive = Open(d.Path("s.txt"), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Open(d.Path("s.txt"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(exclusive);
  // Both readers get in because each one's access is allowed by the other's share mode. It also
  // shows that closing the exclusive handle released the file.
  HANDLE reader1 = Open(d.Path("s.txt"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  HANDLE reader2 = Open(d.Path("s.txt"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_NE(reader1, INVALID_HANDLE_VALUE);
  EXPECT_NE(reader2, INVALID_HANDLE_VALUE);
  CloseHandle(reader1);
  CloseHandle(reader2);
}

TEST(FileCalls, AShrunkVolumeTakesWhatFitsThenRefuses) {
  TempDrive d('Q');
  SetDriveFreeSpaceLimit('Q', 10);
  HANDLE f = Open(d.Path("full.bin"), GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  // Only 10 of the 15 bytes fit, yet the call returns TRUE. A caller notices the lost 5 only by
  // comparing n with what it asked for.
  EXPECT_TRUE(WriteFile(f, "abcdefghijklmno", 15, &n, nullptr));
  EXPECT_EQ(n, 10u);  // a short write
  // With no room for even one byte the write fails outright instead of reporting a short count.
  EXPECT_FALSE(WriteFile(f, "p", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  // Overwriting inside the file needs no room.
  SetFilePointer(f, 0, nullptr, FILE_BEGIN);
  EXPECT_TRUE(WriteFile(f, "ABC", 3, &n, nullptr));
  EXPECT_EQ(n, 3u);
  // Starts at 99 so that the 0 expected below must have been stored by the call.
  uint64_t free = 99;
  ASSERT_TRUE(GetDiskFreeSpaceEx("Q:\\", &free, nullptr, nullptr));
  EXPECT_EQ(free, 0u);
  // Truncating gives the room back.
  SetFilePointer(f, 4, nullptr, FILE_BEGIN);
  EXPECT_TRUE(SetEndOfFile(f));
  ASSERT_TRUE(GetDiskFreeSpaceEx("Q:\\", &free, nullptr, nullptr));
  // The file shrank from 10 bytes to 4, so 6 of the limit of 10 are free again.
  EXPECT_EQ(free, 6u);
  CloseHandle(f);
  // "ABC" overwrote the first three letters and the cut at 4 kept the "d" of the first write.
  EXPECT_EQ(d.ReadHostFile("full.bin"), "ABCd");
}

TEST(FileCalls, MoveReplacesAnExistingFileOnlyWhenAskedAndGivesItsRoomBack) {
  TempDrive d('Q');
  d.WriteHostFile("old.txt", "old bytes");
  d.WriteHostFile("new.txt", "new");
  SetDriveFreeSpaceLimit('Q', 100);
  // Plain MoveFile never replaces, so both files are still in place for the MoveFileEx below.
  EXPECT_FALSE(MoveFile(d.Path("new.txt").c_str(), d.Path("old.txt").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(MoveFileEx(d.Path("new.txt").c_str(), d.Path("old.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(d.ReadHostFile("old.txt"), "new");
  EXPECT_EQ(GetFileAttributes(d.Path("new.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  uint64_t free = 0;
  ASSERT_TRUE(GetDiskFreeSpaceEx("Q:\\", &free, nullptr, nullptr));
  // The limit of 100 was set with both files already there. Replacing "old bytes" frees its 9
  // bytes, and the 3 bytes of "new" only change their name, which gives 100 + 9.
  EXPECT_EQ(free, 109u);
  SetDriveFreeSpaceLimit('Q', std::nullopt);
}

// Each injected failure hits its own call (after the calls let through)
// until cleared, and leaves the files as a real failure would.
TEST(FileCalls, InjectedFailuresOfFlushCloseDeleteMoveAndAFullVolume) {
  TempDrive d('Q');
  d.WriteHostFile("a.txt", "a");
  HANDLE f = Open(d.Path("w.bin"), GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  // The limit counts bytes over several writes: the first takes 4 of the 6, the second gets 2 of
  // its 4, and the third finds no room.
  InjectFullVolumeAfter(6);
  EXPECT_TRUE(WriteFile(f, "0123", 4, &n, nullptr));
  EXPECT_TRUE(WriteFile(f, "4567", 4, &n, nullptr));
  EXPECT_EQ(n, 2u);  // what fits
  EXPECT_FALSE(WriteFile(f, "8", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  // The second argument is the number of calls let through first, so the first flush succeeds and
  // the second fails.
  InjectFlushFault(ERROR_NOT_READY, 1);
  EXPECT_TRUE(FlushFileBuffers(f));
  EXPECT_FALSE(FlushFileBuffers(f));
  EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
  ClearFileFaults();
  EXPECT_TRUE(FlushFileBuffers(f));
  InjectCloseFault(ERROR_NOT_READY);
  // A failed close still gives up the handle, so a caller must not try it again.
  EXPECT_FALSE(CloseHandle(f));
  EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
  EXPECT_FALSE(CloseHandle(f)) << "the handle is gone all the same";
  // The close fault is still armed here, but the error is that of a dead handle: the handle is
  // checked before the fault applies.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // The first handle was opened with share mode 0, so this open would be refused if the failed
  // close had kept the file.
  HANDLE again = Open(d.Path("w.bin"), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  EXPECT_NE(again, INVALID_HANDLE_VALUE) << "the closed file is no longer held";
  CloseHandle(again);
  EXPECT_EQ(d.ReadHostFile("w.bin"), "012345");
  InjectDeleteFault(ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFile(d.Path("a.txt").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  InjectMoveFault(ERROR_ACCESS_DENIED);
  // A failed replacing move must not have removed its target first, so a.txt still holds "a".
  EXPECT_FALSE(MoveFileEx(d.Path("w.bin").c_str(), d.Path("a.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(d.ReadHostFile("a.txt"), "a");
  ClearFileFaults();
  // Succeeds only because neither the failed delete nor the failed move took a.txt away.
  EXPECT_TRUE(DeleteFile(d.Path("a.txt").c_str()));
}

TEST(FileCalls, OldFreeSpaceCallClampsTo32Bits) {
  TempDrive d('Q');
  SetDriveFreeSpaceLimit('Q', uint64_t(1) << 45);  // far more than 32 bits of clusters hold
  DWORD perCluster = 0, sector = 0, free = 0, total = 0;
  ASSERT_TRUE(GetDiskFreeSpace("Q:\\", &perCluster, &sector, &free, &total));
  EXPECT_EQ(sector, 512u);
  // With 8 sectors of 512 bytes to a cluster, for example, 2^45 bytes are 2^33 clusters. Such a
  // count must be capped, not cut to its low 32 bits, which would be 0.
  EXPECT_LE(free, 0x7FFFFFFFu);
  // No drive K is set up, so the call fails.
  EXPECT_FALSE(GetDiskFreeSpace("K:\\", &perCluster, &sector, &free, &total));
}

TEST(FileCalls, ListsFoldersSortedWithDotEntriesFirst) {
  TempDrive d('Q');
  CreateDirectory(d.Path("plug").c_str(), nullptr);
  d.WriteHostFile("plug/Sharpen.8bf", "x");
  d.WriteHostFile("plug/blur.8BF", "x");
  d.WriteHostFile("plug/readme.txt", "x");
  std::vector<std::string> names;
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile(d.Path("plug\\*.*").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  // FindFirstFile has already filled data with the first entry, so the name is taken before
  // FindNextFile is asked. A plain while loop would lose it.
  do names.push_back(data.cFileName);
  while (FindNextFile(find, &data));
  // This error tells the normal end of a listing from a real failure, and is read before FindClose
  // can change it.
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  FindClose(find);
  // The order ignores case. By byte values "Sharpen.8bf" would come before "blur.8BF", since 'S'
  // is 0x53 and 'b' is 0x62.
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "blur.8BF", "readme.txt", "Sharpen.8bf"}));

  names.clear();
  find = FindFirstFile(d.Path("plug\\*.8bf").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  do names.push_back(data.cFileName);
  while (FindNextFile(find, &data));
  FindClose(find);
  // The pattern ignores case too, so *.8bf finds .8BF, and the dot entries do not match it.
  EXPECT_EQ(names, (std::vector<std::string>{"blur.8BF", "Sharpen.8bf"}));
  // With no match the first call itself fails, so there is no find handle to close.
  EXPECT_EQ(FindFirstFile(d.Path("plug\\*.zip").c_str(), &data), INVALID_HANDLE_VALUE);
}

TEST(FileCalls, DosDateAndTime) {
  // 2001-02-03 04:05:06 UTC
  int64_t v = 116444736000000000LL + int64_t(981173106) * 10000000;
  // A FILETIME counts 100-nanosecond steps from 1601 in two 32-bit halves, low half first. The
  // large constant above is the distance from 1601 to 1970, where Unix seconds start.
  FILETIME t{DWORD(uint64_t(v) & 0xFFFFFFFF), DWORD(uint64_t(v) >> 32)};
  WORD date = 0, time = 0;
  ASSERT_TRUE(FileTimeToDosDateTime(&t, &date, &time));
  // The year counts from 1980 above bit 9, the month sits above bit 5 and the day below it: 21, 2
  // and 3 give 10819.
  EXPECT_EQ(date, ((2001 - 1980) << 9) | (2 << 5) | 3);
  // Seconds are kept in steps of two, so 6 is stored as 3. The whole value is 8192 + 160 + 3 =
  // 8355.
  EXPECT_EQ(time, (4 << 11) | (5 << 5) | 3);
  FILETIME early{0, 0};  // 1601 has no DOS form
  EXPECT_FALSE(FileTimeToDosDateTime(&early, &date, &time));
}

// Names of letters Windows-1252 lacks are listed as they are, each its own
// name: "?" in a pattern is one letter, not a byte, and never stands in for
// a letter in a name.
TEST(FileCalls, ListsNamesOfAnyLettersAsThemselves) {
  TempDrive d('Q');
  // Each name is four Cyrillic letters of two bytes each before the extension.
  const std::string photo = "\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE.tif", owl = "\xD1\x81\xD0\xBE\xD0\xB2\xD0\xB0.tif";
  d.WriteHostFile(photo, "photo");
  d.WriteHostFile(owl, "owl");
  std::vector<std::string> names;
  WIN32_FIND_DATA data;
  // Four question marks match these names only if letters are counted. Counted in bytes, each name
  // would need eight.
  HANDLE find = FindFirstFile(d.Path("????.tif").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  do names.push_back(data.cFileName);
  while (FindNextFile(find, &data));
  FindClose(find);
  // The names differ first in their second byte, 0x81 against 0x84, so owl is listed before photo.
  EXPECT_EQ(names, (std::vector<std::string>{owl, photo}));
  HANDLE file = CreateFile(d.Path(photo).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  char bytes[8] = {};
  DWORD read = 0;
  ReadFile(file, bytes, sizeof bytes, &read, nullptr);
  CloseHandle(file);
  EXPECT_EQ(std::string(bytes, read), "photo");
}

// A file nobody may write is read-only, also for the superuser, and neither
// a move nor a replace puts another file in its place.
TEST(FileCalls, AReadOnlyFileIsNeitherMovedOverNorReplaced) {
  TempDrive d('Q');
  d.WriteHostFile("kept.kqd", "old");
  d.WriteHostFile("new.kqd", "new");
  // Takes the write permission from owner, group and others alike.
  std::filesystem::permissions(d.Host("kept.kqd"), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  EXPECT_NE(GetFileAttributes(d.Path("kept.kqd").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_FALSE(MoveFileEx(d.Path("new.kqd").c_str(), d.Path("kept.kqd").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(ReplaceFile(d.Path("kept.kqd").c_str(), d.Path("new.kqd").c_str(), nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(d.ReadHostFile("kept.kqd"), "old");
  // A refused move or replace also leaves the source where it was.
  EXPECT_EQ(d.ReadHostFile("new.kqd"), "new");
}

// The replacement takes the replaced file's permissions; with write-through
// the folder is synced, and a folder that cannot be synced fails the call.
TEST(FileCalls, ReplaceKeepsThePermissionsAndSyncsTheFolder) {
  namespace fs = std::filesystem;
  TempDrive d('Q');
  d.WriteHostFile("photo.kqd", "old");
  d.WriteHostFile("new.kqd", "new");
  fs::permissions(d.Host("photo.kqd"), fs::perms::owner_read | fs::perms::owner_write);
  // Deliberately wider than the old file's permissions, so the check below can tell whose were
  // kept.
  fs::permissions(d.Host("new.kqd"), fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read);
  ASSERT_TRUE(ReplaceFile(d.Path("photo.kqd").c_str(), d.Path("new.kqd").c_str(), nullptr, REPLACEFILE_WRITE_THROUGH,
                          nullptr, nullptr));
  EXPECT_EQ(d.ReadHostFile("photo.kqd"), "new");
  EXPECT_EQ(fs::status(d.Host("photo.kqd")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(d.Host("new.kqd")));

  // ReplaceFile needs an existing file to replace. Unlike a move, it does not create the target.
  EXPECT_FALSE(ReplaceFile(d.Path("gone.kqd").c_str(), d.Path("photo.kqd").c_str(), nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  d.WriteHostFile("next.kqd", "next");
  InjectFolderSyncFault(ERROR_NOT_READY);
  EXPECT_FALSE(MoveFileEx(d.Path("next.kqd").c_str(), d.Path("photo.kqd").c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  // The error is the folder sync's own, passed on to the caller.
  EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
  ClearFileFaults();
  // Without write-through the folder is not asked.
  d.WriteHostFile("last.kqd", "last");
  // Armed again so that a sync would make the move fail, and its success proves none was made.
  InjectFolderSyncFault(ERROR_NOT_READY);
  EXPECT_TRUE(MoveFileEx(d.Path("last.kqd").c_str(), d.Path("photo.kqd").c_str(), MOVEFILE_REPLACE_EXISTING));
  ClearFileFaults();
}

// A name that is a symbolic link leads to the file it names, through links of
// links, and on to a file that is not there yet.
TEST(FileCalls, TheFinalPathNameFollowsSymbolicLinks) {
  namespace fs = std::filesystem;
  TempDrive d('Q');
  fs::create_directories(d.Host("photos"));
  d.WriteHostFile("photos/beach.kqd", "x");
  // A relative link target counts from the folder holding the link, and both relative and absolute
  // host targets must come back as drive paths with backslashes.
  fs::create_symlink("photos/beach.kqd", d.Host("link.kqd"));
  fs::create_symlink(d.Host("link.kqd"), d.Host("link2.kqd"));
  fs::create_symlink("photos/later.kqd", d.Host("dangling.kqd"));
  EXPECT_EQ(FinalPathName(d.Path("link2.kqd")), d.Path("photos\\beach.kqd"));
  // The link is followed although photos\later.kqd does not exist, so a writer learns where the
  // new file belongs.
  EXPECT_EQ(FinalPathName(d.Path("dangling.kqd")), d.Path("photos\\later.kqd"));
  EXPECT_EQ(FinalPathName(d.Path("photos\\beach.kqd")), d.Path("photos\\beach.kqd"));
  // A name that is neither a link nor an existing file comes back unchanged.
  EXPECT_EQ(FinalPathName(d.Path("new.kqd")), d.Path("new.kqd"));
}
