#pragma once
// The layout of the records the host and its modules hand each other. The
// modules were designed for a 32-bit system; here every pointer, procedure
// and handle field is 8 bytes wide. Each record has one field table: its
// fields in order, each with its kind and its offset on the 32-bit system.
// The offsets used here follow from the table: walking the fields in order,
// each takes its width on this system and starts at the next multiple of
// that width (of 8 for pointers, 1 for byte runs). The 32-bit offsets are
// those the same walk gives with 4-byte pointers (a test holds every table
// to the records' documented 32-bit offsets).
//
// Fields are read and written one by one, little-endian, never by copying
// a structure.
#include <array>
#include <cstdint>
#include <cstring>

enum class FieldKind : uint8_t {
  kByte,     // 1 byte
  kShort,    // 2 bytes
  kLong,     // 4 bytes
  kPointer,  // 4 bytes on the 32-bit system, 8 here
  kBytes,    // a run of `count` bytes
};

struct RecordField {
  const char* name;
  FieldKind kind;
  uint16_t offset32;
  uint16_t count = 1;  // bytes of a kBytes field
};

constexpr uint16_t FieldWidth(const RecordField& field, bool wide) {
  switch (field.kind) {
    case FieldKind::kByte:
      return 1;
    case FieldKind::kShort:
      return 2;
    case FieldKind::kLong:
      return 4;
    case FieldKind::kPointer:
      return wide ? 8 : 4;
    case FieldKind::kBytes:
      return field.count;
  }
  return 0;
}

constexpr uint16_t FieldAlignment(const RecordField& field, bool wide) {
  return field.kind == FieldKind::kBytes ? 1 : FieldWidth(field, wide);
}

template <size_t N>
struct RecordLayout {
  std::array<RecordField, N> fields{};
  std::array<uint16_t, N> offsets{};  // on this system
  uint16_t size = 0;                  // on this system, up to the widest field's multiple

  constexpr uint16_t Offset(size_t field) const { return offsets[field]; }
  // Whether the table's 32-bit offsets are what the walk gives.
  constexpr bool Consistent32() const {
    uint32_t at = 0;
    for (const RecordField& field : fields) {
      const uint16_t align = FieldAlignment(field, false);
      at = (at + align - 1) / align * align;
      if (at != field.offset32) return false;
      at += FieldWidth(field, false);
    }
    return true;
  }
};

template <size_t N>
constexpr RecordLayout<N> MakeRecordLayout(const RecordField (&fields)[N]) {
  RecordLayout<N> layout;
  uint32_t at = 0, widest = 1;
  for (size_t i = 0; i < N; ++i) {
    layout.fields[i] = fields[i];
    const uint16_t align = FieldAlignment(fields[i], true);
    at = (at + align - 1) / align * align;
    layout.offsets[i] = uint16_t(at);
    at += FieldWidth(fields[i], true);
    if (align > widest) widest = align;
  }
  layout.size = uint16_t((at + widest - 1) / widest * widest);
  return layout;
}

// The address of a procedure as a record's pointer field holds it.
template <class Procedure>
uintptr_t AddressOf(Procedure* procedure) {
  return reinterpret_cast<uintptr_t>(procedure);
}

// Field access on a record in memory, by the layout's offsets.
namespace record_io {

inline uint64_t Load(const uint8_t* at, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | at[i];
  return v;
}
inline void Store(uint8_t* at, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = uint8_t(v >> (8 * i));
}

}  // namespace record_io

// A record of a layout at an address the module or the host gives.
template <size_t N>
class RecordView {
 public:
  RecordView(const RecordLayout<N>& layout, void* record) : layout_(layout), bytes_(static_cast<uint8_t*>(record)) {}

  int64_t Get(size_t field) const {
    const RecordField& f = layout_.fields[field];
    const uint8_t* at = bytes_ + layout_.Offset(field);
    switch (f.kind) {
      case FieldKind::kByte:
        return at[0];
      case FieldKind::kShort:
        return int16_t(record_io::Load(at, 2));
      case FieldKind::kLong:
        return int32_t(record_io::Load(at, 4));
      case FieldKind::kPointer:
        return int64_t(record_io::Load(at, 8));
      case FieldKind::kBytes:
        return 0;
    }
    return 0;
  }
  uintptr_t Address(size_t field) const { return uintptr_t(Get(field)); }
  template <class T>
  T* Pointer(size_t field) const {
    return reinterpret_cast<T*>(Address(field));
  }
  void Set(size_t field, int64_t value) const {
    const RecordField& f = layout_.fields[field];
    uint8_t* at = bytes_ + layout_.Offset(field);
    switch (f.kind) {
      case FieldKind::kByte:
        at[0] = uint8_t(value);
        break;
      case FieldKind::kShort:
        record_io::Store(at, uint64_t(value), 2);
        break;
      case FieldKind::kLong:
        record_io::Store(at, uint64_t(value), 4);
        break;
      case FieldKind::kPointer:
        record_io::Store(at, uint64_t(value), 8);
        break;
      case FieldKind::kBytes:
        break;
    }
  }
  uint8_t* Bytes(size_t field) const { return bytes_ + layout_.Offset(field); }

 private:
  const RecordLayout<N>& layout_;
  uint8_t* bytes_;
};
