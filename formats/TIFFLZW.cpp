// The LZW coder of TIFF strips. The dictionary is a fixed table of 4096
// entries inside the caller's work buffer: for the encoder a trie whose
// entries link their children through next-sibling fields, for the decoder
// where each code's string already stands in the output and its length.
#include <algorithm>
#include <bit>
#include <cstring>

#include "formats/TIFFCodecDefaults.h"
#include "formats/TIFFStripCoding.h"

namespace {

constexpr int kClear = 256;
constexpr int kEnd = 257;
constexpr int kFirstFree = 258;
constexpr int kTableSize = 4096;
constexpr int kFirstWidth = 9;
constexpr int kWidestCode = 12;
// The encoder starts a fresh table once the next free code reaches this.
constexpr int kEncoderClearAt = 4093;

struct Entry {
  int16_t prefix;  // -1 for the single bytes
  int16_t value;   // the last byte of the string
  int16_t child;   // the first child, -1 for none
  int16_t sibling; // the next sibling, -1 for none
};
static_assert(sizeof(Entry) * kTableSize == kLZWWorkBufferSize);

Entry* TableIn(uint8_t* work) { return reinterpret_cast<Entry*>(work); }

// Codes most significant bit first, taken from the top of a 64-bit window
// that is refilled eight bytes at a time while the data lasts.
class CodeReader {
 public:
  CodeReader(const uint8_t* data, int32_t bytes) : next_(data), end_(data + bytes) {}

  // False when the code's last bit would lie beyond the data.
  bool Read(int width, int& code) {
    if (count_ < width) {
      Refill();
      if (count_ < width) return false;
    }
    code = int(window_ >> (64 - width));
    window_ <<= width;
    count_ -= width;
    return true;
  }

 private:
  // The bits below the count are the data's own next bits or zero, so a
  // later refill may OR the same bytes in again.
  void Refill() {
    if (end_ - next_ >= 8) {
      uint64_t bytes;
      std::memcpy(&bytes, next_, 8);
      if constexpr (std::endian::native == std::endian::little) bytes = __builtin_bswap64(bytes);
      window_ |= bytes >> count_;
      const int taken = (63 - count_) >> 3;
      next_ += taken;
      count_ += taken * 8;
      return;
    }
    while (count_ <= 56 && next_ < end_) {
      window_ |= uint64_t(*next_++) << (56 - count_);
      count_ += 8;
    }
  }

  const uint8_t* next_;
  const uint8_t* end_;
  uint64_t window_ = 0;
  int count_ = 0;
};

// The decoder's table: where the string of each code stands in the output
// already written, and its length. A string is copied forward from there.
class StringTable {
 public:
  explicit StringTable(uint8_t* work) : work_(work) {}
  int32_t Start(int code) const { return Field(code, 0); }
  int32_t Length(int code) const { return Field(code, 4); }
  void Set(int code, int32_t start, int32_t length) {
    std::memcpy(work_ + size_t(code) * 8, &start, 4);
    std::memcpy(work_ + size_t(code) * 8 + 4, &length, 4);
  }

 private:
  int32_t Field(int code, int offset) const {
    int32_t value;
    std::memcpy(&value, work_ + size_t(code) * 8 + offset, 4);
    return value;
  }
  uint8_t* work_;
};
static_assert(8 * kTableSize == kLZWWorkBufferSize);

// Copies count bytes between places that do not overlap, exactly: nothing
// past dst + count is written.
inline void CopyString(uint8_t* dst, const uint8_t* src, int32_t count) {
  if (count >= 8) {
    if (count > 16) {
      std::memcpy(dst, src, size_t(count));
      return;
    }
    uint64_t head, tail;
    std::memcpy(&head, src, 8);
    std::memcpy(&tail, src + count - 8, 8);
    std::memcpy(dst, &head, 8);
    std::memcpy(dst + count - 8, &tail, 8);
  } else if (count >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, src, 4);
    std::memcpy(&tail, src + count - 4, 4);
    std::memcpy(dst, &head, 4);
    std::memcpy(dst + count - 4, &tail, 4);
  } else if (count > 0) {
    const uint8_t first = src[0], middle = src[count / 2], last = src[count - 1];
    dst[0] = first;
    dst[count / 2] = middle;
    dst[count - 1] = last;
  }
}

// Codes most significant bit first, gathered in a 64-bit word and stored
// four bytes at a time.
class CodeWriter {
 public:
  explicit CodeWriter(uint8_t* output) : output_(output) {}
  void Put(int code, int width) {
    pending_ = (pending_ << width) | uint32_t(code);
    count_ += width;
    if (count_ >= 32) {
      count_ -= 32;
      uint32_t word = uint32_t(pending_ >> count_);
      if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap32(word);
      std::memcpy(output_ + written_, &word, 4);
      written_ += 4;
    }
  }
  // Pads the last byte with zero bits; answers the bytes written.
  int32_t Finish() {
    while (count_ >= 8) {
      count_ -= 8;
      output_[written_++] = uint8_t(pending_ >> count_);
    }
    if (count_ > 0) output_[written_++] = uint8_t(pending_ << (8 - count_));
    count_ = 0;
    return written_;
  }

 private:
  uint8_t* output_;
  uint64_t pending_ = 0;
  int count_ = 0;
  int32_t written_ = 0;
};

// The encoder's index of the trie: every child entry of the current table
// under the hash of its prefix code and last byte (open addressing, linear
// probing), so a string is looked up without walking its prefix's sibling
// list. A slot holds the key (prefix code and byte, 20 bits) above the
// child's code (12 bits); 0 is empty, as no child has code 0. The lists stay
// as the table's own record of the trie.
class ChildIndex {
 public:
  void Clear() { std::memset(slots_, 0, sizeof slots_); }

  // The slot holding the child of prefix ending in byte, or the empty slot
  // where it goes.
  uint32_t* Find(uint32_t prefix, uint32_t byte) {
    const uint32_t key = prefix << 8 | byte;
    uint32_t h = (key * 2654435761u) >> (32 - kBits);
    for (;;) {
      uint32_t& slot = slots_[h];
      if (slot == 0 || slot >> 12 == key) return &slot;
      h = (h + 1) & (kSlots - 1);
    }
  }
  static int Code(uint32_t slot) { return int(slot & 0xFFF); }
  static uint32_t Slot(uint32_t prefix, uint32_t byte, int code) { return (prefix << 8 | byte) << 12 | uint32_t(code); }

 private:
  static constexpr int kBits = 13;
  static constexpr uint32_t kSlots = 1u << kBits;  // twice the table: probes stay short
  uint32_t slots_[kSlots];
};

// Strings of up to 16 bytes are copied as 16 whole bytes: what lands past
// such a string is written over by the strings after it. The guard keeps the
// bytes that stood there before the first whole copy reached them, so that a
// stop before the output is full leaves everything past the last string as
// it was. Each copy starts at least one byte after the one before it, so a
// byte past the last string was first reached by one of the last 16 copies.
class TailGuard {
 public:
  explicit TailGuard(uint8_t* output) : output_(output) {}

  // Before bytes [at, at + 16) are written; the 32 bytes from `at` lie
  // inside the output.
  void Keep(int32_t at) {
    const int32_t from = std::max(end_, at);
    std::memcpy(kept_[copies_ & 15], output_ + from, 16);
    starts_[copies_ & 15] = from;
    ++copies_;
    end_ = at + 16;
  }
  // Puts back what stood from `written` to the end of the last whole copy.
  void Restore(int32_t written) {
    for (int32_t at = written; at < end_; ++at) {
      for (uint32_t n = 0; n < 16 && n < copies_; ++n) {
        const uint32_t k = (copies_ - 1 - n) & 15;
        if (starts_[k] <= at) {
          output_[at] = kept_[k][at - starts_[k]];
          break;
        }
      }
    }
  }

 private:
  uint8_t* output_;
  int32_t end_ = 0;        // the end of the last whole copy
  uint32_t copies_ = 0;
  int32_t starts_[16];     // where the bytes kept by each of the last copies start
  uint8_t kept_[16][16];
};

}  // namespace

void DefaultLZWEncode(const uint8_t* data, uint8_t* output, int32_t byteCount, int32_t* length, uint8_t* work) {
  Entry* table = TableIn(work);
  ChildIndex children;
  int width = kFirstWidth;
  int next = kFirstFree;
  // The code at which the width grows next.
  int widen = 1 << kFirstWidth;
  auto reset = [&] {
    for (int i = 0; i < 256; ++i) table[i] = Entry{-1, int16_t(i), -1, -1};
    children.Clear();
    width = kFirstWidth;
    next = kFirstFree;
    widen = 1 << kFirstWidth;
  };
  CodeWriter writer(output);
  reset();
  writer.Put(kClear, width);
  if (byteCount > 0) {
    uint32_t prefix = data[0];
    for (int32_t i = 1; i < byteCount; ++i) {
      const uint32_t byte = data[i];
      uint32_t* slot = children.Find(prefix, byte);
      if (*slot != 0) {
        prefix = uint32_t(ChildIndex::Code(*slot));
        continue;
      }
      writer.Put(int(prefix), width);
      if (next >= kEncoderClearAt) {
        writer.Put(kClear, width);
        reset();
      } else {
        table[next] = Entry{int16_t(prefix), int16_t(byte), -1, table[prefix].child};
        table[prefix].child = int16_t(next);
        *slot = ChildIndex::Slot(prefix, byte, next);
        ++next;
        if (next == widen && width < kWidestCode) {
          ++width;
          widen <<= 1;
        }
      }
      prefix = byte;
    }
    writer.Put(int(prefix), width);
    // The decoder adds an entry for this last code too; follow its width.
    ++next;
    if (next == (1 << width) && width < kWidestCode) ++width;
  }
  writer.Put(kEnd, width);
  *length = writer.Finish();
}

bool DefaultLZWDecode(const uint8_t* data, uint8_t* output, int32_t byteCount, int32_t outputSize, uint8_t* work) {
  if (byteCount < 0 || outputSize < 0) return false;
  if (outputSize == 0) return true;
  StringTable strings(work);
  int width = kFirstWidth;
  int next = kFirstFree;
  int previous = -1;             // the last code read, -1 after a Clear
  int32_t previousAt = 0;        // where its string starts in the output
  int32_t previousLength = 0;    // and its length
  int32_t written = 0;
  CodeReader reader(data, byteCount);
  TailGuard guard(output);
  auto stop = [&](bool result) {
    guard.Restore(written);
    return result;
  };
  for (;;) {
    int code = 0;
    if (!reader.Read(width, code)) return stop(false);
    if (code == kClear) {
      width = kFirstWidth;
      next = kFirstFree;
      previous = -1;
      continue;
    }
    if (code == kEnd) return stop(true);
    const int32_t at = written;
    const int32_t room = outputSize - written;
    int32_t length = 1;
    if (code < 256) {
      output[written++] = uint8_t(code);
    } else if (previous < 0) {
      return stop(false);
    } else if (code < next) {
      length = strings.Length(code);
      const uint8_t* string = output + strings.Start(code);
      if (length <= 16 && room >= 32) {
        guard.Keep(written);
        uint8_t whole[16];
        std::memcpy(whole, string, 16);
        std::memcpy(output + written, whole, 16);
        written += length;
      } else {
        const int32_t count = std::min(length, room);
        CopyString(output + written, string, count);
        written += count;
      }
    } else if (code == next && next < kTableSize) {
      // The string of the previous code followed by its own first byte.
      length = previousLength + 1;
      const int32_t count = std::min(previousLength, room);
      CopyString(output + written, output + previousAt, count);
      written += count;
      if (room > previousLength) output[written++] = output[previousAt];
    } else {
      return stop(false);
    }
    if (written == outputSize) return true;
    // The new entry is the previous string and this one's first byte, which
    // stand together in the output.
    if (previous >= 0 && next < kTableSize) {
      strings.Set(next, previousAt, previousLength + 1);
      ++next;
      if (next + 1 == (1 << width) && width < kWidestCode) ++width;
    }
    previous = code;
    previousAt = at;
    previousLength = length;
  }
}
