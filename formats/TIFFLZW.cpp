// The LZW coder of TIFF strips. The dictionary is a trie in a fixed table of
// 4096 entries inside the caller's work buffer: the encoder links the
// children of an entry through their next-sibling fields, the decoder keeps
// each string's length and first byte in the same two fields.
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
  int16_t a;       // encoder: first child; decoder: string length
  int16_t b;       // encoder: next sibling; decoder: first byte
};
static_assert(sizeof(Entry) * kTableSize == kLZWWorkBufferSize);

Entry* TableIn(uint8_t* work) { return reinterpret_cast<Entry*>(work); }

// Codes most significant bit first.
class CodeReader {
 public:
  CodeReader(const uint8_t* data, int32_t bytes) : data_(data), bytes_(bytes), bits_(int64_t(bytes) * 8) {}

  // False when the code's last bit would lie beyond the data.
  bool Read(int width, int& code) {
    if (position_ + width > bits_) return false;
    const int64_t at = position_ >> 3;
    uint32_t window = uint32_t(data_[at]) << 16;
    if (at + 2 < bytes_) {
      window |= uint32_t(data_[at + 1]) << 8 | data_[at + 2];
    } else if (at + 1 < bytes_) {
      window |= uint32_t(data_[at + 1]) << 8;
    }
    code = int((window >> (24 - width - int(position_ & 7))) & ((1u << width) - 1));
    position_ += width;
    return true;
  }

 private:
  const uint8_t* data_;
  int64_t bytes_;
  int64_t bits_;
  int64_t position_ = 0;
};

class CodeWriter {
 public:
  explicit CodeWriter(uint8_t* output) : output_(output) {}
  void Put(int code, int width) {
    pending_ = (pending_ << width) | uint32_t(code);
    count_ += width;
    while (count_ >= 8) {
      count_ -= 8;
      output_[written_++] = uint8_t(pending_ >> count_);
    }
  }
  // Pads the last byte with zero bits; answers the bytes written.
  int32_t Finish() {
    if (count_ > 0) output_[written_++] = uint8_t(pending_ << (8 - count_));
    count_ = 0;
    return written_;
  }

 private:
  uint8_t* output_;
  uint32_t pending_ = 0;
  int count_ = 0;
  int32_t written_ = 0;
};

// The encoder's index of the trie: every child entry of the current table
// under the hash of its prefix code and last byte (open addressing, linear
// probing), so a string is looked up without walking its prefix's sibling
// list. The lists stay as the table's own record of the trie.
class ChildIndex {
 public:
  void Clear() { std::memset(slots_, 0, sizeof slots_); }

  // The slot holding the child of prefix ending in byte, or the empty slot
  // (0) where it goes.
  int16_t* Find(const Entry* table, int prefix, int16_t byte) {
    uint32_t h = (uint32_t(prefix << 8 | byte) * 2654435761u) >> (32 - kBits);
    for (;;) {
      int16_t& slot = slots_[h];
      if (slot == 0 || (table[slot].prefix == prefix && table[slot].value == byte)) return &slot;
      h = (h + 1) & (kSlots - 1);
    }
  }

 private:
  static constexpr int kBits = 13;
  static constexpr uint32_t kSlots = 1u << kBits;  // twice the table: probes stay short
  int16_t slots_[kSlots];
};

}  // namespace

void DefaultLZWEncode(const uint8_t* data, uint8_t* output, int32_t byteCount, int32_t* length, uint8_t* work) {
  Entry* table = TableIn(work);
  ChildIndex children;
  int width = kFirstWidth;
  int next = kFirstFree;
  auto reset = [&] {
    for (int i = 0; i < 256; ++i) table[i] = Entry{-1, int16_t(i), -1, -1};
    children.Clear();
    width = kFirstWidth;
    next = kFirstFree;
  };
  CodeWriter writer(output);
  reset();
  writer.Put(kClear, width);
  if (byteCount > 0) {
    int prefix = data[0];
    for (int32_t i = 1; i < byteCount; ++i) {
      const int16_t byte = data[i];
      int16_t* slot = children.Find(table, prefix, byte);
      if (*slot != 0) {
        prefix = *slot;
        continue;
      }
      writer.Put(prefix, width);
      if (next >= kEncoderClearAt) {
        writer.Put(kClear, width);
        reset();
      } else {
        table[next] = Entry{int16_t(prefix), byte, -1, table[prefix].a};
        table[prefix].a = int16_t(next);
        *slot = int16_t(next);
        ++next;
        if (next == (1 << width) && width < kWidestCode) ++width;
      }
      prefix = byte;
    }
    writer.Put(prefix, width);
    // The decoder adds an entry for this last code too; follow its width.
    ++next;
    if (next == (1 << width) && width < kWidestCode) ++width;
  }
  writer.Put(kEnd, width);
  *length = writer.Finish();
}

bool DefaultLZWDecode(const uint8_t* data, uint8_t* output, int32_t byteCount, int32_t outputSize, uint8_t* work) {
  if (byteCount < 0 || outputSize < 0) return false;
  Entry* table = TableIn(work);
  for (int i = 0; i < 256; ++i) table[i] = Entry{-1, int16_t(i), 1, int16_t(i)};
  int width = kFirstWidth;
  int next = kFirstFree;
  int previous = -1;
  int64_t written = 0;
  CodeReader reader(data, byteCount);

  // Writes the string of a code; true once the output is full.
  auto emit = [&](int code) {
    const int64_t room = outputSize - written;
    int64_t count = table[code].a;
    int k = code;
    if (count > room) {
      for (int64_t skip = count - room; skip > 0; --skip) k = table[k].prefix;
      count = room;
    }
    uint8_t* at = output + written + count - 1;
    for (int64_t n = count; n > 0; --n) {
      *at-- = uint8_t(table[k].value);
      k = table[k].prefix;
    }
    written += count;
    return written == outputSize;
  };
  auto add = [&](int prefix, int16_t byte) {
    table[next] = Entry{int16_t(prefix), byte, int16_t(table[prefix].a + 1), table[prefix].b};
    ++next;
    if (next + 1 == (1 << width) && width < kWidestCode) ++width;
  };

  if (outputSize == 0) return true;
  for (;;) {
    int code = 0;
    if (!reader.Read(width, code)) return false;
    if (code == kClear) {
      width = kFirstWidth;
      next = kFirstFree;
      previous = -1;
      continue;
    }
    if (code == kEnd) return true;
    if (previous < 0) {
      if (code > 255) return false;
      output[written++] = uint8_t(code);
      if (written == outputSize) return true;
      previous = code;
      continue;
    }
    if (code > next) return false;
    if (code == next) {
      // The string of the previous code followed by its own first byte.
      if (next >= kTableSize) return false;
      add(previous, table[previous].b);
      if (emit(code)) return true;
    } else {
      if (emit(code)) return true;
      if (next < kTableSize) add(previous, table[code].b);
    }
    previous = code;
  }
}
