#pragma once
// The records of acquire modules. The '8BAM' modules get the acquire record
// (1448 bytes on the 32-bit system) for the whole start / continue / finish
// sequence; the older single-call scanners ('G8im', 'BWim') get the address
// of a pointer to a pixel block that they fill in. Each field table gives
// the 32-bit offsets; here pointer, procedure and handle fields are 8 bytes
// wide (RecordLayout.h). Acquire modules read the records through the same
// tables.
#include "plugins/host/RecordLayout.h"

inline constexpr RecordField kAcquireRecordFields[] = {
    {"reserved", FieldKind::kLong, 0},
    {"abort procedure", FieldKind::kPointer, 4},
    {"progress procedure", FieldKind::kPointer, 8},
    {"maximum data", FieldKind::kLong, 12},
    {"image mode", FieldKind::kShort, 16},
    {"height", FieldKind::kShort, 18},
    {"width", FieldKind::kShort, 20},
    {"depth", FieldKind::kShort, 22},
    {"planes", FieldKind::kShort, 24},
    {"padding", FieldKind::kShort, 26},
    {"horizontal resolution", FieldKind::kLong, 28},
    {"vertical resolution", FieldKind::kLong, 32},
    {"red table", FieldKind::kBytes, 36, 256},
    {"green table", FieldKind::kBytes, 292, 256},
    {"blue table", FieldKind::kBytes, 548, 256},
    {"data", FieldKind::kPointer, 804},
    {"top", FieldKind::kShort, 808},
    {"left", FieldKind::kShort, 810},
    {"bottom", FieldKind::kShort, 812},
    {"right", FieldKind::kShort, 814},
    {"first plane", FieldKind::kShort, 816},
    {"last plane", FieldKind::kShort, 818},
    {"column bytes", FieldKind::kShort, 820},
    {"padding", FieldKind::kShort, 822},
    {"row bytes", FieldKind::kLong, 824},
    {"plane bytes", FieldKind::kLong, 828},
    {"file name", FieldKind::kBytes, 832, 256},
    {"file reference", FieldKind::kShort, 1088},
    {"dirty", FieldKind::kByte, 1090},
    {"padding", FieldKind::kByte, 1091},
    {"host signature", FieldKind::kLong, 1092},
    {"host procedure", FieldKind::kPointer, 1096},
    {"host modes", FieldKind::kShort, 1100},
    {"reserved", FieldKind::kShort, 1102},
    {"plane map", FieldKind::kBytes, 1104, 32},
    {"can transpose", FieldKind::kByte, 1136},
    {"transpose", FieldKind::kByte, 1137},
    {"padding", FieldKind::kShort, 1138},
    {"duotone information", FieldKind::kPointer, 1140},
    {"free scratch bytes", FieldKind::kLong, 1144},
    {"space procedure", FieldKind::kPointer, 1148},
    {"reserved", FieldKind::kBytes, 1152, 40},
    {"platform data", FieldKind::kPointer, 1192},
    {"buffer suite", FieldKind::kPointer, 1196},
    {"pseudo-resource suite", FieldKind::kPointer, 1200},
    {"process event", FieldKind::kPointer, 1204},
    {"can read back", FieldKind::kByte, 1208},
    {"wants read back", FieldKind::kByte, 1209},
    {"cleared", FieldKind::kByte, 1210},
    {"can finalize", FieldKind::kByte, 1211},
    {"display pixels", FieldKind::kPointer, 1212},
    {"handle suite", FieldKind::kPointer, 1216},
    {"wants finalize", FieldKind::kByte, 1220},
    {"padding", FieldKind::kBytes, 1221, 3},
    {"colour services", FieldKind::kPointer, 1224},
    {"advance state", FieldKind::kPointer, 1228},
    {"image services", FieldKind::kPointer, 1232},
    {"tile height", FieldKind::kShort, 1236},
    {"tile width", FieldKind::kShort, 1238},
    {"tile top", FieldKind::kShort, 1240},
    {"tile left", FieldKind::kShort, 1242},
    {"property suite", FieldKind::kPointer, 1244},
    {"reserved", FieldKind::kBytes, 1248, 200},
};
inline constexpr auto kAcquireRecordLayout = MakeRecordLayout(kAcquireRecordFields);
static_assert(kAcquireRecordLayout.Consistent32());

// Field numbers of the table.
enum AcquireRecordField : uint8_t {
  kAcqReserved, kAcqAbort, kAcqProgress, kAcqMaxData, kAcqMode, kAcqHeight, kAcqWidth, kAcqDepth, kAcqPlanes,
  kAcqPadding26, kAcqHorizontalResolution, kAcqVerticalResolution, kAcqRedTable, kAcqGreenTable, kAcqBlueTable,
  kAcqData, kAcqTop, kAcqLeft, kAcqBottom, kAcqRight, kAcqFirstPlane, kAcqLastPlane, kAcqColumnBytes,
  kAcqPadding822, kAcqRowBytes, kAcqPlaneBytes, kAcqFileName, kAcqFileReference, kAcqDirty, kAcqPadding1091,
  kAcqHostSignature, kAcqHostProcedure, kAcqHostModes, kAcqReserved1102, kAcqPlaneMap, kAcqCanTranspose,
  kAcqTranspose, kAcqPadding1138, kAcqDuotoneInfo, kAcqFreeScratch, kAcqSpaceProcedure, kAcqReserved1152,
  kAcqPlatformData, kAcqBufferSuite, kAcqPseudoResourceSuite, kAcqProcessEvent, kAcqCanReadBack,
  kAcqWantsReadBack, kAcqCleared1210, kAcqCanFinalize, kAcqDisplayPixels, kAcqHandleSuite, kAcqWantsFinalize,
  kAcqPadding1221, kAcqColourServices, kAcqAdvanceState, kAcqImageServices, kAcqTileHeight, kAcqTileWidth,
  kAcqTileTop, kAcqTileLeft, kAcqPropertySuite, kAcqReserved1248,
};

// The selectors of an '8BAM' module.
enum : int16_t {
  kAcquireStart = 1,
  kAcquireContinue = 2,
  kAcquireFinish = 3,
  kAcquirePrepare = 4,
  kAcquireFinalize = 5,
};
// The one selector of the single-call kinds.
constexpr int16_t kScannerAcquire = 1;

// The pixel block a single-call scanner fills in: its data (a fixed block
// of the global allocator, which the host frees), row bytes and bounds; the
// grey scanner's block goes on with its resolutions and pixel size.
inline constexpr RecordField kScannerBlockFields[] = {
    {"data", FieldKind::kPointer, 0},
    {"row bytes", FieldKind::kShort, 4},
    {"top", FieldKind::kShort, 6},
    {"left", FieldKind::kShort, 8},
    {"bottom", FieldKind::kShort, 10},
    {"right", FieldKind::kShort, 12},
    {"reserved", FieldKind::kBytes, 14, 10},
    {"horizontal resolution", FieldKind::kLong, 24},
    {"vertical resolution", FieldKind::kLong, 28},
    {"reserved", FieldKind::kShort, 32},
    {"pixel size", FieldKind::kShort, 34},
};
inline constexpr auto kScannerBlockLayout = MakeRecordLayout(kScannerBlockFields);
static_assert(kScannerBlockLayout.Consistent32());

enum ScannerBlockField : uint8_t {
  kScanData, kScanRowBytes, kScanTop, kScanLeft, kScanBottom, kScanRight, kScanReserved14,
  kScanHorizontalResolution, kScanVerticalResolution, kScanReserved32, kScanPixelSize,
};
