/*
 * Lists the template pages and folded cards as recipes, each holding a function that paints its
 * picture only when it is called. Page and Card both return four layers of one size, bottom to
 * top: the background, the marked photo place, an empty layer for the photo and the art over it.
 * Page picks one photo box from the tables and hands it to both PlaceOf and OverOf, so that the
 * grey card and the frame agree. Calendar pages also have Days draw the month on the background,
 * in letters built from square dots.
 */
#include "devtools/collections/Pages.h"

#include <array>
#include <cmath>
#include <string>

namespace {

// Left, top, right, bottom.
using Box = std::array<float, 4>;

// The photo rectangles of list 10001: items 1-4 with a month, 5-8 without;
// layouts 0; 1 and 2; 3; 4 and 5.
constexpr Box kPhotoBoxes[8] = {{30, 30, 383, 290},  {70, 40, 343, 250},  {25, 30, 285, 383}, {40, 25, 510, 210},
                                {30, 30, 383, 520},  {70, 60, 343, 440},  {25, 25, 525, 388}, {60, 50, 490, 363}};
// Where the days go, by the same items 1-4.
constexpr Box kGridBoxes[4] = {{30, 310, 383, 530}, {30, 270, 383, 530}, {305, 60, 530, 383}, {40, 230, 510, 400}};

// Digits and the letters of the months' names, 3 x 5 dots, top row first.
const char* Glyph(char c) {
  // Each string has exactly 15 characters, since Text reads g[row * 3 + col] up to index 14. L
  // ends in 111, its bottom row. Characters without a case, lower-case letters among them, come
  // out blank but still take up their space.
  switch (c) {
    case '0': return "111101101101111"; case '1': return "010110010010111"; case '2': return "111001111100111";
    case '3': return "111001111001111"; case '4': return "101101111001001"; case '5': return "111100111001111";
    case '6': return "111100111101111"; case '7': return "111001010010010"; case '8': return "111101111101111";
    case '9': return "111101111001111"; case 'A': return "010101111101101"; case 'B': return "110101110101110";
    case 'C': return "011100100100011"; case 'D': return "110101101101110"; case 'E': return "111100110100111";
    case 'F': return "111100110100100"; case 'G': return "011100101101011"; case 'H': return "101101111101101";
    case 'I': return "111010010010111"; case 'J': return "001001001101010";
    case 'L': return "100100100100111"; case 'M': return "101111111101101"; case 'N': return "110101101101101";
    case 'O': return "010101101101010"; case 'P': return "110101110100100"; case 'R': return "110101110101101";
    case 'S': return "011100010001110"; case 'T': return "111010010010010"; case 'U': return "101101101101111";
    case 'V': return "101101101101010"; case 'Y': return "101101010010010"; default: return "000000000000000";
  }
}

// Draws each lit dot as a square, with the first character's top left corner at (left, top). A
// character advances by four dots, three for itself and one for the gap, so at dot size 2 the
// second starts 8 pixels further right.
void Text(Canvas& c, const std::string& text, float left, float top, float dot, const Rgba& colour) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char* g = Glyph(text[i]);
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col)
        if (g[row * 3 + col] == '1') {
          const float x = left + (float(i) * 4 + float(col)) * dot, y = top + float(row) * dot;
          c.FillShape([=](float px, float py) { return RoundedRectDistance(px, py, x, y, x + dot, y + dot, 0.f); },
                      colour, Area{int(x) - 1, int(y) - 1, int(x + dot) + 2, int(y + dot) + 2});
        }
  }
}

// Must match the advance of four dots in Text; the gap after the last character is taken off. MAY
// at dot size 4 is (3 * 4 - 1) * 4 = 44 pixels wide.
float TextWidth(const std::string& text, float dot) { return (float(text.size()) * 4 - 1) * dot; }

// Indexed by month from 0 for January. Every letter used here needs a case in Glyph, or it would
// print as a blank.
constexpr const char* kMonthNames[12] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                         "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
// Both the month lengths and the weekdays follow from this year, so changing it moves every
// calendar page.
constexpr int kYear = 2027;

// The month counts from 0, so the leap day goes to month 1. For 2027 February has 28 days; 2028
// would give 29.
int DaysIn(int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (kYear % 4 == 0 && kYear % 100 != 0) || kYear % 400 == 0;
  return kDays[month] + (month == 1 && leap ? 1 : 0);
}

// 0 for Sunday.
int FirstWeekday(int month) {
  // Zeller's congruence, which counts January and February as months 13 and 14 of the year before.
  // January 2027 becomes m = 13, y = 2026, the sum is 2554 and h is 6, a Friday.
  int y = kYear, m = month + 1;
  if (m < 3) { m += 12; --y; }
  const int h = (1 + 13 * (m + 1) / 5 + y + y / 4 - y / 100 + y / 400) % 7;  // 0: Saturday
  // Moves the start of the week from Saturday to Sunday. Adding 6 instead of subtracting 1 keeps
  // the value from going negative: Saturday's 0 becomes 6, Friday's 6 becomes 5.
  return (h + 6) % 7;
}

// StyleOf fills these by position, so their order must not change on its own.
struct Style {
  Rgba paper, ink, accent, soft;
};

// Any value but 1 gives the second style.
Style StyleOf(int style) {
  if (style == 1) return {Hex(0xfbf7ee), Hex(0x3d3a35), Hex(0x8c2f39), Hex(0xe9e1cf)};
  return {Hex(0xf2fbff), Hex(0x183a5a), Hex(0xff7a3d), Hex(0xc6ecfb)};
}

// Draws the month's name centred over a grid of seven columns, Sunday first. The grid box includes
// the title.
void Days(Canvas& c, const Box& grid, int month, const Style& s) {
  const std::string name = kMonthNames[month];
  const float titleDot = 4;
  Text(c, name, (grid[0] + grid[2] - TextWidth(name, titleDot)) / 2, grid[1], titleDot, s.accent);
  // The title is 5 * 4 = 20 pixels high, which leaves 10 before the cells. Six rows are needed:
  // May 2027 starts on a Saturday, so its 31st falls in cell 6 + 30 = 36, row 5.
  const float top = grid[1] + 30, cw = (grid[2] - grid[0]) / 7, ch = (grid[3] - top) / 6;
  const int first = FirstWeekday(month);
  for (int d = 0; d < DaysIn(month); ++d) {
    // January 2027 starts in cell 5. The 1st is therefore in column 5 of row 0, and the 3rd, cell
    // 7, begins row 1.
    const int cell = first + d, col = cell % 7, row = cell / 7;
    const float x = grid[0] + float(col) * cw, y = top + float(row) * ch;
    // Insetting each side by 2 leaves 4 pixels between neighbouring cells.
    c.FillShape([=](float px, float py) { return RoundedRectDistance(px, py, x + 2, y + 2, x + cw - 2, y + ch - 2, 3); },
                col == 0 ? s.soft : WithAlpha(s.soft, 0.55f));
    const std::string day = std::to_string(d + 1);
    Text(c, day, x + 5, y + 5, 2, col == 0 ? s.accent : s.ink);
  }
}

// A grey card with a picture of hills where the photo goes.
Canvas PlaceOf(int w, int h, const Box& b) {
  // The canvas is the full page size and transparent outside the box, so it can serve as a layer
  // or be laid over other marks.
  Canvas c(w, h);
  c.FillShape([=](float x, float y) { return RoundedRectDistance(x, y, b[0], b[1], b[2], b[3], 1.f); },
              [=](float, float y) { return Mix(Hex(0xe3e8ee), Hex(0xcdd4dc), (y - b[1]) / (b[3] - b[1])); });
  // Taking r from the shorter side keeps the hills inside a box of any proportions: they are 3.2 *
  // r wide, 0.64 of that side. A 353 x 260 box gives r = 52.
  const float cx = (b[0] + b[2]) / 2, cy = (b[1] + b[3]) / 2, r = 0.2f * std::min(b[2] - b[0], b[3] - b[1]);
  c.FillShape([=](float x, float y) {
    return PolygonDistance(x, y, {{cx - 1.6f * r, cy + 0.8f * r}, {cx - 0.5f * r, cy - 0.6f * r}, {cx + 0.2f * r, cy + 0.3f * r},
                                   {cx + 0.7f * r, cy - 0.2f * r}, {cx + 1.6f * r, cy + 0.8f * r}});
  }, Hex(0xa3afbc));
  // Drawn last so that the rule stays on top of the card and the hills.
  c.StrokeShape([=](float x, float y) { return RoundedRectDistance(x, y, b[0], b[1], b[2], b[3], 1.f); }, 2.f, Hex(0x8d99a6));
  return c;
}

// What lies over the photo: a frame round it (the framed layouts) or a thin
// rule, and the style's corner ornaments.
Canvas OverOf(int w, int h, const Box& b, bool framed, const Style& s) {
  Canvas c(w, h);
  // A stroke lies inside its shape's edge, so the box is grown first to keep the band off the
  // photo. The frame grows by 10 and is 10 wide, ending at the photo's edge; the rule grows by 3
  // and is 2 wide, leaving 1 pixel clear.
  const float pad = framed ? 10 : 3;
  c.StrokeShape([=](float x, float y) { return RoundedRectDistance(x, y, b[0] - pad, b[1] - pad, b[2] + pad, b[3] + pad, 2); },
                framed ? 10.f : 2.f, framed ? s.accent : s.ink);
  for (const auto& corner : {std::pair{b[0] - pad, b[1] - pad}, std::pair{b[2] + pad, b[1] - pad},
                              std::pair{b[0] - pad, b[3] + pad}, std::pair{b[2] + pad, b[3] + pad}}) {
    const float x = corner.first, y = corner.second;
    // The star reaches 9 pixels from the corner; the area of 12 leaves room for its smoothed edge.
    c.FillShape([=](float px, float py) { return StarDistance(px, py, x, y, 9, 4, 5, 0); }, s.accent, Around(x, y, 12));
  }
  return c;
}

// A month of -1 gives a page without a calendar, 0 to 11 one with it. Style is 1 or 2, layout 0 to
// 5 and paper 0 or 1.
Artwork Page(int month, int style, int layout, int paper) {
  const bool wide = layout >= 3;
  // Layouts 0 to 2 stand and 3 to 5 lie, with the same two sizes turned round. The photo and grid
  // boxes do not change with the paper, so they must fit the smaller measure of each side, 413 and
  // 550.
  const int w = wide ? (paper == 0 ? 550 : 585) : (paper == 0 ? 425 : 413);
  const int h = wide ? (paper == 0 ? 425 : 413) : (paper == 0 ? 550 : 585);
  // Layouts 1 and 2 share a box, as do 4 and 5; the frame tells them apart. Without a month the
  // index moves on by 4: layout 4 gives 3 + 4 = 7.
  static constexpr int kItem[6] = {0, 1, 1, 2, 3, 3};
  const int item = kItem[layout] + (month < 0 ? 4 : 0);
  const Box& photo = kPhotoBoxes[item];
  const Style s = StyleOf(style);
  Canvas back(w, h, s.paper);
  // The tint grows from nothing at the top left to 0.35 at the bottom right. It covers the whole
  // canvas, so it has to come before the border and the days.
  if (style == 2)
    back.Paint([=](float x, float y) { return WithAlpha(s.soft, 0.35f * (x / float(w) + y / float(h)) / 2); });
  back.StrokeShape([=](float x, float y) { return RoundedRectDistance(x, y, 8, 8, float(w) - 8, float(h) - 8, 6); }, 2.f,
                   WithAlpha(s.accent, 0.6f));
  // Uses the layout's own index, not item, because the grid table has only the four entries with a
  // month.
  if (month >= 0) Days(back, kGridBoxes[kItem[layout]], month, s);
  Artwork art;
  art.layers.push_back({"Background", std::move(back)});
  art.layers.push_back({"Photo Area", PlaceOf(w, h, photo)});
  // Empty: the photo is pasted into it.
  art.layers.push_back({"Photo", Canvas(w, h)});
  art.layers.push_back({"Art", OverOf(w, h, photo, layout == 2 || layout == 5, s)});
  // Index 1 is the Photo Area layer; a layer added below it would have to move this number too.
  art.current = 1;
  return art;
}

// The folded cards: N folds once across a standing page, Q across a lying
// one; the parts printed the other way up are the upper half.
Artwork Card(bool q) {
  const int w = q ? 550 : 425, h = q ? 425 : 550;
  // Each box fills one quarter of the sheet, between the folds and the edges, and the fourth
  // quarter stays empty. The first box, at the lower right, is the one that takes the photo.
  const std::array<Box, 3> parts = q ? std::array<Box, 3>{Box{285, 222, 530, 405}, Box{20, 20, 265, 203}, Box{285, 20, 530, 203}}
                                     : std::array<Box, 3>{Box{222, 285, 405, 530}, Box{20, 20, 203, 265}, Box{222, 20, 405, 265}};
  const Style s = StyleOf(q ? 2 : 1);
  Canvas back(w, h, s.paper);
  for (const Box& b : parts)
    back.FillShape([=](float x, float y) { return RoundedRectDistance(x, y, b[0] - 6, b[1] - 6, b[2] + 6, b[3] + 6, 8); },
                   WithAlpha(s.soft, 0.7f));
  Canvas marks(w, h);
  // The folds, dashed.
  for (float x = 0; x < float(w); x += 12)
    marks.FillShape([=](float px, float py) { return RoundedRectDistance(px, py, x, float(h) / 2 - 1, x + 6, float(h) / 2 + 1, 0); },
                    Hex(0x9aa4ae));
  // Dashes 6 long with gaps of 6, two pixels thick about the middle: on a 425 wide card they span
  // 211.5 to 213.5.
  for (float y = 0; y < float(h); y += 12)
    marks.FillShape([=](float px, float py) { return RoundedRectDistance(px, py, float(w) / 2 - 1, y, float(w) / 2 + 1, y + 6, 0); },
                    Hex(0x9aa4ae));
  // The place is transparent outside its box, so the fold marks stay visible on the same layer.
  marks.Over(PlaceOf(w, h, parts[0]));
  Canvas over(w, h);
  for (const Box& b : parts)
    over.StrokeShape([=](float x, float y) { return RoundedRectDistance(x, y, b[0] - 4, b[1] - 4, b[2] + 4, b[3] + 4, 6); }, 3.f,
                     s.accent);
  // Same layer names and order as in Page, so the current index means the same layer in both.
  Artwork art;
  art.layers.push_back({"Background", std::move(back)});
  art.layers.push_back({"Photo Area", std::move(marks)});
  art.layers.push_back({"Photo", Canvas(w, h)});
  art.layers.push_back({"Art", std::move(over)});
  art.current = 1;
  return art;
}

}  // namespace

// Gives 13 * 2 * 6 * 2 = 312 pages, those without a month first, and then the two cards.
std::vector<Recipe> PageRecipes() {
  static const char* kLayoutCodes[6] = {"N0", "O0", "P5", "Q0", "R0", "S5"};
  static const char* kFolders[2][2] = {{"Classic", "Bright"}, {"Classic Wide", "Bright Wide"}};
  std::vector<Recipe> recipes;
  for (int month = -1; month < 12; ++month)
    for (int style = 1; style <= 2; ++style)
      for (int layout = 0; layout < 6; ++layout)
        for (int paper = 0; paper < 2; ++paper) {
          // The name spells out the choices: April (month 3), style 2, layout 4 and paper 1 give
          // 7, E, R0 and X, so 7ER0XSTD.KQD. A stands for no month, B to M for January to
          // December.
          std::string name = style == 1 ? "6" : "7";
          name += char(month < 0 ? 'A' : 'B' + month);
          name += kLayoutCodes[layout];
          name += paper == 0 ? "U" : "X";
          name += "STD.KQD";
          // The test layout >= 3 must agree with the one in Page, or lying pages would land in the
          // folders for standing ones.
          const std::string folder = std::string("Templates/Pages/") + (month < 0 ? "Plain" : "Calendars") + "/" +
                                     kFolders[layout >= 3][style - 1];
          // The values are captured by copy, because the function is called long after these loop
          // variables are gone.
          recipes.push_back({folder, name, [=] { return Page(month, style, layout, paper); }, false});
        }
  recipes.push_back({"Templates/Folded Cards", "NUSTD.KQD", [] { return Card(false); }, false});
  recipes.push_back({"Templates/Folded Cards", "QUSTD.KQD", [] { return Card(true); }, false});
  return recipes;
}
