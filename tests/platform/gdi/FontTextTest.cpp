// Fonts and text over FreeType: face mapping, metrics, extents and drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "platform/user/RectPainting.h"

namespace {

LOGFONT Face(const char* name, LONG height, LONG weight = FW_NORMAL, BYTE family = FF_DONTCARE) {
  LOGFONT font{};
  font.lfHeight = height;
  font.lfWeight = weight;
  font.lfPitchAndFamily = family;
  std::strncpy(font.lfFaceName, name, LF_FACESIZE - 1);
  return font;
}

class TextDC : public testing::Test {
 protected:
  void SetUp() override {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateBitmap(200, 60, 1, 32, nullptr);
    old_ = SelectObject(dc_, bitmap_);
    RECT all{0, 0, 200, 60};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  std::string FaceOf(const LOGFONT& logFont) {
    HFONT font = CreateFontIndirect(&logFont);
    HGDIOBJ previous = SelectObject(dc_, font);
    char name[LF_FACESIZE];
    GetTextFace(dc_, LF_FACESIZE, name);
    SelectObject(dc_, previous);
    DeleteObject(font);
    return name;
  }
  int Ink(const RECT& r) {
    Bitmap* b = BitmapFromHandle(bitmap_);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += b->Pixel(x, y) != 0xFFFFFFu;
    return n;
  }
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(TextDC, FaceNamesMapToTheNearestDejaVuFace) {
  struct Case {
    const char* name;
    BYTE family;
    const char* face;
  } cases[] = {
      {"Helvetica", FF_SWISS, "DejaVu Sans Condensed"}, {"Arial", 0, "DejaVu Sans Condensed"},
      {"TGSmall", 0, "DejaVu Sans Condensed"},    {"Arial Narrow", 0, "DejaVu Sans Condensed"},
      {"DejaVu Sans Condensed", 0, "DejaVu Sans Condensed"}, {"DejaVu Sans", 0, "DejaVu Sans"},
      {"MS Sans Serif", 0, "DejaVu Sans"},        {"Times New Roman", 0, "DejaVu Serif"},
      {"Courier New", 0, "DejaVu Sans Mono"},     {"Modern", FF_MODERN, "DejaVu Sans Mono"},
      {"", FF_ROMAN, "DejaVu Serif"},             {"", FF_MODERN, "DejaVu Sans Mono"},
      {"No Such Face", 0, "DejaVu Sans"},         {"DejaVu Sans Mono", 0, "DejaVu Sans Mono"},
  };
  for (const Case& c : cases) EXPECT_EQ(FaceOf(Face(c.name, -12, FW_NORMAL, c.family)), c.face) << c.name;
}

// Arial and the faces of its widths draw narrower than DejaVu Sans, and the
// narrow face's letters stay whole at dialog sizes: the dot of a bold "i"
// stands apart from its stem.
TEST_F(TextDC, NarrowFacesDrawNarrowAndWhole) {
  const char* text = "Magic wand tolerance:";
  for (LONG weight : {FW_NORMAL, FW_BOLD}) {
    SIZE narrow{}, plain{};
    for (auto [name, size] : {std::pair{"Arial", &narrow}, std::pair{"DejaVu Sans", &plain}}) {
      LOGFONT logFont = Face(name, -12, weight);
      HFONT font = CreateFontIndirect(&logFont);
      HGDIOBJ previous = SelectObject(dc_, font);
      GetTextExtentPoint32(dc_, text, int(std::strlen(text)), size);
      SelectObject(dc_, previous);
      DeleteObject(font);
    }
    EXPECT_LT(narrow.cx * 100, plain.cx * 95) << "weight " << weight;
  }
  for (LONG height : {-10, -11, -12}) {
    for (LONG weight : {FW_NORMAL, FW_BOLD}) {
      RECT all{0, 0, 200, 60};
      FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      LOGFONT logFont = Face("Arial", height, weight);
      HFONT font = CreateFontIndirect(&logFont);
      HGDIOBJ previous = SelectObject(dc_, font);
      TextOut(dc_, 10, 10, "i", 1);
      SelectObject(dc_, previous);
      DeleteObject(font);
      // From the top: ink (the dot), a blank row, then the stem.
      std::vector<bool> rows;
      for (int y = 0; y < 60; ++y) rows.push_back(Ink(RECT{0, y, 200, y + 1}) > 0);
      std::string runs;
      for (size_t y = 0; y < rows.size(); ++y)
        if (y == 0 || rows[y] != rows[y - 1]) runs += rows[y] ? '#' : '.';
      EXPECT_EQ(runs, ".#.#.") << "height " << height << ", weight " << weight;
    }
  }
}

TEST_F(TextDC, MetricsFollowHeightAndStyle) {
  LOGFONT logFont = Face("Helvetica", -20);
  HFONT font = CreateFontIndirect(&logFont);
  HGDIOBJ previous = SelectObject(dc_, font);
  TEXTMETRIC tm{};
  ASSERT_TRUE(GetTextMetrics(dc_, &tm));
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20);  // the em is the asked height
  EXPECT_EQ(tm.tmWeight, FW_NORMAL);
  EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);
  SIZE one{}, two{};
  GetTextExtentPoint32(dc_, "W", 1, &one);
  GetTextExtentPoint32(dc_, "WW", 2, &two);
  EXPECT_EQ(two.cx, 2 * one.cx);
  EXPECT_EQ(one.cy, tm.tmHeight);
  EXPECT_LE(one.cx, tm.tmMaxCharWidth);
  ABC abc{};
  int width = 0;
  ASSERT_TRUE(GetCharABCWidths(dc_, 'W', 'W', &abc));
  GetCharWidth(dc_, 'W', 'W', &width);
  EXPECT_EQ(abc.abcA + int(abc.abcB) + abc.abcC, one.cx);
  EXPECT_EQ(width, one.cx);
  LOGFONT back{};
  ASSERT_TRUE(GetLogFont(font, &back));
  EXPECT_EQ(back.lfHeight, -20);
  SelectObject(dc_, previous);
  DeleteObject(font);

  // A positive height is the cell height; a width scales the characters.
  logFont = Face("Helvetica", 30);
  font = CreateFontIndirect(&logFont);
  previous = SelectObject(dc_, font);
  GetTextMetrics(dc_, &tm);
  EXPECT_NEAR(tm.tmHeight, 30, 1);
  SelectObject(dc_, previous);
  DeleteObject(font);
  LOGFONT wide = Face("Helvetica", -12);
  wide.lfWidth = 12;
  font = CreateFontIndirect(&wide);
  previous = SelectObject(dc_, font);
  GetTextMetrics(dc_, &tm);
  EXPECT_EQ(tm.tmAveCharWidth, 12);
  SIZE wideSize{};
  GetTextExtentPoint32(dc_, "abcdef", 6, &wideSize);
  SelectObject(dc_, previous);
  DeleteObject(font);
  LOGFONT plain = Face("Helvetica", -12);
  font = CreateFontIndirect(&plain);
  previous = SelectObject(dc_, font);
  SIZE plainSize{};
  GetTextExtentPoint32(dc_, "abcdef", 6, &plainSize);
  SelectObject(dc_, previous);
  DeleteObject(font);
  EXPECT_GT(wideSize.cx, plainSize.cx);
}

TEST_F(TextDC, TextDrawsInkInTheTextColourOnlyWhereTheCellIs) {
  LOGFONT logFont = Face("Helvetica", -16);
  HFONT font = CreateFontIndirect(&logFont);
  HGDIOBJ previous = SelectObject(dc_, font);
  SetBkMode(dc_, TRANSPARENT);
  SetTextColor(dc_, RGB(255, 0, 0));
  SIZE size{};
  GetTextExtentPoint32(dc_, "Hello", 5, &size);
  ASSERT_TRUE(TextOut(dc_, 10, 10, "Hello", 5));
  const int inside = Ink({10, 10, 10 + size.cx, 10 + size.cy});
  EXPECT_GT(inside, 20);
  EXPECT_EQ(Ink({0, 0, 200, 60}), inside);
  Bitmap* b = BitmapFromHandle(bitmap_);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_TRUE(b->Pixel(x, y) == 0xFFFFFFu || b->Pixel(x, y) == 0xFF0000u);
  // An opaque background fills the whole cell.
  SetBkMode(dc_, OPAQUE);
  SetBkColor(dc_, RGB(0, 0, 255));
  TextOut(dc_, 100, 10, "Hi", 2);
  GetTextExtentPoint32(dc_, "Hi", 2, &size);
  EXPECT_EQ(Ink({100, 10, 100 + size.cx, 10 + size.cy}), size.cx * size.cy);
  // Clipped to a rectangle.
  const int before = Ink({0, 30, 200, 60});
  RECT clip{10, 30, 14, 60};
  SetBkMode(dc_, TRANSPARENT);
  ExtTextOut(dc_, 10, 32, ETO_CLIPPED, &clip, "MMMM", 4, nullptr);
  EXPECT_EQ(Ink({0, 30, 200, 60}), before + Ink({10, 30, 14, 60}));
  SelectObject(dc_, previous);
  DeleteObject(font);
}

TEST_F(TextDC, DrawTextBreaksWordsAndMeasures) {
  LOGFONT logFont = Face("Helvetica", -12);
  HFONT font = CreateFontIndirect(&logFont);
  HGDIOBJ previous = SelectObject(dc_, font);
  TEXTMETRIC tm{};
  GetTextMetrics(dc_, &tm);
  SIZE word{};
  GetTextExtentPoint32(dc_, "alpha beta", 10, &word);
  RECT r{0, 0, word.cx, 0};
  const char* text = "alpha beta alpha beta";
  EXPECT_EQ(DrawText(dc_, text, -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX), 2 * tm.tmHeight);
  EXPECT_EQ(r.bottom, 2 * tm.tmHeight);
  EXPECT_LE(r.right, word.cx);
  RECT one{0, 0, 1000, 0};
  EXPECT_EQ(DrawText(dc_, text, -1, &one, DT_CALCRECT | DT_WORDBREAK), tm.tmHeight);
  RECT lines{0, 0, 1000, 0};
  EXPECT_EQ(DrawText(dc_, "a\nb\r\nc", -1, &lines, DT_CALCRECT), 3 * tm.tmHeight);
  // A prefix character is not drawn: "&Open" measures like "Open".
  RECT prefixed{0, 0, 1000, 0}, plain{0, 0, 1000, 0};
  DrawText(dc_, "&Open", -1, &prefixed, DT_CALCRECT);
  DrawText(dc_, "Open", -1, &plain, DT_CALCRECT);
  EXPECT_EQ(prefixed.right, plain.right);
  // Right alignment puts the ink at the right edge.
  RECT box{0, 0, 200, 30};
  DrawText(dc_, "x", 1, &box, DT_RIGHT | DT_NOPREFIX);
  EXPECT_EQ(Ink({0, 0, 150, 30}), 0);
  EXPECT_GT(Ink({150, 0, 200, 30}), 0);
  SelectObject(dc_, previous);
  DeleteObject(font);
}

int CollectFace(const LOGFONT* font, const TEXTMETRIC*, DWORD type, LPARAM data) {
  auto* names = reinterpret_cast<std::vector<std::string>*>(data);
  names->push_back(font->lfFaceName);
  EXPECT_EQ(type, TRUETYPE_FONTTYPE);
  return 1;
}

TEST_F(TextDC, EnumFontsGivesEachFaceOnce) {
  std::vector<std::string> names;
  EXPECT_EQ(EnumFonts(dc_, nullptr, CollectFace, reinterpret_cast<LPARAM>(&names)), 1);
  EXPECT_EQ(names, (std::vector<std::string>{"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"}));
  names.clear();
  EnumFonts(dc_, "DejaVu Serif", CollectFace, reinterpret_cast<LPARAM>(&names));
  EXPECT_EQ(names, (std::vector<std::string>{"DejaVu Serif", "DejaVu Serif"}));  // regular and bold
}

}  // namespace

namespace {

// Text in the program's code page: a UTF-8 sequence draws as one letter of
// its own (not as the Windows-1252 letters of its bytes), the same wherever
// it is drawn and measured, and a byte of no sequence as its Windows-1252
// letter.
TEST_F(TextDC, UtfEightLettersDrawAsOneCharacterEach) {
  LOGFONT logFont = Face("Helvetica", -16);
  HFONT font = CreateFontIndirect(&logFont);
  HGDIOBJ previous = SelectObject(dc_, font);
  SetBkMode(dc_, TRANSPARENT);
  const std::string photo = "\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE";  // фото
  SIZE word{}, ef{};
  GetTextExtentPoint32(dc_, photo.data(), int(photo.size()), &word);
  GetTextExtentPoint32(dc_, photo.data(), 2, &ef);
  int bytes = 0;
  for (char c : photo) {
    SIZE one{};
    GetTextExtentPoint32(dc_, &c, 1, &one);
    bytes += one.cx;
  }
  EXPECT_GT(ef.cx, 0);
  EXPECT_LT(word.cx, bytes) << "drawn as eight Windows-1252 letters";
  ASSERT_TRUE(TextOut(dc_, 10, 10, photo.data(), int(photo.size())));
  EXPECT_GT(Ink({10, 10, 10 + word.cx, 10 + word.cy}), 30);
  EXPECT_EQ(Ink({10 + word.cx + 2, 0, 200, 60}), 0) << "ink past the measured width";
  // DrawText measures the same way; ExtTextOut's widths are one per byte.
  RECT box{0, 0, 200, 60};
  DrawText(dc_, photo.data(), int(photo.size()), &box, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(box.right, word.cx);
  const std::vector<int> dx = {10, 0, 10, 0, 10, 0, 10, 0};
  const int before = Ink({0, 30, 200, 60});
  ExtTextOut(dc_, 10, 32, 0, nullptr, photo.data(), UINT(photo.size()), dx.data());
  EXPECT_GT(Ink({10, 30, 52, 60}), before);
  EXPECT_EQ(Ink({52, 30, 200, 60}), 0);
  // A lone Windows-1252 byte keeps its letter: e acute as one byte.
  SIZE acute{}, plain{};
  GetTextExtentPoint32(dc_, "\xE9", 1, &acute);
  GetTextExtentPoint32(dc_, "e", 1, &plain);
  EXPECT_EQ(acute.cx, plain.cx);
  SelectObject(dc_, previous);
  DeleteObject(font);
}

// Letters no DejaVu face has (Chinese, Japanese) come from the fallback
// face at the font's size, each its own shape, not the box of a missing
// letter; a code point no face has keeps that box.
TEST_F(TextDC, LettersTheFaceLacksComeFromTheFallbackFace) {
  LOGFONT logFont = Face("Helvetica", -24);
  HFONT font = CreateFontIndirect(&logFont);
  HGDIOBJ previous = SelectObject(dc_, font);
  SetBkMode(dc_, TRANSPARENT);
  auto inkOf = [&](const std::string& letter, int x) {
    SIZE size{};
    GetTextExtentPoint32(dc_, letter.data(), int(letter.size()), &size);
    TextOut(dc_, x, 10, letter.data(), int(letter.size()));
    std::vector<uint32_t> pixels;
    Bitmap* b = BitmapFromHandle(bitmap_);
    for (int y = 0; y < 60; ++y)
      for (int dx = 0; dx < 40; ++dx) pixels.push_back(b->Pixel(x + dx, y));
    return std::pair{size.cx, pixels};
  };
  const auto middle = inkOf("\xE4\xB8\xAD", 0);      // U+4E2D, Chinese
  const auto katakana = inkOf("\xE3\x82\xAB", 50);   // U+30AB, Japanese
  const auto missing = inkOf("\xF3\xB0\x80\x80", 100);  // U+F0000, private use
  EXPECT_GE(middle.first, 16) << "a CJK letter is about as wide as the font is high";
  EXPECT_NE(middle.second, missing.second) << "drawn as the box of a missing letter";
  EXPECT_NE(katakana.second, missing.second);
  EXPECT_NE(middle.second, katakana.second);
  EXPECT_GT(Ink({0, 0, 40, 60}), 40);
  SelectObject(dc_, previous);
  DeleteObject(font);
}

}  // namespace

// Kerning pairs are worked out when first asked for, at the font's own size,
// whatever size of the same face was made or drawn last.
TEST_F(TextDC, KerningPairsAreThoseOfTheFontsOwnSize) {
  auto pairsOf = [&](const LOGFONT& logFont, const LOGFONT* madeBetween) {
    HFONT font = CreateFontIndirect(&logFont);
    HGDIOBJ previous = SelectObject(dc_, font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc_, &tm);
    if (madeBetween != nullptr) {
      // Another size of the face is made and drawn before the pairs are asked for.
      HFONT other = CreateFontIndirect(madeBetween);
      SelectObject(dc_, other);
      TextOut(dc_, 0, 0, "AVA", 3);
      SelectObject(dc_, font);
      DeleteObject(other);
    }
    std::vector<KERNINGPAIR> pairs(GetKerningPairs(dc_, 0, nullptr));
    EXPECT_EQ(GetKerningPairs(dc_, DWORD(pairs.size()), pairs.data()), pairs.size());
    SelectObject(dc_, previous);
    DeleteObject(font);
    return pairs;
  };
  auto amountOf = [](const std::vector<KERNINGPAIR>& pairs, char a, char b) {
    for (const KERNINGPAIR& p : pairs)
      if (p.wFirst == WORD(uint8_t(a)) && p.wSecond == WORD(uint8_t(b))) return p.iKernAmount;
    return 0;
  };
  LOGFONT large = Face("Arial", -40), small = Face("Arial", -12);
  const std::vector<KERNINGPAIR> largeAfterSmall = pairsOf(large, &small);
  // An underlined font is another instance of the same face and size.
  LOGFONT largeAgain = large;
  largeAgain.lfUnderline = 1;
  const std::vector<KERNINGPAIR> largeAlone = pairsOf(largeAgain, nullptr);
  const std::vector<KERNINGPAIR> smallAlone = pairsOf(small, nullptr);
  ASSERT_FALSE(largeAlone.empty());
  ASSERT_EQ(largeAfterSmall.size(), largeAlone.size());
  for (size_t i = 0; i < largeAlone.size(); ++i) {
    EXPECT_EQ(largeAfterSmall[i].wFirst, largeAlone[i].wFirst) << i;
    EXPECT_EQ(largeAfterSmall[i].wSecond, largeAlone[i].wSecond) << i;
    EXPECT_EQ(largeAfterSmall[i].iKernAmount, largeAlone[i].iKernAmount) << i;
  }
  EXPECT_LT(amountOf(largeAlone, 'A', 'V'), amountOf(smallAlone, 'A', 'V'));
}

// The character set of the selected font, as its metrics give it.
TEST_F(TextDC, TextCharsetIsTheMetricsCharset) {
  for (BYTE charset : {ANSI_CHARSET, DEFAULT_CHARSET, SHIFTJIS_CHARSET}) {
    LOGFONT logFont = Face("Arial", -12);
    logFont.lfCharSet = charset;
    HFONT font = CreateFontIndirect(&logFont);
    HGDIOBJ previous = SelectObject(dc_, font);
    const int answered = GetTextCharset(dc_);
    TEXTMETRIC tm{};
    GetTextMetrics(dc_, &tm);
    EXPECT_EQ(answered, tm.tmCharSet) << int(charset);
    SelectObject(dc_, previous);
    DeleteObject(font);
  }
  SelectObject(dc_, GetStockObject(SYSTEM_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(dc_, &tm);
  EXPECT_EQ(GetTextCharset(dc_), tm.tmCharSet);
  EXPECT_EQ(GetTextCharset(nullptr), DEFAULT_CHARSET);
}
