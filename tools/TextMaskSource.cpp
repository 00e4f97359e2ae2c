/*
 * Turns a text into a mask source that can be drawn one piece at a time. Init picks the font and
 * the supersampling factor, Measure works out how far each letter moves the pen, and Layout places
 * the lines and finds the bounds in image pixels; DrawPiece then draws the letters that can reach
 * a given piece. Measuring and placing are done in supersampled pixels. The advances, offsets and
 * positions are indexed by byte, and only the entry at a letter's first byte is filled. The steps
 * must run in that order, since each reads what the one before it stored.
 */
#include "tools/TextMaskSource.h"

#include <algorithm>
#include <cmath>

#include "imagedata/document/ImageDocument.h"
#include "platform/gdi/FreeTypeFont.h"
#include "platform/kernel/CodePage.h"
#include "appframe/Win32Services.h"
#include "toolbox/DoubleByteText.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/FontNumbers.h"
#include "toolbox/IniFlags.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/TextDrawing.h"
#include "tools/TypeSettings.h"

namespace {

constexpr uint8_t kReturn = 13;
constexpr int32_t kMaxSupersampledSize = 127 * 255;
constexpr int32_t kLargestSupersampledPixels = 4096;
static_assert(kLargestSupersampledPixels <= kLargestFontPixels);
constexpr int16_t kMaxLeadingPixels = 4000;
// Times 65536 and the largest factor of 4, this still fits a 32-bit Fixed.
constexpr double kMaxSpacingPixels = 3200.0;

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
int32_t RoundAway(double value) { return int32_t(value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5)); }

// With a factor of 4, 13 becomes 16. Zero and negative values come back unchanged.
int32_t RoundUpToMultiple(int32_t value, int32_t f) { return value <= 0 ? value : (value + f - 1) / f * f; }

// The width of one letter of the program's UTF-8 text in the port's font at
// size 1000, in 16.16, as the width table holds the one-byte letters'.
Fixed Utf8LetterWidth(std::string_view letter) {
  DrawingPort* port = GetCurrentPort();
  // The port's size is put back afterwards, because Measure goes on using the same port.
  const int16_t size = port->textSize;
  SetPortTextSize(1000);
  const int16_t width = MeasureCountedString(CountedString(letter));
  SetPortTextSize(size);
  return IntToFixed(width);
}

bool IsDoubleByteScriptCode(int16_t script) { return script == 1 || script == 2 || script == 3 || script == 25; }

// The Windows-1252 byte of a character (the kerning pairs' letters), -1
// when the set has none.
int Windows1252ByteOf(char32_t code) {
  // Outside 0x80 to 0x9F the two sets agree, so only those 32 bytes need a search: U+20AC is found
  // at 0x80.
  if (code < 0x80 || (code >= 0xA0 && code < 0x100)) return int(code);
  for (int byte = 0x80; byte < 0xA0; ++byte)
    if (Windows1252CodePoint(static_cast<unsigned char>(byte)) == code) return byte;
  return -1;
}

// Cuts a side longer than the limit around its centre.
void CutAroundCentre(int32_t& low, int32_t& high) {
  if (high - low <= kMaxTextSide) return;
  // Halving the difference rather than the sum keeps the centre from overflowing.
  const int32_t centre = low + (high - low) / 2;
  low = centre - kMaxTextSide / 2;
  high = low + kMaxTextSide;
}

}  // namespace

TextSizes TextSizesInPixels(const TypeSettingsRecord& settings, double g) {
  TextSizes out;
  if (settings.unitsArePoints != 0) {
    out.size = int16_t(std::clamp(RoundAway(settings.size * g), 0, 32767));
    out.leading = int16_t(std::min(RoundAway(settings.leading * g), int32_t(kMaxLeadingPixels)));
    // Spacing is kept in tenths: 25 at a g of 2 gives 5 pixels, stored as 327680.
    const double spacing = std::clamp(settings.spacing * g / 10.0, -kMaxSpacingPixels, kMaxSpacingPixels);
    out.spacing = Fixed(RoundAway(spacing * 65536.0));
  } else {
    out.size = settings.size;
    out.leading = settings.leading;
    out.spacing = FixedDivide(settings.spacing, 10);
  }
  return out;
}

// Picks the largest factor that keeps the letters within 4096 pixels: size 1000 gets 4, size 1100
// gets 3 and size 2100 gets 1. The factor is then lowered until the document's longer side,
// multiplied by it, fits kMaxTextSide.
int16_t TextSupersampleFactor(int32_t size, int32_t documentWidth, int32_t documentHeight, bool antiAlias) {
  if (!antiAlias) return 1;
  // The letters are drawn at the supersampled size, which the platform's
  // fonts must reach (glyphs and advances then come from one size) and
  // which stays where a letter's image is still quick to make.
  const int32_t largest = std::min<int32_t>(kMaxSupersampledSize, kLargestSupersampledPixels);
  int32_t factor = 1;
  for (int32_t f : {4, 3, 2})
    if (size * f <= largest) {
      factor = f;
      break;
    }
  // The 1 in the list keeps an empty document from causing a division by zero.
  const int32_t longer = std::max({documentWidth, documentHeight, 1});
  factor = std::min(factor, kMaxTextSide / longer);
  return int16_t(factor < 2 ? 1 : factor);
}

TTextMaskSource::Character TTextMaskSource::CharacterAt(size_t i, size_t end) const {
  const uint8_t c = uint8_t(text_[i]);
  if (IsDoubleByteScriptCode(script_) || c < 0x80) {
    // A lead byte with nothing after it before the end counts as a single byte, so callers may
    // read the second byte of a wide character without checking.
    const bool wide = i + 1 < end && CharByteCount(c, script_) == 2;
    return {int16_t(wide ? 2 : 1), wide};
  }
  // The program's text is UTF-8: a sequence is one letter.
  return {int16_t(CharacterLength(std::string_view(text_.data(), end), i)), false};
}

// Acts on the current port, so it has to run again for each port: in Init for measuring and in
// DrawPiece for drawing. The size is capped because the port holds it in 16 bits.
void TTextMaskSource::UseFont() const {
  SetPortFontNumber(fontNumber_);
  SetPortTextStyle(uint8_t(style_ & ~kTypeUnderline & 0xFF));
  SetPortTextSize(int16_t(std::min<int32_t>(size_ * factor_, 32767)));
  SetTextRotationName(vertical_ ? kVerticalTextRotation : 0);
}

bool TTextMaskSource::Init(const TImageDocument& document, const std::string& text, const CountedString& fontName,
                           int16_t size, int16_t leading, Fixed spacing, uint16_t style, int16_t alignment,
                           LongPoint origin, bool antiAlias) {
  text_ = text;
  // One entry for each byte. Those of a letter's later bytes stay zero, which LayoutLine relies on
  // when it adds up a line.
  advances_.assign(text.size(), LongPoint{});
  offsets_.assign(text.size(), LongPoint{});
  positions_.assign(text.size(), LongPoint{});
  size_ = size;
  style_ = style;
  alignment_ = alignment;
  leading_ = leading;
  spacing_ = spacing;
  fontNumber_ = FindFontNumberByName(fontName);
  script_ = ScriptCodeOfFont(fontNumber_);
  vertical_ = IsVerticalAlignment(alignment);
  realVertical_ = vertical_ && GetIniFlag(kIniFlagRealVerticalText) != 0;
  if (realVertical_) style_ &= uint16_t(~kTypeUnderline);
  const LongRect& bounds = document.BoundsRef();
  factor_ = TextSupersampleFactor(size, bounds.right - bounds.left, bounds.bottom - bounds.top, antiAlias);
  // Nothing is drawn in this small port; it is there so that the font can be set and measured.
  TBitPort port(8, 8);
  UseFont();
  Measure();
  Layout(origin);
  // False when no letter was placed, as with an empty text or one made only of Returns.
  return placed_ && !bounds_.IsEmpty();
}

void TTextMaskSource::Measure() {
  FixedFontMetrics metrics;
  GetScaledFontMetrics(metrics);
  // Table widths are for size 1000, so a width of 500 at size 12 and factor 4 becomes 500 * 48 /
  // 1000 = 24 pixels. The products are 64-bit because a 16.16 width times the size can exceed 32
  // bits.
  const int64_t S = int64_t(size_) * factor_;
  const Fixed scaledSpacing = Fixed(int64_t(spacing_) * factor_);
  const int32_t spacingPixels = FixedRoundToInt(scaledSpacing);
  const FontWidthTable* table = metrics.widthTable;
  const auto widthOf = [&](size_t i, Character ch) -> int64_t {
    Fixed base = 0;
    if (!ch.wide && ch.bytes > 1)
      // A letter of several UTF-8 bytes is measured at the width table's size.
      return int64_t(Utf8LetterWidth(std::string_view(text_.data() + i, size_t(ch.bytes)))) * S / 1000;
    if (ch.wide)
      base = MeasureCharacter(uint16_t((uint8_t(text_[i]) << 8) | uint8_t(text_[i + 1])), script_);
    else if (table != nullptr)
      base = table->widths[uint8_t(text_[i])];
    return std::min<int64_t>(int64_t(base) * S / 1000, metrics.widMax);
  };
  const int64_t blank = table != nullptr ? int64_t(table->widths[uint8_t(' ')]) * S / 1000 : 0;
  const Fixed full = Fixed(std::min<int64_t>(metrics.widMax, blank));
  for (size_t i = 0; i < text_.size();) {
    const uint8_t c = uint8_t(text_[i]);
    const Character ch = CharacterAt(i, text_.size());
    int64_t w = widthOf(i, ch);
    const bool space = script_ == 3 && (c == ' ' || (ch.wide && c == 161 && uint8_t(text_[i + 1]) == 161));
    // Upright letters in a real vertical column: each moves the pen down by the letter size rather
    // than by its width, and is shifted left by its own width. DrawPiece must leave exactly these
    // letters unrotated.
    if (vertical_ && realVertical_ && !ch.wide) {
      offsets_[i] = {0, -RoundAway(w / 65536.0)};
      int32_t v = (space ? FixedRoundToInt(full) : int32_t(S)) + (c == kReturn ? 0 : spacingPixels);
      advances_[i] = {std::max(v, 0), 0};
    } else {
      if (c != kReturn) w += scaledSpacing;
      // Strong negative spacing may stop the pen but not send it backwards.
      w = std::max<int64_t>(w, 0);
      if (vertical_) {
        // Offsets across the column, from the font's height: with an ascent of 40 and a descent of
        // 10, a wide character shifts by -25 and any other letter by -15.
        const double height = (metrics.ascent + metrics.descent) / 65536.0;
        offsets_[i] = {0, ch.wide ? -RoundAway(height / 2) : RoundAway(height / 2 - metrics.ascent / 65536.0)};
        advances_[i] = {RoundAway((space ? full : w) / 65536.0), 0};
      } else {
        advances_[i] = {0, RoundAway(w / 65536.0)};
      }
    }
    i += size_t(ch.bytes);
  }
  if (realVertical_) return;
  const std::vector<KerningPairEntry>& pairs = CurrentKerningPairs();
  if (pairs.empty()) return;
  // A letter's kerning letter: 131 for a double-byte character, the
  // Windows-1252 byte of a UTF-8 letter (-1 outside that set).
  const auto kerningLetter = [&](size_t i, Character ch) {
    if (ch.wide) return 131;
    if (ch.bytes == 1) return int(uint8_t(text_[i]));
    size_t at = i;
    return Windows1252ByteOf(NextCodePoint(std::string_view(text_.data(), i + size_t(ch.bytes)), at));
  };
  // The text's length stands for no previous letter yet.
  size_t previous = text_.size();
  Character previousCharacter;
  for (size_t i = 0; i < text_.size();) {
    const Character ch = CharacterAt(i, text_.size());
    if (previous < text_.size()) {
      const int first = ch.wide ? 131 : kerningLetter(previous, previousCharacter);
      const int second = ch.wide ? 131 : kerningLetter(i, ch);
      for (const KerningPairEntry& pair : pairs)
        if (first >= 0 && second >= 0 && pair.first == first && pair.second == second) {
          // Kerning amounts are thousandths of the size, taken through a 1/4096 step: -80 becomes
          // -327, and at 48 pixels that is -3.8, rounded to -4. It goes into the previous letter's
          // advance, so the second letter moves. The first matching pair wins.
          const int64_t kern = int64_t(pair.amount) * 4096 / 1000;
          const int32_t grow = RoundAway(double(kern * S) / 4096.0);
          (vertical_ ? advances_[previous].v : advances_[previous].h) += grow;
          break;
        }
    }
    previous = i;
    previousCharacter = ch;
    i += size_t(ch.bytes);
  }
}

void TTextMaskSource::Layout(LongPoint origin) {
  PortFontMetrics box;
  GetPortFontMetrics(box);
  const int32_t f = factor_;
  // Rounding up to the factor makes the natural line height a whole number of image pixels: 37
  // becomes 40 at factor 4.
  const int32_t ascent = RoundUpToMultiple(box.ascent, f), descent = RoundUpToMultiple(box.descent, f);
  const int32_t widMax = RoundUpToMultiple(box.widMax, f), lead = RoundUpToMultiple(box.leading, f);
  const int32_t lineHeight = vertical_ && realVertical_ ? widMax : ascent + descent + lead;
  // A leading of 0 keeps the font's own line height; otherwise the pitch comes out as the leading
  // times the factor, so 14 at factor 4 gives 56.
  const int32_t extra = leading_ != 0 ? leading_ * f - lineHeight : 0;
  const int32_t pitch = lineHeight + extra;
  const int32_t r = std::max(widMax, ascent + descent + lead);
  // How far from its pen position a letter is allowed to reach. Both the bounds below and the
  // choice of letters in DrawPiece use it, so too small a margin would cut letters off where
  // pieces meet.
  margins_ = {-(ascent + lead + ascent + descent + lead), -2 * r, (ascent + descent + lead) + descent + lead, 2 * r};
  // The origin is in 32nds of a pixel: 320 is pixel 10, or 40 at factor 4. Adding 16 rounds to the
  // nearest.
  LongPoint pen{int32_t((int64_t(origin.v) * f + 16) >> 5), int32_t((int64_t(origin.h) * f + 16) >> 5)};
  if (vertical_) pen.v += ascent;
  LongRect area;
  bool any = false;
  size_t first = 0;
  // Runs one step past the end so that a last line without a Return is placed too. An empty line
  // places nothing but still moves the pen on.
  for (size_t i = 0; i <= text_.size(); ++i) {
    if (i < text_.size() && uint8_t(text_[i]) != kReturn) continue;
    if (i > first) {
      // A copy, because LayoutLine moves the pen it is given and the next line must start from the
      // unmoved one.
      LongPoint linePen = pen;
      LayoutLine(first, i, linePen);
      for (size_t k = first; k < i;) {
        const LongPoint p = positions_[k];
        area = any ? area.UnionWithPoint(p) : LongRect{p.v, p.h, p.v, p.h};
        any = true;
        k += size_t(CharacterAt(k, i).bytes);
      }
    }
    if (vertical_)
      pen.h -= pitch;
    else
      pen.v += pitch;
    first = i + 1;
  }
  placed_ = any;
  if (!any) return;
  const int grow = script_ == 1 ? 2 : 1;
  area = {area.top + margins_.top * grow, area.left + margins_.left * grow, area.bottom + margins_.bottom * grow,
          area.right + margins_.right * grow};
  // Rounds outwards below zero as well: at factor 4 a left edge of -5 becomes -2, where plain
  // division would give -1.
  bounds_ = {int32_t(std::floor(double(area.top) / f)), int32_t(std::floor(double(area.left) / f)),
             int32_t(std::ceil(double(area.bottom) / f)), int32_t(std::ceil(double(area.right) / f))};
  CutAroundCentre(bounds_.top, bounds_.bottom);
  CutAroundCentre(bounds_.left, bounds_.right);
}

// The spacing after the last letter is left out of the length. Three advances of 24 that include a
// spacing of 4 make 68, so a centred line starts 34 before the pen.
void TTextMaskSource::LayoutLine(size_t first, size_t last, LongPoint& pen) {
  int64_t total = 0;
  for (size_t i = first; i < last; ++i) total += vertical_ ? advances_[i].v : advances_[i].h;
  total -= FixedRoundToInt(Fixed(int64_t(spacing_) * factor_));
  int32_t& start = vertical_ ? pen.v : pen.h;
  if (alignment_ == kAlignCentre || alignment_ == kAlignMiddle) start -= int32_t(total / 2);
  if (alignment_ == kAlignRight || alignment_ == kAlignBottom) start -= int32_t(total);
  for (size_t i = first; i < last;) {
    positions_[i] = vertical_ ? LongPoint{pen.v, pen.h + offsets_[i].h} : pen;
    pen.v += advances_[i].v;
    pen.h += advances_[i].h;
    i += size_t(CharacterAt(i, last).bytes);
  }
}

void TTextMaskSource::DrawPiece(const LongRect& piece) const {
  UseFont();
  const int32_t f = factor_;
  // The piece widened by the margins. These ranges overlap between neighbouring pieces, so a
  // letter lying across a seam is drawn in both.
  const LongRect drawn{piece.top * f + margins_.top, piece.left * f + margins_.left, piece.bottom * f + margins_.bottom,
                       piece.right * f + margins_.right};
  for (size_t i = 0; i < text_.size();) {
    const uint8_t c = uint8_t(text_[i]);
    const Character ch = CharacterAt(i, text_.size());
    const LongPoint p = positions_[i];
    if (c != kReturn && p.v >= drawn.top && p.v < drawn.bottom && p.h >= drawn.left && p.h < drawn.right) {
      if (vertical_) SetTextEscapement(!ch.wide && realVertical_ ? 0 : kVerticalTextRotation);
      // Taking off the piece's corner makes the position local to the piece, which keeps it small
      // enough for the pen's 16 bits.
      MovePenTo(int16_t(p.h - piece.left * f), int16_t(p.v - piece.top * f));
      const auto* bytes = reinterpret_cast<const uint8_t*>(text_.data());
      if (ch.wide)
        DrawTextBytesAtPen(bytes, int32_t(i), 2);
      else if (ch.bytes > 1)
        DrawUtf8CharAtPen(bytes + i, ch.bytes);
      else
        DrawCharAtPen(c);
    }
    i += size_t(ch.bytes);
  }
}

TextMaskSourceRef NewTextMaskSource(const TImageDocument& document, const std::string& text,
                                    const CountedString& fontName, int16_t size, int16_t leading, Fixed spacing,
                                    uint16_t style, int16_t alignment, LongPoint origin, bool antiAlias) {
  TextMaskSourceRef source(new TTextMaskSource);
  // Text that leaves nothing to draw ends in a failure carrying no error code, so a caller that
  // gets a source back can count on bounds that are not empty.
  if (!source->Init(document, text, fontName, size, leading, spacing, style, alignment, origin, antiAlias))
    RaiseFailure(kNoErr, 0);
  return source;
}
