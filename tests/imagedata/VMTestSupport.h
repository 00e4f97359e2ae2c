#pragma once
// A virtual memory of its own for each test: block table, scratch pages in
// memory, buffer pool and scratch store over a chosen budget.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "imagedata/BlockTable.h"
#include "imagedata/BufferPool.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/PageStore.h"
#include "imagedata/ScratchMemory.h"
#include "imagedata/VMInvariants.h"
#include "tests/imagedata/HeldBlocks.h"
#include "tests/support/FailureTesting.h"

// A tile table stand-in: every block is one whole page of rows of 256 bytes,
// unless a geometry is given for its index.
class TestOwner : public VMBlockOwner {
 public:
  struct Shape {
    int16_t rows;
    int32_t width;
    int32_t stride;
  };
  void Geometry(uint16_t index, int16_t& rows, int32_t& width, int32_t& stride) override {
    auto it = shapes.find(index);
    if (it != shapes.end()) {
      rows = it->second.rows;
      width = it->second.width;
      stride = it->second.stride;
      return;
    }
    stride = width = 256;
    rows = int16_t(VMPageSize() / 256);
  }
  void SetBlockId(uint16_t index, VMBlockId id) override { renumbered[index] = id; }

  std::map<uint16_t, Shape> shapes;
  std::map<uint16_t, VMBlockId> renumbered;
};

class VMTest : public ::testing::Test {
 protected:
  static constexpr int64_t kEightMiB = 8388608;

  // 8 MiB with 32 KB pages: 243 buffers estimated, at most 235, 16 at start.
  void StartVM(int64_t budget = kEightMiB, int32_t pageSize = 32768, int32_t minimum = 16) {
    StartBlockTable();
    OpenScratchMemory();
    auto caught = CatchAnyFailure([&] { VMSetUpMemory(budget, pageSize, minimum); });
    ASSERT_FALSE(caught.raised) << caught.error;
  }
  void TearDown() override {
    StopBlockTable();
    VMShutDownMemory();
    CloseScratchMemory();
  }

  TVMScratchStore& Store() { return *VMScratchStore(); }
  TVMBufferPool& Pool() { return *VMBufferPool(); }

  VMBlockId NewBlock(uint16_t index = 0) {
    ReserveBlockIds(1);
    return NewBlockId(&owner_, index);
  }
  VMBlockRecord& Record(VMBlockId id) { return GetVMBlockRecord(id); }
  PageBuffer& Buffer(VMBlockId id) { return *GetVMBlockRecord(id).buffer; }

  // The block's page memory, locked until Release; writing marks it changed.
  uint8_t* Acquire(VMBlockId id, bool write = false) { return AcquireBlock(id, write); }
  void Release(VMBlockId id) { ReleaseBlock(id); }
  // Writes a whole page of a pattern to the block.
  void WritePattern(VMBlockId id, uint8_t seed) {
    uint8_t* p = Acquire(id, true);
    for (int32_t i = 0; i < VMPageSize(); ++i) p[i] = uint8_t(seed + i * 7 + i / 251);
    Release(id);
  }
  bool HoldsPattern(VMBlockId id, uint8_t seed) {
    const uint8_t* p = Acquire(id);
    bool same = true;
    for (int32_t i = 0; i < VMPageSize() && same; ++i)
      same = p[i] == uint8_t(seed + i * 7 + i / 251);
    Release(id);
    return same;
  }
  void ExpectConsistent() {
    for (const std::string& problem : CheckVMInvariants()) ADD_FAILURE() << problem;
  }

  TestOwner owner_;
};
