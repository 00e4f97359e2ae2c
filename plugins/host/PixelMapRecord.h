#pragma once
// The pixel maps modules hand the host to show (their previews), and the
// display-pixels procedure of the host record. Field tables (offsets on the
// 32-bit system; pointers are 8 bytes here):
//
// Pixel map: 0 version (0 or 1; 0: the fields from 40 on are absent),
//   4 bounds (top, left, bottom, right), 20 image mode (16-bit), 24 column
//   bytes, 28 row bytes, 32 plane bytes, 36 address of the first sample,
//   40 matte description, 44 first mask description, 48 and 52 the
//   transparency grid's horizontal and vertical offsets.
// Mask description: 0 next description, 4 address of the first mask sample,
//   8 column bytes, 12 row bytes, 16 kind.
#include <cstdint>
#include <vector>

#include "imagedata/DisplayPixelMap.h"
#include "platform/gdi/Gdi.h"
#include "plugins/host/RecordLayout.h"

inline constexpr RecordField kPixelMapFields[] = {
    {"version", FieldKind::kLong, 0},       {"top", FieldKind::kLong, 4},
    {"left", FieldKind::kLong, 8},          {"bottom", FieldKind::kLong, 12},
    {"right", FieldKind::kLong, 16},        {"image mode", FieldKind::kShort, 20},
    {"column bytes", FieldKind::kLong, 24}, {"row bytes", FieldKind::kLong, 28},
    {"plane bytes", FieldKind::kLong, 32},  {"first sample", FieldKind::kPointer, 36},
    {"matte", FieldKind::kPointer, 40},     {"masks", FieldKind::kPointer, 44},
    {"grid column", FieldKind::kLong, 48},  {"grid row", FieldKind::kLong, 52},
};
inline constexpr auto kPixelMapLayout = MakeRecordLayout(kPixelMapFields);

inline constexpr RecordField kMaskDescriptionFields[] = {
    {"next", FieldKind::kPointer, 0},      {"first sample", FieldKind::kPointer, 4},
    {"column bytes", FieldKind::kLong, 8}, {"row bytes", FieldKind::kLong, 12},
    {"kind", FieldKind::kLong, 16},
};
inline constexpr auto kMaskDescriptionLayout = MakeRecordLayout(kMaskDescriptionFields);

// The longest chain of mask descriptions taken from a module; a longer (or
// endless) chain refuses the request.
constexpr int kLongestMaskChain = 64;

// A module's pixel map as the display pipeline takes it; the descriptions
// live in `masks`. False when a chain is too long.
bool ReadModulePixelMap(const void* record, DisplayPixelMap& map, std::vector<PixelMaskDescription>& masks);

// The display-pixels procedure of the host record: 0 when drawn, the host
// error code when refused or failed.
int16_t DisplayModulePixels(const void* pixelMap, const int32_t* sourceRect, int32_t row, int32_t column, HDC dc);
// Its address for the host record.
void FillDisplayPixelsProcedure();
