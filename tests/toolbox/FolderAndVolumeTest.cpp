/*
 * Checks how file names, folder references, catalog records and volume records are worked out,
 * using temporary drives that stand for drive letters backed by host files. Catalog and volume
 * queries take a record that is both input and output, so a field such as the name may have to be
 * set again before the next call. The current plug-in folder, the drive type cache and the alert
 * runner outlive a single call, so the tests that change them put them back at the end.
 */
#include <gtest/gtest.h>

#include "platform/kernel/Drive.h"
#include "platform/kernel/File.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/support/FailureTesting.h"
#include "tests/toolbox/ResourceFixture.h"
#include "toolbox/FileObject.h"
#include "toolbox/Folder.h"
#include "toolbox/FolderSpecial.h"
#include "toolbox/Volume.h"

// Letter case does not matter for these extensions, and an unknown one gives four spaces. In
// x.8BP.8BF the inner .8BP decides the type, not the last extension.
TEST(Folder, PlugInTypesByExtension) {
  struct {
    const char* name;
    const char* type;
  } cases[] = {{"Sharpen.8bf", "8BFM"}, {"Old.EFF", "8BFM"},       {"readme.txt", "    "},
               {"x.8BP.8BF", "8BPI"},   {"Scanner.8ba", "8BAM"},   {"Format.8bi", "8BIF"}};
  for (const auto& c : cases) EXPECT_EQ(FourCCText(PlugInTypeFromName(c.name)), c.type) << c.name;
  EXPECT_EQ(GetDocumentTypeFromName(FileSpec{0, 0, "a.kqd"}), FourCC("8BTG"));
  EXPECT_EQ(GetDocumentTypeFromName(FileSpec{0, 0, "a.Jpg"}), FourCC("JPEG"));
  // Mixed case finds no type here, although .Jpg was recognised in mixed case by the lookup above.
  EXPECT_EQ(GetTypeForNativeExtension("a.Kqd"), kNoFourCC);
}

TEST(Folder, FileNames) {
  // Spaces and hyphens are dropped and a long extension is cut to three letters. A stem that fills
  // eight characters ends the name there, so My Photo 1.jpeg becomes MyPhoto1 without an
  // extension.
  struct {
    const char* in;
    const char* out;
  } shortNames[] = {{"C:\\dir\\ab-d.jpeg", "C:\\dir\\abd.jpe"},
                    {"My Photo 1.jpeg", "MyPhoto1"},
                    {"C:\\Photo_01-Final.jpeg", "C:\\Photo_01"},
                    {"noext", "noext"}};
  for (const auto& c : shortNames) {
    std::string path = c.in;
    MakeShortFileName(path);
    EXPECT_EQ(path, c.out) << c.in;
  }
  // The leading colon goes and the later ones become backslashes, but the colon of the drive C:
  // has to survive.
  std::string scanned = ":Disk:Folder:C:\\x";
  ScanPathComponents(scanned);
  EXPECT_EQ(scanned, "Disk\\Folder\\C:\\x");
  // Positions count from 1, which leaves 0 free to mean no separator. The slash at offset 4 is
  // therefore reported as 5, and both kinds of slash count.
  EXPECT_EQ(LastSeparatorPosition("C:\\a/b"), 5u);
  EXPECT_EQ(LastSeparatorPosition("plain"), 0u);
  std::string path = "C:\\dir\\photo.kqd", drive, folder, extension;
  // The path argument is cut down in place to the bare stem, while the other parts go to the
  // output strings.
  SplitCountedPath(path, drive, folder, extension);
  EXPECT_EQ(path, "photo");
  EXPECT_EQ(drive + folder + extension, "C:\\dir\\.kqd");
}

TEST(Folder, SpecialFoldersAndReferences) {
  // Small positive references are drive numbers counted from A = 1, so 3 is C:.
  EXPECT_EQ(GetFolderReferencePath(3), "C:\\");
  EXPECT_EQ(GetFolderReferencePath(0), "");
  EXPECT_EQ(GetFolderReferencePath(kTemporaryFolder).back(), '\\');
  EXPECT_FAILURE(kUnimplemented, GetFolderReferencePath(-5));
  SpecialFolder temp = FindSpecialFolder(4, FourCC("temp"));
  // The temporary folder keeps the drive reference passed in, whereas the preferences lookup below
  // replaces it with kSettingsFolder.
  EXPECT_EQ(temp.folderRef, 4);
  EXPECT_EQ(temp.folderId, kTemporaryNameFolderId);
  EXPECT_EQ(FindSpecialFolder(0, FourCC("pref")).folderRef, kSettingsFolder);
  EXPECT_FAILURE(kUnimplemented, FindSpecialFolder(0, FourCC("xxxx")));
}

TEST(Folder, CatalogOfThePlugInFolder) {
  TempDrive d('P');
  CreateDirectory("P:\\Plug-Ins", nullptr);
  d.WriteHostFile("Plug-Ins/Sharpen.8bf", "x");
  d.WriteHostFile("Plug-Ins/Acquire.8BA", "x");
  SetCurrentPlugInFolder("P:\\Plug-Ins");
  CatalogRecord record;
  record.folderRef = kPlugInFolder;
  // Entries count from 1. Acquire.8BA comes first although it was written second.
  record.index = 1;
  ASSERT_EQ(GetCatalogInfo(record), 0);
  EXPECT_EQ(record.name, "Acquire.8BA");
  EXPECT_EQ(record.fileType, FourCC("8BAM"));
  EXPECT_EQ(record.creator, FourCC("8RUZ"));
  EXPECT_NE(record.modified, 0u);
  record.index = 2;
  ASSERT_EQ(GetCatalogInfo(record), 0);
  EXPECT_EQ(record.name, "Sharpen.8bf");
  record.index = 3;
  EXPECT_EQ(GetCatalogInfo(record), -1);
  // Index 0 describes the folder itself instead of an entry in it.
  record.index = 0;
  ASSERT_EQ(GetCatalogInfo(record), 0);
  EXPECT_EQ(record.name, "Plug-Ins");
  EXPECT_EQ(record.fileType, FourCC("fldr"));
  EXPECT_EQ(record.attributes, kCatalogFolder);

  CatalogRecord other;
  // 16 is drive P. With a drive reference the name goes in as a folder path and comes back as the
  // full path of the entry, without a file type.
  other.folderRef = 16;
  other.index = 2;
  other.name = "P:\\Plug-Ins";
  ASSERT_EQ(GetCatalogInfo(other), 0);
  EXPECT_EQ(other.name, "P:\\Plug-Ins\\Sharpen.8bf");
  EXPECT_EQ(other.fileType, kNoFourCC);
  // For index 0 with the path of a file, the answer is the folder that holds it, with a trailing
  // backslash.
  other.index = 0;
  other.name = "P:\\Plug-Ins\\Sharpen.8bf";
  ASSERT_EQ(GetCatalogInfo(other), 0);
  EXPECT_EQ(other.name, "P:\\Plug-Ins\\");
  SetCurrentPlugInFolder("");

  // A path too long for a file object stays whole in the record: opening it
  // is refused rather than opening the file its first 255 bytes name.
  const std::string longName = std::string(250, 'l') + ".8bf";
  d.WriteHostFile("Plug-Ins/" + longName, "x");
  // The prefix takes 12 bytes, so this name keeps 243 letters and its full path is exactly the
  // first 255 bytes of the long one.
  d.WriteHostFile("Plug-Ins/" + longName.substr(0, 255 - std::string("P:\\Plug-Ins\\").size()), "another");
  other.name = "P:\\Plug-Ins";
  bool seen = false;
  // Each successful call overwrites the name with an entry's path, so the loop step has to put the
  // folder back before the next query.
  for (other.index = 1; GetCatalogInfo(other) == 0; ++other.index, other.name = "P:\\Plug-Ins") {
    if (other.name != "P:\\Plug-Ins\\" + longName) continue;
    seen = true;
    TFileObject file;
    EXPECT_FAILURE(kBadNameErr, file.SetSpecFromCatalog(other));
  }
  // Without this check the test would pass even if the loop never met the long name.
  EXPECT_TRUE(seen);

  // A sub-folder of the plug-in folder is a folder whatever its name says.
  CreateDirectory("P:\\Plug-Ins\\Nested.8BF", nullptr);
  SetCurrentPlugInFolder("P:\\Plug-Ins");
  bool folderSeen = false;
  for (record.index = 1; GetCatalogInfo(record) == 0; ++record.index) {
    if (record.name != "Nested.8BF") continue;
    folderSeen = true;
    EXPECT_EQ(record.fileType, FourCC("fldr"));
    EXPECT_EQ(record.attributes, kCatalogFolder);
  }
  EXPECT_TRUE(folderSeen);
  SetCurrentPlugInFolder("");
}

TEST(Volume, QueriesClampAndRefuse) {
  TempDrive d('V'), removable('W', DRIVE_REMOVABLE);
  // A drive type remembered from earlier must not answer for the temporary drives.
  ResetVolumeDriveTypeCache();
  VolumeRecord record;
  // Z is 26, so 27 can name no drive and the call itself fails.
  record.volumeIndex = 27;
  EXPECT_EQ(GetVolumeInfo(record), kNoSuchVolumeErr);

  SetDriveFreeSpaceLimit('V', uint64_t(5) << 40);
  record = VolumeRecord{};
  record.volumeIndex = 'V' - 'A' + 1;
  record.wantName = true;
  EXPECT_EQ(GetVolumeInfo(record), 0);
  EXPECT_EQ(record.result, 0);
  EXPECT_EQ(record.blockSize, 32768);
  // 5 TiB of free space is reported as 65536 blocks of 32 KiB, which is 2 GiB.
  EXPECT_EQ(record.freeBlocks, 2097152 / 32);
  EXPECT_EQ(record.name, "V:\\");

  record = VolumeRecord{};
  record.volumeIndex = 'K' - 'A' + 1;  // no such drive
  // For a valid letter without a drive the call returns 0 and the error is found in record.result
  // only.
  EXPECT_EQ(GetVolumeInfo(record), 0);
  EXPECT_EQ(record.result, kNoSuchVolumeErr);
  ResetVolumeDriveTypeCache();
}

TEST_F(ResourceLayerTest, NumberedFileNamesUseTheirStringList) {
  // The index picks a character from this list: 0 gives 1 and 9 gives A. Past its ten characters
  // the index plus one is written in decimal, so 12 gives 13.
  first.Bases({{1310, 3}}).String(302, "123456789A");
  Start();
  EXPECT_EQ(MakeNumberedFileName("C:\\a.b\\photo.kqd", 0), "C:\\a.b\\photo.1");
  EXPECT_EQ(MakeNumberedFileName("C:\\a.b\\photo", 9), "C:\\a.b\\photo.A");
  EXPECT_EQ(MakeNumberedFileName("photo.kqd", 12), "photo.13");
}

TEST(Folder, ReplacingAnExistingFileAsksFirst) {
  TempDrive d('P');
  d.WriteHostFile("old.kqd", "x");
  TFileObject file;
  file.Init(0, 0, true, kResourceUnused, false, false);
  file.SetName("P:\\new.kqd");
  // Starts as true to show that the call itself clears it for a file that does not exist.
  bool existed = true;
  EXPECT_TRUE(ConfirmReplaceFile(file, existed));
  EXPECT_FALSE(existed);
  file.SetName("P:\\old.kqd");
  EXPECT_FALSE(ConfirmReplaceFile(file, existed));  // nobody to ask
  EXPECT_TRUE(existed);
  std::string shown;
  // The runner captures a local string by reference, so it has to be removed before the test
  // returns. Its result of 1 counts as consent.
  SetFolderAlertRunner([&](int16_t id, const std::array<std::string, 4>& params) {
    shown = std::to_string(id) + " " + params[0];
    return 1;
  });
  EXPECT_TRUE(ConfirmReplaceFile(file, existed));
  EXPECT_EQ(shown, "997 P:\\old.kqd");
  SetFolderAlertRunner(nullptr);
}
