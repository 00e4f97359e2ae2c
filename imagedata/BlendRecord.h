#pragma once
// Blend settings in their two forms: BlendRecord, as stored and streamed
// (opacity in percent), and BlendState, the engine's form (opacity 0..255).
#include <algorithm>
#include <concepts>
#include <cstdint>

#include "imagedata/BlendMode.h"
#include "toolbox/FourCharCode.h"

inline constexpr FourCharCode kBlendRecordSignature = FourCC("8RUZ");

// Twelve bytes on a stream, fields in this order.
struct BlendRecord {
  FourCharCode signature = kBlendRecordSignature;
  FourCharCode key = FourCC("norm");
  int16_t opacity = 100;            // percent, 0..100
  uint8_t protectTransparency = 0;  // 0 or 1
  uint8_t optionFlag = 0;           // 0 or 1: the mask passes through the edge curve
};

static_assert(sizeof(BlendRecord) == 12);

struct BlendState {
  BlendMode mode = kBlendNormal;
  uint8_t protectTransparency = 0;
  uint8_t optionFlag = 0;
  uint8_t opacity = 255;  // 255 is opaque
};

// Percent to engine: (255 p + 50) / 100, clamped to 0..255.
constexpr uint8_t OpacityPercentToEngine(int percent) {
  return uint8_t(std::clamp((percent * 255 + 50) / 100, 0, 255));
}
// Engine to percent: (100 o + 127) / 255.
constexpr int16_t OpacityEngineToPercent(uint8_t opacity) {
  return int16_t((opacity * 100 + 127) / 255);
}

// The mode of a record: 0 for a foreign signature or an unknown key.
int16_t BlendModeFromRecord(const BlendRecord& record);
bool IsKnownBlendRecord(const BlendRecord& record);
// Sets signature and key; a mode without a key (25, or any number outside the
// table) gets four blanks.
void BlendModeToRecord(BlendMode mode, BlendRecord& record);
void BlendStateToRecord(const BlendState& state, BlendRecord& record);
// The record's mode, limited to the modes of the list; with adjust the
// protect setting is made effective for the mode.
void BlendRecordToState(const BlendRecord& record, BlendState& state, const BlendMode* list,
                        bool adjust);
void DefaultBlendRecord(BlendRecord& record);

// Streams read and write in their own byte order.
template <class Reader>
concept BlendRecordReader = requires(Reader& r) {
  { r.ReadLong() } -> std::convertible_to<int32_t>;
  { r.ReadShort() } -> std::convertible_to<int16_t>;
  { r.ReadByte() } -> std::convertible_to<uint8_t>;
};

template <class Writer>
concept BlendRecordWriter = requires(Writer& w, int32_t l, int16_t s, uint8_t b) {
  w.WriteLong(l);
  w.WriteShort(s);
  w.WriteByte(b);
};

// With no reader, the default record. Out-of-range values are mapped, never
// reported: the opacity is clamped to 0..100, any non-zero protect byte reads
// as 1, and the option flag is 1 only when its byte is exactly 1.
template <BlendRecordReader Reader>
void ReadBlendRecord(BlendRecord& record, Reader* reader) {
  if (reader == nullptr) return DefaultBlendRecord(record);
  record.signature = FourCharCode(reader->ReadLong());
  record.key = FourCharCode(reader->ReadLong());
  record.opacity = std::clamp<int16_t>(int16_t(reader->ReadShort()), 0, 100);
  record.protectTransparency = reader->ReadByte() != 0 ? 1 : 0;
  record.optionFlag = reader->ReadByte() == 1 ? 1 : 0;
}

template <BlendRecordWriter Writer>
void WriteBlendRecord(const BlendRecord& record, Writer& writer) {
  writer.WriteLong(int32_t(record.signature));
  writer.WriteLong(int32_t(record.key));
  writer.WriteShort(record.opacity);
  writer.WriteByte(record.protectTransparency != 0 ? 1 : 0);
  writer.WriteByte(record.optionFlag != 0 ? 1 : 0);
}
