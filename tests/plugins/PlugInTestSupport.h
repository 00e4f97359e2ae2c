#pragma once
// Property lists made in a test, a plug-in folder on a drive of its own with
// the modules the build made (bin/test-plugins) and module files written by
// hand, and discovery passes over it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/File.h"
#include "platform/kernel/ResourceContainer.h"
#include "plugins/discovery/PlugInList.h"
#include "plugins/modules/PlugInModule.h"
#include "plugins/modules/PropertyList.h"
#include "tests/platform/kernel/TempDrive.h"
#include "tests/support/BuiltResources.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/FolderSpecial.h"

// One property of a list made in a test.
struct TestProperty {
  const char* key;
  std::vector<uint8_t> data;
  FourCharCode vendor = kHostVendor;
  int32_t id = 0;
};

inline FourCharCode KeyCode(const char* key) {
  return uint32_t(uint8_t(key[0])) << 24 | uint32_t(uint8_t(key[1])) << 16 | uint32_t(uint8_t(key[2])) << 8 |
         uint32_t(uint8_t(key[3]));
}

inline std::vector<uint8_t> LongData(int32_t value) {
  std::vector<uint8_t> bytes(4);
  WriteLittle32(bytes.data(), uint32_t(value));
  return bytes;
}
inline std::vector<uint8_t> CodeData(const char (&code)[5]) { return LongData(int32_t(FourCC(code))); }
inline std::vector<uint8_t> CountedData(const std::string& text) {
  std::vector<uint8_t> bytes(1 + text.size());
  bytes[0] = uint8_t(text.size());
  std::copy_n(text.data(), text.size(), bytes.data() + 1);
  return bytes;
}
inline std::vector<uint8_t> TerminatedData(const std::string& text) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

inline PropertyList MakeList(std::initializer_list<TestProperty> properties) {
  PropertyList list = NewEmptyPiPL();
  for (const TestProperty& p : properties) EXPECT_EQ(AddPiPLProperty(list, p.vendor, KeyCode(p.key), p.id, p.data), 0);
  return list;
}

// A filter list that makes a module, with more properties after.
inline PropertyList FilterList(const std::string& name, std::initializer_list<TestProperty> more = {}) {
  PropertyList list = MakeList({{"kind", CodeData("8BFM")},
                                {"name", CountedData(name)},
                                {"vers", LongData(0x00040000)},
                                {"wx86", TerminatedData("Entry")}});
  for (const TestProperty& p : more) EXPECT_EQ(AddPiPLProperty(list, p.vendor, KeyCode(p.key), p.id, p.data), 0);
  return list;
}

// A plug-in folder on a drive of its own, the program's current one while
// the object lives; the folder the program comes with is not read meanwhile
// (unless a test names it), so that a pass finds only the test's modules.
class TestPlugInFolder {
 public:
  TestPlugInFolder() : savedBundled_(BundledPlugInFolder()) {
    CreateDirectory(Folder().c_str(), nullptr);
    SetCurrentPlugInFolder(Folder());
    SetBundledPlugInFolder("");
  }
  ~TestPlugInFolder() {
    SetCurrentPlugInFolder("");
    SetBundledPlugInFolder(savedBundled_);
  }
  TestPlugInFolder(const TestPlugInFolder&) = delete;
  TestPlugInFolder& operator=(const TestPlugInFolder&) = delete;

  std::string Folder() const { return drive_.Path("Plug-Ins"); }
  std::string HostPath(const std::string& name) const { return drive_.Host("Plug-Ins/" + name); }
  // The module file the build made, of whichever kind it is.
  static std::string BuiltModule(const std::string& name) {
    const std::string base = std::string(LUMI_BIN_DIR) + "/test-plugins/" + name;
    for (const char* extension : {".8BE", ".8BX"})
      if (std::filesystem::exists(base + extension)) return base + extension;
    return base + ".8BF";
  }
  // A module the build made, under its own name or another.
  void CopyModule(const std::string& built, std::string as = "") const {
    if (as.empty()) as = std::filesystem::path(BuiltModule(built)).filename().string();
    std::filesystem::copy_file(BuiltModule(built), HostPath(as), std::filesystem::copy_options::overwrite_existing);
  }
  // A module file of resources only, holding the lists as 'PiPL' 16000 on.
  void WriteListsFile(const std::string& name, const std::vector<PropertyList>& lists) const {
    ResourceContainerWriter writer;
    int16_t id = 16000;
    for (const PropertyList& list : lists) {
      std::vector<uint8_t> stored{0, 0};
      stored.insert(stored.end(), list.begin(), list.end());
      writer.Add(ResourceName::Named(ResourceTypeNameOfCode(FourCC("PiPL"))), ResourceName::Id(uint16_t(id++)), stored);
    }
    const auto bytes = writer.Build();
    drive_.WriteHostFile("Plug-Ins/" + name, std::string(bytes.begin(), bytes.end()));
  }
  // Moves the file's last-write time on by that many seconds.
  void Touch(const std::string& name, int seconds = 10) const {
    const auto path = HostPath(name);
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(seconds));
  }

  // A discovery pass of a new list (a new run of the program) with the
  // cache a former run wrote; Opened() counts the code files it opened.
  std::unique_ptr<PlugInList> Discover(const std::vector<uint8_t>& cache = {}) {
    auto list = std::make_unique<PlugInList>();
    const std::string folder = Folder();
    list->SetRecordedFolder(&folder);
    if (!cache.empty()) list->ReadCache(cache);
    const uint32_t before = CodeModuleFilesOpened();
    const CaughtFailure caught = CatchAnyFailure([&] { list->Discover(nullptr); });
    EXPECT_FALSE(caught.raised) << caught.error;
    opened_ = CodeModuleFilesOpened() - before;
    return list;
  }
  uint32_t Opened() const { return opened_; }

 private:
  std::string savedBundled_;
  TempDrive drive_{'P'};
  uint32_t opened_ = 0;
};

// Keeps a module file loaded for the rest of the run, so that the leak
// report names it: what a module held when it was stopped for a fault stays
// held, and the faulting test modules' is not counted (the suppressions in
// AcquirePlugInTest.cpp).
inline void KeepModuleLoaded(const std::string& hostPath) { dlopen(hostPath.c_str(), RTLD_NOW | RTLD_NODELETE); }

inline std::vector<std::string> ModuleNames(const PlugInList& list) {
  std::vector<std::string> names;
  for (size_t i = 0; i < list.Count(); ++i) {
    CountedString name;
    list.At(i)->GetName(name);
    names.push_back(name.ToString());
  }
  return names;
}

inline PlugInModule* ModuleNamed(const PlugInList& list, const std::string& wanted) {
  for (size_t i = 0; i < list.Count(); ++i) {
    CountedString name;
    list.At(i)->GetName(name);
    if (name == wanted) return list.At(i);
  }
  return nullptr;
}

class PlugInFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(resources_.Loaded()) << "the build's resource libraries"; }

  BuiltResources resources_;
  TestPlugInFolder folder_;
};
