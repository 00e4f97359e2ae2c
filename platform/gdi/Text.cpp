// Drawing text: glyph images of the selected font painted in the text colour
// through the context's clip; DrawText's line breaking and alignment.
#include "platform/gdi/Text.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/FreeTypeFont.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/RasterOp.h"
#include "platform/kernel/CodePage.h"

namespace {

constexpr uint8_t kCopy = 0xF0;  // PATCOPY: the solid colour replaces the pixels

// The advance of the character of the bytes from..to: the widths given for
// its bytes, else the glyph's.
int AdvanceOf(const FontGlyph& g, const int* dx, size_t from, size_t to) {
  // A two-byte character with given widths 6 and 7 advances by 13, whatever its glyph says.
  if (dx == nullptr) return g.advance;
  int advance = 0;
  for (size_t k = from; k < to; ++k) advance += dx[k];
  return advance;
}

// Paints the ink of a run of characters with its reference point (the cell's
// top-left) at a surface point; underline and strike-out as the font says.
// The text is in the program's code page; the widths given (dx) are one for
// each byte, a character taking the sum of its bytes'.
void PaintRun(DeviceContext& dc, const FontInstance& font, POINT at, const uint8_t* bytes, int count,
              const int* dx, const RECT* clip, const std::vector<int>* underlined = nullptr) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size_t(std::max(count, 0)));
  // Glyph ink and lines are gathered as row spans first, then merged by FromRows and painted in
  // one PaintSolid call, so the order in which they are added does not matter.
  std::vector<RegionData::RowSpan> rows;
  const int baseline = at.y + font.metrics.tmAscent;
  int pen = at.x;
  auto line = [&](int x1, int x2, int top, int thickness) {
    for (int k = 0; k < thickness; ++k) rows.push_back({top + k, x1, x2});
  };
  for (size_t next = 0; next < text.size();) {
    // NextCodePoint moves next past the character, leaving i at its first byte; the pair gives
    // AdvanceOf the range of widths to add up.
    const size_t i = next;
    const FontGlyph& g = GlyphOf(font, NextCodePoint(text, next));
    for (int y = 0; y < g.height; ++y) {
      // The glyph image has one byte per pixel and no padding between rows. Each run of non-zero
      // bytes in a row becomes one span.
      const uint8_t* bits = g.bits.data() + size_t(y) * size_t(g.width);
      int x = 0;
      while (x < g.width) {
        if (!bits[x]) {
          ++x;
          continue;
        }
        const int start = x;
        while (x < g.width && bits[x]) ++x;
        // The glyph's top counts upwards from the baseline: with the baseline at 20 and top 12 its
        // first row lands on 8.
        rows.push_back({baseline - g.top + y, pen + g.left + start, pen + g.left + x});
      }
    }
    const int advance = AdvanceOf(g, dx, i, next);
    // The marks are byte offsets, so they are compared with the character's first byte, not with
    // its number in the text.
    if (underlined != nullptr && std::find(underlined->begin(), underlined->end(), int(i)) != underlined->end())
      line(pen, pen + advance, baseline + font.underlinePosition, font.underlineThickness);
    pen += advance;
  }
  // By now pen stands at the end of the run, so one line covers the whole text, spaces included.
  if (font.metrics.tmUnderlined) line(at.x, pen, baseline + font.underlinePosition, font.underlineThickness);
  if (font.metrics.tmStruckOut)
    line(at.x, pen, baseline - font.strikeoutPosition, font.strikeoutThickness);
  // Text of nothing but blanks without lines has no ink to paint.
  if (rows.empty()) return;
  RegionData ink = RegionData::FromRows(std::move(rows));
  if (clip != nullptr) ink = RegionData::Combine(ink, RegionData(*clip), RGN_AND);
  dc.PaintSolid(ink, dc.PixelOf(dc.textColor), kCopy);
}

// Steps through the characters exactly as PaintRun does; both must stay alike, or backgrounds and
// alignment would no longer fit the painted text.
int RunWidth(const FontInstance& font, const uint8_t* bytes, int count, const int* dx = nullptr) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size_t(std::max(count, 0)));
  int width = 0;
  for (size_t next = 0; next < text.size();) {
    const size_t i = next;
    width += AdvanceOf(GlyphOf(font, NextCodePoint(text, next)), dx, i, next);
  }
  return width;
}

void FillOpaque(DeviceContext& dc, const RECT& surfaceRect) {
  // Clipping a cell that lies outside its rectangle turns it inside out, and the RegionData
  // constructor would swap the corners back. A cell 50..60 clipped to 0..40 has left 50 and right
  // 40, and without this test 40..50 would be filled.
  if (surfaceRect.left >= surfaceRect.right || surfaceRect.top >= surfaceRect.bottom) return;
  dc.PaintSolid(RegionData(surfaceRect), dc.PixelOf(dc.bkColor), kCopy);
}

// One line of DrawText: its bytes (prefix characters taken out) and the
// positions of the characters to underline.
struct TextLine {
  std::string bytes;
  // Byte offsets into bytes, in rising order.
  std::vector<int> underlined;
  // Filled in by DrawText once the line breaks are final.
  int width = 0;
};

}  // namespace

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                const int* dx) {
  DeviceContext* dc = DcFromHandle(hdc);
  // Null text is accepted with a count of 0, so a call can serve just to fill the rectangle.
  if (dc == nullptr || (text == nullptr && count > 0)) return FALSE;
  const FontInstance& font = SelectedFontInstance(hdc);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  const POINT at = dc->ToSurface(x, y);
  RECT clip{};
  if (rect != nullptr) clip = dc->ToSurface(*rect);
  // Backgrounds go first and the ink last, since each fill replaces what lies below it.
  if (rect != nullptr && (options & ETO_OPAQUE)) FillOpaque(*dc, clip);
  if (dc->bkMode == OPAQUE) {
    RECT cell{at.x, at.y, at.x + RunWidth(font, bytes, int(count), dx), at.y + font.metrics.tmHeight};
    if (rect != nullptr && (options & ETO_CLIPPED)) {
      cell.left = std::max(cell.left, clip.left);
      cell.top = std::max(cell.top, clip.top);
      cell.right = std::min(cell.right, clip.right);
      cell.bottom = std::min(cell.bottom, clip.bottom);
    }
    FillOpaque(*dc, cell);
  }
  PaintRun(*dc, font, at, bytes, int(count), dx, rect != nullptr && (options & ETO_CLIPPED) ? &clip : nullptr);
  return TRUE;
}

BOOL TextOut(HDC dc, int x, int y, const char* text, int count) {
  // Converted to unsigned, a negative count would become a huge length.
  if (count < 0) return FALSE;
  return ExtTextOut(dc, x, y, 0, nullptr, text, UINT(count), nullptr);
}

int DrawText(HDC hdc, const char* text, int count, RECT* rect, UINT format) {
  DeviceContext* dc = DcFromHandle(hdc);
  if (dc == nullptr || rect == nullptr || text == nullptr) return 0;
  // A negative count means the text ends at its zero byte.
  if (count < 0) count = int(std::char_traits<char>::length(text));
  const FontInstance& font = SelectedFontInstance(hdc);
  // Tab stops lie eight average characters apart; the minimum of 1 keeps the division in append
  // from dividing by zero.
  const int tabWidth = 8 * std::max<int>(1, font.metrics.tmAveCharWidth);
  const int lineHeight = font.metrics.tmHeight + ((format & DT_EXTERNALLEADING) ? font.metrics.tmExternalLeading : 0);
  const int boxWidth = rect->right - rect->left;
  auto width = [&](const std::string& s) {
    return RunWidth(font, reinterpret_cast<const uint8_t*>(s.data()), int(s.size()));
  };

  // Characters of the text with prefixes and tabs resolved, line by line.
  std::vector<TextLine> lines(1);
  auto append = [&](TextLine& line, char c, bool underline) {
    if (c == '\t' && (format & DT_EXPANDTABS)) {
      const int w = width(line.bytes);
      // The next stop is always past the current width: with stops every 40, a width of 50 goes to
      // 80, and so does a width of exactly 80 / 2. Spaces are added until the stop is reached or
      // passed.
      const int next = (w / tabWidth + 1) * tabWidth;
      while (width(line.bytes) < next) line.bytes += ' ';
      return;
    }
    // The offset is taken before the character is added, so it points at that character.
    if (underline) line.underlined.push_back(int(line.bytes.size()));
    line.bytes += c;
  };
  for (int i = 0; i < count; ++i) {
    const char c = text[i];
    if (!(format & DT_SINGLELINE) && (c == '\r' || c == '\n')) {
      // A carriage return and the line feed after it count as one line end.
      if (c == '\r' && i + 1 < count && text[i + 1] == '\n') ++i;
      lines.emplace_back();
      continue;
    }
    // "&&" gives one plain ampersand, "&File" gives "File" with the F marked, and an ampersand at
    // the very end is dropped.
    if (c == '&' && !(format & DT_NOPREFIX)) {
      if (i + 1 < count && text[i + 1] == '&') {
        append(lines.back(), '&', false);
        ++i;
      } else if (i + 1 < count) {
        append(lines.back(), text[++i], true);
      }
      continue;
    }
    append(lines.back(), c, false);
  }

  // Word breaking: a line wider than the box breaks after its last space
  // that fits; a word wider than the box stays whole on its own line.
  if (format & DT_WORDBREAK) {
    std::vector<TextLine> broken;
    for (TextLine& line : lines) {
      std::string rest = line.bytes;
      std::vector<int> marks = line.underlined;
      bool split = false;
      while (true) {
        if (width(rest) <= boxWidth) break;
        size_t cut = std::string::npos;
        // Each space is tried with the text before it, the space itself not counted; the last one
        // that fits wins.
        for (size_t k = 0; k < rest.size(); ++k)
          if (rest[k] == ' ' && width(rest.substr(0, k)) <= boxWidth) cut = k;
        if (cut == std::string::npos) {
          // When no space fits, the line breaks at the first one, which puts the wide word on a
          // line of its own. Without any space the rest stays whole and the loop ends.
          cut = rest.find(' ');
          if (cut == std::string::npos) break;
        }
        TextLine head;
        head.bytes = rest.substr(0, cut);
        // The spaces at the break belong to neither line, and marks behind them are shifted to the
        // new start. In "ab  cd" with cut 2 and skip 4, a mark at 5 becomes 1.
        size_t skip = cut;
        while (skip < rest.size() && rest[skip] == ' ') ++skip;
        std::vector<int> tail;
        for (int m : marks) {
          if (size_t(m) < cut) head.underlined.push_back(m);
          else if (size_t(m) >= skip) tail.push_back(m - int(skip));
        }
        broken.push_back(std::move(head));
        split = true;
        rest = rest.substr(skip);
        marks = std::move(tail);
        if (rest.empty()) break;
      }
      TextLine last;
      last.bytes = rest;
      last.underlined = marks;
      // A line that was empty from the start is kept as a blank line, but one used up by its last
      // break adds none.
      if (!rest.empty() || !split) broken.push_back(std::move(last));
    }
    lines = std::move(broken);
    if (lines.empty()) lines.emplace_back();
  }
  int widest = 0;
  for (TextLine& line : lines) {
    line.width = width(line.bytes);
    widest = std::max(widest, line.width);
  }
  const int height = int(lines.size()) * lineHeight;
  // Measuring ends here, before anything is painted; the left and top of the rectangle stay as
  // given.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + ((format & DT_WORDBREAK) ? std::max(widest, 0) : widest);
    rect->bottom = rect->top + height;
    return height;
  }
  int top = rect->top;
  // Vertical alignment applies to single-line text only: a line of 16 in a box of 40 starts 12
  // below the top when centred.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (format & DT_BOTTOM) top = rect->bottom - lineHeight;
  }
  const RECT clip = dc->ToSurface(*rect);
  for (const TextLine& line : lines) {
    int left = rect->left;
    // A line wider than the box gets a negative offset and hangs over both sides: width 120 in a
    // box of 100 starts 10 to the left.
    if (format & DT_CENTER) left = rect->left + (boxWidth - line.width) / 2;
    else if (format & DT_RIGHT) left = rect->right - line.width;
    const POINT at = dc->ToSurface(left, top);
    const auto* bytes = reinterpret_cast<const uint8_t*>(line.bytes.data());
    if (dc->bkMode == OPAQUE) {
      // The cell has the font's height without the external leading, so the gap that
      // DT_EXTERNALLEADING adds between lines is not filled.
      RECT cell{at.x, at.y, at.x + line.width, at.y + font.metrics.tmHeight};
      if (!(format & DT_NOCLIP)) {
        cell.left = std::max(cell.left, clip.left);
        cell.right = std::min(cell.right, clip.right);
        cell.top = std::max(cell.top, clip.top);
        cell.bottom = std::min(cell.bottom, clip.bottom);
      }
      FillOpaque(*dc, cell);
    }
    PaintRun(*dc, font, at, bytes, int(line.bytes.size()), nullptr, (format & DT_NOCLIP) ? nullptr : &clip,
             &line.underlined);
    top += lineHeight;
  }
  // The loop has moved top below the last line, so aligned single-line text answers the distance
  // from the rectangle's top to the text's bottom: 12 + 16 = 28 in the centred case above.
  return (format & (DT_VCENTER | DT_BOTTOM)) && (format & DT_SINGLELINE) ? top - rect->top : height;
}
