/*
 * Describes the block of memory that the host and a format module pass back and forth, and numbers
 * the selectors that say what a call is for. The field table is the single source of the layout:
 * MakeRecordLayout turns it into the places used at run time, and the enumeration gives each row a
 * name for the record view's Get, Set, Bytes and Pointer. Table and enumeration have to change
 * together, because a field is found by its position alone.
 */
#pragma once
// The parameter record of format modules (1240 bytes on the 32-bit system):
// what the host and a format module hand each other for one selector. The
// field table gives each field its 32-bit offset; on this system pointer,
// procedure and handle fields are 8 bytes wide (RecordLayout.h). Format
// modules read the record through the same table.
#include "plugins/host/RecordLayout.h"

// A row is a name, a kind, the 32-bit offset and, for byte fields, a length. The rows leave no
// gaps: the red table at 64 with 256 bytes ends where the green one starts, at 320, and the last
// row ends at 1020 + 220 = 1240. Padding has rows of its own, such as the short at 54 that brings
// the resolution to 56.
inline constexpr RecordField kFormatRecordFields[] = {
    {"reserved", FieldKind::kLong, 0},
    {"abort procedure", FieldKind::kPointer, 4},
    {"progress procedure", FieldKind::kPointer, 8},
    {"maximum data", FieldKind::kLong, 12},
    {"minimum data bytes", FieldKind::kLong, 16},
    {"maximum data bytes", FieldKind::kLong, 20},
    {"minimum resource bytes", FieldKind::kLong, 24},
    {"maximum resource bytes", FieldKind::kLong, 28},
    {"data file", FieldKind::kPointer, 32},
    {"resource module", FieldKind::kLong, 36},
    {"file specification", FieldKind::kPointer, 40},
    {"image mode", FieldKind::kShort, 44},
    {"height", FieldKind::kShort, 46},
    {"width", FieldKind::kShort, 48},
    {"depth", FieldKind::kShort, 50},
    {"planes", FieldKind::kShort, 52},
    {"padding", FieldKind::kShort, 54},
    {"horizontal resolution", FieldKind::kLong, 56},
    {"vertical resolution", FieldKind::kLong, 60},
    {"red table", FieldKind::kBytes, 64, 256},
    {"green table", FieldKind::kBytes, 320, 256},
    {"blue table", FieldKind::kBytes, 576, 256},
    {"data", FieldKind::kPointer, 832},
    {"top", FieldKind::kShort, 836},
    {"left", FieldKind::kShort, 838},
    {"bottom", FieldKind::kShort, 840},
    {"right", FieldKind::kShort, 842},
    {"first plane", FieldKind::kShort, 844},
    {"last plane", FieldKind::kShort, 846},
    {"column bytes", FieldKind::kShort, 848},
    {"padding", FieldKind::kShort, 850},
    {"row bytes", FieldKind::kLong, 852},
    {"plane bytes", FieldKind::kLong, 856},
    {"plane map", FieldKind::kBytes, 860, 32},
    {"can transpose", FieldKind::kByte, 892},
    {"transpose", FieldKind::kByte, 893},
    {"padding", FieldKind::kShort, 894},
    {"host signature", FieldKind::kLong, 896},
    {"host procedure", FieldKind::kPointer, 900},
    {"host modes", FieldKind::kShort, 904},
    {"padding", FieldKind::kShort, 906},
    {"revert handle", FieldKind::kPointer, 908},
    {"new handle", FieldKind::kPointer, 912},
    {"dispose handle", FieldKind::kPointer, 916},
    {"image resources", FieldKind::kPointer, 920},
    {"image resource size", FieldKind::kLong, 924},
    {"reserved", FieldKind::kBytes, 928, 40},
    {"platform data", FieldKind::kPointer, 968},
    {"buffer suite", FieldKind::kPointer, 972},
    {"pseudo-resource suite", FieldKind::kPointer, 976},
    {"process event", FieldKind::kPointer, 980},
    {"display pixels", FieldKind::kPointer, 984},
    {"handle suite", FieldKind::kPointer, 988},
    {"file type", FieldKind::kLong, 992},
    {"colour services", FieldKind::kPointer, 996},
    {"advance state", FieldKind::kPointer, 1000},
    {"property suite", FieldKind::kPointer, 1004},
    {"image services", FieldKind::kPointer, 1008},
    {"tile height", FieldKind::kShort, 1012},
    {"tile width", FieldKind::kShort, 1014},
    {"tile top", FieldKind::kShort, 1016},
    {"tile left", FieldKind::kShort, 1018},
    {"reserved", FieldKind::kBytes, 1020, 220},
};
inline constexpr auto kFormatRecordLayout = MakeRecordLayout(kFormatRecordFields);
// Stops the build when the table fails the layout's 32-bit check, so a changed row has to keep the
// offsets consistent.
static_assert(kFormatRecordLayout.Consistent32());

// Field numbers of the table.
enum FormatRecordField : uint8_t {
  // The order must match the rows of the table: kFmtDataFile is 8, and row 8, counted from 0, is
  // the data file at offset 32. A row added in the middle needs its name at the same place, or the
  // later names would reach the wrong fields.
  kFmtReserved, kFmtAbort, kFmtProgress, kFmtMaxData, kFmtMinDataBytes, kFmtMaxDataBytes,
  kFmtMinResourceBytes, kFmtMaxResourceBytes, kFmtDataFile, kFmtResourceModule, kFmtFileSpec,
  kFmtMode, kFmtHeight, kFmtWidth, kFmtDepth, kFmtPlanes, kFmtPadding54, kFmtHorizontalResolution,
  kFmtVerticalResolution, kFmtRedTable, kFmtGreenTable, kFmtBlueTable, kFmtData, kFmtTop, kFmtLeft,
  kFmtBottom, kFmtRight, kFmtFirstPlane, kFmtLastPlane, kFmtColumnBytes, kFmtPadding850, kFmtRowBytes,
  kFmtPlaneBytes, kFmtPlaneMap, kFmtCanTranspose, kFmtTranspose, kFmtPadding894, kFmtHostSignature,
  kFmtHostProcedure, kFmtHostModes, kFmtPadding906, kFmtRevertHandle, kFmtNewHandle, kFmtDisposeHandle,
  kFmtImageResources, kFmtImageResourceSize, kFmtReserved928, kFmtPlatformData, kFmtBufferSuite,
  kFmtPseudoResourceSuite, kFmtProcessEvent, kFmtDisplayPixels, kFmtHandleSuite, kFmtFileType,
  kFmtColourServices, kFmtAdvanceState, kFmtPropertySuite, kFmtImageServices, kFmtTileHeight,
  kFmtTileWidth, kFmtTileTop, kFmtTileLeft, kFmtReserved1020,
};

// The selectors of a format module: read 1..4, options 5..8, estimate 9..12,
// write 13..16 (prepare, start, continue, finish), the content test 17.
enum : int16_t {
  // FormatPlugInCall adds 0 to 3 to a base, so the bases have to stay at least four apart: 13 + 2
  // = 15 continues a write. The content test is sent by itself and has no steps.
  kFormatReadBase = 1,
  kFormatOptionsBase = 5,
  kFormatEstimateBase = 9,
  kFormatWriteBase = 13,
  kFormatContentTest = 17,
};
// The file specification the host keeps after the record: 264 bytes.
constexpr uint16_t kFormatFileSpecSize = 264;
