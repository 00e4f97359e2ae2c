/*
 * Shortens a string to a pixel width by keeping whole leading characters and adding a mark, and
 * takes such a mark off again. The mark is looked up at each use, so it follows the installed
 * string list and script.
 */
#include "toolbox/CountedStringTruncation.h"

#include "toolbox/CountedStringServices.h"

namespace {

CountedString TruncationMark() {
  return ListString(kAppStringList,
                    IsDoubleByteSystem() ? kDoubleByteTruncationMarkItem : kTruncationMarkItem);
}

// The mark ends the string and starts on a character boundary.
bool EndsWithMark(const CountedString& s, const CountedString& mark) {
  int start = s.Length() - mark.Length() + 1;
  if (mark.IsEmpty() || start < 1) return false;
  if (s.View().substr(std::size_t(start - 1)) != mark.View()) return false;
  // A lead byte just before the match would make the mark's first byte the second half of a
  // character.
  return start == 1 || !IsLeadByteAt(s, start - 1);
}

}  // namespace

void TruncateStringToWidth(CountedString& s, int width) {
  if (MeasureStringWidth(s) <= width) return;
  CountedString mark = TruncationMark();
  int64_t limit = int64_t(width) << 16;
  // The mark's width is spent first. If it alone exceeds the limit, no character is kept and the
  // string becomes just the mark.
  int64_t used = int64_t(MeasureStringWidth(mark)) << 16;
  int kept = 0;
  while (kept < s.Length()) {
    int bytes = 1;
    uint16_t code = s.At(kept + 1);
    if (kept + 2 <= s.Length() && IsLeadByteAt(s, kept + 1)) {
      bytes = 2;
      // The lead byte stays in the low byte, so bytes 0x81 0x40 give the code 0x4081.
      code = uint16_t(code | (s.At(kept + 2) << 8));
    }
    Fixed w = MeasureCharacterWidth(code);
    if (used + w > limit) break;
    used += w;
    kept += bytes;
  }
  s.SetLength(kept);
  s.Append(mark);
}

void AppendTruncationMark(CountedString& s) { s.Append(TruncationMark()); }

void StripKnownSuffix(CountedString& s) {
  for (uint16_t item : {kTruncationMarkItem, kDoubleByteTruncationMarkItem}) {
    CountedString mark = ListString(kAppStringList, item);
    if (EndsWithMark(s, mark)) {
      s.SetLength(s.Length() - mark.Length());
      return;
    }
  }
}
