/*
 * Takes the VM through a whole life: start-up with replaced services, one changed page written at
 * idle time, and shutdown. The services supply the memory size, the drives and the dialog, so no
 * real settings or user are needed.
 */
#include <gtest/gtest.h>

#include "framework/objects/RowBuffer.h"
#include "framework/prefs/PreferencesFile.h"
#include "tests/imagedata/ScratchTestSupport.h"

namespace {

// The VM unit's Init and Terminate steps, as the preferences loader runs them.
TEST_F(ScratchTest, StartUpWarnsOfShortSpaceAndQuitLeavesNothing) {
  SetDriveFreeSpaceLimit('S', 2 * 1048576);
  int dialogKind = 0;
  VMStartupServices& services = GetVMStartupServices();
  services.applicationMemory = [] { return int64_t(8388608); };
  services.scratchVolumes = [](std::string& primary, std::string& secondary) {
    primary = "S:\\";
    secondary.clear();
  };
  services.runMemoryPreferencesDialog = [&](int kind) {
    dialogKind = kind;
    // VMStartUp has to absorb this failure itself, or the check around it would see it raised.
    RaiseFailure(kNoErr);  // a cancelled dialog does not stop the start-up
  };
  ASSERT_FALSE(CatchAnyFailure([] { VMStartUp(); }).raised);
  EXPECT_EQ(dialogKind, 2);
  EXPECT_TRUE(VMIsSetUp());
  // Eight MiB of memory gives pages of 32768 bytes, and the row buffer is two of them.
  EXPECT_EQ(VMPageSize(), 32768);
  EXPECT_EQ(VMPageSizeCopy(), 32768);
  EXPECT_EQ(RowBufferSize(), 65536u);
  ASSERT_TRUE(GetPreferencesServices().initSharedBufferPool);
  ASSERT_NE(VMIdleBehaviour(), nullptr);

  // A changed page wakes 'idvm'; it examines, writes, then sleeps again.
  TRef<TTileTable> table;
  ASSERT_FALSE(
      CatchAnyFailure([&] { table = NewTileTable(2, false, true, &WholePages, nullptr); }).raised);
  ASSERT_FALSE(CatchAnyFailure([&] { WriteSeed(table->Id(0), 5); }).raised);
  VMIdleBehaviour()->SetIdleFrequency(0);
  // Several calls are needed because examining, writing and going back to sleep are spread over
  // idle steps.
  for (int i = 0; i < 4; ++i) VMIdleBehaviour()->DoIdle(1);
  EXPECT_EQ(table->Block(0).buffer->state, BufferState::kClean);
  EXPECT_NE(GetScratchPageStored(table->Block(0).DiskPage()), 0);
  EXPECT_EQ(VMIdleBehaviour()->IdleFrequency(), kNeverIdle);
  // The table gives its pages back before the VM that holds them is taken down.
  table.Clear();

  VMTerminate();
  EXPECT_FALSE(VMIsSetUp());
  EXPECT_EQ(VMIdleBehaviour(), nullptr);
  EXPECT_TRUE(FolderIsEmpty(primaryFolder_));
}

}  // namespace
