// File-type menus and the text work of the file dialogs: the filter, its
// bounds, names fitted to a type, the type found for a name, tidy names and
// the size text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/user/Menu.h"
#include "appframe/FileTypeMenus.h"
#include "appframe/StandardFileDialog.h"
#include "tests/support/BuiltResources.h"
#include "tests/support/FailureTesting.h"

namespace {

// The entries of a filter, each text in turn, up to the empty description.
std::vector<std::string> FilterTexts(const char* filter) {
  std::vector<std::string> texts;
  // Ends at an empty description only. The pattern is read without a test, so an item with none,
  // such as "Raw" followed by an empty text, does not end the walk early.
  for (const char* p = filter; *p;) {
    texts.emplace_back(p);
    p += texts.back().size() + 1;
    texts.emplace_back(p);
    p += texts.back().size() + 1;
  }
  return texts;
}

// The ids run from 0 in step with the positions, so either finds the same item.
HMENU Menu(std::initializer_list<const char*> items) {
  HMENU menu = CreatePopupMenu();
  UINT id = 0;
  for (const char* text : items) AppendMenu(menu, MF_STRING, id++, text);
  return menu;
}

class FileTypeMenusTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (HMENU menu : menus_) DestroyMenu(menu);
  }
  // The fixture keeps the menu and destroys it in TearDown; the tests must not do so themselves.
  HMENU Make(std::initializer_list<const char*> items) {
    menus_.push_back(Menu(items));
    return menus_.back();
  }
  std::vector<HMENU> menus_;
};

TEST_F(FileTypeMenusTest, FilterTakesEnabledItemsWithTheirPatterns) {
  HMENU menu = Make({"JPEG (*.JPG; *.JPE)", "Raw", "Gone (*.GON)", "TIFF (*.TIF) (*.TIFF)"});
  EnableMenuItem(menu, 2, MF_BYPOSITION | MF_GRAYED);
  // Filled with a letter, not zeros, so that a terminator the builder failed to write would show.
  std::vector<char> filter(kFilterBufferSize, 'x');
  int remembered = -1;
  // The third argument chooses the treatment: 0 leaves an item without a pattern empty, 2 gives it
  // "*.*", and 1 adds an entry at the end that joins all patterns.
  ASSERT_TRUE(BuildFilterFromMenu(menu, filter.data(), 0, "All", remembered));
  // An item without "(" adds its text but no pattern; the last "(" counts.
  EXPECT_EQ(FilterTexts(filter.data()),
            (std::vector<std::string>{"JPEG (*.JPG; *.JPE)", "*.JPG;*.JPE", "Raw", "", "TIFF (*.TIF) (*.TIFF)",
                                      "*.TIFF"}));
  EXPECT_EQ(remembered, -1);

  ASSERT_TRUE(BuildFilterFromMenu(menu, filter.data(), 2, "All", remembered));
  EXPECT_EQ(FilterTexts(filter.data())[3], "*.*");

  ASSERT_TRUE(BuildFilterFromMenu(menu, filter.data(), 1, "All Formats", remembered));
  const auto texts = FilterTexts(filter.data());
  // Three enabled items and the added entry, two texts each.
  ASSERT_EQ(texts.size(), 8u);
  EXPECT_EQ(texts[6], "All Formats");
  // The blank after the semicolon in the JPEG item is gone, the greyed "*.GON" is left out, and
  // "Raw" adds nothing.
  EXPECT_EQ(texts[7], "*.JPG;*.JPE;*.TIFF");
  EXPECT_EQ(remembered, 3);  // the all-types entry, the first time only
  remembered = 1;
  BuildFilterFromMenu(menu, filter.data(), 1, "All Formats", remembered);
  EXPECT_EQ(remembered, 1);

  HMENU empty = Make({});
  // With no items the result is false, and the old filter text is cleared rather than left
  // standing.
  EXPECT_FALSE(BuildFilterFromMenu(empty, filter.data(), 0, "All", remembered));
  EXPECT_EQ(filter[0], 0);
}

TEST_F(FileTypeMenusTest, FilterAndAllTypesListStayInsideTheirBuffers) {
  // Forty items of 250 characters would need about 20,000 bytes.
  HMENU menu = CreatePopupMenu();
  menus_.push_back(menu);
  for (int i = 0; i < 40; ++i) {
    // The number gives each item a pattern of its own, from "*.100" to "*.139", so the start of
    // the joined list shows which item came first.
    const std::string text = std::string(200, char('a' + i % 26)) + " (*." + std::to_string(100 + i) + ";*.x" +
                              std::string(30, 'y') + ")";
    AppendMenu(menu, MF_STRING, UINT(i), text.c_str());
  }
  // The 64 bytes past the stated size hold a mark; a single one changed means the builder wrote
  // beyond its buffer.
  std::vector<char> filter(kFilterBufferSize + 64, '#');
  int remembered = -1;
  BuildFilterFromMenu(menu, filter.data(), 1, "All Formats", remembered);
  for (size_t i = kFilterBufferSize; i < filter.size(); ++i) ASSERT_EQ(filter[i], '#') << i;
  const auto texts = FilterTexts(filter.data());
  ASSERT_GE(texts.size(), 4u);
  // Whole items only, then the all-types entry with whole patterns.
  EXPECT_EQ(texts[texts.size() - 2], "All Formats");
  const std::string& all = texts.back();
  EXPECT_LT(all.size(), kAllTypesListSize);
  // The first item's pattern is "*.100", so the joined list begins with the first items and loses
  // its end when space runs out.
  EXPECT_EQ(all.substr(0, 4), "*.10");
  EXPECT_NE(all.back(), ';');
  // Two texts make one entry, so the last entry's index from 0 is half the number of texts less
  // one.
  EXPECT_EQ(remembered, int(texts.size() / 2) - 1);
}

TEST_F(FileTypeMenusTest, NamesFitTheTypeAtThePosition) {
  HMENU menu = Make({"JPEG (*.jpg;*.jpe)", "Text", "Anything (*.*)"});
  // At position 0 a missing or three-letter foreign extension becomes ".jpg", one of the item's
  // own stays in its case, and the four-letter "jpeg" is kept with ".jpg" added. Items with no
  // pattern or "*.*", a position past the end and an empty name change nothing.
  struct Case {
    const char* name;
    int position;
    const char* fitted;
  } cases[] = {
      {"photo.jpeg", 0, "photo.jpeg.jpg"}, {"photo", 0, "photo.jpg"},     {"photo.png", 0, "photo.jpg"},
      {"photo.JPE", 0, "photo.JPE"},       {"a.b.tif", 0, "a.b.jpg"},      {"photo.png", 1, "photo.png"},
      {"photo.png", 2, "photo.png"},       {"photo.png", 7, "photo.png"},  {"", 0, ""},
  };
  for (const Case& c : cases) {
    std::string name = c.name;
    FitExtensionToMenuItem(name, menu, c.position);
    EXPECT_EQ(name, c.fitted) << c.name << " at " << c.position;
  }

  std::string name = "My Photo #1.final.tif";
  FitNameToFileType(menu, name);
  // The blanks and "#" are dropped, the name is cut at its first dot, and the first item's first
  // extension is added. "MyPhoto1" just fills the eight characters allowed.
  EXPECT_EQ(name, "MyPhoto1.jpg");
  name = "abcdefghijk";
  // Without a menu there is no extension to add, but the cut to eight characters still applies.
  FitNameToFileType(nullptr, name);
  EXPECT_EQ(name, "abcdefgh");
  name = "";
  FitNameToFileType(menu, name);
  EXPECT_EQ(name, "");
}

TEST_F(FileTypeMenusTest, TypeForANameIsTheFirstMatchingEnabledItem) {
  HMENU menu = Make({"Gone (*.tif)", "JPEG (*.jpg;*.jpe)", "TIFF (*.tif;*.tiff)", "Raw"});
  EnableMenuItem(menu, 0, MF_BYPOSITION | MF_GRAYED);
  // Offset 11 is the "T" after the dot. Case does not matter, and item 0 has the same pattern but
  // is greyed, so item 2 is the answer.
  EXPECT_EQ(FindFileTypeForName("C:\\a\\photo.TIF", 11, menu, false), 2);
  EXPECT_EQ(FindFileTypeForName("C:\\a\\photo.jpeg", 11, menu, false), 1);  // begins with "jpe"
  // -2 means that no enabled item matches.
  EXPECT_EQ(FindFileTypeForName("C:\\a\\photo.png", 11, menu, false), -2);
  EXPECT_EQ(FindFileTypeForName("C:\\a\\photo.jpg", 0, menu, false), -2);  // no offset
  EXPECT_EQ(FindFileTypeForName("C:\\a\\photo.jpg", 0, menu, true), 1);    // the last "." is found
  // The one dot belongs to the directory, so the search finds no extension.
  EXPECT_EQ(FindFileTypeForName("C:\\a.b\\photo", 0, menu, true), -2);
  EXPECT_TRUE(ExtensionInTypeList("TIFF", 4, "TIFF (*.tif; *.tiff)"));
  // A name's extension may be longer than the pattern, as "jpeg" is for "jpe", but not shorter.
  EXPECT_FALSE(ExtensionInTypeList("ti", 2, "TIFF (*.tif)"));
}

TEST_F(FileTypeMenusTest, SmallTextOperations) {
  // Blanks go from both ends of the file name and from before a short extension. Those inside the
  // directory stay, and so do those before the four-letter ".jpeg".
  struct Case {
    const char* path;
    const char* tidy;
  } cases[] = {{"C:\\dir one\\  photo  ", "C:\\dir one\\photo"},
               {"C:\\d\\photo  .kqd ", "C:\\d\\photo.kqd"},
               {"photo  .jpeg", "photo  .jpeg"},
               {"  a b .x", "a b.x"}};
  for (const Case& c : cases) {
    char buffer[64];
    // The name is tidied in place, so it needs a writable copy.
    std::strcpy(buffer, c.path);
    TidyFileName(buffer);
    EXPECT_STREQ(buffer, c.tidy) << c.path;
  }
  EXPECT_EQ(SkipSpaces(nullptr), nullptr);
  EXPECT_STREQ(SkipSpaces("  a b"), "a b");
  char spaced[] = " a  b c ";
  // Works in place and returns the new length.
  EXPECT_EQ(RemoveSpaces(spaced), 3u);
  EXPECT_STREQ(spaced, "abc");

  HMENU menu = Make({"a", "b", "c", "d"});
  EnableMenuItem(menu, 1, MF_BYPOSITION | MF_GRAYED);
  ModifyMenu(menu, 2, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
  // The greyed item and the separator do not count, which leaves "a" and "d".
  EXPECT_EQ(CountEnabledMenuItems(menu, 4), 2);
  // A count beyond the menu's end is harmless: the result is the same as for all four items.
  EXPECT_EQ(CountEnabledMenuItems(menu, 99), 2);
  EXPECT_EQ(CountEnabledMenuItems(menu, 1), 1);

  CountedString source("text"), out("old");
  const CountedString* pointer = &source;
  CopyCountedStringOut(&pointer, &out);
  EXPECT_EQ(out, "text");
  // A null inner pointer leaves the target as it was, so the text from the first copy remains.
  pointer = nullptr;
  CopyCountedStringOut(&pointer, &out);
  EXPECT_EQ(out, "text");
}

TEST_F(FileTypeMenusTest, FileTypeMenusAndSizeTexts) {
  BuiltResources resources;
  ASSERT_TRUE(resources.Loaded());
  const FourCharCode types[] = {FourCC("8BCT"), FourCC("PAL ")};
  HMENU menu = MakeFileTypeMenu(2, types, nullptr);
  menus_.push_back(menu);
  ASSERT_EQ(GetMenuItemCount(menu), 2);
  EXPECT_EQ(GetMenuItemID(menu, 1), 1u);
  // Item 157 of list 1002 lies in the list's second base.
  EXPECT_EQ(MenuItemText(menu, 1), "Palette (*.PAL)");
  const FourCharCode eps[] = {FourCC("EPSF")};
  menus_.push_back(MakeFileTypeMenu(1, eps, nullptr));
  EXPECT_EQ(MenuItemText(menus_.back(), 0), "EPS Files (*.EPS)");
  // No types means no menu at all, not an empty one.
  EXPECT_EQ(MakeFileTypeMenu(0, types, nullptr), nullptr);
  const FourCharCode unknown[] = {FourCC("8BCT"), FourCC("ZZZZ")};
  // One unknown type fails the whole call, even after a known one.
  EXPECT_FAILURE(kUnimplemented, MakeFileTypeMenu(2, unknown, nullptr));

  HMENU single = MakeSingleItemMenu("Curves (*.KCV)");
  menus_.push_back(single);
  EXPECT_EQ(MenuItemText(single, 0), "Curves (*.KCV)");
  EXPECT_EQ(GetMenuItemID(single, 0), 0u);

  // Tenths of megabytes divide by 104.
  EXPECT_EQ(FileSizeText(1572864), "1.4MB");
  EXPECT_EQ(FileSizeText(1048576 + 1023 * 1024), "1.9MB");
  // Kilobytes are rounded at the half: 1536 is exactly 1.5 K and goes up, while 1535 goes down.
  EXPECT_EQ(FileSizeText(1536), "2K");
  EXPECT_EQ(FileSizeText(1535), "1K");
  EXPECT_EQ(FileSizeText(1023), "1023 bytes");
  EXPECT_EQ(FileSizeText(0), "0 bytes");
}

}  // namespace
