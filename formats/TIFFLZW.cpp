// The LZW coder of TIFF strips. The dictionary is a fixed table of 4096
// entries inside the caller's work buffer: for the encoder a trie whose
// entries link their children through next-sibling fields, for the decoder
// where each code's string already stands (in the output, or for a single
// byte in a constant table) and its length.
// The decoder is built for each instruction set the machine may have (the
// code is the same; the newer sets shift by a register without tying up one)
// and the best one runs.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "formats/TIFFLZW.cpp"
#include "hwy/foreach_target.h"  // must come before highway.h
#include "hwy/highway.h"

#ifndef LUMI_TIFF_LZW_ONCE
#define LUMI_TIFF_LZW_ONCE

#include <algorithm>
#include <array>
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

// The single bytes, the strings of codes 0 to 255, and room for a whole
// 16-byte load from the last of them.
constexpr auto kSingleBytes = [] {
  std::array<uint8_t, 256 + 16> bytes{};
  for (size_t i = 0; i < 256; ++i) bytes[i] = uint8_t(i);
  return bytes;
}();

// The length of Clear and End of Information: longer than any output, so
// the quick path leaves them to the full one.
constexpr uint32_t kNoString = 1u << 30;

// The decoder's table: where the string of each code starts and its length,
// in one 64-bit word. The strings of codes 0 to 255 stand in kSingleBytes,
// the others in the output already written.
class StringTable {
 public:
  explicit StringTable(uint8_t* work) : work_(work) {
    for (uint32_t code = 0; code < 256; ++code) Set(int(code), code, 1);
    Set(kClear, 0, kNoString);
    Set(kEnd, 0, kNoString);
  }
  uint64_t Get(int code) const {
    uint64_t entry;
    std::memcpy(&entry, work_ + size_t(code) * 8, 8);
    return entry;
  }
  void Set(int code, uint32_t start, uint32_t length) { Put(code, Entry(start, length)); }
  void Put(int code, uint64_t entry) { std::memcpy(work_ + size_t(code) * 8, &entry, 8); }
  static uint64_t Entry(uint32_t start, uint32_t length) { return uint64_t(length) << 32 | start; }
  static uint32_t Start(uint64_t entry) { return uint32_t(entry); }
  static int32_t Length(uint64_t entry) { return int32_t(entry >> 32); }

 private:
  uint8_t* work_;
};
static_assert(8 * kTableSize == kLZWWorkBufferSize);

// The code width once `next` is the next free code: one more bit as soon as
// the next code would need it (the early change).
inline int WidthFor(int next) { return std::min(kWidestCode, int(std::bit_width(unsigned(next + 1)))); }

// The next free code at which codes of `width` bits widen, or for the widest
// the table is full.
inline int BoundaryFor(int width) { return width < kWidestCode ? (1 << width) - 1 : kTableSize; }

// Copies the string as whole 16-byte pieces: up to 15 bytes past its end
// are written too. The string ends before dst.
inline void CopyWhole(uint8_t* dst, const uint8_t* src, int32_t count) {
  uint8_t piece[16];
  std::memcpy(piece, src, 16);
  std::memcpy(dst, piece, 16);
  if (count > 16) [[unlikely]] {
    for (int32_t i = 16; i < count; i += 16) {
      std::memcpy(piece, src + i, 16);
      std::memcpy(dst + i, piece, 16);
    }
  }
}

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

// Whole copies write past their string, over bytes the strings after it
// write again. The tail keeps what stood in a block of the output from the
// string being written on, taken before any whole copy reached the block,
// and whole copies stay inside the block; so a stop before the output is
// full puts back everything past the last string as it was.
class OutputTail {
 public:
  OutputTail(uint8_t* output, int32_t size) : output_(output), size_(size) {}

  // A whole copy of `count` bytes at `written` stays inside the kept block
  // when written + count <= QuickEnd().
  int32_t QuickEnd() const { return quickEnd_; }
  // Moves the block to start at `written` when it ends less than 64 bytes
  // past it (and before the output's end). Nothing past `written` has been
  // written but by whole copies inside the block.
  void Cover(int32_t written) {
    if (end_ == size_ || written + 64 <= end_) return;
    const int32_t end = int32_t(std::min<int64_t>(size_, int64_t(written) + kBlock));
    int32_t kept = 0;
    if (end_ > written) {
      kept = end_ - written;
      std::memmove(kept_, kept_ + (written - from_), size_t(kept));
    }
    std::memcpy(kept_ + kept, output_ + written + kept, size_t(end - written - kept));
    from_ = written;
    end_ = end;
    quickEnd_ = end - 15;
  }
  // Puts back what stood from `written` to the end of the block.
  void Restore(int32_t written) {
    if (end_ > written) std::memcpy(output_ + written, kept_ + (written - from_), size_t(end_ - written));
  }

 private:
  static constexpr int32_t kBlock = 4096;
  uint8_t* output_;
  int32_t size_;
  int32_t from_ = 0;
  int32_t end_ = 0;
  int32_t quickEnd_ = -15;
  uint8_t kept_[kBlock];
};

}  // namespace

#endif  // LUMI_TIFF_LZW_ONCE

HWY_BEFORE_NAMESPACE();
namespace tiff_lzw {
namespace HWY_NAMESPACE {
namespace {

// The decoder's state between codes. Codes are read most significant bit
// first from the top of a 64-bit window. While eight bytes of data are left
// the window is topped up before every code without a branch: eight bytes
// are read from the first one not wholly in the window, and as the bits
// below the count are the data's own next bits (or zero), ORing them in
// again changes nothing.
// Fills the window to at least 56 bits from the next eight bytes of data,
// which must be there; whole bytes only, so that the data is read once.
inline void TopUp(const uint8_t*& in, uint64_t& window, int& count) {
  uint64_t bytes;
  std::memcpy(&bytes, in, 8);
  if constexpr (std::endian::native == std::endian::little) bytes = __builtin_bswap64(bytes);
  window |= bytes >> count;
  in += (63 - count) >> 3;
  count |= 56;
}

class LZWDecoder {
 public:
  LZWDecoder(const uint8_t* data, int32_t bytes, uint8_t* output, int32_t size, uint8_t* work)
      : in_(data), end_(data + bytes), output_(output), size_(size), strings_(work), tail_(output, size) {}

  // Runs the common codes with the state in registers: while eight bytes of
  // data are left, each code is in the table (neither Clear nor End of
  // Information), there is a previous string and room for a new entry, and
  // the code's string copies whole inside the tail's block. Four codes
  // (48 bits at most) follow each top-up of the window.
  void Quick() {
    if (quick_ == 0) return;
    const uint8_t* in = in_;
    uint64_t window = window_;
    int count = count_;
    int32_t written = written_;
    int next = next_;
    int width = width_;
    // The next code at which the width grows or the table is full.
    int boundary = BoundaryFor(width);
    // The entry the next code adds: the previous string and the first byte
    // of the next, which stand together in the output.
    uint64_t pending = StringTable::Entry(uint32_t(previousAt_), uint32_t(previousLength_ + 1));
    const int32_t quickEnd = tail_.QuickEnd();
    uint8_t* const output = output_;
    StringTable strings = strings_;
    auto one = [&]() -> bool {
      const int code = int(window >> (64 - width));
      if (code >= next) return false;
      const uint64_t entry = strings.Get(code);
      const int32_t length = StringTable::Length(entry);
      if (length > quickEnd - written) return false;
      window <<= width;
      count -= width;
      const uint8_t* from = (code < 256 ? kSingleBytes.data() : output) + StringTable::Start(entry);
      CopyWhole(output + written, from, length);
      strings.Put(next, pending);
      pending = StringTable::Entry(uint32_t(written), uint32_t(length + 1));
      written += length;
      ++next;
      if (next == boundary) [[unlikely]] {
        if (next == kTableSize) return false;
        ++width;
        boundary = BoundaryFor(width);
      }
      return true;
    };
    while (end_ - in >= 8) {
      TopUp(in, window, count);
      if (!one() || !one() || !one() || !one()) break;
    }
    in_ = in;
    window_ = window;
    count_ = count;
    written_ = written;
    next_ = next;
    width_ = width;
    quick_ = next < kTableSize ? next : 0;
    previousAt_ = int32_t(StringTable::Start(pending));
    previousLength_ = StringTable::Length(pending) - 1;
  }

  // Takes one code, whatever it is: kGoOn, or the result once the output
  // is full, End of Information is reached or the data is bad.
  int Step() {
    Refill();
    if (count_ < width_) return Stop(kBad);
    const int code = int(window_ >> (64 - width_));
    window_ <<= width_;
    count_ -= width_;
    if (code == kClear) {
      width_ = kFirstWidth;
      next_ = kFirstFree;
      previous_ = false;
      quick_ = 0;
      return kGoOn;
    }
    if (code == kEnd) return Stop(kDone);
    tail_.Cover(written_);
    uint8_t* const output = output_;
    const int32_t at = written_;
    const int32_t room = size_ - written_;
    int32_t length = 1;
    if (code < 256) {
      output[written_++] = uint8_t(code);
    } else if (!previous_) {
      return Stop(kBad);
    } else if (code < next_) {
      const uint64_t entry = strings_.Get(code);
      length = StringTable::Length(entry);
      const uint8_t* from = output + StringTable::Start(entry);
      if (length <= tail_.QuickEnd() - written_) {
        CopyWhole(output + written_, from, length);
        written_ += length;
      } else {
        const int32_t count = std::min(length, room);
        CopyString(output + written_, from, count);
        written_ += count;
      }
    } else if (code == next_ && next_ < kTableSize) {
      // The string of the previous code followed by its own first byte.
      length = previousLength_ + 1;
      const int32_t count = std::min(previousLength_, room);
      CopyString(output + written_, output + previousAt_, count);
      written_ += count;
      if (room > previousLength_) output[written_++] = output[previousAt_];
    } else {
      return Stop(kBad);
    }
    if (written_ == size_) return kDone;
    if (previous_ && next_ < kTableSize) {
      strings_.Set(next_, uint32_t(previousAt_), uint32_t(previousLength_ + 1));
      ++next_;
      width_ = WidthFor(next_);
    }
    previous_ = true;
    previousAt_ = at;
    previousLength_ = length;
    quick_ = next_ < kTableSize ? next_ : 0;
    return kGoOn;
  }

  static constexpr int kGoOn = 0, kDone = 1, kBad = 2;

 private:
  // At least 56 bits in the window, or all the data has left.
  void Refill() {
    if (end_ - in_ >= 8) {
      TopUp(in_, window_, count_);
      return;
    }
    while (count_ <= 56 && in_ < end_) {
      window_ |= uint64_t(*in_++) << (56 - count_);
      count_ += 8;
    }
  }
  // Puts back what stood past the last string.
  int Stop(int result) {
    tail_.Restore(written_);
    return result;
  }

  const uint8_t* in_;
  const uint8_t* const end_;
  uint64_t window_ = 0;
  int count_ = 0;
  uint8_t* const output_;
  const int32_t size_;
  StringTable strings_;
  OutputTail tail_;
  int width_ = kFirstWidth;
  int next_ = kFirstFree;
  // Codes below this are in the table while there is a previous string and
  // room for a new entry; none otherwise.
  int quick_ = 0;
  bool previous_ = false;        // a code read since the last Clear
  int32_t previousAt_ = 0;       // where the last code's string starts in the output
  int32_t previousLength_ = 0;   // and its length
  int32_t written_ = 0;
};

}  // namespace

bool Decode(const uint8_t* data, uint8_t* output, int32_t byteCount, int32_t outputSize, uint8_t* work) {
  if (byteCount < 0 || outputSize < 0) return false;
  if (outputSize == 0) return true;
  LZWDecoder decoder(data, byteCount, output, outputSize, work);
  for (;;) {
    decoder.Quick();
    if (const int result = decoder.Step(); result != LZWDecoder::kGoOn) return result == LZWDecoder::kDone;
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace tiff_lzw
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace tiff_lzw {
HWY_EXPORT(Decode);
}  // namespace tiff_lzw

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
  return HWY_DYNAMIC_DISPATCH(tiff_lzw::Decode)(data, output, byteCount, outputSize, work);
}

#endif  // HWY_ONCE
