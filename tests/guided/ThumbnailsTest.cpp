// The thumbnail grids' pieces: cell geometry, where a picture goes in a
// cell, captions cut to the cell, the names shown, folder listings and the
// thumbnail library.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "guided/thumbnails/FileThumbListView.h"
#include "guided/thumbnails/FolderSearch.h"
#include "guided/thumbnails/GridView.h"
#include "guided/thumbnails/ThumbPanel.h"
#include "guided/thumbnails/ThumbnailLibrary.h"
#include "guided/thumbnails/ThumbnailPicture.h"
#include "platform/kernel/Path.h"
#include "tests/guided/GuidedScript.h"
#include "tests/platform/kernel/TempDrive.h"
#include "toolbox/Picture.h"
#include "toolbox/ResourceManager.h"

namespace {

using namespace guided_script;

// A grid of a given number of items, three 48-pixel cells wide.
class TCountedGrid : public TVXGridView {
 public:
  explicit TCountedGrid(int32_t count) : count_(count) {
    // Points hold the vertical value first, so this is 192 high and 144 wide: room for four rows,
    // though five items fill only two.
    InitView(nullptr, nullptr, {0, 0}, {4 * 48, 3 * 48}, kSizeFixed, kSizeFixed);
  }
  // The base class lays itself out from this count, so a bare number is enough to test the
  // geometry without any pictures.
  int32_t ItemCount() const override { return count_; }

 private:
  int32_t count_;
};

TEST(ThumbnailsTest, CellsAreLaidOutInRowsAndFoundUnderAPoint) {
  auto* grid = new TCountedGrid(5);
  EXPECT_EQ(grid->CountColumns(), 3);
  EXPECT_EQ(grid->CountRows(), 2);
  // Cells count from 1, left to right and then down, which leaves 0 free to mean "no cell". With
  // three columns, cell 4 starts the second row. Rectangles are top, left, bottom, right.
  EXPECT_EQ(grid->GetCellRect(4), (LongRect{48, 0, 96, 48})) << "cell 4 is row 1, column 0";
  EXPECT_EQ(grid->GetCellRect(3), (LongRect{0, 96, 48, 144}));
  struct Case {
    LongPoint point;
    int32_t cell;
  };
  // Points are vertical, then horizontal: {50, 60} is row 1, column 1, hence cell 5. {60, 110}
  // falls in the place of cell 6, which five items don't reach, so the answer is 0.
  const std::vector<Case> cases = {
      {{0, 0}, 1},     {{47, 47}, 1},  {{10, 100}, 3}, {{50, 60}, 5},
      {{60, 110}, 0},  // the empty sixth place
      {{-1, 5}, 0},    {{5, -1}, 0},   {{120, 10}, 0},  // below the rows
      {{10, 150}, 0},  // right of the columns
  };
  for (const Case& c : cases) EXPECT_EQ(grid->CellAtPoint(c.point), c.cell) << c.point.v << "," << c.point.h;
  grid->Free();
  // The frame takes as many columns as the width holds and the rows the count needs.
  auto* many = new TCountedGrid(10);
  // The division rounds up: ten items in three columns fill three rows and start a fourth. An
  // empty grid still gets one row.
  EXPECT_EQ(TVXGridView::RowsFor(10, 3, 1), 4);
  EXPECT_EQ(TVXGridView::RowsFor(0, 3, 1), 1);
  const LongRect frame = many->ComputeFrame();
  EXPECT_EQ(frame.right - frame.left, 3 * 48);
  EXPECT_EQ(frame.bottom - frame.top, 4 * 48);
  many->Free();
}

TEST(ThumbnailsTest, APictureIsScaledIntoItsBoxKeepingItsProportions) {
  const ShortRect cell{0, 0, 64, 64};
  struct Case {
    ShortRect frame;
    ShortRect drawn;
  };
  // The box is 50 x 50, from 0 to 50 down and 8 to 58 across. For 600 high by 800 wide the scale
  // is 50/800, so the height is 37.5, cut to 37, and the top is (50 - 37) / 2, cut to 6.
  const std::vector<Case> cases = {
      // 100 high, 50 wide: 50 high and 25 wide, centred across, above the caption.
      {{0, 0, 100, 50}, {0, 20, 50, 45}},
      {{0, 0, 50, 100}, {12, 8, 37, 58}},
      {{0, 0, 600, 800}, {6, 8, 43, 58}},
      {{0, 0, 20, 20}, {0, 8, 50, 58}},  // small pictures grow to the box
      {{0, 0, 1, 2000}, {24, 8, 25, 58}},  // never thinner than a pixel
  };
  for (const Case& c : cases) {
    ShortRect drawn;
    ASSERT_TRUE(ThumbnailRectInCell(c.frame, cell, drawn));
    EXPECT_EQ(drawn, c.drawn) << c.frame.bottom << "x" << c.frame.right;
  }
  ShortRect drawn;
  EXPECT_FALSE(ThumbnailRectInCell({0, 0, 0, 50}, cell, drawn)) << "a frame without area draws nothing";
  // The bottom (5) lies above the top (10), so the height is negative; this is refused just like a
  // zero height.
  EXPECT_FALSE(ThumbnailRectInCell({10, 10, 5, 50}, cell, drawn));
}

TEST(ThumbnailsTest, ACaptionTooWideForItsCellIsCutWithAnEllipsisBetweenCharacters) {
  // Six pixels a byte.
  auto measure = [](const std::string& text) { return int32_t(text.size()) * 6; };
  // 62 pixels hold ten bytes. "beach" needs 30 pixels and stays whole; the longer caption keeps
  // seven bytes, the space among them, plus the three dots.
  EXPECT_EQ(FitCaption("beach", 62, measure), "beach");
  EXPECT_EQ(FitCaption("Sunset over the bay", 62, measure), "Sunset ...");
  // Two-byte letters come off whole.
  EXPECT_EQ(FitCaption("\xC3\xA9t\xC3\xA9 \xC3\xA0 la plage", 62, measure), "\xC3\xA9t\xC3\xA9 ...");
  // The full caption is 12 bytes, 72 pixels. One three-byte character and the dots take 36 of the
  // 40; a cut inside the next character would leave broken UTF-8.
  EXPECT_EQ(FitCaption("\xE5\x86\x99\xE7\x9C\x9F\xE5\x86\x99\xE7\x9C\x9F", 40, measure), "\xE5\x86\x99...");
  // The dots alone need 18 pixels, more than the 10 given, yet they are still returned rather than
  // an empty caption.
  EXPECT_EQ(FitCaption("abcdef", 10, measure), "...");
}

TEST(ThumbnailsTest, NamesShownAndListedComeFromTheFileName) {
  // The display name drops the last extension, the library name keeps it, and both keep their
  // case. Only the extensions jpg and kqd are listed, in any case.
  struct Case {
    std::string path, display, library;
    bool listed;
  };
  const std::vector<Case> cases = {
      {"C:\\pics\\beach.jpg", "beach", "beach.jpg", true},
      {"C:\\pics\\Beach Day.JPG", "Beach Day", "Beach Day.JPG", true},
      {"C:\\pics\\Card.kqd", "Card", "Card.kqd", true},
      {"C:\\pics\\Card.Kqd", "Card", "Card.Kqd", true},
      {"C:\\pics\\scan.tif", "scan", "scan.tif", false},
      {"C:\\pics\\photo.jpeg", "photo", "photo.jpeg", false},
      // A dot inside the name stays: only the extension goes.
      {"C:\\pics\\Sunset.Beach.jpg", "Sunset.Beach", "Sunset.Beach.jpg", true},
      {"C:\\pics\\\xE5\x86\x99\xE7\x9C\x9F.jpg", "\xE5\x86\x99\xE7\x9C\x9F", "\xE5\x86\x99\xE7\x9C\x9F.jpg", true},
      {"C:\\pics\\noextension", "noextension", "noextension", false},
  };
  for (const Case& c : cases) {
    const FileSpec spec{0, 0, c.path};
    EXPECT_EQ(DisplayName(spec), c.display) << c.path;
    EXPECT_EQ(LibraryName(spec), c.library) << c.path;
    EXPECT_EQ(IsListedPhotoFile(spec), c.listed) << c.path;
  }
  EXPECT_EQ(LibraryPictureName({0, 0, "C:\\x\\photo.jpg"}), "PHOTO.JPG");
  EXPECT_EQ(LibraryPictureName({0, 0, "C:\\x\\\xC3\xA9t\xC3\xA9.jpg"}), "\xC3\xA9T\xC3\xA9.JPG") << "only ASCII letters change";
}

// Dropping the folder lets listings be compared by name while their order is kept.
std::vector<std::string> Names(const std::vector<FileSpec>& specs) {
  std::vector<std::string> names;
  for (const FileSpec& spec : specs) names.push_back(LibraryName(spec));
  return names;
}

TEST(ThumbnailsTest, AFolderListsItsFilesOrItsFoldersButNoHiddenEntries) {
  TempDrive drive('R');
  std::filesystem::create_directories(drive.Host("pics/sub"));
  std::filesystem::create_directories(drive.Host("pics/.cache"));
  // The one-byte contents show that listing goes by name and never needs a readable picture.
  for (const char* name : {"a.kqd", "b.JPG", "e.jpg", "d.tif", ".hidden.jpg", "Beach Day.jpg"})
    drive.WriteHostFile(std::string("pics/") + name, "x");
  const FileSpec folder{0, 0, drive.Path("pics")};
  // The order ignores case: "b.JPG" comes before "Beach Day.jpg" because a dot sorts before "e". A
  // plain byte order would put the capital B first.
  EXPECT_EQ(Names(ListFolder(folder, kListFiles)),
            (std::vector<std::string>{"a.kqd", "b.JPG", "Beach Day.jpg", "d.tif", "e.jpg"}));
  EXPECT_EQ(Names(ListFolder(folder, kListFolders)), (std::vector<std::string>{"sub"}));
  // Five files and one folder; the flags combine, and the two dot entries stay out.
  EXPECT_EQ(ListFolder(folder, kListFiles | kListFolders).size(), 6u);
  EXPECT_EQ(Names(ListPhotoFiles(folder)), (std::vector<std::string>{"a.kqd", "b.JPG", "Beach Day.jpg", "e.jpg"}));
  // The entry is the folder's path and the name; a trailing separator is not doubled.
  const std::vector<FileSpec> withSeparator = ListFolder({0, 0, drive.Path("pics\\")}, kListFolders);
  ASSERT_EQ(withSeparator.size(), 1u);
  EXPECT_EQ(withSeparator[0].name, drive.Path("pics\\sub"));
  EXPECT_TRUE(ListFolder({0, 0, drive.Path("missing")}, kListFiles).empty());

  // A folder whose pattern would pass 260 characters is not listed at all:
  // a shortened pattern would name another folder.
  std::string longName(130, 'n');
  std::filesystem::create_directories(drive.Host("pics/" + longName + "/" + longName));
  // With a photo inside, an empty listing can only come from the path's length, not from an empty
  // folder.
  drive.WriteHostFile("pics/" + longName + "/" + longName + "/deep.jpg", "x");
  const FileSpec deep{0, 0, drive.Path("pics\\" + longName + "\\" + longName)};
  TFolderSearch search;
  EXPECT_FALSE(search.Begin(deep, kListFiles));
  EXPECT_FALSE(search.Next());
  // Filled beforehand so the check below can tell an entry that was cleared from one left
  // untouched.
  FileSpec entry{1, 2, "stale"};
  search.Entry(entry);
  EXPECT_TRUE(entry.name.empty());
  EXPECT_TRUE(ListFolder(deep, kListFiles).empty());
}

TEST(ThumbnailsTest, TheLibraryAnswersPicturesByTheFileNameInAnyCase) {
  const int result = RunGuided("guided-thumbnail-library", {[] {
    TThumbnailLibrary library;
    EXPECT_EQ(library.FindPicture({0, 0, "C:\\x\\Sunset Sky.jpg"}), nullptr) << "no module open";
    ASSERT_EQ(library.Open(), 0) << "THUMBS.DLL beside the program";
    // Looking in the library must not leave it as the current module, or later resource lookups
    // would start in the wrong place.
    const int16_t before = CurrentResourceModule();
    MemoryHandle picture = library.FindPicture({0, 0, "C:\\anywhere\\sunset sky.JPG"});
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(CurrentResourceModule(), before) << "the current module comes back";
    PictureInfo info;
    GetPictureInfo(picture, info);
    EXPECT_EQ(info.frame, (ShortRect{0, 0, 37, 50})) << "an 800 x 600 picture, 50 on its longer side";
    // The picture is a resource of the library's module, so it is given back while that module is
    // still open.
    ReleaseResourceChecked(picture);
    EXPECT_EQ(library.FindPicture({0, 0, "C:\\x\\Not There.jpg"}), nullptr);
    EXPECT_NE(library.FindPicture({0, 0, "C:\\x\\Gold Frame.kqd"}), nullptr);
    library.Close();
    EXPECT_EQ(library.FindPicture({0, 0, "C:\\x\\Sunset Sky.jpg"}), nullptr);
    EXPECT_NE(library.OpenPath("C:\\no\\such\\library.dll"), 0);
  }});
  EXPECT_EQ(result, 0);
}

}  // namespace
