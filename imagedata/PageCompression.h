#pragma once
// Word-level run-length compression of scratch pages. The compressed form is
// a sequence of runs over 32-bit words (platform byte order), each starting
// with a signed 32-bit header h: h >= 0 is followed by h + 1 literal words,
// h < 0 by one word standing for 1 - h copies of it.
#include <cstdint>

// Pads the input with 0xFF bytes in place to a multiple of 4 (so up to three
// bytes past `bytes` must be writable) and compresses it into `out`, which
// must hold (bytes + 3) / 4 + 1 words. Answers -4 x (words written), or, when
// the whole output is one repeat run of a word whose four bytes are equal,
// that byte value (0..255).
int32_t CompressWords(uint8_t* data, uint8_t* out, int32_t bytes);

// The bytes the compressed form occupies, from CompressWords' answer.
inline int32_t CompressedByteCount(int32_t answer) { return answer < 0 ? -answer : 8; }

// Fills (bytes + 3) / 4 words of `out` from the compressed form, truncating
// the last run to the space left. Reads at most `inputBytes` of input; a form
// that ends early leaves the rest of `out` untouched and answers false.
bool ExpandWords(const uint8_t* compressed, int32_t inputBytes, uint8_t* out, int32_t bytes);

// Before compressing a page: the padding at the end of every row but the last
// (bytes width .. stride - 1) takes the row's last used byte, so that the
// padding repeats what precedes it.
void PadRowsForCompression(uint8_t* data, int16_t rows, int32_t width, int32_t stride);
