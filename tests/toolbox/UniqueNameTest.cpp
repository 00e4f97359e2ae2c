/*
 * Checks that new names do not clash with those in use: names for copies, names numbered from a
 * template whose number stands between triple angle brackets, and names for untitled documents.
 * The existing names reach the naming calls as an enumerator and a count, both supplied here from
 * lists of literals. The copy word and the untitled template are looked up as strings, and the
 * open documents come from a hook. Both lookups are shared state, so a test that assigns one
 * resets it before it ends.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/BuiltResources.h"
#include "toolbox/CountedStringServices.h"
#include "toolbox/UniqueName.h"

// gtest finds this through the argument's type, so it has to stand in that type's namespace,
// outside the unnamed one below.
inline void PrintTo(const CountedString& s, std::ostream* os) { *os << '"' << s.View() << '"'; }

namespace {

using CS = CountedString;

struct Names {
  std::vector<CS> names;
  Names(std::initializer_list<const char*> list) {
    for (const char* n : list) names.emplace_back(n);
  }
  // Numbers start at 1, so 1 reads names[0]. The function refers to this object, which must
  // outlive it; a temporary lasts to the end of the full call.
  NameEnumerator Enumerator() const {
    return [this](int v) { return names[std::size_t(v - 1)]; };
  }
  int Count() const { return int(names.size()); }
};

CS CopyOf(const char* base, const Names& existing, int32_t start = 1) {
  CS name(base);
  MakeUniqueName(name, existing.Enumerator(), existing.Count(), start);
  return name;
}

TEST(UniqueNameTest, NamesForCopies) {
  BuiltResources resources;  // the copy word, item 115 of list 1002
  ASSERT_TRUE(resources.Loaded());
  Names layers{"Background", "Layer 2", "Layer 2 copy", "Layer 2 copy 3"};
  EXPECT_EQ(CopyOf("Layer 2", Names{"Layer 2"}), "Layer 2 copy");
  // The plain copy name is taken, so numbering starts at 2, which is free although 3 is in use.
  EXPECT_EQ(CopyOf("Layer 2", layers), "Layer 2 copy 2");
  // Counting goes on from the source's own number: 3 leads to 4, and the free 2 is passed over.
  EXPECT_EQ(CopyOf("Layer 2 copy 3", layers), "Layer 2 copy 4");
  EXPECT_EQ(CopyOf("Layer 2 copy", layers), "Layer 2 copy 2");
  EXPECT_EQ(CopyOf("Layer 2copy", layers), "Layer 2copy copy");  // no blank: kept whole
  // The prefix is cut so that the whole name stays within 31 characters.
  CS longName = CopyOf("A very long layer name that goes on", Names{});
  // 26 characters of the prefix and the 5 of the blank and word make 31.
  EXPECT_EQ(longName, "A very long layer name tha copy");
  EXPECT_EQ(longName.Length(), kMaxUniqueNameLength);
}

TEST(UniqueNameTest, TheCopyWordComesFromTheStringList) {
  StringServices().listString = [](uint16_t list, uint16_t item) {
    return list == kAppStringList && item == kCopyWordItem ? CS("Kopie") : CS();
  };
  EXPECT_EQ(CopyOf("Ebene 1 Kopie 2", Names{"Ebene 1 Kopie 3"}), "Ebene 1 Kopie 4");
  StringServices() = {};
}

TEST(UniqueNameTest, NumberedTemplates) {
  Names channels{"Alpha 1", "Alpha 3", "Alpha x", "Other 9"};
  int32_t number = 0;
  EXPECT_TRUE(MatchNumberedName(CS("Alpha 3"), CS("Alpha <<<1>>>"), number));
  EXPECT_EQ(number, 3);
  EXPECT_FALSE(MatchNumberedName(CS("Alpha x"), CS("Alpha <<<1>>>"), number));
  EXPECT_FALSE(MatchNumberedName(CS("Alpha "), CS("Alpha <<<1>>>"), number));
  EXPECT_TRUE(MatchNumberedName(CS("Scan 12 (copy)"), CS("Scan <<<n>>> (copy)"), number));
  EXPECT_EQ(number, 12);
  EXPECT_TRUE(MatchNumberedName(CS("Layer7"), CS("Layer"), number));  // no marks: at the end
  EXPECT_EQ(number, 7);

  CS highest("Alpha <<<1>>>");
  // With a last argument of 1 the number goes above the highest match, 3, and gives 4; with 0,
  // below, the gap at 2 is filled. The name ending in x counts for neither.
  MakeUniqueNameWithSuffix(highest, channels.Enumerator(), channels.Count(), 1, 1);
  EXPECT_EQ(highest, "Alpha 4");
  CS firstFree("Alpha <<<1>>>");
  MakeUniqueNameWithSuffix(firstFree, channels.Enumerator(), channels.Count(), 1, 0);
  EXPECT_EQ(firstFree, "Alpha 2");
  CS zero("Other <<<>>>");
  MakeUniqueNameWithSuffix(zero, channels.Enumerator(), channels.Count(), 0, 1);
  // The existing Other 9 does not push the number up from the start of 0.
  EXPECT_EQ(zero, "Other 0");
  CS afterZero("Alpha <<<>>>");
  Names withZero{"Alpha 0"};
  MakeUniqueNameWithSuffix(afterZero, withZero.Enumerator(), withZero.Count(), 0, 1);
  EXPECT_EQ(afterZero, "Alpha 1");
  CS shortened("A template whose text is long <<<1>>>!");
  MakeUniqueNameWithSuffix(shortened, Names{}.Enumerator(), 0, 123, 0);
  // The text before the number gives way: 27 characters, 3 digits and the closing mark make 31.
  EXPECT_EQ(shortened, "A template whose text is lo123!");

  CS renumbered("Layer <<<1>>> copy");
  RenumberName(renumbered, 42);
  EXPECT_EQ(renumbered, "Layer 42 copy");
  CS plain("Layer ");
  RenumberName(plain, 5);
  EXPECT_EQ(plain, "Layer 5");
}

TEST(UniqueNameTest, UntitledNamesGoAboveTheOpenDocuments) {
  BuiltResources resources;  // the untitled template, item 8 of list 250
  ASSERT_TRUE(resources.Loaded());
  UniqueNames().openDocumentNames = [] {
    return std::vector<CS>{CS("Untitled-1"), CS("beach.jpg"), CS("Untitled-3")};
  };
  CS name;
  MakeUntitledName(name);
  EXPECT_EQ(name, "Untitled-4");
  int32_t before = UntitledMatchCount();
  // One of these two names adds to the count, which is compared with its earlier value.
  CountUntitledMatch(CS("Untitled-2"));
  CountUntitledMatch(CS("Untitled-4"));
  EXPECT_EQ(UntitledMatchCount(), before + 1);
  UniqueNames() = {};
  MakeUntitledName(name);
  EXPECT_EQ(name, "Untitled-1");
}

}  // namespace
