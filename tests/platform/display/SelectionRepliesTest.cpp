// Other programs' replies in the selection protocol as Xlib hands them
// over: list values of every format, timestamps, sizes that overflow, and
// answers in increments of any size, past the largest taken.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/display/SelectionReplies.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Step = SelectionAnswer::Step;

constexpr SelectionAtom kIncr = 77;

// A value of 32-bit items in the memory Xlib hands over: longs.
Bytes Longs(std::initializer_list<long> items) {
  Bytes b(items.size() * sizeof(long));
  size_t at = 0;
  for (long item : items) std::memcpy(b.data() + at, &item, sizeof item), at += sizeof item;
  return b;
}

TEST(SelectionReplies, ValueSizeFollowsXlibsItemsAndRefusesOverflow) {
  struct Case {
    int format;
    unsigned long count;
    bool fits;
    size_t size;
  } cases[] = {
      {8, 5, true, 5},
      {16, 5, true, 5 * sizeof(short)},
      {32, 5, true, 5 * sizeof(long)},
      {0, 3, true, 3},
      {7, 3, true, 3},
      {32, 0, true, 0},
      {8, ULONG_MAX, true, size_t(ULONG_MAX)},
      {16, ULONG_MAX, false, 0},
      {32, ULONG_MAX / 2, false, 0},
  };
  for (const Case& c : cases) {
    size_t size = 0;
    EXPECT_EQ(PropertyValueSize(c.format, c.count, size), c.fits) << c.format << " " << c.count;
    if (c.fits) {
      EXPECT_EQ(size, c.size) << c.format << " " << c.count;
    }
  }
}

TEST(SelectionReplies, ReadLengthRoundsUpAndRefusesMoreThanTheLargest) {
  struct Case {
    unsigned long after;
    size_t largest;
    bool taken;
    long units;
  } cases[] = {
      {0, 100, true, 0},       {1, 100, true, 1},  {4, 100, true, 1},         {5, 100, true, 2},
      {100, 100, true, 25},    {101, 100, false, 0}, {ULONG_MAX, 100, false, 0},
      {ULONG_MAX, std::numeric_limits<size_t>::max(), true, long(ULONG_MAX / 4 + 1)},
  };
  for (const Case& c : cases) {
    long units = -1;
    EXPECT_EQ(PropertyReadLength(c.after, c.largest, units), c.taken) << c.after;
    if (c.taken) {
      EXPECT_EQ(units, c.units) << c.after;
    }
  }
}

TEST(SelectionReplies, OnlyValuesOf32BitItemsAreListsOfAtoms) {
  const Bytes list = Longs({4, 300, 12345});
  EXPECT_EQ(AtomsOfValue(32, list.data(), list.size()), (std::vector<SelectionAtom>{4, 300, 12345}));
  EXPECT_TRUE(ValueNamesAtom(32, list.data(), list.size(), 12345));
  EXPECT_FALSE(ValueNamesAtom(32, list.data(), list.size(), 5));
  // A part shorter than an item is no atom.
  EXPECT_EQ(AtomsOfValue(32, list.data(), list.size() - 1).size(), 2u);
  EXPECT_FALSE(ValueNamesAtom(32, list.data(), list.size() - 1, 12345));
  // A list of another format, here of as many bytes as it has items: its
  // few bytes are never read as longs.
  for (int format : {8, 16, 0}) {
    const Bytes bytes{1, 2, 3};
    EXPECT_TRUE(AtomsOfValue(format, bytes.data(), bytes.size()).empty()) << format;
    EXPECT_FALSE(ValueNamesAtom(format, bytes.data(), bytes.size(), 1)) << format;
  }
  EXPECT_TRUE(AtomsOfValue(32, nullptr, 0).empty());
}

TEST(SelectionReplies, TimestampIsTheFirstItemOfA32BitValue) {
  const Bytes two = Longs({123456, 7});
  EXPECT_EQ(TimestampOfValue(32, two.data(), two.size()), 123456);
  EXPECT_EQ(TimestampOfValue(32, two.data(), sizeof(long) - 1), 0);
  EXPECT_EQ(TimestampOfValue(8, two.data(), two.size()), 0);
  EXPECT_EQ(TimestampOfValue(32, nullptr, 0), 0);
}

TEST(SelectionReplies, AWholeAnswerIsTakenAsItCame) {
  SelectionAnswer answer(kIncr, 16);
  // Not even the largest size applies to a value read in one piece (its
  // size was checked before it was read).
  EXPECT_EQ(answer.First(31, 8, Bytes(40, 9)), Step::kWhole);
  EXPECT_FALSE(answer.Incremental());
  EXPECT_EQ(answer.Type(), 31u);
  EXPECT_EQ(answer.Format(), 8);
  EXPECT_EQ(answer.Bytes(), Bytes(40, 9));
}

TEST(SelectionReplies, IncrementsOfAnySizeUpToTheLargest) {
  // The increments of each case after the announcement (whose size says
  // nothing that counts), and how the last one ends.
  struct Case {
    const char* name;
    Bytes announced;
    std::vector<Bytes> pieces;
    Step last;
    size_t taken;
  } cases[] = {
      {"empty at once", Longs({0}), {{}}, Step::kWhole, 0},
      {"several", Longs({6}), {{1, 2}, {3}, {4, 5, 6}, {}}, Step::kWhole, 6},
      {"more than announced", Longs({1}), {Bytes(10, 1), Bytes(6, 2), {}}, Step::kWhole, 16},
      {"announced beyond everything", Longs({LONG_MAX}), {{1}, {}}, Step::kWhole, 1},
      {"announcement of no item", {}, {{1}, {}}, Step::kWhole, 1},
      {"one past the largest", Longs({17}), {Bytes(10, 1), Bytes(7, 2)}, Step::kTooLarge, 10},
      {"one piece past the largest", Longs({17}), {Bytes(17, 1)}, Step::kTooLarge, 0},
  };
  for (const Case& c : cases) {
    SelectionAnswer answer(kIncr, 16);
    ASSERT_EQ(answer.First(kIncr, 32, c.announced), Step::kMore) << c.name;
    EXPECT_TRUE(answer.Incremental()) << c.name;
    Step step = Step::kMore;
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      step = answer.Next(31, 8, c.pieces[i]);
      if (i + 1 < c.pieces.size()) {
        ASSERT_EQ(step, Step::kMore) << c.name << " " << i;
      }
    }
    EXPECT_EQ(step, c.last) << c.name;
    EXPECT_EQ(answer.Bytes().size(), c.taken) << c.name;
  }
}

TEST(SelectionReplies, TheValueThatEndsAnIncrementalAnswerGivesItsTypeAndFormat) {
  SelectionAnswer answer(kIncr, 1024);
  answer.First(kIncr, 32, Longs({8}));
  answer.Next(31, 8, Bytes(8, 1));
  EXPECT_EQ(answer.Next(33, 16, {}), Step::kWhole);
  EXPECT_EQ(answer.Type(), 33u);
  EXPECT_EQ(answer.Format(), 16);
  EXPECT_EQ(answer.Bytes(), Bytes(8, 1));
}

}  // namespace
