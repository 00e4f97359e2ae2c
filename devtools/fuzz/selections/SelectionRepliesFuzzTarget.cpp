// Feeds arbitrary sequences of another program's replies in the selection
// protocol to their readers, each value laid out in memory as Xlib hands it
// over (exactly as long as its items): a TARGETS list or a drop's type list,
// a TIMESTAMP, and an answer whole or in increments (INCR) of any size and
// any type and format, beyond the size it announced and beyond the largest
// taken.
//
// The input is a size left to read (8 bytes, little-endian), then replies:
// one byte for the type (0 INCR, 1 the asked type, 2 ATOM, any other byte
// that atom), one for the format (0 8, 1 16, 2 32, any other byte that
// format), two for the number of items (little-endian; cut to what the
// input still holds), then the items.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/display/SelectionReplies.h"

namespace {

constexpr SelectionAtom kIncr = 0;
constexpr SelectionAtom kAsked = 1;
constexpr SelectionAtom kAtom = 2;
// Small, so that answers past it are reached.
constexpr size_t kLargest = 4096;

struct Input {
  const uint8_t* at;
  size_t left;
  bool Take(void* to, size_t n) {
    if (n > left) return false;
    if (n != 0) std::memcpy(to, at, n);
    at += n, left -= n;
    return true;
  }
};

struct Reply {
  SelectionAtom type = 0;
  int format = 0;
  std::vector<uint8_t> value;
};

size_t ItemBytes(int format) { return format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1; }

bool NextReply(Input& in, Reply& reply) {
  uint8_t head[4];
  if (!in.Take(head, sizeof head)) return false;
  reply.type = head[0] == 0 ? kIncr : head[0] == 1 ? kAsked : head[0] == 2 ? kAtom : SelectionAtom(head[0]);
  reply.format = head[1] == 0 ? 8 : head[1] == 1 ? 16 : head[1] == 2 ? 32 : head[1];
  unsigned long count = unsigned(head[2]) | unsigned(head[3]) << 8;
  count = std::min<unsigned long>(count, in.left / ItemBytes(reply.format));
  size_t size = 0;
  if (!PropertyValueSize(reply.format, count, size) || size != count * ItemBytes(reply.format)) std::abort();
  reply.value.resize(size);
  in.Take(reply.value.data(), size);
  return true;
}

// Every reader of a list value, on a copy exactly as long as the value.
void ReadValue(const Reply& reply) {
  const size_t size = reply.value.size();
  std::unique_ptr<uint8_t[]> exact(new uint8_t[size == 0 ? 1 : size]);
  if (size != 0) std::memcpy(exact.get(), reply.value.data(), size);
  const uint8_t* data = size == 0 ? nullptr : exact.get();
  const std::vector<SelectionAtom> atoms = AtomsOfValue(reply.format, data, size);
  if (atoms.size() != (reply.format == 32 ? size / sizeof(long) : 0)) std::abort();
  for (SelectionAtom atom : {kIncr, kAsked, kAtom, SelectionAtom(0x12345678)}) {
    bool named = false;
    for (SelectionAtom a : atoms) named = named || a == atom;
    if (ValueNamesAtom(reply.format, data, size, atom) != named) std::abort();
  }
  const long at = TimestampOfValue(reply.format, data, size);
  if (atoms.empty() ? at != 0 : at != long(atoms[0])) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  uint64_t after = 0;
  if (!in.Take(&after, sizeof after)) return 0;
  long units = -1;
  if (PropertyReadLength((unsigned long)after, kLargest, units)) {
    if (after > kLargest || units < 0 || uint64_t(units) * 4 < after || uint64_t(units) * 4 >= after + 4)
      std::abort();
  } else if (after <= kLargest) {
    std::abort();
  }

  Reply reply;
  if (!NextReply(in, reply)) return 0;
  ReadValue(reply);
  SelectionAnswer answer(kIncr, kLargest);
  const std::vector<uint8_t> first = reply.value;
  SelectionAnswer::Step step = answer.First(reply.type, reply.format, reply.value);
  if (answer.Incremental() != (reply.type == kIncr)) std::abort();
  if (step == SelectionAnswer::Step::kWhole) {
    if (answer.Bytes() != first || answer.Type() != reply.type || answer.Format() != reply.format) std::abort();
    return 0;
  }
  if (step != SelectionAnswer::Step::kMore || !answer.Bytes().empty()) std::abort();
  // The increments: what they add up to is what the answer holds.
  std::vector<uint8_t> expected;
  while (step == SelectionAnswer::Step::kMore && NextReply(in, reply)) {
    ReadValue(reply);
    step = answer.Next(reply.type, reply.format, reply.value);
    if (answer.Type() != reply.type || answer.Format() != reply.format) std::abort();
    switch (step) {
      case SelectionAnswer::Step::kWhole:
        if (!reply.value.empty()) std::abort();
        break;
      case SelectionAnswer::Step::kMore:
        if (reply.value.empty()) std::abort();
        expected.insert(expected.end(), reply.value.begin(), reply.value.end());
        break;
      case SelectionAnswer::Step::kTooLarge:
        if (expected.size() + reply.value.size() <= kLargest) std::abort();
        break;
    }
    if (answer.Bytes() != expected || answer.Bytes().size() > kLargest) std::abort();
  }
  return 0;
}
