#pragma once
// The host procedure of the host record: (16-bit selector, parameter
// record). For most selectors the record's first field is the value in and
// out; it is pointer-wide, like the second field. Numbers are read from its
// low 32 bits and written over all of it. Field tables (offsets on the
// 32-bit system):
//
//   parameter record: 0 value, 4 word 1
//   display request of selector 10: 0 pixel map, 4 top, 8 left, 12 bottom,
//     16 right, 20 destination row, 24 destination column, 28 device context
//   display request of selector 19: 0 top, 4 left, 8 bottom, 12 right,
//     16 destination row, 20 destination column, 24 pixel map, 28 device
//     context
//   file reply of selector 11 (the parameter record itself): 0 chosen,
//     4 file type, 8 volume (16-bit), 12 folder id, 16 path length, 17 the
//     path and a zero (at most 255 bytes; a longer path is refused)
//   point of selectors 12 and 13: 0 vertical, 4 horizontal (16.16)
//   sampling records of selectors 15 and 16: the arguments of the
//     resampling suite's 1-D and 2-D interpolation, in order
//   query record of selector 20: 0 signature, 4 key, 8 value, 12 result
//   sample record of selector 22: 0 screen point (vertical, horizontal;
//     16-bit each), 4 image mode, 8 show the cursor, 9 found, 10 colour
//     (3 bytes), 13 zero
//
// Selector 0 asks whether a selector is answered; 1 answers a challenge
// with the host's keyed mix of its four bytes, so that a module can tell it
// runs in this host.
#include <cstdint>

#include "color/ColorValue.h"
#include "plugins/host/RecordLayout.h"
#include "toolbox/ShortRect.h"

inline constexpr RecordField kHostParameterFields[] = {
    {"value", FieldKind::kPointer, 0},
    {"word 1", FieldKind::kPointer, 4},
};
inline constexpr auto kHostParameterLayout = MakeRecordLayout(kHostParameterFields);

inline constexpr RecordField kDisplayRequestFields[] = {
    {"pixel map", FieldKind::kPointer, 0},
    {"top", FieldKind::kLong, 4},
    {"left", FieldKind::kLong, 8},
    {"bottom", FieldKind::kLong, 12},
    {"right", FieldKind::kLong, 16},
    {"destination row", FieldKind::kLong, 20},
    {"destination column", FieldKind::kLong, 24},
    {"device context", FieldKind::kPointer, 28},
};
inline constexpr auto kDisplayRequestLayout = MakeRecordLayout(kDisplayRequestFields);

inline constexpr RecordField kDisplayRequestRectFirstFields[] = {
    {"top", FieldKind::kLong, 0},
    {"left", FieldKind::kLong, 4},
    {"bottom", FieldKind::kLong, 8},
    {"right", FieldKind::kLong, 12},
    {"destination row", FieldKind::kLong, 16},
    {"destination column", FieldKind::kLong, 20},
    {"pixel map", FieldKind::kPointer, 24},
    {"device context", FieldKind::kPointer, 28},
};
inline constexpr auto kDisplayRequestRectFirstLayout = MakeRecordLayout(kDisplayRequestRectFirstFields);

inline constexpr RecordField kFileReplyFields[] = {
    {"chosen", FieldKind::kByte, 0},     {"file type", FieldKind::kLong, 4},    {"volume", FieldKind::kShort, 8},
    {"folder id", FieldKind::kLong, 12}, {"path length", FieldKind::kByte, 16}, {"path", FieldKind::kBytes, 17, 256},
};
inline constexpr auto kFileReplyLayout = MakeRecordLayout(kFileReplyFields);

inline constexpr RecordField kNudgePointFields[] = {
    {"vertical", FieldKind::kLong, 0},
    {"horizontal", FieldKind::kLong, 4},
};
inline constexpr auto kNudgePointLayout = MakeRecordLayout(kNudgePointFields);

inline constexpr RecordField kSampling1DFields[] = {
    {"positions", FieldKind::kPointer, 0},        {"source", FieldKind::kPointer, 4},
    {"destination", FieldKind::kPointer, 8},      {"rows", FieldKind::kShort, 12},
    {"columns", FieldKind::kShort, 14},           {"source row step", FieldKind::kLong, 16},
    {"source sample step", FieldKind::kLong, 20}, {"destination stride", FieldKind::kLong, 24},
    {"destination step", FieldKind::kLong, 28},   {"low bound", FieldKind::kShort, 32},
    {"high bound", FieldKind::kShort, 34},        {"interpolate", FieldKind::kShort, 36},
};
inline constexpr auto kSampling1DLayout = MakeRecordLayout(kSampling1DFields);

inline constexpr RecordField kSampling2DFields[] = {
    {"positions", FieldKind::kPointer, 0},      {"source", FieldKind::kPointer, 4},
    {"destination", FieldKind::kPointer, 8},    {"rows", FieldKind::kShort, 12},
    {"columns", FieldKind::kShort, 14},         {"source step h", FieldKind::kLong, 16},
    {"source step v", FieldKind::kLong, 20},    {"destination stride", FieldKind::kLong, 24},
    {"destination step", FieldKind::kLong, 28}, {"low h", FieldKind::kShort, 32},
    {"high h", FieldKind::kShort, 34},          {"low v", FieldKind::kShort, 36},
    {"high v", FieldKind::kShort, 38},          {"interpolate", FieldKind::kShort, 40},
};
inline constexpr auto kSampling2DLayout = MakeRecordLayout(kSampling2DFields);

inline constexpr RecordField kQueryRecordFields[] = {
    {"signature", FieldKind::kLong, 0},
    {"key", FieldKind::kLong, 4},
    {"value", FieldKind::kPointer, 8},
    {"result", FieldKind::kLong, 12},
};
inline constexpr auto kQueryRecordLayout = MakeRecordLayout(kQueryRecordFields);

inline constexpr RecordField kSampleRecordFields[] = {
    {"vertical", FieldKind::kShort, 0},   {"horizontal", FieldKind::kShort, 2}, {"image mode", FieldKind::kLong, 4},
    {"show cursor", FieldKind::kByte, 8}, {"found", FieldKind::kByte, 9},       {"colour", FieldKind::kBytes, 10, 3},
    {"zero", FieldKind::kByte, 13},
};
inline constexpr auto kSampleRecordLayout = MakeRecordLayout(kSampleRecordFields);

// The eyedropper cursor shown over a found colour.
constexpr int16_t kSampleCursor = 1017;

void HostProcedure(int16_t selector, void* parameters);
// The colour under a screen point of a document image window's content, as
// the eyedropper samples it (with the eyedropper cursor when asked); false
// when there is none. Failures pass on.
bool SampleColourUnderScreenPoint(ShortPoint screen, bool showCursor, TColorValue& colour);
// The host's answer to a challenge of selector 1.
uint32_t HostChallengeAnswer(uint32_t challenge);
// Its address for the host record.
void FillHostProcedure();
