#pragma once
// The image-services suite of the host record (version 1, two procedures):
// a module resamples 8-bit samples at 16.16 positions with the engine's
// interpolation. Field tables (offsets on the 32-bit system):
//
//   plane record: 0 address of the sample at (top, left), 4 top, 6 left,
//     8 bottom, 10 right (16-bit), 12 row bytes, 16 column bytes
//   area: top, left, bottom, right (16-bit)
//
// 1-D: one position per pixel of the area, row after row; the pixel at
// (v, h) takes source row v at that horizontal position (between the
// source's left and right). Rows the source lacks are left alone.
// 2-D: two positions per pixel (vertical, then horizontal); the area must
// lie inside the destination. Positions outside the source leave their
// pixel as it was.
#include <cstdint>

#include "plugins/host/RecordLayout.h"

inline constexpr RecordField kImagePlaneFields[] = {
    {"first sample", FieldKind::kPointer, 0}, {"top", FieldKind::kShort, 4},
    {"left", FieldKind::kShort, 6},           {"bottom", FieldKind::kShort, 8},
    {"right", FieldKind::kShort, 10},         {"row bytes", FieldKind::kLong, 12},
    {"column bytes", FieldKind::kLong, 16},
};
inline constexpr auto kImagePlaneLayout = MakeRecordLayout(kImagePlaneFields);

inline constexpr RecordField kServiceAreaFields[] = {
    {"top", FieldKind::kShort, 0},
    {"left", FieldKind::kShort, 2},
    {"bottom", FieldKind::kShort, 4},
    {"right", FieldKind::kShort, 6},
};
inline constexpr auto kServiceAreaLayout = MakeRecordLayout(kServiceAreaFields);

// An area outside the destination, or a request the host does not serve.
constexpr int16_t kRequestNotSupported = -30900;

namespace image_services {
// (source record, destination record, area, positions, method) -> error
using Interpolate = int16_t (*)(const void* source, const void* destination, const void* area,
                                const int32_t* positions, int16_t method);
}  // namespace image_services

void FillImageServicesSuite();
