/*
 * Checks how scratch files come into being, grow, spill over to a second drive and disappear, and
 * how their pages are handed out. Most tests start the VM with a small memory, then create a tile
 * table, which is what claims the pages and opens the files. They then compare the reported file
 * state, the page table or the raw bytes on disk with what the claim should have produced. A table
 * is cleared before its test ends, so its pages are given back while the VM is still up.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "imagedata/PageTable.h"
#include "tests/imagedata/ScratchTestSupport.h"
#include "tests/support/EndedRuns.h"

namespace {

// Returns the contents of the first entry the iterator yields, so the folder should hold a single
// file. An empty folder gives an empty vector.
std::vector<uint8_t> FileBytes(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  return {};
}

TEST_F(ScratchTest, FilesAreCreatedWhenPagesAreFirstClaimed) {
  StartVM(kTwoMiB, false);
  EXPECT_EQ(VMPageSize(), 16384);
  EXPECT_FALSE(IsScratchReady());
  EXPECT_TRUE(FolderIsEmpty(primaryFolder_));
  EXPECT_EQ(ScratchSpaceFree("S:\\", ""), ScratchSpaceFree("S:\\", ""));
  TRef<TTileTable> table;
  ASSERT_FALSE(CatchAnyFailure([&] { table = NewTileTable(10, false, true, &WholePages, nullptr); })
                   .raised);
  const ScratchFileState state = GetScratchFileState();
  EXPECT_TRUE(state.primaryOpen);
  EXPECT_EQ(state.primaryPages, 10);
  EXPECT_EQ(state.primaryPath.substr(0, 3), "S:\\");
  EXPECT_FALSE(FolderIsEmpty(primaryFolder_));
  table.Clear();
}

// A run killed while its scratch file held pages leaves the file; the next
// start removes it, and no file of that pattern that is not such a leftover.
TEST_F(ScratchTest, ScratchFilesOfKilledRunsGoAtTheNextStart) {
  namespace fs = std::filesystem;
  // The child process sets up the VM itself and ends without VMTerminate, which is why its file is
  // still there afterwards.
  InEndedProcess([] {
    GetVMStartupServices().applicationMemory = [] { return kTwoMiB; };
    VMSetUp("S:\\", "");
    NewTileTable(10, false, true, &WholePages, nullptr);
    return true;
  });
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(primaryFolder_)) left.push_back(entry.path().filename().string());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left[0].starts_with("~KQT") && left[0].ends_with(".tmp")) << left[0];
  // This name has the same prefix and suffix as a real leftover, so a clean-up that went by the
  // name alone would delete it.
  const fs::path persons = fs::path(primaryFolder_) / "~KQT0001.tmp";
  std::ofstream(persons) << "a person's file";

  StartVM(kTwoMiB, false);
  EXPECT_FALSE(fs::exists(fs::path(primaryFolder_) / left[0]));
  EXPECT_TRUE(fs::exists(persons));
  fs::remove(persons);
}

TEST_F(ScratchTest, SmallPrimaryDiskSpillsToTheSecondary) {
  // Room for 1000 pages of 16384 bytes; a table of 1500 must therefore place 500 on the other
  // drive.
  SetDriveFreeSpaceLimit('S', uint64_t(1000) * 16384);
  StartVM(kTwoMiB, false, "U:\\");
  TRef<TTileTable> table;
  auto caught =
      CatchAnyFailure([&] { table = NewTileTable(1500, false, true, &WholePages, nullptr); });
  ASSERT_FALSE(caught.raised) << caught.error;
  const ScratchFileState state = GetScratchFileState();
  EXPECT_EQ(state.primaryPages, 1000);
  EXPECT_EQ(state.secondaryPages, 500);
  EXPECT_TRUE(state.secondaryOpen);
  // Pages of both files keep their data.
  WriteSeed(table->Id(0), 11);
  WriteSeed(table->Id(1499), 12);
  // 200 blocks of 16384 bytes exceed two MiB of memory, so early ones have to go to disk and come
  // back. A different seed for each block also exposes swapped pages.
  for (uint16_t i = 100; i < 300; ++i) WriteSeed(table->Id(i), i);
  EXPECT_TRUE(ReadSeed(table->Id(0), 11));
  EXPECT_TRUE(ReadSeed(table->Id(1499), 12));
  for (uint16_t i = 100; i < 300; ++i) ASSERT_TRUE(ReadSeed(table->Id(i), i)) << i;
  table.Clear();
  ExpectConsistent();
}

TEST_F(ScratchTest, SmallPrimaryDiskWithoutSecondaryFails) {
  SetDriveFreeSpaceLimit('S', uint64_t(1000) * 16384);
  StartVM(kTwoMiB, false);
  TRef<TTileTable> table;
  EXPECT_FAILURE(40526, table = NewTileTable(1500, false, true, &WholePages, nullptr));
  EXPECT_FALSE(table);
  // The failed claim is undone as a whole: the 1000 pages that would have fitted are not kept
  // either.
  EXPECT_EQ(ScratchPages().Limit(), 0);
  // What the disk holds is still usable.
  EXPECT_FALSE(
      CatchAnyFailure([&] { table = NewTileTable(900, false, true, &WholePages, nullptr); }).raised);
  table.Clear();
}

TEST_F(ScratchTest, FreePageSearchStaysWithinTheClaimedPages) {
  StartVM(kTwoMiB, false);
  ScratchPageTable& pages = ScratchPages();
  ASSERT_EQ(GrowPageLimit(4), 0);
  pages.Resize(8);  // a table longer than the limit, as before a trim
  // Page numbers start at 1, which leaves 0 free to mean that no page was found.
  for (int32_t p = 1; p <= 4; ++p) EXPECT_EQ(AllocatePage(100 + p), p);
  EXPECT_EQ(AllocatePage(200), 0);  // pages 5..8 lie beyond the files
  EXPECT_EQ(pages.At(5).owner, 0u);
  FreePage(2);
  // Page 4 is taken and 5 to 8 are past the limit, so the search goes on from page 1 and finds the
  // freed page 2.
  EXPECT_EQ(AllocatePageAfter(300, 3, 1), 2);  // the search wraps round
  TrimPageTable();
  EXPECT_EQ(pages.Size(), 4);
  for (int32_t p = 1; p <= 4; ++p) FreePage(p);
}

TEST_F(ScratchTest, PageBytesPastTheDataAreZeros) {
  GetVMStartupServices().applicationMemory = [] { return kTwoMiB; };
  StartVM(kTwoMiB, false);
  // A block of 3 rows of 100 bytes with stride 128: 356 bytes, raw.
  auto shape = [](uint16_t, int16_t& rows, int32_t& width, int32_t& stride, void*) {
    rows = 3;
    width = 100;
    stride = 128;
  };
  TRef<TTileTable> table;
  ASSERT_FALSE(
      CatchAnyFailure([&] { table = NewTileTable(1, false, true, shape, nullptr); }).raised);
  uint8_t* p = Acquire(table->Id(0), true);
  uint32_t x = 5;
  // Fills the whole page with noise, not just the 356 bytes of data, so anything copied from
  // beyond the data would show up in the file.
  for (int i = 0; i < VMPageSize(); ++i) p[i] = uint8_t((x = x * 1103515245u + 12345u) >> 24);
  Release(table->Id(0));
  ASSERT_FALSE(CatchAnyFailure([&] {
                 BeginWriteBatch(64);
                 ASSERT_TRUE(AddToWriteBatch(table->Id(0), true));
                 RunWriteBatch();
               }).raised);
  const std::vector<uint8_t> bytes = FileBytes(primaryFolder_);
  ASSERT_GE(bytes.size(), 512u);
  EXPECT_EQ(GetScratchPageStored(1), 356);
  // The data ends at 2 * 128 + 100 = 356, as the last row has no gap after it; the remaining 156
  // bytes of the first 512 must be zeros.
  for (size_t i = 356; i < 512; ++i) ASSERT_EQ(bytes[i], 0) << i;
  table.Clear();
}

}  // namespace
