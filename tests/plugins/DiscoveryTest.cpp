// Discovery over a plug-in folder: the modules found and their properties,
// the files passed over, and the cache that spares a restart from opening
// unchanged files; the cache's byte layout and its damaged forms; the log
// that tells a module's author why a file was passed over.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "plugins/discovery/PlugInCache.h"
#include "plugins/discovery/RefusedModules.h"
#include "plugins/modules/PlugInFile.h"
#include "plugins/modules/PlugInKinds.h"
#include "tests/plugins/PlugInTestSupport.h"
#include "toolbox/FileObject.h"

namespace {

class DiscoveryTest : public PlugInFolderTest {
 protected:
  // The built modules, and files that make no module or are never read.
  void FillFolder() {
    folder_.CopyModule("ProbeFilter");
    folder_.CopyModule("ProbeFilter", "probefilter.8bf");  // the same file, to the host
    folder_.CopyModule("OldStyleFilter");
    folder_.CopyModule("SixteenBitFilter");
    folder_.CopyModule("ProbeFilter", "Skipped.8BY");
    folder_.CopyModule("ProbeFilter", "readme.txt");
    CreateDirectory((folder_.Folder() + "\\Nested.8BF").c_str(), nullptr);
    std::filesystem::copy_file(folder_.BuiltModule("ProbeFilter"), folder_.HostPath("Nested.8BF/Inner.8BF"));
    folder_.WriteListsFile("OtherHost.8BF", {FilterList("Other Host", {{"host", CodeData("XXXX")}})});
    folder_.WriteListsFile("LongHost.8BF", {FilterList("Long Host", {{"host", TerminatedData("8RUZ")}})});
    folder_.WriteListsFile("Future.8BF", {MakeList({{"kind", CodeData("8BFM")},
                                                    {"name", CountedData("Future")},
                                                    {"vers", LongData(5 << 16)},
                                                    {"wx86", TerminatedData("E")}})});
    folder_.WriteListsFile("Blank Host.8BF", {FilterList("Blank Host", {{"host", CodeData("    ")}})});
  }
  static std::vector<std::string> CachedNames(const std::vector<uint8_t>& cache) {
    std::vector<std::string> names;
    const auto entries = ReadPlugInCache(cache);
    EXPECT_TRUE(entries.has_value());
    if (entries)
      for (size_t i = 0; i < entries->Count(); ++i) names.push_back(entries->At(i).spec.name);
    return names;
  }
};

TEST_F(DiscoveryTest, TheFolderGivesItsModulesInPriorityOrder) {
  FillFolder();
  const auto list = folder_.Discover();
  // Priority first (Probe 5, Old Probe 3, the others 0), then the name.
  EXPECT_EQ(ModuleNames(*list),
            (std::vector<std::string>{"Blank Host", "Probe Export", "Sixteen", "Old Probe", "Probe"}));
  struct Row {
    const char* name;
    int32_t kind;
    int16_t major, minor;
    uint32_t modes;
    const char* category;
    bool sixteenBit;
  } rows[] = {
      {"Probe", kFilterKind, 4, 0, 0x0A, "Test", false},
      {"Probe Export", kExportKind, 1, 2, 0xFFFFFFFF, "", false},
      {"Old Probe", kFilterKind, 2, 1, 0x0A, "Test", false},
      {"Sixteen", kFilterKind, 1, 0, 0, "", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const PlugInModule* module = ModuleNamed(*list, row.name);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->KindIndex(), row.kind);
    EXPECT_TRUE(module->VersionAtLeast(row.major, row.minor));
    EXPECT_FALSE(module->VersionAtLeast(row.major, int16_t(row.minor + 1)));
    EXPECT_EQ(module->ModeMask(), row.modes);
    CountedString category;
    module->GetCategory(category);
    EXPECT_EQ(category, row.category);
    EXPECT_EQ(module->IsSixteenBit(), row.sixteenBit);
    ASSERT_NE(module->File(), nullptr);
    EXPECT_EQ(module->File()->OpenCount(), 0) << "files are closed after discovery";
  }
  // The two modules of one file share it.
  EXPECT_EQ(ModuleNamed(*list, "Probe")->File(), ModuleNamed(*list, "Probe Export")->File());
  // The iterator walks one kind or all.
  std::vector<PlugInModule*> filters;
  for (PlugInIterator it(kFilterKind, *list); PlugInModule* m = it.Next();) filters.push_back(m);
  EXPECT_EQ(filters.size(), 4u);
  size_t all = 0;
  for (PlugInIterator it(PlugInIterator::kAllKinds, *list); it.Next();) ++all;
  EXPECT_EQ(all, list->Count());
}

TEST_F(DiscoveryTest, ARestartOpensOnlyTheFilesThatChanged) {
  FillFolder();
  const auto first = folder_.Discover();
  EXPECT_EQ(folder_.Opened(), 3u) << "the three code modules (the case twin is the same file)";
  const std::vector<uint8_t> cache = first->WriteCache();
  // Files that made no module are not cached; the others are, once each.
  EXPECT_EQ(CachedNames(cache), (std::vector<std::string>{"Blank Host.8BF", "OldStyleFilter.8BF", "ProbeFilter.8BF",
                                                          "SixteenBitFilter.8BF"}));

  const auto second = folder_.Discover(cache);
  EXPECT_EQ(folder_.Opened(), 0u) << "no unchanged file is opened";
  EXPECT_EQ(ModuleNames(*second), ModuleNames(*first));

  folder_.Touch("OldStyleFilter.8BF");
  const auto third = folder_.Discover(second->WriteCache());
  EXPECT_EQ(folder_.Opened(), 1u) << "the touched file is read again";
  EXPECT_EQ(ModuleNames(*third), ModuleNames(*first));

  std::filesystem::remove(folder_.HostPath("SixteenBitFilter.8BF"));
  const auto fourth = folder_.Discover(third->WriteCache());
  EXPECT_EQ(folder_.Opened(), 0u);
  EXPECT_EQ(ModuleNamed(*fourth, "Sixteen"), nullptr);
  const auto names = CachedNames(fourth->WriteCache());
  EXPECT_EQ(std::count(names.begin(), names.end(), "SixteenBitFilter.8BF"), 0) << "a deleted file leaves no trace";
}

TEST_F(DiscoveryTest, StartsInOneProcessListEachFileOnce) {
  // The program started again in the same process: one list, which keeps
  // the modules of the former start, the cache that start wrote at quit.
  FillFolder();
  PlugInList list;
  const std::string folder = folder_.Folder();
  auto start = [&] {
    list.SetRecordedFolder(&folder);
    list.ReadCache(list.WriteCache());
    const CaughtFailure caught = CatchAnyFailure([&] { list.Discover(nullptr); });
    EXPECT_FALSE(caught.raised) << caught.error;
  };
  start();
  const std::vector<std::string> names = ModuleNames(list);
  ASSERT_EQ(names.size(), 5u);
  PlugInModule* const probe = ModuleNamed(list, "Probe");
  const auto lists = ReadPlugInCache(list.WriteCache());
  ASSERT_TRUE(lists.has_value());

  for (int run = 2; run <= 4; ++run) {
    SCOPED_TRACE(run);
    start();
    EXPECT_EQ(ModuleNames(list), names);
    EXPECT_EQ(ModuleNamed(list, "Probe"), probe) << "an unchanged file's modules are taken again";
    const auto again = ReadPlugInCache(list.WriteCache());
    ASSERT_TRUE(again.has_value());
    ASSERT_EQ(again->Count(), lists->Count());
    for (size_t i = 0; i < again->Count(); ++i)
      EXPECT_EQ(again->At(i).lists.size(), lists->At(i).lists.size()) << again->At(i).spec.name;
  }

  // A file changed between starts is read again; its former modules leave
  // the list (they stay alive for what still holds them).
  folder_.Touch("ProbeFilter.8BF");
  start();
  EXPECT_EQ(ModuleNames(list), names);
  EXPECT_NE(ModuleNamed(list, "Probe"), probe);
  CountedString name;
  EXPECT_TRUE(probe->GetName(name));
}

TEST_F(DiscoveryTest, ABadCacheEntryIsDroppedAndItsFileReadAgain) {
  folder_.CopyModule("ProbeFilter");
  folder_.CopyModule("OldStyleFilter");
  const std::vector<uint8_t> cache = folder_.Discover()->WriteCache();
  auto entries = ReadPlugInCache(cache);
  ASSERT_TRUE(entries.has_value());
  FileEntry* probe =
      entries->Find({FolderKeyOf(folder_.Folder()).volume, FolderKeyOf(folder_.Folder()).folderId, "ProbeFilter.8BF"});
  ASSERT_NE(probe, nullptr);
  ASSERT_EQ(probe->lists.size(), 2u);
  probe->lists[1][0] = 1;  // a positive version: the list is invalid
  const std::vector<uint8_t> damaged = WritePlugInCache(*entries);
  EXPECT_EQ(CachedNames(damaged), std::vector<std::string>{"OldStyleFilter.8BF"});

  const auto list = folder_.Discover(damaged);
  EXPECT_EQ(folder_.Opened(), 1u);
  EXPECT_EQ(ModuleNames(*list), (std::vector<std::string>{"Probe Export", "Old Probe", "Probe"}));

  // A cache cut short is no cache: every file is read.
  const auto again = folder_.Discover(std::vector<uint8_t>(cache.begin(), cache.end() - 3));
  EXPECT_EQ(folder_.Opened(), 2u);
  EXPECT_EQ(ModuleNames(*again), ModuleNames(*list));
}

TEST_F(DiscoveryTest, ScanningKeepsOneEntryPerFileAndEachFolderOnce) {
  folder_.CopyModule("ProbeFilter", "b.8bf");
  folder_.CopyModule("ProbeFilter", "A.8BP");
  folder_.CopyModule("ProbeFilter", "c.eff");
  folder_.CopyModule("ProbeFilter", "d.8BX");
  PlugInList list;
  std::vector<FolderKey> folders;
  FileEntryList entries;
  list.ScanPlugInFolder(folder_.Folder(), folders, entries);
  list.ScanPlugInFolder(folder_.Folder() + "\\", folders, entries);  // the same folder: nothing
  ASSERT_EQ(entries.Count(), 4u);
  std::vector<std::pair<std::string, FourCharCode>> seen;
  for (size_t i = 0; i < entries.Count(); ++i) {
    seen.emplace_back(entries.At(i).spec.name, entries.At(i).type);
    EXPECT_EQ(entries.At(i).creator, FourCC("8RUZ"));
  }
  EXPECT_EQ(
      seen,
      (std::vector<std::pair<std::string, FourCharCode>>{
          {"A.8BP", FourCC("8BPI")}, {"b.8bf", FourCC("8BFM")}, {"c.eff", FourCC("8BFM")}, {"d.8BX", FourCC("8BXM")}}));
  EXPECT_EQ(folders.size(), 1u);
  EXPECT_FAILURE(kFileNotFoundErr, list.ScanPlugInFolder(folder_.Folder() + "\\b.8bf", folders, entries));
}

// The folder the program comes with is read beside the one the settings
// name (PLUGINDIRECTORY), which adds to it and never hides it; the same
// folder named twice is read once, and a missing one is passed over.
TEST_F(DiscoveryTest, TheBundledFolderIsReadBesideTheSettingsFolder) {
  folder_.WriteListsFile("Own.8BF", {FilterList("Own")});
  TempDrive program('Q');
  ASSERT_TRUE(CreateDirectory(program.Path("Plug-Ins").c_str(), nullptr));
  ResourceContainerWriter writer;
  std::vector<uint8_t> stored{0, 0};
  const PropertyList bundled = FilterList("Bundled");
  stored.insert(stored.end(), bundled.begin(), bundled.end());
  writer.Add(ResourceName::Named(ResourceTypeNameOfCode(FourCC("PiPL"))), ResourceName::Id(16000), stored);
  const auto bytes = writer.Build();
  program.WriteHostFile("Plug-Ins/Bundled.8BF", std::string(bytes.begin(), bytes.end()));
  struct Case {
    std::string bundled;
    std::vector<std::string> names;
  } cases[] = {
      {program.Path("Plug-Ins"), {"Bundled", "Own"}},
      {folder_.Folder(), {"Own"}},
      {program.Path("Missing"), {"Own"}},
      {"", {"Own"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bundled);
    SetBundledPlugInFolder(c.bundled);
    const auto list = folder_.Discover();
    EXPECT_EQ(ModuleNames(*list), c.names);
  }
  SetBundledPlugInFolder("");
}

TEST(PlugInCacheTest, TheCacheIsBigEndianWithListsAsTheyAre) {
  FileEntryList entries;
  FileEntry entry;
  entry.spec = {26, 0x01020304, "A.8BF"};
  entry.lastWrite = 0x11223344;
  entry.type = FourCC("8BFM");
  entry.creator = FourCC("8RUZ");
  entry.lists.push_back(NewEmptyPiPL());
  entries.Insert(std::move(entry));
  const std::vector<uint8_t> bytes = WritePlugInCache(entries);
  const std::string expected = std::string(
                                   "\0\0"
                                   "\0\0\0\1"
                                   "\0\x1A"
                                   "\1\2\3\4",
                                   12) +
                               "\5A.8BF" + "\x11\x22\x33\x44" + "8BFM" + "8RUZ" +
                               std::string(
                                   "\0\1"
                                   "\0\0\0\x08"
                                   "\0\0\0\0\0\0\0\0",
                                   14);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);

  // Reserved blocks are read and dropped.
  std::vector<uint8_t> reserved = {0, 2, 0, 0, 0, 1, 0xAA, 0, 0, 0, 0};
  reserved.insert(reserved.end(), bytes.begin() + 2, bytes.end());
  const auto read = ReadPlugInCache(reserved);
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->Count(), 1u);
  EXPECT_EQ(read->At(0).spec.name, "A.8BF");
  EXPECT_EQ(read->At(0).lastWrite, 0x11223344u);

  // Sizes beyond the bytes left are refused before anything is allocated.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } damaged[] = {
      {"a reserved block of 4 GB", {0, 1, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"a million entries in a few bytes", {0, 0, 0, 0x0F, 0x42, 0x40, 0, 1}},
      {"a list of 2 GB",
       [&] {
         std::vector<uint8_t> b = bytes;
         b[b.size() - 12] = 0x7F;
         return b;
       }()},
      {"nothing at all", {}},
  };
  for (const Case& c : damaged) EXPECT_FALSE(ReadPlugInCache(c.bytes).has_value()) << c.what;
}

// Each file passed over is written down once, with the reason, in the log
// of the plug-in folder (and on standard error); a module is not.
TEST_F(DiscoveryTest, TheFilesPassedOverAreLoggedOnceWithTheirReasons) {
  FillFolder();
  folder_.WriteListsFile("Nameless.8BF", {MakeList({{"kind", CodeData("8BFM")}, {"vers", LongData(4 << 16)}})});
  folder_.WriteListsFile("Empty.8BF", {});
  std::ofstream(folder_.HostPath("Text.8BF")) << "not a module\n";
  const auto log = [&] {
    std::ifstream in(folder_.HostPath(kRefusedModulesLog));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  folder_.Discover();
  const std::string first = log();
  struct Row {
    const char* file;
    const char* reason;
  } rows[] = {
      {"OtherHost.8BF", "names another host program"},
      {"LongHost.8BF", "host is damaged"},
      {"Future.8BF", "interface version 5 is not one this program takes"},
      {"Nameless.8BF", "has no name"},
      {"Empty.8BF", "has no property list"},
      {"Text.8BF", "cannot be opened as a module"},
  };
  for (const Row& row : rows) {
    const size_t at = first.find(std::string(row.file) + " not loaded: ");
    ASSERT_NE(at, std::string::npos) << row.file << " in:\n" << first;
    EXPECT_NE(first.substr(at, first.find('\n', at) - at).find(row.reason), std::string::npos) << row.file;
  }
  for (const char* module : {"ProbeFilter.8BF", "Blank Host.8BF"})
    EXPECT_EQ(first.find(module), std::string::npos) << module;
  folder_.Discover();
  EXPECT_EQ(log(), first) << "reported once";
}

}  // namespace
