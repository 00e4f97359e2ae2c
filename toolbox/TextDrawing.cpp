/*
 * Draws and measures text with the font of the current port. The pen routines treat the pen as
 * lying on the baseline and move it on by the measured width, so successive calls run on; the box
 * routines leave wrapping and alignment to DrawText and do not move the pen. Drawing takes its
 * context from PortDC, which ensures the font first, and stops when there is none. Measuring then
 * falls back to a screen context with the port's font selected.
 */
#include "toolbox/TextDrawing.h"

#include <cstring>

#include "platform/gdi/Font.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/Failure.h"
#include "toolbox/FontNumbers.h"
#include "toolbox/PenDrawing.h"

namespace {

HDC PortDC() {
  EnsurePortFont();
  return GetCurrentPort()->pixels->dc;
}

// The size starts at zero, so a failed measurement gives width 0 and the pen stays where it is.
int CharWidth(HDC dc, const char* bytes, int count) {
  SIZE size{};
  GetTextExtentPoint32(dc, bytes, count, &size);
  return size.cx;
}

// Draws one character at the pen and moves the pen on: one byte, two of a
// double-byte set (wide), or a UTF-8 sequence.
void DrawCharacter(const uint8_t* bytes, int count, bool wide) {
  DrawingPort* port = GetCurrentPort();
  HDC dc = PortDC();
  if (dc == nullptr) return;
  const char* text = reinterpret_cast<const char*>(bytes);
  const int width = CharWidth(dc, text, count);
  // Read after PortDC, because ensuring the font can rebuild it and change these metrics.
  const PortFontMetrics& metrics = LastBuiltFontMetrics();
  int x = port->penLocation.h;
  // TextOut is given the top of the character cell while the pen marks the baseline: pen v 100
  // with ascent 12 draws at y 88.
  const int y = port->penLocation.v - metrics.ascent;
  const bool vertical = TextRotation() == kVerticalTextRotation;
  // Vertical text shifts the drawing origin sideways: by the ascent for a narrow letter whose
  // escapement is turned as well, by the full ascent plus descent for a wide one. The pen itself
  // is not shifted.
  if (vertical && !wide && TextEscapement() == kVerticalTextRotation) x += metrics.ascent;
  if (vertical && wide) x += metrics.descent + metrics.ascent;
  // The outline is made by drawing the text one pixel off in eight directions in the text colour,
  // then once in the middle in the background colour. The middle must come last, or the offset
  // copies would cover it.
  if (port->textStyle & kTextOutline) {
    static constexpr int kOffsets[8][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {0, -1}, {-1, 0}, {0, 1}, {1, 0}};
    for (const auto& offset : kOffsets) TextOut(dc, x + offset[0], y + offset[1], text, count);
    const COLORREF fore = SetTextColor(dc, port->backDeviceColor);
    TextOut(dc, x, y, text, count);
    // The context outlives this call, so its text colour is put back.
    SetTextColor(dc, fore);
  } else {
    TextOut(dc, x, y, text, count);
  }
  // A narrow letter in vertical text moves the pen down by its width; the other cases move it
  // right.
  if (!wide && vertical)
    port->penLocation.v = int16_t(port->penLocation.v + width);
  else
    port->penLocation.h = int16_t(port->penLocation.h + width);
}

// The answer depends on the current port's font number, so the same byte can be a lead byte under
// one font and a plain character under another.
bool IsFontLeadByte(uint8_t byte) {
  return IsLeadByteOfCharset(byte, CharsetOfScript(ScriptCodeOfFont(GetCurrentPort()->fontNumber)));
}

}  // namespace

// The string goes out in one TextOut call, without the outline and vertical handling of
// DrawCharacter.
void DrawCountedStringAtPen(const CountedString& text) {
  DrawingPort* port = GetCurrentPort();
  HDC dc = PortDC();
  if (dc == nullptr) return;
  TextOut(dc, port->penLocation.h, port->penLocation.v - LastBuiltFontMetrics().ascent, text.Text(),
          text.Length());
  port->penLocation.h = int16_t(port->penLocation.h + CharWidth(dc, text.Text(), text.Length()));
}

void DrawCharAtPen(uint8_t character) { DrawCharacter(&character, 1, false); }

void DrawDoubleByteCharAtPen(const uint8_t* bytes) { DrawCharacter(bytes, 2, true); }

void DrawUtf8CharAtPen(const uint8_t* bytes, int32_t count) { DrawCharacter(bytes, int(count), false); }

// Walks the bytes and takes two at a time at a lead byte. A lead byte with nothing after it is
// drawn as a single character, which keeps the read within count. Answers 0 when count is zero or
// negative.
int16_t DrawTextBytesAtPen(const uint8_t* text, int32_t offset, int32_t count) {
  int16_t last = 0;
  const uint8_t* p = text + offset;
  int32_t left = count;
  while (left > 0) {
    if (left >= 2 && IsFontLeadByte(*p)) {
      DrawDoubleByteCharAtPen(p);
      p += 2;
      left -= 2;
      last = 2;
    } else {
      DrawCharAtPen(*p);
      ++p;
      --left;
      last = 1;
    }
  }
  return last;
}

namespace {
UINT AlignmentFormat(int16_t alignment) {
  return alignment == -1 ? DT_RIGHT : alignment == 1 ? DT_CENTER : DT_LEFT;
}
}  // namespace

void DrawTextInShortRect(const char* text, int32_t length, const ShortRect& rect, int16_t alignment) {
  HDC dc = PortDC();
  if (dc == nullptr) return;
  RECT r{rect.left, rect.top, rect.right, rect.bottom};
  DrawText(dc, text, length, &r, DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | AlignmentFormat(alignment));
}

void DrawTextInShortRectStyled(const char* text, int32_t length, const ShortRect& rect, int16_t justification,
                               bool wrap, bool wrap2, bool fill) {
  // Checked ahead of the fill, so a refused justification paints nothing.
  if (justification != 0 && justification != -2 && justification != 1) RaiseFailure(kUnimplemented, 0);
  HDC dc = PortDC();
  if (dc == nullptr) return;
  // The fill has to precede the text, which it would otherwise cover.
  if (fill) PaintShortRectWithPen(rect);
  RECT r{rect.left, rect.top, rect.right, rect.bottom};
  UINT format = DT_NOPREFIX | DT_EXPANDTABS | (justification == 1 ? DT_CENTER : DT_LEFT);
  if (wrap || wrap2) format |= DT_WORDBREAK;
  // DrawText keeps to the rectangle.
  DrawText(dc, text, length, &r, format);
}

// DT_CALCRECT makes DrawText lay out the text without drawing it and answer the height. The format
// flags match those of DrawTextInShortRect, so the measured height fits what that call draws at
// the same width.
int16_t MeasureWrappedTextHeight(const char* text, int32_t length, int16_t width, int16_t alignment) {
  int16_t height = 0;
  auto measure = [&](HDC dc) {
    RECT r{0, 0, width, 0};
    height = int16_t(DrawText(dc, text, length, &r,
                              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | AlignmentFormat(alignment)));
  };
  HDC dc = PortDC();
  if (dc != nullptr) {
    measure(dc);
  } else {
    HDC screen = GetDC(nullptr);
    // A fresh screen context has the system's default font, so the port's font is selected for the
    // measurement and the old one put back before the release.
    HGDIOBJ old = SelectObject(screen, GetCurrentPort()->font);
    measure(screen);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
  }
  return height;
}

namespace {
// Runs f with a context holding the current port's font.
template <class F>
auto WithFont(F&& f) {
  // The port's own context is preferred and passed on as it is; the screen context is borrowed for
  // the one call of f and released before the result is returned.
  HDC dc = PortDC();
  if (dc != nullptr) return f(dc);
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, GetCurrentPort()->font);
  auto result = f(screen);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return result;
}
}  // namespace

int16_t MeasureCountedString(const CountedString& text) {
  return WithFont([&](HDC dc) { return int16_t(CharWidth(dc, text.Text(), text.Length())); });
}

int16_t MeasureChar(uint8_t character) {
  return WithFont([&](HDC dc) {
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    if (IsLeadByteOfCharset(character, tm.tmCharSet)) {
      // A lead byte alone counts as half of the widest character. Adding the byte's lowest bit
      // before halving rounds up for odd bytes: with a maximum width of 15, byte 0x82 gives 7 and
      // byte 0x81 gives 8. A half of 0 falls through to the ordinary measurement.
      const int half = (tm.tmMaxCharWidth + character % 2) / 2;
      if (half != 0) return int16_t(half);
    }
    const char c = char(character);
    return int16_t(CharWidth(dc, &c, 1));
  });
}

int16_t MeasureTextRun(const uint8_t* text, int32_t offset, int32_t count) {
  int sum = 0;
  // Fetched once ahead of the loop, since each double-byte pair is counted at this same width.
  const int16_t widest = WithFont([](HDC dc) {
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    return int16_t(tm.tmMaxCharWidth);
  });
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t byte = text[offset + i];
    // The same pairing rule as in DrawTextBytesAtPen: a lead byte in last place is measured alone.
    // With a widest character of 16, a pair adds 16 and the loop skips its second byte.
    if (i + 1 < count && IsFontLeadByte(byte)) {
      sum += widest;
      ++i;
    } else {
      sum += MeasureChar(byte);
    }
  }
  return int16_t(sum);
}

// Measures with the selected font, or with a temporary vertical variant of it that lives for this
// call. The fallback is returned before that variant is made, so nothing has to be undone on that
// path.
Fixed MeasureDoubleByteChar(const uint8_t* bytes, bool vertical, Fixed fallback) {
  DrawingPort* port = GetCurrentPort();
  return WithFont([&](HDC dc) -> Fixed {
    TEXTMETRIC tm{};
    if (!GetTextMetrics(dc, &tm)) return fallback;
    HFONT made = nullptr;
    HGDIOBJ previous = nullptr;
    if (vertical) {
      LOGFONT lf{};
      if (port->fontStale || port->font == nullptr) {
        BuildPortFont(port);
      }
      GetLogFont(port->font != nullptr ? static_cast<HGDIOBJ>(port->font) : GetCurrentObject(dc, OBJ_FONT), &lf);
      // The vertical face is the face's name with "@" in front, cut to fit.
      const size_t length = strnlen(lf.lfFaceName, LF_FACESIZE - 2);
      // The regions overlap, hence memmove. The length is capped at LF_FACESIZE - 2, or 30: the
      // name moves to places 1 to 30 and the terminator takes place 31, the last one.
      std::memmove(lf.lfFaceName + 1, lf.lfFaceName, length);
      lf.lfFaceName[0] = '@';
      lf.lfFaceName[length + 1] = 0;
      made = CreateFontIndirect(&lf);
      previous = SelectObject(dc, made);
      // The metrics are read again because the TrueType test below must describe the vertical
      // font.
      GetTextMetrics(dc, &tm);
    }
    int width;
    if (tm.tmPitchAndFamily & TMPF_TRUETYPE) {
      ABC abc{};
      // The two bytes form one character code, lead byte high: 0x82 and 0xA0 ask for 0x82A0. The
      // advance is the sum of the three parts, where A and C can be negative.
      GetCharABCWidths(dc, UINT(bytes[0] << 8 | bytes[1]), UINT(bytes[0] << 8 | bytes[1]), &abc);
      width = abc.abcA + int(abc.abcB) + abc.abcC;
    } else {
      width = CharWidth(dc, reinterpret_cast<const char*>(bytes), 2);
    }
    if (made != nullptr) {
      // The old font goes back first, because a font must not be deleted while it is selected into
      // a context.
      SelectObject(dc, previous);
      DeleteObject(made);
    }
    // Whole pixels go in the high word: width 12 becomes 0x000C0000.
    return Fixed(uint32_t(width) << 16);
  });
}
