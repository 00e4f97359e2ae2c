#pragma once
// A virtual memory with real scratch files for each test: drive S: (and U:
// for a secondary volume) mapped to fresh folders, a chosen budget, queued
// I/O on or off. Tear-down shuts the VM down and checks that no scratch file
// is left behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "imagedata/BlockTable.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/PageStore.h"
#include "imagedata/ScratchFile.h"
#include "imagedata/ScratchIO.h"
#include "imagedata/TileTable.h"
#include "imagedata/TransferQueue.h"
#include "imagedata/VMHousekeeping.h"
#include "imagedata/VMInvariants.h"
#include "imagedata/VMStartup.h"
#include "platform/kernel/Drive.h"
#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/FileFaultInjection.h"
#include "platform/kernel/WindowsVersion.h"
#include "tests/imagedata/HeldBlocks.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/IniFlags.h"
#include "toolbox/Volume.h"

class ScratchTest : public ::testing::Test {
 protected:
  static constexpr int64_t kTwoMiB = 2097152;

  void SetUp() override {
    // Every test starts from the same switches, whatever ran before.
    SetReportedVersion(0x0004);  // Windows NT 4.0
    SetIniFlag(kIniFlagVMAsyncIO, 0);
    primaryFolder_ = MakeFolder("primary");
    secondaryFolder_ = MakeFolder("secondary");
    MapDriveToFolder('S', primaryFolder_);
    MapDriveToFolder('U', secondaryFolder_);
    ResetVolumeDriveTypeCache();
  }

  void TearDown() override {
    RemoveVMCleanUpCommands();
    VMShutDown();
    StopAsyncIO();
    ClearFileFaults();
    SetIniFlag(kIniFlagVMAsyncIO, 0);
    GetVMStartupServices() = {};
    SetDriveFreeSpaceLimit('S', std::nullopt);
    SetDriveFreeSpaceLimit('U', std::nullopt);
    EXPECT_TRUE(FolderIsEmpty(primaryFolder_)) << "scratch file left on the primary volume";
    EXPECT_TRUE(FolderIsEmpty(secondaryFolder_)) << "scratch file left on the secondary volume";
    UnmapDrive('S');
    UnmapDrive('U');
    ResetVolumeDriveTypeCache();
    std::error_code ec;
    std::filesystem::remove_all(primaryFolder_, ec);
    std::filesystem::remove_all(secondaryFolder_, ec);
  }

  // Starts the VM over the budget; queued I/O runs on the worker when asked.
  void StartVM(int64_t budget, bool queued, const std::string& secondary = "") {
    if (queued) {
      SetReportedVersion(0x0004);  // Windows NT 4.0
      SetIniFlag(kIniFlagVMAsyncIO, 1);
      StartAsyncIO();
      ASSERT_TRUE(AsyncIORunning());
    }
    GetVMStartupServices().applicationMemory = [budget] { return budget; };
    auto caught = CatchAnyFailure([&] { VMSetUp("S:\\", secondary); });
    ASSERT_FALSE(caught.raised) << caught.error;
    InstallVMCleanUpCommands();
  }

  // A table of whole pages of 256-byte rows.
  static void WholePages(uint16_t, int16_t& rows, int32_t& width, int32_t& stride, void*) {
    width = stride = 256;
    rows = int16_t(VMPageSize() / 256);
  }

  // The block's memory, locked until Release; writing marks it changed.
  static uint8_t* Acquire(VMBlockId id, bool write = false) { return AcquireBlock(id, write); }
  static void Release(VMBlockId id) { ReleaseBlock(id); }

  // Page contents: structured (runs that compress) or noise, by seed.
  static void FillPage(uint8_t* p, uint32_t seed) {
    uint32_t x = seed * 2654435761u + 1;
    const bool noise = seed % 3 == 0;
    for (int32_t i = 0; i < VMPageSize(); ++i) {
      x = x * 1103515245u + 12345u;
      p[i] = noise ? uint8_t(x >> 24) : uint8_t(seed + i / 1000);
    }
  }
  static bool PageHolds(const uint8_t* p, uint32_t seed) {
    std::vector<uint8_t> expected(static_cast<size_t>(VMPageSize()));
    FillPage(expected.data(), seed);
    return std::equal(expected.begin(), expected.end(), p);
  }
  static void WriteSeed(VMBlockId id, uint32_t seed) {
    FillPage(Acquire(id, true), seed);
    Release(id);
  }
  static bool ReadSeed(VMBlockId id, uint32_t seed) {
    const bool same = PageHolds(Acquire(id), seed);
    Release(id);
    return same;
  }

  void ExpectConsistent() {
    for (const std::string& problem : CheckVMInvariants()) ADD_FAILURE() << problem;
  }

  static bool FolderIsEmpty(const std::string& folder) {
    std::error_code ec;
    return std::filesystem::is_empty(folder, ec);
  }

  std::string primaryFolder_;
  std::string secondaryFolder_;

 private:
  static std::string MakeFolder(const char* name) {
    static int made = 0;
    const auto base = std::filesystem::temp_directory_path() /
                      ("lumi-scratch-" + std::to_string(::getpid()) + "-" + std::to_string(++made) +
                       "-" + name);
    std::filesystem::create_directories(base);
    return base.string();
  }
};
