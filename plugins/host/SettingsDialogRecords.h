#pragma once
// The records of the settings dialog the host shows for a filter module
// during its parameters call (the module calls the program's exported
// HostSettingsDialog with a dialog record): numbers with sliders, numbers
// alone and choices, a live preview of part of the picture that the
// module renders, OK and Cancel. Field tables (offsets on the 32-bit
// system; pointers are 8 bytes here):
//
// Dialog: 0 version (1), 4 title (zero-terminated text), 8 field count
//   (16-bit, 1 to 8), 12 address of the first field record (the records
//   follow each other), 16 preview procedure (null: no preview), 20 the
//   module's context, handed to the preview procedure.
// Field: 0 kind (16-bit: 0 number with slider, 1 number, 2 choice),
//   4 label, 8 unit after the number (may be null), 12 minimum,
//   16 maximum (a choice: the last index), 20 value (in: shown first; out:
//   chosen on OK), 24 a choice's names, each ended by a line feed.
// Preview: 0 address of the values (32-bit, one a field, as the dialog
//   shows them), 4 area to render (top, left, bottom, right, in the filter
//   record's coordinates), 20 planes (16-bit), 24 where to put the samples
//   (interleaved, planes samples a pixel), 28 row bytes, 32 read procedure,
//   36 the host's own word.
//
// Preview procedure: (context, preview record) -> 16-bit error; 0 when the
// area was rendered. Read procedure: (preview record, address of a
// rectangle (four 32-bit values top, left, bottom, right), data, row
// bytes) -> 16-bit error: the picture's samples over the rectangle, every
// plane, interleaved; where the rectangle leaves the picture, the nearest
// edge pixels.
#include <cstdint>

#include "plugins/host/RecordLayout.h"

inline constexpr RecordField kSettingsDialogFields[] = {
    {"version", FieldKind::kLong, 0},          {"title", FieldKind::kPointer, 4},
    {"field count", FieldKind::kShort, 8},     {"padding", FieldKind::kBytes, 10, 2},
    {"fields", FieldKind::kPointer, 12},       {"preview procedure", FieldKind::kPointer, 16},
    {"context", FieldKind::kPointer, 20},
};
inline constexpr auto kSettingsDialogLayout = MakeRecordLayout(kSettingsDialogFields);
static_assert(kSettingsDialogLayout.Consistent32());
enum SettingsDialogField : uint8_t {
  kSdVersion, kSdTitle, kSdFieldCount, kSdPad10, kSdFields, kSdPreview, kSdContext
};

inline constexpr RecordField kSettingsFieldFields[] = {
    {"kind", FieldKind::kShort, 0},     {"padding", FieldKind::kBytes, 2, 2}, {"label", FieldKind::kPointer, 4},
    {"unit", FieldKind::kPointer, 8},   {"minimum", FieldKind::kLong, 12},    {"maximum", FieldKind::kLong, 16},
    {"value", FieldKind::kLong, 20},    {"choices", FieldKind::kPointer, 24},
};
inline constexpr auto kSettingsFieldLayout = MakeRecordLayout(kSettingsFieldFields);
static_assert(kSettingsFieldLayout.Consistent32());
enum SettingsFieldField : uint8_t { kSfKind, kSfPad2, kSfLabel, kSfUnit, kSfMinimum, kSfMaximum, kSfValue, kSfChoices };

inline constexpr RecordField kSettingsPreviewFields[] = {
    {"values", FieldKind::kPointer, 0},  {"top", FieldKind::kLong, 4},          {"left", FieldKind::kLong, 8},
    {"bottom", FieldKind::kLong, 12},    {"right", FieldKind::kLong, 16},       {"planes", FieldKind::kShort, 20},
    {"padding", FieldKind::kBytes, 22, 2}, {"data", FieldKind::kPointer, 24},   {"row bytes", FieldKind::kLong, 28},
    {"read procedure", FieldKind::kPointer, 32}, {"host word", FieldKind::kPointer, 36},
};
inline constexpr auto kSettingsPreviewLayout = MakeRecordLayout(kSettingsPreviewFields);
static_assert(kSettingsPreviewLayout.Consistent32());
enum SettingsPreviewField : uint8_t {
  kSpValues, kSpTop, kSpLeft, kSpBottom, kSpRight, kSpPlanes, kSpPad22, kSpData, kSpRowBytes, kSpRead, kSpHostWord
};

enum SettingsFieldKind : int16_t { kSettingsSlider = 0, kSettingsNumber = 1, kSettingsChoice = 2 };

constexpr int32_t kSettingsDialogVersion = 1;
constexpr int kMostSettingsFields = 8;

using SettingsPreviewProcedure = int16_t (*)(void* context, void* preview);
using SettingsReadProcedure = int16_t (*)(void* preview, const int32_t* rect, uint8_t* data, int32_t rowBytes);

// The answers of HostSettingsDialog: 0 after OK (the values written back),
// -128 after Cancel, -30100 for a dialog record it cannot show or outside a
// filter's parameters call.
constexpr int16_t kSettingsDialogCancelled = -128;
