/*
 * Reads 8-bit text as UTF-8 with a fallback to Windows-1252 for single bytes, and converts it to
 * and from UTF-16. One strict decoder decides what counts as a sequence, and stepping forward,
 * stepping back and testing boundaries all rest on it, so they agree on where characters lie. The
 * converters from 8-bit text walk it with NextCodePoint; those that produce UTF-8 encode code
 * points with AppendUtf8. No state is kept between calls.
 */
#include "platform/kernel/CodePage.h"

#include <algorithm>
#include <array>

namespace {

// Code points of Windows-1252 bytes 0x80..0x9F (0 where the byte is unused).
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The length of the well-formed UTF-8 sequence at `at` and its code point;
// 0 when the bytes there are not one (overlong forms, surrogates and values
// past U+10FFFF are not).
size_t Utf8Sequence(std::string_view text, size_t at, char32_t& code) {
  const auto b = static_cast<unsigned char>(text[at]);
  size_t extra;
  // 0xC0 and 0xC1 could begin only overlong forms, and 0x80 to 0xBF are continuation bytes, so
  // neither group starts a sequence.
  if (b >= 0xC2 && b <= 0xDF) {
    code = b & 0x1F, extra = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    code = b & 0x0F, extra = 2;
  } else if (b >= 0xF0 && b <= 0xF4) {
    code = b & 0x07, extra = 3;
  } else {
    return 0;
  }
  // at + extra is the index of the last byte needed, so a sequence cut off by the end is refused
  // before it is read.
  if (at + extra >= text.size()) return 0;
  for (size_t k = 1; k <= extra; ++k) {
    const auto n = static_cast<unsigned char>(text[at + k]);
    if ((n & 0xC0) != 0x80) return 0;
    code = (code << 6) | (n & 0x3F);
  }
  static constexpr char32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
  // E2 82 AC gives 2, then 0x82, then 0x20AC, which passes; E0 80 80 gives 0, below the 0x800 that
  // three bytes must reach, and is refused.
  if (code < kSmallest[extra] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return extra + 1;
}

}  // namespace

UINT GetACP() { return CP_UTF8; }

char32_t Windows1252CodePoint(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte;
}

// Moves at least one byte unless at the end, so loops over a text finish. A 0 may also come from a
// zero byte or an unused one, so the end must be told by `at`.
char32_t NextCodePoint(std::string_view text, size_t& at) {
  if (at >= text.size()) return 0;
  char32_t code = 0;
  if (const size_t n = Utf8Sequence(text, at, code); n != 0) {
    at += n;
    return code;
  }
  return Windows1252CodePoint(static_cast<unsigned char>(text[at++]));
}

size_t CharacterLength(std::string_view text, size_t at) {
  if (at >= text.size()) return 0;
  char32_t code = 0;
  const size_t n = Utf8Sequence(text, at, code);
  return n != 0 ? n : 1;
}

size_t PreviousCharacterStart(std::string_view text, size_t at) {
  if (at == 0) return 0;
  at = std::min(at, text.size());
  // A sequence of up to four bytes that ends exactly here.
  for (size_t back = 2; back <= 4 && back <= at; ++back) {
    char32_t code = 0;
    // The length must equal the distance back. In "a" followed by E2 82 AC, from 4, two back finds
    // a continuation byte and three back a sequence of 3, so the answer is 1.
    if (Utf8Sequence(text, at - back, code) == back) return at - back;
  }
  return at - 1;
}

bool IsCharacterBoundary(std::string_view text, size_t at) {
  if (at == 0 || at >= text.size()) return true;
  // Inside a sequence when one starting up to three bytes back reaches past it.
  for (size_t back = 1; back <= 3 && back <= at; ++back) {
    char32_t code = 0;
    if (Utf8Sequence(text, at - back, code) > back) return false;
  }
  return true;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

bool IsReservedNameByte(unsigned char byte) {
  if (byte >= 0x01 && byte < 0x20) return true;
  switch (byte) {
    case '"': case '*': case ':': case '<': case '>': case '?': case '\\': case '|': return true;
    default: return false;
  }
}

char32_t ShownCodePoint(char32_t c) {
  // U+F03A shows as a colon; the upper bound keeps the difference below 0x80, so the cast loses
  // nothing.
  if (c > kNameCharacterBase && c < kNameCharacterBase + 0x80 &&
      IsReservedNameByte(static_cast<unsigned char>(c - kNameCharacterBase)))
    return c - kNameCharacterBase;
  return c;
}

std::string ProgramTextToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const size_t start = at;
    const char32_t c = NextCodePoint(text, at);
    if (const char32_t shown = ShownCodePoint(c); shown != c) {
      out += char(shown);
    } else if (at - start > 1) {
      out.append(text.substr(start, at - start));
    } else {
      // A byte the code page leaves unused stands for itself.
      AppendUtf8(out, c != 0 || text[start] == 0 ? c : char32_t(static_cast<unsigned char>(text[start])));
    }
  }
  return out;
}

std::string WideToProgramText(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string ProgramTextToWide(std::string_view text) {
  std::u16string out;
  // Enough room: a sequence of one to three bytes gives one unit and one of four bytes gives two.
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const char32_t c = NextCodePoint(text, at);
    if (c >= 0x10000) {
      out += char16_t(0xD800 + ((c - 0x10000) >> 10));
      out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += char16_t(c);
    }
  }
  return out;
}
