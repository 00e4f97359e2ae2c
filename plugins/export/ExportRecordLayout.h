/*
 * Describes the export record as a table of named fields with their kinds and offsets, from which
 * the layout used to size, clear and access the record is built. The enum gives each table row an
 * index, and the export code passes these indices to the record view's Get, Set and Bytes. Table
 * and enum must therefore change together, row for name. The offsets are a contract with the
 * modules, so fields cannot be moved or resized freely.
 */
#pragma once
// The parameter record of an export module run (1408 bytes on the 32-bit
// system). The host clears and fills it; the module pulls the image
// rectangle by rectangle by naming a rectangle and a range of planes, and
// may clear the dirty byte once it has kept the document somewhere.
// Rectangles are four 16-bit values (top, left, bottom, right).
#include "plugins/host/RecordLayout.h"

// Each row holds a name, a kind and the 32-bit offset; byte runs add their length. Padding is
// spelled out: the plane count at 24 ends at 26, and two bytes bring the next long to 28. The last
// row starts at 1212 and its 196 bytes end the record at 1408.
inline constexpr RecordField kExportRecordFields[] = {
    {"reserved", FieldKind::kLong, 0},
    {"abort procedure", FieldKind::kPointer, 4},
    {"progress procedure", FieldKind::kPointer, 8},
    {"maximum data", FieldKind::kLong, 12},
    {"image mode", FieldKind::kShort, 16},
    {"image height", FieldKind::kShort, 18},
    {"image width", FieldKind::kShort, 20},
    {"depth", FieldKind::kShort, 22},
    {"planes", FieldKind::kShort, 24},
    {"padding", FieldKind::kBytes, 26, 2},
    {"horizontal resolution", FieldKind::kLong, 28},
    {"vertical resolution", FieldKind::kLong, 32},
    {"red table", FieldKind::kBytes, 36, 256},
    {"green table", FieldKind::kBytes, 292, 256},
    {"blue table", FieldKind::kBytes, 548, 256},
    {"top", FieldKind::kShort, 804},
    {"left", FieldKind::kShort, 806},
    {"bottom", FieldKind::kShort, 808},
    {"right", FieldKind::kShort, 810},
    {"first plane", FieldKind::kShort, 812},
    {"last plane", FieldKind::kShort, 814},
    {"data", FieldKind::kPointer, 816},
    {"row bytes", FieldKind::kLong, 820},
    {"file name", FieldKind::kBytes, 824, 256},
    {"file reference", FieldKind::kShort, 1080},
    {"dirty", FieldKind::kByte, 1082},
    {"padding", FieldKind::kBytes, 1083, 1},
    {"selection top", FieldKind::kShort, 1084},
    {"selection left", FieldKind::kShort, 1086},
    {"selection bottom", FieldKind::kShort, 1088},
    {"selection right", FieldKind::kShort, 1090},
    {"host signature", FieldKind::kLong, 1092},
    {"host procedure", FieldKind::kPointer, 1096},
    {"handle", FieldKind::kPointer, 1100},
    {"target channel", FieldKind::kShort, 1104},
    {"reserved", FieldKind::kBytes, 1106, 42},
    {"platform data", FieldKind::kPointer, 1148},
    {"buffer suite", FieldKind::kPointer, 1152},
    {"pseudo-resource suite", FieldKind::kPointer, 1156},
    {"process-event procedure", FieldKind::kPointer, 1160},
    {"display-pixels procedure", FieldKind::kPointer, 1164},
    {"handle suite", FieldKind::kPointer, 1168},
    {"colour-services procedure", FieldKind::kPointer, 1172},
    {"get-property procedure", FieldKind::kPointer, 1176},
    {"advance-state procedure", FieldKind::kPointer, 1180},
    {"reserved", FieldKind::kBytes, 1184, 12},
    {"image-services suite", FieldKind::kPointer, 1196},
    {"tile height", FieldKind::kShort, 1200},
    {"tile width", FieldKind::kShort, 1202},
    {"tile origin vertical", FieldKind::kShort, 1204},
    {"tile origin horizontal", FieldKind::kShort, 1206},
    {"property suite", FieldKind::kPointer, 1208},
    {"reserved", FieldKind::kBytes, 1212, 196},
};

// Code that allocates or clears a record takes the size from here, so it follows the table.
inline constexpr auto kExportRecordLayout = MakeRecordLayout(kExportRecordFields);
// Checked at compile time, so an edit to the table must keep the 32-bit offsets consistent.
static_assert(kExportRecordLayout.Consistent32());

// The fields by name, in table order.
enum ExportRecordField : uint8_t {
  // An index is a row number, not an offset: kErImageMode is 4, the fifth row, whose offset is 16.
  // A row inserted without its name at the same place would shift all later fields.
  kErReserved, kErAbort, kErProgress, kErMaxData, kErImageMode, kErImageHeight, kErImageWidth, kErDepth,
  kErPlanes, kErPad26, kErHRes, kErVRes, kErRedTable, kErGreenTable, kErBlueTable,
  // The module writes the rectangle and plane range; the host answers in the data and row-bytes
  // fields.
  kErTop, kErLeft, kErBottom, kErRight, kErLoPlane, kErHiPlane, kErData, kErRowBytes,
  kErFileName, kErFileReference, kErDirty, kErPad1083, kErSelTop, kErSelLeft, kErSelBottom, kErSelRight,
  kErHostSignature, kErHostProcedure, kErHandle, kErTargetChannel, kErReserved1106,
  kErPlatformData, kErBufferSuite, kErPseudoResourceSuite, kErProcessEvent, kErDisplayPixels, kErHandleSuite,
  kErColourServices, kErGetProperty, kErAdvanceState, kErReserved1184, kErImageServices,
  kErTileHeight, kErTileWidth, kErTileV, kErTileH, kErPropertySuite, kErReserved1212, kExportRecordFieldCount
};
// Compares the counts only. Two names in swapped order would still pass, so the order has to be
// checked by eye.
static_assert(kExportRecordFieldCount == std::size(kExportRecordFields));
