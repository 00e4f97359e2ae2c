#pragma once
// The colour-services procedure of the host record: choose a colour with
// the colour picker, convert one, sample the colour under a screen point,
// or get a paint colour. Field table of the record the module fills
// (offsets on the 32-bit system; the record is 40 bytes here):
//
//    0  size of the record in bytes (at least the record's size)
//    4  selector: 0 choose, 1 convert, 2 sample, 3 paint colour
//    6  source space (selectors 0 and 1)
//    8  result space; -1: the colour's natural space, written back
//   10  out: 0
//   12  0          16  0
//   20  four 16-bit components holding 8-bit values (in and out)
//   28  0
//   32  selector 0: the prompt (a counted string) or null; selector 2: the
//       address of the screen point (vertical, horizontal; 16-bit each);
//       selector 3: 0 the foreground colour, 1 the background colour
//
// Spaces: 0 RGB, 1 HSB, 2 CMYK, 3 Lab, 4 greyscale, 5 HSL, 6 XYZ. Spaces 1
// and 5 both carry hue, saturation and lightness; CMYK and Lab are not
// served. XYZ components (0 to 4096 in the engine) are scaled to 0..255.
#include <cstdint>

#include "plugins/host/RecordLayout.h"

inline constexpr RecordField kColourServicesFields[] = {
    {"size", FieldKind::kLong, 0},           {"selector", FieldKind::kShort, 4},
    {"source space", FieldKind::kShort, 6},  {"result space", FieldKind::kShort, 8},
    {"zero out", FieldKind::kByte, 10},      {"reserved 12", FieldKind::kLong, 12},
    {"reserved 16", FieldKind::kLong, 16},   {"component 1", FieldKind::kShort, 20},
    {"component 2", FieldKind::kShort, 22},  {"component 3", FieldKind::kShort, 24},
    {"component 4", FieldKind::kShort, 26},  {"reserved 28", FieldKind::kLong, 28},
    {"selector data", FieldKind::kPointer, 32},
};
inline constexpr auto kColourServicesLayout = MakeRecordLayout(kColourServicesFields);

// No colour under the screen point.
constexpr int16_t kNoColourFound = -30903;

int16_t ColourServices(void* record);
void FillColourServicesProcedure();
