/*
 * Checks the table through which the pixel routines are reached, both by suite and slot number and
 * by a suite's descriptor. The tests fix how many cells each suite has and where they lie, which
 * cells of some suites hold zero, and that calling a slot with no routine raises a failure. The
 * last test installs a routine, calls it and takes it out again, so that its slot fails as before.
 */
#include "pixels/RoutineTable.h"

#include <gtest/gtest.h>

#include "pixels/CoreSuite.h"
#include "pixels/PixelRoutines.h"
#include "pixels/PixelServices.h"
#include "tests/support/FailureTesting.h"

namespace {

uint32_t Code(const char* text) {
  // The first character becomes the top byte: "core" gives 0x636F7265. The uint8_t casts keep a
  // character above 127 from spreading its sign into the other bytes.
  return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
         (uint32_t(uint8_t(text[2])) << 8) | uint8_t(text[3]);
}

TEST(RoutineTable, DescriptorsAnswerEverySuite) {
  struct Expected {
    const char* code;
    uint16_t version, slots;
  };
  // Listed in the order in which the suites lie in the table, since the loop compares each first
  // cell with the end of the suite before.
  const Expected expected[] = {
      {"blnd", 1, 124}, {"cms ", 1, 8},  {"conv", 1, 53}, {"core", 1, 14}, {"curs", 1, 2},
      {"disp", 1, 44},  {"file", 1, 31}, {"filt", 1, 63}, {"hilv", 1, 20}, {"memo", 1, 46},
      {"path", 1, 38},  {"pntg", 1, 49}, {"prnt", 1, 5},  {"prss", 1, 5},  {"rast", 2, 4},
      {"rsmp", 1, 14},  {"sele", 1, 50}, {"strm", 1, 8},  {"vide", 1, 16}, {"vm  ", 1, 68},
  };
  int total = 0;
  const RoutineCell* next = nullptr;
  for (const Expected& e : expected) {
    const uint32_t code = Code(e.code);
    const SuiteDescriptor* d = FindSuiteDescriptor(code);
    ASSERT_NE(d, nullptr) << e.code;
    EXPECT_EQ(d->code, code);
    EXPECT_EQ(d->version, e.version) << e.code;
    EXPECT_EQ(d->slotCount, e.slots) << e.code;
    EXPECT_EQ(d->reserved, 0u);
    // Suites lie one after another in one table.
    if (next != nullptr) {
      EXPECT_EQ(d->firstCell, next) << e.code;
    }
    next = d->firstCell + d->slotCount;
    total += d->slotCount;
  }
  EXPECT_EQ(total, 662);
  EXPECT_EQ(FindSuiteDescriptor(FourCC("xxxx")), nullptr);
  // A code one above that of the last suite must not match its neighbour.
  EXPECT_EQ(FindSuiteDescriptor(FourCC("vm  ") + 1), nullptr);
}

TEST(RoutineTable, CellsNotYetFilledAnswerNotImplemented) {
  using AnyConversion = RoutineSlot<Suite::kVideo, 12, int(int)>;
  using AnyVM = RoutineSlot<Suite::kVirtualMemory, 67, void()>;
  // The call raises a failure instead of jumping through an empty cell, while Current answers null
  // without failing.
  EXPECT_FAILURE(kUnimplemented, AnyConversion::Call(3));
  EXPECT_FAILURE(kUnimplemented, AnyVM::Call());
  EXPECT_EQ(AnyConversion::Current(), nullptr);
}

TEST(RoutineTable, CellsOfRoutinesNotProvidedHoldZero) {
  const std::pair<const char*, std::vector<int>> zeros[] = {
      {"conv", {1, 2, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 42, 43, 45, 51, 52}},
      {"disp", {39, 41, 43}},
      {"prss", {3}},
      {"cms ", {1, 2, 3, 4}},
      {"hilv", {7, 14, 15, 16, 17, 18, 19}},
  };
  for (const auto& [code, slots] : zeros) {
    const SuiteDescriptor* d = FindSuiteDescriptor(Code(code));
    ASSERT_NE(d, nullptr);
    int zeroCount = 0;
    for (int slot = 0; slot < d->slotCount; ++slot) zeroCount += d->firstCell[slot] == nullptr;
    // The equal count, together with the listed slots being zero, proves that no other cell of the
    // suite is zero.
    EXPECT_EQ(zeroCount, int(slots.size())) << code;
    for (int slot : slots) EXPECT_EQ(d->firstCell[slot], nullptr) << code << " " << slot;
  }
}

int TwiceAsMuch(int v) { return 2 * v; }

TEST(RoutineTable, InstalledRoutineIsCalledThroughItsCell) {
  using Slot = RoutineSlot<Suite::kFilter, 62, int(int)>;
  Slot::Install(&TwiceAsMuch);
  EXPECT_EQ(Slot::Call(21), 42);
  // Plug-ins reach the same cell through the descriptor.
  EXPECT_EQ(DescriptorOf(Suite::kFilter).firstCell[62], reinterpret_cast<RoutineCell>(&TwiceAsMuch));
  // Taking the routine out brings the failure back, so TwiceAsMuch does not stay in the shared
  // table for later tests.
  Slot::Uninstall();
  EXPECT_FAILURE(kUnimplemented, Slot::Call(1));
}

}  // namespace
