/*
 * Squeezes a buffer into runs of 32-bit words and unpacks it again. CompressWords walks the input
 * once, choosing between repeat and literal runs; ExpandWords replays the headers until the output
 * is full. The form does not record the original length, so the caller must hand ExpandWords the
 * byte count itself. PadRowsForCompression works on the raw rows and has to run before
 * CompressWords to be of use.
 */
#include "imagedata/PageCompression.h"

#include <algorithm>
#include <cstring>

#include "pixels/MemorySuite.h"

namespace {

uint32_t LoadWord(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

void StoreWord(uint8_t* p, uint32_t w) { std::memcpy(p, &w, 4); }

}  // namespace

int32_t CompressWords(uint8_t* data, uint8_t* out, int32_t bytes) {
  if (bytes <= 0) return 0;
  const int32_t words = (bytes + 3) / 4;
  for (int32_t i = bytes; i < words * 4; ++i) data[i] = 0xFF;

  int32_t written = 0;  // words of output
  int32_t repeatRuns = 0;
  int32_t literalRuns = 0;
  auto emit = [&](uint32_t w) { StoreWord(out + 4 * written++, w); };
  auto word = [&](int32_t i) { return LoadWord(data + 4 * i); };

  int32_t i = 0;
  while (i < words) {
    const uint32_t w = word(i);
    int32_t same = 1;
    while (i + same < words && word(i + same) == w) ++same;
    // A pair becomes a repeat run only as the last two words, where it takes two output words
    // instead of three. The words A A A B give header -2, A, header 0, B.
    if (same >= 3 || (same == 2 && i + 2 == words)) {
      emit(uint32_t(int32_t(1 - same)));
      emit(w);
      ++repeatRuns;
      i += same;
      continue;
    }
    // A literal run: ends before a pair of equal words that a third follows;
    // it may end with a pair.
    const int32_t start = i;
    while (i < words) {
      if (i + 2 < words && word(i) == word(i + 1) && word(i + 1) == word(i + 2)) break;
      ++i;
    }
    const int32_t count = i - start;
    emit(uint32_t(count - 1));
    for (int32_t k = start; k < i; ++k) emit(word(k));
    ++literalRuns;
  }
  // The run has already been written to `out`, so the 8 bytes are valid with this answer too. A
  // lone word is a literal run and answers -8, even when its four bytes are equal.
  if (repeatRuns == 1 && literalRuns == 0 && data[0] == data[1] && data[1] == data[2] &&
      data[2] == data[3])
    return data[0];
  return -4 * written;
}

bool ExpandWords(const uint8_t* compressed, int32_t inputBytes, uint8_t* out, int32_t bytes) {
  const int32_t words = (bytes + 3) / 4;
  const int32_t inputWords = inputBytes / 4;
  int32_t in = 0;
  int32_t filled = 0;
  while (filled < words) {
    if (in >= inputWords) return false;
    const int32_t header = int32_t(LoadWord(compressed + 4 * in++));
    if (header >= 0) {
      const int64_t run = int64_t(header) + 1;
      const int32_t count = int32_t(std::min<int64_t>(run, words - filled));
      // Tested before the copy, so a run cut short by the input adds nothing to `out`.
      if (count > inputWords - in) return false;
      std::memcpy(out + 4 * filled, compressed + 4 * in, size_t(count) * 4);
      filled += count;
      // A truncated run still ends the form.
      if (run > inputWords - in) break;
      in += int32_t(run);
    } else {
      if (in >= inputWords) return false;
      const uint32_t w = LoadWord(compressed + 4 * in++);
      // Computed in 64 bits because 1 - h overflows 32 bits for the lowest header.
      int64_t count = 1 - int64_t(header);
      if (count > words - filled) count = words - filled;
      for (int64_t k = 0; k < count; ++k) StoreWord(out + 4 * filled++, w);
    }
  }
  return true;
}

void PadRowsForCompression(uint8_t* data, int16_t rows, int32_t width, int32_t stride) {
  if (stride <= width || rows <= 1 || width <= 0) return;
  // Each padding column copies the last used column, row by row.
  for (int32_t column = width; column < stride; ++column)
    memo::CopyStrided::Call(data + width - 1, data + column, int16_t(rows - 1), 1, stride, stride,
                            1, 1);
}
