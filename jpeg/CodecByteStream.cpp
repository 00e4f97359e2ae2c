/*
 * Moves runs of bytes between a caller's memory and a stream's buffer in whole copies. When the
 * buffer is empty or full, one byte goes through CodecGetByte or CodecPutByte, whose callback
 * refills or drains it, and copying resumes with what that made available.
 */
#include "jpeg/CodecByteStream.h"

#include <algorithm>
#include <cstring>

int16_t CodecUngetByte(int16_t byte, CodecByteStream* s) {
  if (byte == -1) return -1;
  if (s->cursor == s->start) {
    // At the buffer's start a byte fits only if nothing is waiting there; the cursor then steps on
    // by one so that the byte lands in the first cell.
    if (s->available != 0) return -1;
    ++s->cursor;
  }
  *--s->cursor = uint8_t(byte);
  ++s->available;
  s->eof = 0;
  return uint8_t(byte);
}

size_t CodecReadBlock(void* buffer, size_t size, size_t count, CodecByteStream* s) {
  const size_t total = size * count;
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < total) {
    if (s->available > 0) {
      size_t n = std::min(total - done, size_t(s->available));
      std::memcpy(out + done, s->cursor, n);
      s->cursor += n;
      s->available = int16_t(s->available - int16_t(n));
      done += n;
      continue;
    }
    int16_t c = CodecGetByte(s);
    // A partly read item is not counted: 10 bytes of 4-byte items answer 2.
    if (c == -1) return size == 0 ? 0 : done / size;
    out[done++] = uint8_t(c);
  }
  return count;
}

size_t CodecWriteBlock(const void* buffer, size_t size, size_t count, CodecByteStream* s) {
  const size_t total = size * count;
  const auto* in = static_cast<const uint8_t*>(buffer);
  size_t done = 0;
  while (done < total) {
    if (s->available > 0) {
      size_t n = std::min(total - done, size_t(s->available));
      std::memcpy(s->cursor, in + done, n);
      s->cursor += n;
      s->available = int16_t(s->available - int16_t(n));
      done += n;
      continue;
    }
    if (CodecPutByte(in[done], s) == -1) return size == 0 ? 0 : done / size;
    ++done;
  }
  return count;
}
