// The ASCII85 filter: base-85 groups of the PostScript language, "z" for four
// zero bytes, "~>" at the end, a line end before a group that would start at
// column 64 or later.
#include <cstring>
#include <new>

#include "jpeg/CodecStreamEntries.h"

namespace {

// Raw bytes held before a flush: 2048 is 512 whole groups of four, so a full buffer empties
// without a remainder.
constexpr int kBufferSize = 2048;
// Highest power first, so entry i divides out digit i of a group, counted from the left; 85 to the
// fourth is 52200625.
constexpr uint32_t kPow85[5] = {52200625, 614125, 7225, 85, 1};

// The stream lives inside the encoder and its owner points back here, so both are created and
// freed together. The buffer holds raw bytes; their text goes to the target.
struct Ascii85Encoder {
  CodecByteStream* target = nullptr;
  CodecByteStream stream;
  // Characters since the last line end, looked at only before a group: one that starts at column
  // 63 still goes out whole, so a line can reach 68 characters.
  int16_t column = 0;
  int32_t lineEnds = 0;
  uint8_t buffer[kBufferSize];
};

// The text of one group straight into the target's buffer, which has room
// for a line end and five digits; answers the bytes written.
inline int PutGroup(Ascii85Encoder* e, uint32_t v, uint8_t* out) {
  int n = 0;
  if (e->column >= 64) {
    out[n++] = '\n';
    ++e->lineEnds;
    e->column = 0;
  }
  if (v == 0) {
    out[n++] = 'z';
    e->column += 1;
    return n;
  }
  // Remainders give the lowest digit first, so the digits are stored from the right. For v = 1 the
  // last digit is 1 + 33, a double quote, and the four before it are "!".
  for (int i = 4; i > 0; --i) {
    out[n + i] = uint8_t(v % 85 + 33);
    v /= 85;
  }
  out[n] = uint8_t(v + 33);
  e->column += 5;
  return n + 5;
}

// Puts every full group of the buffered bytes; answers the bytes consumed, or
// -1 when the target refused a byte.
int EncodeGroups(Ascii85Encoder* e, int held) {
  const uint8_t* p = e->stream.start;
  int used = 0;
  CodecByteStream* t = e->target;
  while (held - used >= 4) {
    // While the target has room for a whole group, its buffer is written
    // directly; the byte-wise puts below make room when it has not.
    while (held - used >= 4 && t->available >= 6) {
      const uint32_t v = (uint32_t(p[used]) << 24) | (uint32_t(p[used + 1]) << 16) |
                         (uint32_t(p[used + 2]) << 8) | p[used + 3];
      used += 4;
      const int n = PutGroup(e, v, t->cursor);
      t->cursor += n;
      t->available = int16_t(t->available - n);
    }
    // The inner loop also ends when the data runs out, and then no group is left for the byte-wise
    // path.
    if (held - used < 4) break;
    uint32_t v = (uint32_t(p[used]) << 24) | (uint32_t(p[used + 1]) << 16) |
                 (uint32_t(p[used + 2]) << 8) | p[used + 3];
    used += 4;
    if (e->column >= 64) {
      if (CodecPutByte('\n', e->target) == -1) return -1;
      ++e->lineEnds;
      e->column = 0;
    }
    if (v == 0) {
      if (CodecPutByte('z', e->target) == -1) return -1;
      e->column += 1;
      continue;
    }
    for (uint32_t div : kPow85) {
      if (CodecPutByte(int16_t(v / div % 85 + 33), e->target) == -1) return -1;
    }
    e->column += 5;
  }
  return used;
}

// Called by CodecPutByte when the buffer is full. The whole groups go to the target, the up to
// three bytes left over move to the front, and the new byte follows them.
int16_t EncodePut(int16_t byte, CodecByteStream* s) {
  auto* e = static_cast<Ascii85Encoder*>(s->owner);
  // Once the target has failed or this stream is closed or failed, the held bytes are dropped and
  // the put is refused.
  if (e->target->error || s->eof || s->error) {
    s->cursor = s->start;
    s->error = 1;
    s->available = 0;
    return -1;
  }
  int held = int(s->cursor - s->start);
  int used = EncodeGroups(e, held);
  if (used < 0) {
    s->error = 1;
    s->available = 0;
    return -1;
  }
  int left = held - used;
  std::memmove(s->start, s->start + used, size_t(left));
  s->start[left] = uint8_t(byte);
  s->cursor = s->start + left + 1;
  s->available = int16_t(kBufferSize - left - 1);
  // The cast keeps the answer in 0 to 255, so a stored 0xFF does not read as the failure value -1.
  return uint8_t(byte);
}

// An encoder's stream cannot be refilled. Available goes back to 0 because CodecGetByte has just
// lowered it, and the next take then arrives here again.
int16_t RefuseGet(CodecByteStream* s) {
  s->error = 1;
  s->available = 0;
  return -1;
}

int16_t RefusePut(int16_t, CodecByteStream* s) {
  s->error = 1;
  s->available = 0;
  return -1;
}

// What a source byte means to the decoder; Ascii85DecodeOpen fills the look-up table with these.
enum : uint8_t { kDigit, kZero, kEnd, kSkip, kInvalid };

struct Ascii85Decoder {
  CodecByteStream* source = nullptr;
  CodecByteStream stream;
  bool ended = false;
  bool failed = false;
  int pending = 0;         // digits of the group being collected
  // Five digits reach 85^5 - 1 = 4437053124, more than 32 bits hold, so the sum is kept in 64 bits
  // and tested afterwards.
  uint64_t value = 0;      // their value so far
  uint8_t classes[256];
  // One byte longer than a full load, for the 0xFF that DecodeGet stores behind the data.
  uint8_t buffer[kBufferSize + 1];
};

// Decodes until 2048 bytes are held or the text ends, then serves the first byte through
// CodecGetByte. Bytes decoded before an end or a fault are still delivered; the call after them
// reports eof and the error.
int16_t DecodeGet(CodecByteStream* s) {
  auto* d = static_cast<Ascii85Decoder*>(s->owner);
  auto finish = [&]() -> int16_t {
    s->eof = 1;
    s->available = 0;
    s->error = d->failed;
    return -1;
  };
  if (d->ended) return finish();
  uint8_t* out = s->start;
  int held = 0;
  bool ended = false, properEnd = false;
  while (held < kBufferSize) {
    int16_t c = CodecGetByte(d->source);
    if (c == -1) {
      // A source that simply runs out counts as a proper end even without "~>", unless its error
      // flag is set, which is tested below.
      ended = properEnd = true;
      break;
    }
    switch (d->classes[c]) {
      case kDigit:
        d->value = d->value * 85 + uint64_t(c - 33);
        if (++d->pending == 5) {
          d->pending = 0;
          if (d->value > 0xFFFFFFFFu) {  // five digits beyond 32 bits
            d->value = 0;
            ended = true;
            d->failed = true;
            break;
          }
          uint32_t v = uint32_t(d->value);
          d->value = 0;
          out[held++] = uint8_t(v >> 24);
          out[held++] = uint8_t(v >> 16);
          out[held++] = uint8_t(v >> 8);
          out[held++] = uint8_t(v);
        }
        break;
      case kSkip:
        break;
      case kZero:
        // "z" stands for a whole group, so it is accepted only between groups; after one to four
        // digits it ends the text as a failure.
        if (d->pending == 0) {
          std::memset(out + held, 0, 4);
          held += 4;
        } else {
          ended = true;
        }
        break;
      case kEnd:
        ended = true;
        // The ">" must follow "~" directly; not even a blank is skipped here.
        properEnd = CodecGetByte(d->source) == '>';
        break;
      default:
        ended = true;
        break;
    }
    if (ended) break;
  }
  if (ended) {
    d->ended = true;
    if (!properEnd && !d->failed) d->failed = true;
    if (d->source->error) d->failed = true;
    // A last group of n digits carries n - 1 bytes, so a single digit carries none and is an
    // error.
    if (d->pending == 1) {
      d->failed = true;
    } else if (d->pending >= 2) {
      // The encoder's dropped digits only made the value smaller, so one is added before scaling
      // up. The digits 20 and 75 give 1775; 1776 * 85^3 = 1090686000, whose top byte is 0x41,
      // where 1775 would give 0x40.
      uint64_t w = d->value + 1;
      for (int i = d->pending; i < 5; ++i) w *= 85;
      if (w > 0xFFFFFFFFu) {
        d->failed = true;
      } else {
        for (int i = 0; i < d->pending - 1; ++i) out[held++] = uint8_t(w >> (24 - 8 * i));
      }
    }
    d->pending = 0;
    d->value = 0;
  }
  if (held == 0) return finish();
  s->available = int16_t(held);
  out[held] = 0xFF;
  s->cursor = s->start;
  // Available is above zero here, so this takes the first byte from the buffer and does not call
  // back into DecodeGet.
  return CodecGetByte(s);
}

}  // namespace

CodecByteStream* Ascii85EncodeOpen(CodecByteStream* target) {
  if (target == nullptr) return nullptr;
  auto* e = new (std::nothrow) Ascii85Encoder;
  if (e == nullptr) return nullptr;
  e->target = target;
  CodecByteStream& s = e->stream;
  s.start = s.cursor = e->buffer;
  s.capacity = kBufferSize;
  // The whole buffer is free at first, so EncodePut is not called before the 2049th byte.
  s.available = kBufferSize;
  s.owner = e;
  s.put = EncodePut;
  s.get = RefuseGet;
  return &s;
}

int32_t Ascii85EncodeClose(CodecByteStream* s) {
  if (s == nullptr) return 0;
  auto* e = static_cast<Ascii85Encoder*>(s->owner);
  bool failed = false;
  if (!s->eof) {
    int held = int(s->cursor - s->start);
    int used = EncodeGroups(e, held);
    failed = used < 0;
    if (!failed) {
      // One to three bytes are left. They are padded with zeros on the right and written as n + 1
      // digits: 0x41 alone gives the digits 20 and 75, the text "5l". "z" is not used here even
      // for zeros, since it would mean four bytes.
      int n = held - used;
      if (n > 0) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | (i < n ? s->start[used + i] : 0);
        for (int i = 0; i <= n && !failed; ++i)
          failed = CodecPutByte(int16_t(v / kPow85[i] % 85 + 33), e->target) == -1;
      }
      if (!failed) failed = CodecPutByte('~', e->target) == -1 || CodecPutByte('>', e->target) == -1;
    }
  }
  s->eof = 1;
  s->available = 0;
  if (failed || e->target->error || s->error) s->error = 1;
  // Read out before the delete, which frees the stream along with the encoder.
  int32_t lineEnds = e->lineEnds;
  delete e;
  return lineEnds;
}

CodecByteStream* Ascii85DecodeOpen(CodecByteStream* source) {
  if (source == nullptr) return nullptr;
  auto* d = new (std::nothrow) Ascii85Decoder;
  if (d == nullptr) return nullptr;
  d->source = source;
  for (int c = 0; c < 256; ++c) {
    uint8_t k = kInvalid;
    if (c >= '!' && c <= 'u') k = kDigit;
    else if (c == 'z') k = kZero;
    else if (c == '~') k = kEnd;
    else if ((c >= 8 && c <= 13) || c == ' ') k = kSkip;
    d->classes[c] = k;
  }
  CodecByteStream& s = d->stream;
  s.start = s.cursor = d->buffer;
  s.capacity = kBufferSize;
  // Nothing is decoded at opening; the first take finds no bytes and calls DecodeGet.
  s.available = 0;
  s.owner = d;
  s.get = DecodeGet;
  s.put = RefusePut;
  return &s;
}

void Ascii85DecodeClose(CodecByteStream* s) {
  if (s == nullptr) return;
  delete static_cast<Ascii85Decoder*>(s->owner);
}
