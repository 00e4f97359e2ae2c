// The screen-saver slide show: thumbnail sizes, slide names, the catalog
// entries a slide adds and the catalogs that are refused, the slide read
// back, where the settings are found, the catalog the program makes, and
// the slides Play finds and fits to the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "guided/GuidedAlerts.h"
#include "guided/ScreenSaverExport.h"
#include "guided/SlideShowCatalog.h"
#include "guided/SlideShowFiles.h"
#include "guided/SlideShowPlayer.h"
#include "platform/kernel/Profile.h"
#include "tests/platform/kernel/TempDrive.h"

namespace {

using namespace slide_show;
using Bytes = std::vector<uint8_t>;

uint32_t Get32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A catalog with room for `room` entries before the first thumbnail, the
// slide folder, and `count` entries of thumbnails of 10 bytes each.
Bytes Catalog(const std::string& folder, uint16_t count, uint16_t room = 4) {
  const uint32_t firstThumbnail = uint32_t(kHeaderBytes + kEntryBytes * room);
  Bytes b(firstThumbnail + 10u * count, 0xEE);
  std::fill(b.begin() + 37, b.begin() + 37 + 255, 0);
  std::memcpy(b.data() + 37, folder.data(), folder.size());
  b[297] = uint8_t(count);
  b[298] = uint8_t(count >> 8);
  // In an empty catalog the header's last 25 bytes stand for the entry
  // before the first: offset and size at 299 and 303.
  Put32(b, 299, firstThumbnail);
  Put32(b, 303, 0);
  for (uint16_t i = 0; i < count; ++i) {
    const size_t at = kHeaderBytes + kEntryBytes * i;
    Put32(b, at + 15, firstThumbnail + 10u * i);
    Put32(b, at + 19, 10);
  }
  return b;
}

TEST(SlideShowTest, ThumbnailsKeepSmallSlidesAndFitLargeOnesInto100By75) {
  const struct {
    int32_t w, h;
    Size size;
  } cases[] = {{640, 480, {100, 75}}, {300, 400, {56, 74}}, {90, 60, {90, 60}}, {100, 75, {100, 75}},
               {1000, 100, {100, 10}}, {5000, 1, {100, 1}}, {1, 5000, {1, 75}}};
  for (const auto& c : cases) EXPECT_EQ(ThumbnailSize(c.w, c.h), c.size) << c.w << " x " << c.h;
}

TEST(SlideShowTest, SlideNamesFollowTheRulesOfShortAndLongFileNames) {
  const struct {
    const char* typed;
    bool shortNames;
    int16_t alert;
    const char* kept;
  } cases[] = {
      {"beach.day.bmp", false, 0, "beach.day"},
      {"beach.day.bmp", true, kSlideNameCharactersAlert, ""},
      {"ABCDEFGHI", true, 0, "ABCDEFGHI"},
      {"ABCDEFGHIJ", true, kShortSlideNameTooLongAlert, ""},
      {"ABCDEFGH.X", true, 0, "ABCDEFGH"},
      {"ABCDEFGHI.X", true, kShortSlideNameTooLongAlert, ""},
      {"my photo", false, 0, "my photo"},
      {"my photo", true, kSlideNameCharactersAlert, ""},
      {"a\\b", false, kSlideNameCharactersAlert, ""},
      {"a/b", false, kSlideNameCharactersAlert, ""},
      {"a:b", false, kSlideNameCharactersAlert, ""},
      {"a*b", false, kSlideNameCharactersAlert, ""},
      {"Пляж", false, 0, "Пляж"},
  };
  for (const auto& c : cases) {
    std::string name = c.typed;
    EXPECT_EQ(CheckSlideName(name, c.shortNames), c.alert) << c.typed << (c.shortNames ? " short" : " long");
    if (c.alert == 0) {
      EXPECT_EQ(name, c.kept);
    }
  }
  std::string longest(251, 'a'), tooLong(252, 'a'), dotted = std::string(251, 'a') + ".x";
  EXPECT_EQ(CheckSlideName(longest, false), 0);
  EXPECT_EQ(CheckSlideName(tooLong, false), kSlideNameTooLongAlert);
  EXPECT_EQ(CheckSlideName(dotted, false), kSlideNameTooLongAlert);
}

TEST(SlideShowTest, TheSlideFolderNeedsItsTerminator) {
  EXPECT_EQ(SlideFolder(Catalog("C:\\SLIDES", 0)), std::optional<std::string>("C:\\SLIDES"));
  Bytes unterminated = Catalog("", 0);
  std::fill(unterminated.begin() + 37, unterminated.begin() + 37 + 255, 'A');
  EXPECT_FALSE(SlideFolder(unterminated));
  EXPECT_FALSE(SlideFolder(Catalog("", 0)));
  EXPECT_FALSE(SlideFolder(Bytes(40, 'A')));
}

TEST(SlideShowTest, AnEntryFollowsTheLastWithItsThumbnailAtTheEnd) {
  const Bytes thumbnail(52, 7);
  Bytes empty = Catalog("C:\\SLIDES", 0);
  ASSERT_TRUE(AddEntry(empty, "SUNSET.BMP", thumbnail));
  EXPECT_EQ(empty[297] | empty[298] << 8, 1);
  const size_t first = kHeaderBytes;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&empty[first])), "SUNSET.BMP");
  EXPECT_EQ(empty[first + 13] | empty[first + 14] << 8, 1);
  EXPECT_EQ(Get32(empty, first + 15), kHeaderBytes + 4 * kEntryBytes);
  EXPECT_EQ(Get32(empty, first + 19), 52u);
  EXPECT_EQ(empty[first + 23], 0xEE) << "the slot's last two bytes stay as found";
  EXPECT_EQ(empty.size(), kHeaderBytes + 4 * kEntryBytes + 52);

  Bytes two = Catalog("C:\\SLIDES", 2);
  ASSERT_TRUE(AddEntry(two, "ABCDEFGHIJKLMNOP.BMP", thumbnail));
  const size_t third = kHeaderBytes + 2 * kEntryBytes;
  EXPECT_EQ(two[297], 3);
  EXPECT_EQ(std::memcmp(&two[third], "ABCDEFGHIJKLM", 13), 0) << "a name of 13 bytes has no terminator";
  EXPECT_EQ(Get32(two, third + 15), Get32(two, third - kEntryBytes + 15) + 10);
  EXPECT_EQ(Get32(two, third + 19), 52u);
  EXPECT_EQ(Bytes(two.end() - 52, two.end()), thumbnail);
}

TEST(SlideShowTest, ACatalogThatCannotTakeTheEntryIsLeftAsItWas) {
  const Bytes thumbnail(52, 7);
  Bytes shortHeader(300, 0);
  Bytes full = Catalog("C:\\SLIDES", 4, 4);
  Bytes wrapping = Catalog("C:\\SLIDES", 0);
  wrapping[297] = wrapping[298] = 0xFF;
  Bytes outside = Catalog("C:\\SLIDES", 2);
  Put32(outside, kHeaderBytes + 15, 1u << 30);
  Bytes insideTable = Catalog("C:\\SLIDES", 2);
  Put32(insideTable, kHeaderBytes + kEntryBytes + 15, kHeaderBytes + 10);
  // An empty catalog whose header puts the first thumbnail into the header.
  Bytes emptyPointingBack = Catalog("C:\\SLIDES", 0);
  Put32(emptyPointingBack, 299, 100);
  Bytes pastTheEnd = Catalog("C:\\SLIDES", 1);
  Put32(pastTheEnd, kHeaderBytes + 19, 5000);
  for (Bytes* catalog : {&shortHeader, &full, &wrapping, &outside, &insideTable, &emptyPointingBack, &pastTheEnd}) {
    const Bytes before = *catalog;
    EXPECT_FALSE(AddEntry(*catalog, "A.BMP", thumbnail)) << catalog - &shortHeader;
    EXPECT_EQ(*catalog, before);
  }
}

// A BMP file: the file header, the information header, the colour table or
// masks, and rows of the given bytes.
Bytes Bmp(int32_t w, int32_t h, uint16_t bits, uint32_t compression, uint32_t used, const Bytes& table,
          const Bytes& rows) {
  Bytes b(14 + 40 + table.size() + rows.size());
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 10, uint32_t(54 + table.size()));
  Put32(b, 14, 40);
  Put32(b, 18, uint32_t(w));
  Put32(b, 22, uint32_t(h));
  b[26] = 1;
  b[28] = uint8_t(bits);
  Put32(b, 30, compression);
  Put32(b, 46, used);
  std::copy_n(table.data(), table.size(), b.data() + 54);
  std::copy_n(rows.data(), rows.size(), b.data() + 54 + table.size());
  Put32(b, 2, uint32_t(b.size()));
  return b;
}

TEST(SlideShowTest, SlidesReadBackWithTheirTablesMasksAndRowOrder) {
  // 8 bits with no count of colours used: a table of 256.
  Bytes table(256 * 4, 0);
  table[4 * 200 + 2] = 90;  // entry 200: red 90
  const Bytes grey = Bmp(2, 1, 8, 0, 0, table, {200, 0, 0, 0});
  const auto read8 = ReadSlide(grey);
  ASSERT_TRUE(read8);
  EXPECT_EQ(read8->rgb, (Bytes{90, 0, 0, 0, 0, 0}));
  // 16 bits in 5-6-5 bit fields.
  Bytes masks(12, 0);
  Put32(masks, 0, 0xF800);
  Put32(masks, 4, 0x07E0);
  Put32(masks, 8, 0x001F);
  const auto read16 = ReadSlide(Bmp(1, 1, 16, 3, 0, masks, {0x1F, 0xF8, 0, 0}));
  ASSERT_TRUE(read16);
  EXPECT_EQ(read16->rgb, (Bytes{255, 0, 255}));
  // 24 bits, bottom row first: the first stored row is the last shown.
  const auto read24 = ReadSlide(Bmp(1, 2, 24, 0, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0}));
  ASSERT_TRUE(read24);
  EXPECT_EQ(read24->rgb, (Bytes{6, 5, 4, 3, 2, 1}));
  // Refused: rows past the end, a table past the end, RLE, a wrong header.
  EXPECT_FALSE(ReadSlide(Bmp(4, 4, 24, 0, 0, {}, {1, 2, 3})));
  EXPECT_FALSE(ReadSlide(Bmp(1, 1, 8, 0, 0, Bytes(16), {})));
  EXPECT_FALSE(ReadSlide(Bmp(1, 1, 8, 1, 0, table, {0, 0, 0, 0})));
  Bytes badHeader = grey;
  badHeader[14] = 12;
  EXPECT_FALSE(ReadSlide(badHeader));
}

TEST(SlideShowTest, TheThumbnailIsA24BitBitmapBottomRowFirst) {
  Slide slide{2, 2, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}};
  const Bytes thumbnail = MakeThumbnail(slide, {2, 2});
  ASSERT_EQ(thumbnail.size(), 40u + 2 * 8);
  EXPECT_EQ(Get32(thumbnail, 0), 40u);
  EXPECT_EQ(Get32(thumbnail, 4), 2u);
  EXPECT_EQ(Get32(thumbnail, 8), 2u);
  EXPECT_EQ(thumbnail[12], 1);
  EXPECT_EQ(thumbnail[14], 24);
  EXPECT_EQ(Bytes(thumbnail.begin() + 16, thumbnail.begin() + 40), Bytes(24, 0));
  // Bottom row (70.. 120) first, blue green red.
  EXPECT_EQ(Bytes(thumbnail.begin() + 40, thumbnail.begin() + 46), (Bytes{90, 80, 70, 120, 110, 100}));
}

// WIN.INI names the screen saver's folder, its modules.ini the catalog.
struct ScreenSaverSettings {
  TempDrive drive{'Q'};
  ScreenSaverSettings(const std::string& catalogBytes) {
    std::filesystem::create_directories(drive.Host("windows"));
    std::filesystem::create_directories(drive.Host("After Dark"));
    std::filesystem::create_directories(drive.Host("Слайды"));
    SetWindowsDirectory(drive.Path("windows").c_str());
    WriteProfileString("Berkeley Systems", "After Dark", drive.Path("After Dark").c_str());
    drive.WriteHostFile("After Dark/modules.ini", "[Slide Show]\nCatalogName=HOLIDAY\n");
    drive.WriteHostFile("After Dark/HOLIDAY.adc", catalogBytes);
  }
  ~ScreenSaverSettings() { SetWindowsDirectory(nullptr); }
};

std::string AsText(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(SlideShowTest, TheSlideFolderIsTheCatalogsWhenItExists) {
  {
    ScreenSaverSettings settings(AsText(Catalog("Q:\\Слайды", 0)));
    EXPECT_EQ(SlideShowCatalogPath(), "Q:\\After Dark\\HOLIDAY.adc");
    std::string folder;
    ASSERT_TRUE(FindSlideFolder(folder));
    EXPECT_EQ(folder, "Q:\\Слайды");
  }
  {
    ScreenSaverSettings settings(AsText(Catalog("Q:\\Missing", 0)));
    std::string folder;
    EXPECT_FALSE(FindSlideFolder(folder));
  }
}

// The catalog the program makes where no screen saver made one: it names
// its slide folder, takes entries up to its room, and lists them back.
TEST(SlideShowTest, ANewCatalogNamesItsFolderAndTakesEntriesUpToItsRoom) {
  std::optional<Bytes> made = EmptyCatalog("Q:\\Pictures\\Slide Show", 2);
  ASSERT_TRUE(made);
  Bytes catalog = *made;
  EXPECT_EQ(SlideFolder(catalog), std::optional<std::string>("Q:\\Pictures\\Slide Show"));
  EXPECT_EQ(EntryNames(catalog), std::optional<std::vector<std::string>>(std::vector<std::string>{}));
  const Bytes thumbnail(52, 7);
  ASSERT_TRUE(AddEntry(catalog, "beach.bmp", thumbnail));
  ASSERT_TRUE(AddEntry(catalog, "a very long slide name.bmp", thumbnail));
  EXPECT_EQ(Get32(catalog, kHeaderBytes + 15), kHeaderBytes + 2 * kEntryBytes) << "the first thumbnail after the room";
  const Bytes full = catalog;
  EXPECT_FALSE(AddEntry(catalog, "third.bmp", thumbnail)) << "room for two";
  EXPECT_EQ(catalog, full);
  EXPECT_EQ(EntryNames(catalog),
            std::optional<std::vector<std::string>>(std::vector<std::string>{"beach.bmp", "a very long s"}));
  // A folder that does not fit the header's field, or none.
  EXPECT_FALSE(EmptyCatalog(std::string(255, 'a'), 2));
  EXPECT_TRUE(EmptyCatalog(std::string(254, 'a'), 2));
  EXPECT_FALSE(EmptyCatalog("", 2));
  // An entry table that runs past the end lists nothing.
  Bytes cut = full;
  cut.resize(kHeaderBytes + kEntryBytes);
  EXPECT_FALSE(EntryNames(cut));
}

// A catalog entry holds 13 bytes of a name: a longer one is found by them
// among the slide folder's files, never taking a file another entry names.
TEST(SlideShowTest, TheSlidesOfTheEntriesAreFoundInTheFolderAlsoByCutNames) {
  TempDrive drive('Q');
  for (const char* name : {"beach.bmp", "ABCDEFGHIJKLMzzz.bmp", "ABCDEFGHIJKLM.bmp", "ABCDEFGHIJKLMaaa.BMP", "notes.txt"})
    drive.WriteHostFile(name, "BM");
  const std::vector<std::string> entries = {"beach.bmp", "ABCDEFGHIJKLM", "gone.bmp", "ABCDEFGHIJKLM", "ABCDEFGHIJKLM",
                                            "ABCDEFGHIJKLM"};
  EXPECT_EQ(SlideFilesOfCatalog(entries, "Q:"),
            (std::vector<std::string>{"Q:\\beach.bmp", "Q:\\ABCDEFGHIJKLM.bmp", "Q:\\ABCDEFGHIJKLMaaa.BMP",
                                      "Q:\\ABCDEFGHIJKLMzzz.bmp"}));
}

// Play fits each slide whole on the screen, each pixel the mean of those it
// covers.
TEST(SlideShowTest, ASlideIsFittedWholeOntoTheScreen) {
  const struct {
    int32_t w, h, areaW, areaH;
    FittedSize size;
  } cases[] = {{2560, 1600, 1024, 768, {1024, 640}}, {1080, 1920, 1024, 768, {432, 768}},
               {640, 480, 1024, 768, {1024, 768}},   {100, 10, 1024, 768, {1024, 102}},
               {1, 5000, 1024, 768, {1, 768}},       {0, 10, 1024, 768, {0, 0}}};
  for (const auto& c : cases) {
    const FittedSize got = FitSlide(c.w, c.h, c.areaW, c.areaH);
    EXPECT_TRUE(got.width == c.size.width && got.height == c.size.height) << c.w << " x " << c.h;
  }
  // 4 x 2 into 2 x 1: each pixel the mean of a 2 x 2 block; 1 x 1 into 2 x 2
  // takes the one pixel everywhere.
  const Bytes rgb = {0, 0, 0, 100, 100, 100, 10, 20, 30, 50, 60, 70,
                     200, 200, 200, 100, 100, 100, 30, 40, 50, 70, 80, 90};
  EXPECT_EQ(ScaleSlideRows(rgb, 4, 2, {2, 1}), (Bytes{100, 100, 100, 40, 50, 60}));
  EXPECT_EQ(ScaleSlideRows({9, 8, 7}, 1, 1, {2, 2}), (Bytes{9, 8, 7, 9, 8, 7, 9, 8, 7, 9, 8, 7}));
}

}  // namespace
