// The registry stand-in: keys and values kept in a file, deleted with their
// subkeys, and the registry editor's import of a script.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/FileFaultInjection.h"
#include "platform/kernel/Registry.h"
#include "platform/kernel/RegistryScript.h"
#include "tests/platform/kernel/TempDrive.h"

namespace {

// Reads a value as text and folds both failures into marker strings, so that a test can tell a
// missing key from a key without that value. A null name asks for the key's default value. Values
// must fit in 64 bytes with their terminator, since a longer one fails the query and comes back as
// "<no value>".
std::string Query(HKEY root, const char* key, const char* name) {
  HKEY handle = nullptr;
  if (RegOpenKeyEx(root, key, 0, KEY_READ, &handle) != ERROR_SUCCESS_REG) return "<no key>";
  char buffer[64] = {};
  DWORD size = sizeof buffer;
  const LONG result = RegQueryValueEx(handle, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(handle);
  return result == ERROR_SUCCESS_REG ? std::string(buffer) : "<no value>";
}

TEST(RegistryTest, ValuesSurviveInTheFileAndKeysGoWithTheirSubkeys) {
  const std::string file = std::string(LUMI_TEST_OUTPUT) + "/registry-test.dat";
  // A file left by an earlier run would already hold the key, and the disposition below would not
  // be REG_CREATED_NEW_KEY.
  std::remove(file.c_str());
  SetRegistryFile(file);
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "Test.Key\\shell\\open", 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, &disposition),
            ERROR_SUCCESS_REG);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  // Backslashes and a real tab character have to come back from the file unchanged. The size
  // passed below counts the terminator: 19 characters and the NUL make 20 bytes.
  const char value[] = "C:\\Program\\Tab\there";
  ASSERT_EQ(RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value),
            ERROR_SUCCESS_REG);
  char small[4];
  DWORD size = sizeof small;
  // A buffer of 4 bytes is too small for 20, so the call fails but sets size to the 20 bytes
  // needed, which lets a caller allocate and ask again.
  EXPECT_EQ(RegQueryValueEx(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
            ERROR_MORE_DATA_REG);
  EXPECT_EQ(size, sizeof value);
  RegCloseKey(key);

  // Read back from the file as a fresh start would.
  SetRegistryFile(file);
  // The path is spelled in another case than at creation, so this checks both the reload and that
  // key names are matched without regard to case.
  EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "test.key\\SHELL\\open", nullptr), value);
  // Only the deep path was created by name, yet Test.Key exists as its parent. Deleting the parent
  // takes shell\open along, and a second delete finds nothing.
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "Test.Key"), ERROR_SUCCESS_REG);
  EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "Test.Key\\shell\\open", nullptr), "<no key>");
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "Test.Key"), ERROR_FILE_NOT_FOUND_REG);
}

TEST(RegistryTest, AnotherFileBringsOnlyItsOwnKeys) {
  const std::string first = std::string(LUMI_TEST_OUTPUT) + "/registry-first.dat";
  const std::string second = std::string(LUMI_TEST_OUTPUT) + "/registry-second.dat";
  std::remove(first.c_str());
  std::remove(second.c_str());
  SetRegistryFile(first);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "Only.First", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           nullptr),
            ERROR_SUCCESS_REG);
  RegCloseKey(key);
  // The second file does not exist yet, so a key still found here could only have stayed in memory
  // from the first.
  SetRegistryFile(second);
  EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "Only.First", nullptr), "<no key>");
  SetRegistryFile(first);
  // "<no value>" is the wanted answer: the key is back from the first file, and it was created
  // without a default value. "<no key>" would mean it was lost.
  EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "Only.First", nullptr), "<no value>");
}

TEST(RegistryTest, TheEditorImportsScriptsAndIgnoresWhatItCannotRead) {
  const std::string script =
      "REGEDIT4\n"
      "[HKEY_CLASSES_ROOT\\Lumi.Test]\n"
      "@=\"Lumicrafter \\\"image\\\"\"\n"
      "\"Name\"=\"value\"\n"
      "[HKEY_NOWHERE\\x]\n"
      "@=\"lost\"\n"
      "\"broken=\n"
      "HKEY_CLASSES_ROOT\\Lumi.Old = old form\n";
  // Three values are counted: the default value and "Name" of Lumi.Test, and the old-form line,
  // which gives Lumi.Old its default value. The value under the unknown root and the line with an
  // unclosed quote are skipped without stopping the lines after them.
  EXPECT_EQ(ImportRegistryScript(script), 3);
  EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "Lumi.Test", nullptr), "Lumicrafter \"image\"");
  EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "Lumi.Test", "name"), "value");
  EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "Lumi.Old", nullptr), "old form");
  // The result tells whether the command names the registry editor, not whether the import worked:
  // another program gives false, while regedit with a script that does not exist still gives true.
  EXPECT_FALSE(StartRegistryEditor("C:\\WINDOWS\\NOTEPAD.EXE -S X.REG", 60000));
  EXPECT_TRUE(StartRegistryEditor("C:\\WINDOWS\\regedit.exe -S Z:\\no\\such\\file.reg", 60000));
  // This test selects no registry file of its own, so its keys go into whichever one is current
  // and have to be removed again.
  RegDeleteKey(HKEY_CLASSES_ROOT, "Lumi.Test");
  RegDeleteKey(HKEY_CLASSES_ROOT, "Lumi.Old");
}

// The editor's command names it by a path that may hold blanks, quoted or
// not (the Windows folder is the settings folder, wherever the user keeps
// it): the script is imported all the same.
TEST(RegistryTest, TheEditorIsFoundInAFolderWithBlanks) {
  TempDrive d('Q');
  d.WriteHostFile("import.reg", "REGEDIT4\n[HKEY_CLASSES_ROOT\\Lumi.Blanks]\n@=\"found\"\n");
  // The folder is never created on the drive, so the editor has to be recognised from the command
  // text alone.
  const std::string folder = "Q:\\my settings\\\xD0\x9D\xD0\xB0\xD1\x81\xD1\x82\xD1\x80\xD0\xBE\xD0\xB9\xD0\xBA\xD0\xB8 x\\";
  for (const std::string& command : {folder + "REGEDIT.EXE -S " + d.Path("import.reg"),
                                     "\"" + folder + "REGEDIT.EXE\" -S " + d.Path("import.reg")}) {
    SCOPED_TRACE(command);
    // Without this, the value imported in the first pass would satisfy the check in the second
    // even if the quoted command did nothing. In the first pass there may be no such key, so the
    // result is ignored.
    RegDeleteKey(HKEY_CLASSES_ROOT, "Lumi.Blanks");
    EXPECT_TRUE(StartRegistryEditor(command.c_str(), 60000));
    EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "Lumi.Blanks", nullptr), "found");
  }
  // The same folder with another program is still refused, so the blanks do not loosen the match
  // on the program's name.
  EXPECT_FALSE(StartRegistryEditor((folder + "NOTEPAD.EXE -S " + d.Path("import.reg")).c_str(), 60000));
  RegDeleteKey(HKEY_CLASSES_ROOT, "Lumi.Blanks");
}

// The file is written anew beside the old one and replaces it once
// complete, in any settings folder (here one with blanks and Cyrillic
// letters): a write that fails leaves the old file whole, the value stays
// in memory, and the failure is said once.
TEST(RegistryTest, TheFileIsReplacedWholeAndAFailureIsSaidOnce) {
  TempDrive d('Q');
  const std::string folder = "my settings \xD0\x9D\xD0\xB0\xD1\x81\xD1\x82\xD1\x80\xD0\xBE\xD0\xB9\xD0\xBA\xD0\xB8";  // Настройки
  std::filesystem::create_directory(d.Host(folder));
  const std::string file = d.Path(folder + "\\Registry.dat");
  SetRegistryFile(file);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "Kept.Key", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS_REG);
  // Creating the key has already written the file, with no need to close the handle. This copy is
  // taken before the fault is armed, to compare with the file after the failed writes.
  const std::string written = d.ReadHostFile(folder + "/Registry.dat");
  EXPECT_NE(written.find("Kept.Key"), std::string::npos) << written;

  InjectWriteFault(ERROR_DISK_FULL);
  testing::internal::CaptureStderr();
  const char value[] = "lost on the disk, kept in memory";
  // The call reports success although the disk write fails, because the value is held in memory.
  // The second call meets the same failure, which gives the single message checked below something
  // to repeat.
  EXPECT_EQ(RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value),
            ERROR_SUCCESS_REG);
  EXPECT_EQ(RegSetValueEx(key, "second", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value),
            ERROR_SUCCESS_REG);
  const std::string said = testing::internal::GetCapturedStderr();
  ClearFileFaults();
  RegCloseKey(key);
  EXPECT_EQ(d.ReadHostFile(folder + "/Registry.dat"), written);
  // This answer can only come from memory, as the file was just seen to be unchanged.
  EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "Kept.Key", nullptr), value);
  // Listing the folder shows that the partly written new file was not left beside the old one.
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(d.Host(folder)))
    entries.push_back(entry.path().filename().string());
  EXPECT_EQ(entries, std::vector<std::string>{"Registry.dat"});
  EXPECT_NE(said.find("Registry.dat: the disk is full"), std::string::npos) << said;
  // Searches again from one character past the first hit; finding the file name a second time
  // would mean the failure was reported twice.
  EXPECT_EQ(said.find("Registry.dat", said.find("Registry.dat") + 1), std::string::npos) << said;
  RegDeleteKey(HKEY_CLASSES_ROOT, "Kept.Key");
  // The selected file outlives the test, so the registry is turned away from this one before the
  // drive it lies on goes out of scope.
  SetRegistryFile("");
}

}  // namespace
