// The module kit's C headers against the host's own field tables: every
// field of every record a module and the host hand each other sits at the
// offset and has the width the host reads and writes, and each record has
// the host's size, so that the kit and the host cannot drift apart.
#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>

#include "lumicrafter/Lumicrafter.h"
#include "plugins/acquire/AcquireRecord.h"
#include "plugins/export/ExportRecordLayout.h"
#include "plugins/extensions/ExtensionModule.h"
#include "plugins/filters/FilterRecordLayout.h"
#include "plugins/format/FormatRecord.h"
#include "plugins/host/ColorServices.h"
#include "plugins/host/HostProcedure.h"
#include "plugins/host/HostRecord.h"
#include "plugins/host/HostSuites.h"
#include "plugins/host/ImageServicesSuite.h"
#include "plugins/host/PixelMapRecord.h"
#include "plugins/host/PropertySuite.h"
#include "plugins/host/RunCallbacks.h"
#include "plugins/host/SettingsDialogRecords.h"

namespace {

// Checks that C structs and constants shared with plug-in modules agree with the host's own
// descriptions. For the flat records, KIT_FIELD asks the compiler where a member lies and how wide
// it is, and Matches walks those answers and the host's table in step, stopping at the first
// difference. The extension suites record holds an array of suites, so its offsets are summed by
// hand and compared one by one. The last test compares the kit's constants with the host's
// constants or with fixed numbers. The tests share no variables, so their order does not matter.
struct KitField {
  // Bytes from the start of the record to the member, with whatever alignment gap or packing the
  // kit's header gives in this build.
  size_t offset;
  // Bytes the member itself takes, without the gap that may follow it. For an array member this is
  // the whole array, not one element.
  size_t size;
};
// The null pointer is not followed: sizeof does not evaluate its operand and needs the expression
// for its type alone. A member that is renamed or removed in the kit's header makes this fail to
// compile, so such a change shows up before a test runs. The member must be an ordinary data
// member, because neither offsetof nor sizeof can be applied to a bit-field.
#define KIT_FIELD(Record, member) \
  KitField { offsetof(Record, member), sizeof(static_cast<Record*>(nullptr)->member) }

// The kit's fields, in the table's order, against the table: the first
// fields of the table when the kit names fewer (a suite's unused slots).
template <class Record, size_t N>
::testing::AssertionResult Matches(const RecordLayout<N>& layout, std::initializer_list<KitField> fields,
                                   bool whole = true) {
  // The count has to be settled first, because the loop indexes the table by the list's position
  // and a list longer than N would read past its end. With whole set, a shorter list fails too,
  // since otherwise a member left off the end would go unnoticed. With whole false, 7 fields
  // against a table of 9 go on to the loop, while 10 against 9 are refused either way.
  if (fields.size() > N || (whole && fields.size() != N))
    return ::testing::AssertionFailure() << fields.size() << " fields in the kit, " << N << " in the table";
  // Index of the table entry that belongs to the current list item. It starts at 0 with the list
  // and moves on once per item, so the check above is what keeps it below N.
  size_t i = 0;
  // Pairing is by position alone. Member names are not compared, so a list has to follow the
  // table's order: two members swapped in the list fail at the first of them, even when the struct
  // itself is right.
  for (const KitField& field : fields) {
    // The expected width is asked of the table entry rather than written here, so a field that
    // changes its type in the host's table changes the expectation with it. It is kept in a
    // variable because the comparison and the message both need it.
    const size_t width = FieldWidth(layout.fields[i], true);
    // Offset and width are both needed. A member that shrinks from 4 bytes to 2 before a 4-byte
    // aligned neighbour leaves the neighbour's offset as it was, and its own width gives it away.
    // The message writes each side as offset+width, so "kit 24+2, host 24+4" means the place
    // agrees and the width does not. Returning at the first difference keeps the report to the
    // cause, because one wrong width often shifts the fields behind it.
    if (field.offset != layout.Offset(i) || field.size != width)
      return ::testing::AssertionFailure()
             << "field " << i << " (" << layout.fields[i].name << "): kit " << field.offset << "+" << field.size
             << ", host " << layout.Offset(i) << "+" << width;
    // Moved on after the comparison, so that the index and the name in the failure message are
    // those of the entry just compared.
    ++i;
  }
  // Offsets cannot show padding after the last member, so the size is compared as well. A struct
  // of an 8-byte pointer and a 2-byte integer ends its last member at byte 10 but, with 8-byte
  // alignment, has a size of 16. A partial match skips this, because a struct that names fewer
  // slots than the table is expected to be shorter than it.
  if (whole && sizeof(Record) != layout.size)
    return ::testing::AssertionFailure() << "size: kit " << sizeof(Record) << ", host " << layout.size;
  // Reached when no compared field differs. An empty list with whole false also arrives here,
  // having compared nothing, so a partial match proves as much as its list names.
  return ::testing::AssertionSuccess();
}

// EXPECT_TRUE lets the test go on after a failure, so one run reports each record that has drifted
// and not just the first. The record's name streamed behind a check labels its failure. Matches
// takes the record type explicitly, for its size, and deduces N from the table, so a table that
// gains an entry fails its check until the kit's struct and the list here gain one too.
TEST(ModuleKitTest, RecordsLieAsTheHostLaysThemOut) {
  // The list has 101 members, so the host's table must have 101 entries. Pad and reserved members
  // are listed like the others, because the table gives them entries of their own and a whole
  // match counts them. A number inside a member name such as pad58 is not read by the test; the
  // offset comes from the compiler. When a field is added to the record, its line belongs here at
  // the place where the table has it, not at the end.
  EXPECT_TRUE(Matches<LumiFilterRecord>(kFilterRecordLayout, {KIT_FIELD(LumiFilterRecord, reserved0),
                                                              KIT_FIELD(LumiFilterRecord, abortProcedure),
                                                              KIT_FIELD(LumiFilterRecord, progressProcedure),
                                                              KIT_FIELD(LumiFilterRecord, parameters),
                                                              KIT_FIELD(LumiFilterRecord, imageHeight),
                                                              KIT_FIELD(LumiFilterRecord, imageWidth),
                                                              KIT_FIELD(LumiFilterRecord, planes),
                                                              KIT_FIELD(LumiFilterRecord, filterTop),
                                                              KIT_FIELD(LumiFilterRecord, filterLeft),
                                                              KIT_FIELD(LumiFilterRecord, filterBottom),
                                                              KIT_FIELD(LumiFilterRecord, filterRight),
                                                              KIT_FIELD(LumiFilterRecord, backgroundColour),
                                                              KIT_FIELD(LumiFilterRecord, foregroundColour),
                                                              KIT_FIELD(LumiFilterRecord, pad58),
                                                              KIT_FIELD(LumiFilterRecord, maximumSpace),
                                                              KIT_FIELD(LumiFilterRecord, bufferSpace),
                                                              KIT_FIELD(LumiFilterRecord, inputTop),
                                                              KIT_FIELD(LumiFilterRecord, inputLeft),
                                                              KIT_FIELD(LumiFilterRecord, inputBottom),
                                                              KIT_FIELD(LumiFilterRecord, inputRight),
                                                              KIT_FIELD(LumiFilterRecord, firstInputPlane),
                                                              KIT_FIELD(LumiFilterRecord, lastInputPlane),
                                                              KIT_FIELD(LumiFilterRecord, outputTop),
                                                              KIT_FIELD(LumiFilterRecord, outputLeft),
                                                              KIT_FIELD(LumiFilterRecord, outputBottom),
                                                              KIT_FIELD(LumiFilterRecord, outputRight),
                                                              KIT_FIELD(LumiFilterRecord, firstOutputPlane),
                                                              KIT_FIELD(LumiFilterRecord, lastOutputPlane),
                                                              KIT_FIELD(LumiFilterRecord, inputData),
                                                              KIT_FIELD(LumiFilterRecord, inputRowBytes),
                                                              KIT_FIELD(LumiFilterRecord, outputData),
                                                              KIT_FIELD(LumiFilterRecord, outputRowBytes),
                                                              KIT_FIELD(LumiFilterRecord, floating),
                                                              KIT_FIELD(LumiFilterRecord, hasMask),
                                                              KIT_FIELD(LumiFilterRecord, automaticMask),
                                                              KIT_FIELD(LumiFilterRecord, pad127),
                                                              KIT_FIELD(LumiFilterRecord, maskTop),
                                                              KIT_FIELD(LumiFilterRecord, maskLeft),
                                                              KIT_FIELD(LumiFilterRecord, maskBottom),
                                                              KIT_FIELD(LumiFilterRecord, maskRight),
                                                              KIT_FIELD(LumiFilterRecord, maskData),
                                                              KIT_FIELD(LumiFilterRecord, maskRowBytes),
                                                              KIT_FIELD(LumiFilterRecord, backgroundFill),
                                                              KIT_FIELD(LumiFilterRecord, foregroundFill),
                                                              KIT_FIELD(LumiFilterRecord, hostSignature),
                                                              KIT_FIELD(LumiFilterRecord, hostProcedure),
                                                              KIT_FIELD(LumiFilterRecord, imageMode),
                                                              KIT_FIELD(LumiFilterRecord, pad170),
                                                              KIT_FIELD(LumiFilterRecord, horizontalResolution),
                                                              KIT_FIELD(LumiFilterRecord, verticalResolution),
                                                              KIT_FIELD(LumiFilterRecord, floatVertical),
                                                              KIT_FIELD(LumiFilterRecord, floatHorizontal),
                                                              KIT_FIELD(LumiFilterRecord, wholeHeight),
                                                              KIT_FIELD(LumiFilterRecord, wholeWidth),
                                                              KIT_FIELD(LumiFilterRecord, monitor),
                                                              KIT_FIELD(LumiFilterRecord, platformData),
                                                              KIT_FIELD(LumiFilterRecord, bufferSuite),
                                                              KIT_FIELD(LumiFilterRecord, pseudoResourceSuite),
                                                              KIT_FIELD(LumiFilterRecord, processEventProcedure),
                                                              KIT_FIELD(LumiFilterRecord, displayPixelsProcedure),
                                                              KIT_FIELD(LumiFilterRecord, handleSuite),
                                                              KIT_FIELD(LumiFilterRecord, supportsDummyPlanes),
                                                              KIT_FIELD(LumiFilterRecord, supportsAlternateLayouts),
                                                              KIT_FIELD(LumiFilterRecord, wantedLayout),
                                                              KIT_FIELD(LumiFilterRecord, filterCase),
                                                              KIT_FIELD(LumiFilterRecord, dummyPlaneValue),
                                                              KIT_FIELD(LumiFilterRecord, reserved288),
                                                              KIT_FIELD(LumiFilterRecord, advanceStateProcedure),
                                                              KIT_FIELD(LumiFilterRecord, supportsAbsolutePlanes),
                                                              KIT_FIELD(LumiFilterRecord, wantsAbsolutePlanes),
                                                              KIT_FIELD(LumiFilterRecord, pad306),
                                                              KIT_FIELD(LumiFilterRecord, getPropertyProcedure),
                                                              KIT_FIELD(LumiFilterRecord, cannotUndo),
                                                              KIT_FIELD(LumiFilterRecord, supportsPadding),
                                                              KIT_FIELD(LumiFilterRecord, inputPadding),
                                                              KIT_FIELD(LumiFilterRecord, outputPadding),
                                                              KIT_FIELD(LumiFilterRecord, maskPadding),
                                                              KIT_FIELD(LumiFilterRecord, samplingSupport),
                                                              KIT_FIELD(LumiFilterRecord, pad329),
                                                              KIT_FIELD(LumiFilterRecord, inputRate),
                                                              KIT_FIELD(LumiFilterRecord, maskRate),
                                                              KIT_FIELD(LumiFilterRecord, colourServicesProcedure),
                                                              KIT_FIELD(LumiFilterRecord, inputPlaneCounts),
                                                              KIT_FIELD(LumiFilterRecord, outputPlaneCounts),
                                                              KIT_FIELD(LumiFilterRecord, absolutePlaneCounts),
                                                              KIT_FIELD(LumiFilterRecord, inputDummiesBefore),
                                                              KIT_FIELD(LumiFilterRecord, inputDummiesAfter),
                                                              KIT_FIELD(LumiFilterRecord, outputDummiesBefore),
                                                              KIT_FIELD(LumiFilterRecord, outputDummiesAfter),
                                                              KIT_FIELD(LumiFilterRecord, pad390),
                                                              KIT_FIELD(LumiFilterRecord, inputColumnBytes),
                                                              KIT_FIELD(LumiFilterRecord, inputPlaneBytes),
                                                              KIT_FIELD(LumiFilterRecord, outputColumnBytes),
                                                              KIT_FIELD(LumiFilterRecord, outputPlaneBytes),
                                                              KIT_FIELD(LumiFilterRecord, imageServicesSuite),
                                                              KIT_FIELD(LumiFilterRecord, propertySuite),
                                                              KIT_FIELD(LumiFilterRecord, inputTiles),
                                                              KIT_FIELD(LumiFilterRecord, absoluteTiles),
                                                              KIT_FIELD(LumiFilterRecord, outputTiles),
                                                              KIT_FIELD(LumiFilterRecord, maskTiles),
                                                              KIT_FIELD(LumiFilterRecord, reserved456)}))
      << "LumiFilterRecord";
  // 53 members. The order differs from the filter record in ways that are easy to miss when
  // copying lines: here the maximum data and the image mode come before the height, and the
  // rectangle comes before the planes, the data pointer and the row bytes. The three colour tables
  // and the file name are compared as single members, each with its full width against one table
  // entry.
  EXPECT_TRUE(Matches<LumiExportRecord>(kExportRecordLayout, {KIT_FIELD(LumiExportRecord, reserved0),
                                                              KIT_FIELD(LumiExportRecord, abortProcedure),
                                                              KIT_FIELD(LumiExportRecord, progressProcedure),
                                                              KIT_FIELD(LumiExportRecord, maximumData),
                                                              KIT_FIELD(LumiExportRecord, imageMode),
                                                              KIT_FIELD(LumiExportRecord, imageHeight),
                                                              KIT_FIELD(LumiExportRecord, imageWidth),
                                                              KIT_FIELD(LumiExportRecord, depth),
                                                              KIT_FIELD(LumiExportRecord, planes),
                                                              KIT_FIELD(LumiExportRecord, pad38),
                                                              KIT_FIELD(LumiExportRecord, horizontalResolution),
                                                              KIT_FIELD(LumiExportRecord, verticalResolution),
                                                              KIT_FIELD(LumiExportRecord, redTable),
                                                              KIT_FIELD(LumiExportRecord, greenTable),
                                                              KIT_FIELD(LumiExportRecord, blueTable),
                                                              KIT_FIELD(LumiExportRecord, top),
                                                              KIT_FIELD(LumiExportRecord, left),
                                                              KIT_FIELD(LumiExportRecord, bottom),
                                                              KIT_FIELD(LumiExportRecord, right),
                                                              KIT_FIELD(LumiExportRecord, firstPlane),
                                                              KIT_FIELD(LumiExportRecord, lastPlane),
                                                              KIT_FIELD(LumiExportRecord, data),
                                                              KIT_FIELD(LumiExportRecord, rowBytes),
                                                              KIT_FIELD(LumiExportRecord, fileName),
                                                              KIT_FIELD(LumiExportRecord, fileReference),
                                                              KIT_FIELD(LumiExportRecord, dirty),
                                                              KIT_FIELD(LumiExportRecord, pad1103),
                                                              KIT_FIELD(LumiExportRecord, selectionTop),
                                                              KIT_FIELD(LumiExportRecord, selectionLeft),
                                                              KIT_FIELD(LumiExportRecord, selectionBottom),
                                                              KIT_FIELD(LumiExportRecord, selectionRight),
                                                              KIT_FIELD(LumiExportRecord, hostSignature),
                                                              KIT_FIELD(LumiExportRecord, hostProcedure),
                                                              KIT_FIELD(LumiExportRecord, handle),
                                                              KIT_FIELD(LumiExportRecord, targetChannel),
                                                              KIT_FIELD(LumiExportRecord, reserved1138),
                                                              KIT_FIELD(LumiExportRecord, platformData),
                                                              KIT_FIELD(LumiExportRecord, bufferSuite),
                                                              KIT_FIELD(LumiExportRecord, pseudoResourceSuite),
                                                              KIT_FIELD(LumiExportRecord, processEventProcedure),
                                                              KIT_FIELD(LumiExportRecord, displayPixelsProcedure),
                                                              KIT_FIELD(LumiExportRecord, handleSuite),
                                                              KIT_FIELD(LumiExportRecord, colourServicesProcedure),
                                                              KIT_FIELD(LumiExportRecord, getPropertyProcedure),
                                                              KIT_FIELD(LumiExportRecord, advanceStateProcedure),
                                                              KIT_FIELD(LumiExportRecord, reserved1256),
                                                              KIT_FIELD(LumiExportRecord, imageServicesSuite),
                                                              KIT_FIELD(LumiExportRecord, tileHeight),
                                                              KIT_FIELD(LumiExportRecord, tileWidth),
                                                              KIT_FIELD(LumiExportRecord, tileOriginVertical),
                                                              KIT_FIELD(LumiExportRecord, tileOriginHorizontal),
                                                              KIT_FIELD(LumiExportRecord, propertySuite),
                                                              KIT_FIELD(LumiExportRecord, reserved1296)}))
      << "LumiExportRecord";
  // 63 members. It opens with the same ten names as the export record apart from height and width,
  // but then parts from it: the data pointer stands before the rectangle here and after the planes
  // there. The column, row and plane byte counts come in that order with a pad behind the first. A
  // list copied from the export record would therefore fail at the first member behind the colour
  // tables.
  EXPECT_TRUE(Matches<LumiAcquireRecord>(kAcquireRecordLayout, {KIT_FIELD(LumiAcquireRecord, reserved0),
                                                                KIT_FIELD(LumiAcquireRecord, abortProcedure),
                                                                KIT_FIELD(LumiAcquireRecord, progressProcedure),
                                                                KIT_FIELD(LumiAcquireRecord, maximumData),
                                                                KIT_FIELD(LumiAcquireRecord, imageMode),
                                                                KIT_FIELD(LumiAcquireRecord, height),
                                                                KIT_FIELD(LumiAcquireRecord, width),
                                                                KIT_FIELD(LumiAcquireRecord, depth),
                                                                KIT_FIELD(LumiAcquireRecord, planes),
                                                                KIT_FIELD(LumiAcquireRecord, pad38),
                                                                KIT_FIELD(LumiAcquireRecord, horizontalResolution),
                                                                KIT_FIELD(LumiAcquireRecord, verticalResolution),
                                                                KIT_FIELD(LumiAcquireRecord, redTable),
                                                                KIT_FIELD(LumiAcquireRecord, greenTable),
                                                                KIT_FIELD(LumiAcquireRecord, blueTable),
                                                                KIT_FIELD(LumiAcquireRecord, data),
                                                                KIT_FIELD(LumiAcquireRecord, top),
                                                                KIT_FIELD(LumiAcquireRecord, left),
                                                                KIT_FIELD(LumiAcquireRecord, bottom),
                                                                KIT_FIELD(LumiAcquireRecord, right),
                                                                KIT_FIELD(LumiAcquireRecord, firstPlane),
                                                                KIT_FIELD(LumiAcquireRecord, lastPlane),
                                                                KIT_FIELD(LumiAcquireRecord, columnBytes),
                                                                KIT_FIELD(LumiAcquireRecord, pad838),
                                                                KIT_FIELD(LumiAcquireRecord, rowBytes),
                                                                KIT_FIELD(LumiAcquireRecord, planeBytes),
                                                                KIT_FIELD(LumiAcquireRecord, fileName),
                                                                KIT_FIELD(LumiAcquireRecord, fileReference),
                                                                KIT_FIELD(LumiAcquireRecord, dirty),
                                                                KIT_FIELD(LumiAcquireRecord, pad1107),
                                                                KIT_FIELD(LumiAcquireRecord, hostSignature),
                                                                KIT_FIELD(LumiAcquireRecord, hostProcedure),
                                                                KIT_FIELD(LumiAcquireRecord, hostModes),
                                                                KIT_FIELD(LumiAcquireRecord, reserved1122),
                                                                KIT_FIELD(LumiAcquireRecord, planeMap),
                                                                KIT_FIELD(LumiAcquireRecord, canTranspose),
                                                                KIT_FIELD(LumiAcquireRecord, transpose),
                                                                KIT_FIELD(LumiAcquireRecord, pad1158),
                                                                KIT_FIELD(LumiAcquireRecord, duotoneInformation),
                                                                KIT_FIELD(LumiAcquireRecord, freeScratchBytes),
                                                                KIT_FIELD(LumiAcquireRecord, spaceProcedure),
                                                                KIT_FIELD(LumiAcquireRecord, reserved1184),
                                                                KIT_FIELD(LumiAcquireRecord, platformData),
                                                                KIT_FIELD(LumiAcquireRecord, bufferSuite),
                                                                KIT_FIELD(LumiAcquireRecord, pseudoResourceSuite),
                                                                KIT_FIELD(LumiAcquireRecord, processEvent),
                                                                KIT_FIELD(LumiAcquireRecord, canReadBack),
                                                                KIT_FIELD(LumiAcquireRecord, wantsReadBack),
                                                                KIT_FIELD(LumiAcquireRecord, cleared),
                                                                KIT_FIELD(LumiAcquireRecord, canFinalize),
                                                                KIT_FIELD(LumiAcquireRecord, displayPixels),
                                                                KIT_FIELD(LumiAcquireRecord, handleSuite),
                                                                KIT_FIELD(LumiAcquireRecord, wantsFinalize),
                                                                KIT_FIELD(LumiAcquireRecord, pad1281),
                                                                KIT_FIELD(LumiAcquireRecord, colourServices),
                                                                KIT_FIELD(LumiAcquireRecord, advanceState),
                                                                KIT_FIELD(LumiAcquireRecord, imageServices),
                                                                KIT_FIELD(LumiAcquireRecord, tileHeight),
                                                                KIT_FIELD(LumiAcquireRecord, tileWidth),
                                                                KIT_FIELD(LumiAcquireRecord, tileTop),
                                                                KIT_FIELD(LumiAcquireRecord, tileLeft),
                                                                KIT_FIELD(LumiAcquireRecord, propertySuite),
                                                                KIT_FIELD(LumiAcquireRecord, reserved1328)}))
      << "LumiAcquireRecord";
  // Eleven members against a table of its own, apart from the acquire record's. The two reserved
  // members sit in the middle of the block, one before the resolutions and one after them, and
  // have to keep their widths: a narrower one could pull the members behind it forward.
  EXPECT_TRUE(Matches<LumiScannerBlock>(
      kScannerBlockLayout,
      {KIT_FIELD(LumiScannerBlock, data), KIT_FIELD(LumiScannerBlock, rowBytes), KIT_FIELD(LumiScannerBlock, top),
       KIT_FIELD(LumiScannerBlock, left), KIT_FIELD(LumiScannerBlock, bottom), KIT_FIELD(LumiScannerBlock, right),
       KIT_FIELD(LumiScannerBlock, reserved18), KIT_FIELD(LumiScannerBlock, horizontalResolution),
       KIT_FIELD(LumiScannerBlock, verticalResolution), KIT_FIELD(LumiScannerBlock, reserved36),
       KIT_FIELD(LumiScannerBlock, pixelSize)}))
      << "LumiScannerBlock";
  // 63 members, the same count as the acquire record, so the count check could not tell the two
  // lists apart; the offsets and widths do. The file limits come in ahead of the image mode, which
  // moves the shared members further down. Near the end the property suite stands before the image
  // services and the tile sizes, whereas in the acquire record it follows them.
  EXPECT_TRUE(Matches<LumiFormatRecord>(kFormatRecordLayout, {KIT_FIELD(LumiFormatRecord, reserved0),
                                                              KIT_FIELD(LumiFormatRecord, abortProcedure),
                                                              KIT_FIELD(LumiFormatRecord, progressProcedure),
                                                              KIT_FIELD(LumiFormatRecord, maximumData),
                                                              KIT_FIELD(LumiFormatRecord, minimumDataBytes),
                                                              KIT_FIELD(LumiFormatRecord, maximumDataBytes),
                                                              KIT_FIELD(LumiFormatRecord, minimumResourceBytes),
                                                              KIT_FIELD(LumiFormatRecord, maximumResourceBytes),
                                                              KIT_FIELD(LumiFormatRecord, dataFile),
                                                              KIT_FIELD(LumiFormatRecord, resourceModule),
                                                              KIT_FIELD(LumiFormatRecord, fileSpecification),
                                                              KIT_FIELD(LumiFormatRecord, imageMode),
                                                              KIT_FIELD(LumiFormatRecord, height),
                                                              KIT_FIELD(LumiFormatRecord, width),
                                                              KIT_FIELD(LumiFormatRecord, depth),
                                                              KIT_FIELD(LumiFormatRecord, planes),
                                                              KIT_FIELD(LumiFormatRecord, pad82),
                                                              KIT_FIELD(LumiFormatRecord, horizontalResolution),
                                                              KIT_FIELD(LumiFormatRecord, verticalResolution),
                                                              KIT_FIELD(LumiFormatRecord, redTable),
                                                              KIT_FIELD(LumiFormatRecord, greenTable),
                                                              KIT_FIELD(LumiFormatRecord, blueTable),
                                                              KIT_FIELD(LumiFormatRecord, data),
                                                              KIT_FIELD(LumiFormatRecord, top),
                                                              KIT_FIELD(LumiFormatRecord, left),
                                                              KIT_FIELD(LumiFormatRecord, bottom),
                                                              KIT_FIELD(LumiFormatRecord, right),
                                                              KIT_FIELD(LumiFormatRecord, firstPlane),
                                                              KIT_FIELD(LumiFormatRecord, lastPlane),
                                                              KIT_FIELD(LumiFormatRecord, columnBytes),
                                                              KIT_FIELD(LumiFormatRecord, pad886),
                                                              KIT_FIELD(LumiFormatRecord, rowBytes),
                                                              KIT_FIELD(LumiFormatRecord, planeBytes),
                                                              KIT_FIELD(LumiFormatRecord, planeMap),
                                                              KIT_FIELD(LumiFormatRecord, canTranspose),
                                                              KIT_FIELD(LumiFormatRecord, transpose),
                                                              KIT_FIELD(LumiFormatRecord, pad930),
                                                              KIT_FIELD(LumiFormatRecord, hostSignature),
                                                              KIT_FIELD(LumiFormatRecord, hostProcedure),
                                                              KIT_FIELD(LumiFormatRecord, hostModes),
                                                              KIT_FIELD(LumiFormatRecord, pad946),
                                                              KIT_FIELD(LumiFormatRecord, revertHandle),
                                                              KIT_FIELD(LumiFormatRecord, newHandle),
                                                              KIT_FIELD(LumiFormatRecord, disposeHandle),
                                                              KIT_FIELD(LumiFormatRecord, imageResources),
                                                              KIT_FIELD(LumiFormatRecord, imageResourceSize),
                                                              KIT_FIELD(LumiFormatRecord, reserved988),
                                                              KIT_FIELD(LumiFormatRecord, platformData),
                                                              KIT_FIELD(LumiFormatRecord, bufferSuite),
                                                              KIT_FIELD(LumiFormatRecord, pseudoResourceSuite),
                                                              KIT_FIELD(LumiFormatRecord, processEvent),
                                                              KIT_FIELD(LumiFormatRecord, displayPixels),
                                                              KIT_FIELD(LumiFormatRecord, handleSuite),
                                                              KIT_FIELD(LumiFormatRecord, fileType),
                                                              KIT_FIELD(LumiFormatRecord, colourServices),
                                                              KIT_FIELD(LumiFormatRecord, advanceState),
                                                              KIT_FIELD(LumiFormatRecord, propertySuite),
                                                              KIT_FIELD(LumiFormatRecord, imageServices),
                                                              KIT_FIELD(LumiFormatRecord, tileHeight),
                                                              KIT_FIELD(LumiFormatRecord, tileWidth),
                                                              KIT_FIELD(LumiFormatRecord, tileTop),
                                                              KIT_FIELD(LumiFormatRecord, tileLeft),
                                                              KIT_FIELD(LumiFormatRecord, reserved1128)}))
      << "LumiFormatRecord";
  // Seven members, among them the pointer-like title, fields, preview and context and the small
  // counts between them. The pad after the field count is a named member with its own table entry,
  // so its width is compared and not left to the compiler's alignment.
  EXPECT_TRUE(Matches<LumiSettingsDialog>(
      kSettingsDialogLayout, {KIT_FIELD(LumiSettingsDialog, version), KIT_FIELD(LumiSettingsDialog, title),
                              KIT_FIELD(LumiSettingsDialog, fieldCount), KIT_FIELD(LumiSettingsDialog, pad18),
                              KIT_FIELD(LumiSettingsDialog, fields), KIT_FIELD(LumiSettingsDialog, preview),
                              KIT_FIELD(LumiSettingsDialog, context)}))
      << "LumiSettingsDialog";
  // Eight members. The size check has special weight for a record that can stand in an array,
  // because sizeof is then the step from one element to the next: being 8 bytes too long would put
  // element 1 off by 8 and element 2 off by 16, though the offsets inside one element were right.
  EXPECT_TRUE(Matches<LumiSettingsField>(
      kSettingsFieldLayout,
      {KIT_FIELD(LumiSettingsField, kind), KIT_FIELD(LumiSettingsField, pad2), KIT_FIELD(LumiSettingsField, label),
       KIT_FIELD(LumiSettingsField, unit), KIT_FIELD(LumiSettingsField, minimum), KIT_FIELD(LumiSettingsField, maximum),
       KIT_FIELD(LumiSettingsField, value), KIT_FIELD(LumiSettingsField, choices)}))
      << "LumiSettingsField";
  // Eleven members. The rectangle and the plane count are followed by a named pad before the data
  // pointer. The read member and the host word close the record, and a change in the width of
  // either would show in its own comparison or in the final size.
  EXPECT_TRUE(Matches<LumiSettingsPreview>(
      kSettingsPreviewLayout, {KIT_FIELD(LumiSettingsPreview, values), KIT_FIELD(LumiSettingsPreview, top),
                               KIT_FIELD(LumiSettingsPreview, left), KIT_FIELD(LumiSettingsPreview, bottom),
                               KIT_FIELD(LumiSettingsPreview, right), KIT_FIELD(LumiSettingsPreview, planes),
                               KIT_FIELD(LumiSettingsPreview, pad26), KIT_FIELD(LumiSettingsPreview, data),
                               KIT_FIELD(LumiSettingsPreview, rowBytes), KIT_FIELD(LumiSettingsPreview, read),
                               KIT_FIELD(LumiSettingsPreview, hostWord)}))
      << "LumiSettingsPreview";
  // Fourteen members and no named pad. If alignment leaves a gap between two of them, it shows as
  // a jump in the next offset, and the table has to have the same jump. With 8-byte alignment, for
  // example, a pointer behind a member that ends at byte 36 goes to byte 40.
  EXPECT_TRUE(Matches<LumiPixelMap>(
      kPixelMapLayout,
      {KIT_FIELD(LumiPixelMap, version), KIT_FIELD(LumiPixelMap, top), KIT_FIELD(LumiPixelMap, left),
       KIT_FIELD(LumiPixelMap, bottom), KIT_FIELD(LumiPixelMap, right), KIT_FIELD(LumiPixelMap, imageMode),
       KIT_FIELD(LumiPixelMap, columnBytes), KIT_FIELD(LumiPixelMap, rowBytes), KIT_FIELD(LumiPixelMap, planeBytes),
       KIT_FIELD(LumiPixelMap, firstSample), KIT_FIELD(LumiPixelMap, matte), KIT_FIELD(LumiPixelMap, masks),
       KIT_FIELD(LumiPixelMap, gridColumn), KIT_FIELD(LumiPixelMap, gridRow)}))
      << "LumiPixelMap";
  // Five members, with the kind last. Where the last member is narrower than the record's
  // alignment, the record ends in padding that belongs to no member, and the size comparison is
  // the part of the check that covers it.
  EXPECT_TRUE(Matches<LumiMaskDescription>(
      kMaskDescriptionLayout, {KIT_FIELD(LumiMaskDescription, next), KIT_FIELD(LumiMaskDescription, firstSample),
                               KIT_FIELD(LumiMaskDescription, columnBytes), KIT_FIELD(LumiMaskDescription, rowBytes),
                               KIT_FIELD(LumiMaskDescription, kind)}))
      << "LumiMaskDescription";
  // Five members. There is no named pad here, so the offset of the window depends on the width of
  // the kind and on the window's own alignment; the table must come to the same place.
  EXPECT_TRUE(Matches<LumiEventRecord>(
      kEventRecordLayout,
      {KIT_FIELD(LumiEventRecord, kind), KIT_FIELD(LumiEventRecord, window), KIT_FIELD(LumiEventRecord, message),
       KIT_FIELD(LumiEventRecord, firstParameter), KIT_FIELD(LumiEventRecord, secondParameter)}))
      << "LumiEventRecord";
  // Thirteen members. The four components are separate members in the kit and take an entry each
  // in the table. Folding them into one array would leave the bytes alone but give ten members
  // against thirteen entries, and the check would fail on the count.
  EXPECT_TRUE(Matches<LumiColourServicesRecord>(
      kColourServicesLayout,
      {KIT_FIELD(LumiColourServicesRecord, size), KIT_FIELD(LumiColourServicesRecord, selector),
       KIT_FIELD(LumiColourServicesRecord, sourceSpace), KIT_FIELD(LumiColourServicesRecord, resultSpace),
       KIT_FIELD(LumiColourServicesRecord, zeroOut), KIT_FIELD(LumiColourServicesRecord, reserved12),
       KIT_FIELD(LumiColourServicesRecord, reserved16), KIT_FIELD(LumiColourServicesRecord, component1),
       KIT_FIELD(LumiColourServicesRecord, component2), KIT_FIELD(LumiColourServicesRecord, component3),
       KIT_FIELD(LumiColourServicesRecord, component4), KIT_FIELD(LumiColourServicesRecord, reserved28),
       KIT_FIELD(LumiColourServicesRecord, selectorData)}))
      << "LumiColourServicesRecord";
  // Seven members. The row bytes stand before the column bytes, the reverse of the pixel map and
  // the mask description above. Where both have the same width, just the offsets can tell a swap
  // of the two.
  EXPECT_TRUE(Matches<LumiImagePlane>(
      kImagePlaneLayout,
      {KIT_FIELD(LumiImagePlane, firstSample), KIT_FIELD(LumiImagePlane, top), KIT_FIELD(LumiImagePlane, left),
       KIT_FIELD(LumiImagePlane, bottom), KIT_FIELD(LumiImagePlane, right), KIT_FIELD(LumiImagePlane, rowBytes),
       KIT_FIELD(LumiImagePlane, columnBytes)}))
      << "LumiImagePlane";
  // Four members in the order top, left, bottom, right. If they share one width, a struct that
  // began with left would still have the right size and the right widths; it is the offset of top,
  // no longer 0, that would fail.
  EXPECT_TRUE(Matches<LumiServiceArea>(kServiceAreaLayout,
                                       {KIT_FIELD(LumiServiceArea, top), KIT_FIELD(LumiServiceArea, left),
                                        KIT_FIELD(LumiServiceArea, bottom), KIT_FIELD(LumiServiceArea, right)}))
      << "LumiServiceArea";
  // Two members are the whole record. The second is listed although its name says little, because
  // the host's table has an entry for it and the record's size depends on it.
  EXPECT_TRUE(Matches<LumiHostParameters>(kHostParameterLayout,
                                          {KIT_FIELD(LumiHostParameters, value), KIT_FIELD(LumiHostParameters, word1)}))
      << "LumiHostParameters";
  // Four members, the result last. A module that took the value for wider than the host does would
  // look for the result in the wrong place, and the width and offset comparisons catch that from
  // both sides.
  EXPECT_TRUE(Matches<LumiQueryRecord>(kQueryRecordLayout,
                                       {KIT_FIELD(LumiQueryRecord, signature), KIT_FIELD(LumiQueryRecord, key),
                                        KIT_FIELD(LumiQueryRecord, value), KIT_FIELD(LumiQueryRecord, result)}))
      << "LumiQueryRecord";
}

// Five different suite structs are held against one table, so the table describes slots and not
// particular procedures: two header entries, version and count, and then procedure slots. The test
// therefore proves where a member lies, not which procedure the host puts there. The same name can
// have different slots: lock is entry 6 of the handle suite but entry 3 of the buffer suite.
TEST(ModuleKitTest, SuitesHoldTheirProceduresInTheHostsSlots) {
  // The one suite matched whole. Two header members and seven procedures make nine, so the shared
  // table must have exactly nine entries and the size of this struct. A host suite with a tenth
  // slot would fail here first and ask for a decision about the kit.
  EXPECT_TRUE(Matches<LumiHandleSuite>(
      kHostSuiteLayout,
      {KIT_FIELD(LumiHandleSuite, version), KIT_FIELD(LumiHandleSuite, count), KIT_FIELD(LumiHandleSuite, newHandle),
       KIT_FIELD(LumiHandleSuite, disposeHandle), KIT_FIELD(LumiHandleSuite, getSize),
       KIT_FIELD(LumiHandleSuite, setSize), KIT_FIELD(LumiHandleSuite, lock), KIT_FIELD(LumiHandleSuite, unlock),
       KIT_FIELD(LumiHandleSuite, recoverSpace)}));
  // Two header members and five procedures, so 7 of the 9 entries are compared. The last argument
  // allows the two slots left over and drops the size check, which this shorter struct could not
  // pass.
  EXPECT_TRUE(Matches<LumiBufferSuite>(
      kHostSuiteLayout,
      {KIT_FIELD(LumiBufferSuite, version), KIT_FIELD(LumiBufferSuite, count), KIT_FIELD(LumiBufferSuite, allocate),
       KIT_FIELD(LumiBufferSuite, lock), KIT_FIELD(LumiBufferSuite, unlock), KIT_FIELD(LumiBufferSuite, free),
       KIT_FIELD(LumiBufferSuite, space)},
      false));
  // Six members, two of the header and four procedures, leaving three slots of the table unnamed.
  // The partial match still compares those six strictly, so an extra member slipped in between two
  // procedures fails.
  EXPECT_TRUE(Matches<LumiPseudoResourceSuite>(
      kHostSuiteLayout,
      {KIT_FIELD(LumiPseudoResourceSuite, version), KIT_FIELD(LumiPseudoResourceSuite, count),
       KIT_FIELD(LumiPseudoResourceSuite, countResources), KIT_FIELD(LumiPseudoResourceSuite, getResource),
       KIT_FIELD(LumiPseudoResourceSuite, deleteResource), KIT_FIELD(LumiPseudoResourceSuite, addResource)},
      false));
  // Two procedures behind the header, entries 2 and 3 of the table. The getter has to stay ahead
  // of the setter: swapping them in the struct alone would give the getter the offset of entry 3
  // where entry 2 is expected.
  EXPECT_TRUE(
      Matches<LumiPropertySuite>(kHostSuiteLayout,
                                 {KIT_FIELD(LumiPropertySuite, version), KIT_FIELD(LumiPropertySuite, count),
                                  KIT_FIELD(LumiPropertySuite, getProperty), KIT_FIELD(LumiPropertySuite, setProperty)},
                                 false));
  // Also four members, so five slots of the nine stay unnamed. The one- and two-dimensional
  // interpolators take entries 2 and 3, the same slots that the property suite uses for its getter
  // and setter.
  EXPECT_TRUE(Matches<LumiImageServicesSuite>(
      kHostSuiteLayout,
      {KIT_FIELD(LumiImageServicesSuite, version), KIT_FIELD(LumiImageServicesSuite, count),
       KIT_FIELD(LumiImageServicesSuite, interpolate1D), KIT_FIELD(LumiImageServicesSuite, interpolate2D)},
      false));
  // The suites the host hands out hold what the kit's prototypes say.
  EXPECT_EQ(HandleSuite().Version(), 1);
  // The versions are written as plain numbers and differ from suite to suite: 1, 2 and 3. A host
  // that raises one has to be matched by hand here, which is the moment to see whether the kit's
  // prototypes for that suite still hold.
  EXPECT_EQ(BufferSuite().Version(), 2);
  // Read from the object the host hands out, not from the layout table, which knows where the
  // version lies but not its value.
  EXPECT_EQ(PseudoResourceSuite().Version(), 3);
}

// The kit nests an array of suite structs, while the host's table is flat: two entries for the
// header and then four for each suite. The five suites checked here reach entry 5 + 4 * 4 = 21,
// which makes 22 entries read in all. The record does not go through Matches, whose list would
// need one item per table entry; the offsets are built up from the array, the element and the
// member.
TEST(ModuleKitTest, ExtensionSuitesRecordLiesAsTheHostWritesIt) {
  // Catches what the offsets below cannot: padding at the end, or a different number of suites in
  // the kit's array. A sixth suite would leave the first five in place and change just this size.
  EXPECT_EQ(sizeof(LumiExtensionSuites), kExtensionSuitesLayout.size);
  // Entry 0 of the table. The member belongs to the layout whatever value it holds, since the
  // count and the suites lie behind it.
  EXPECT_EQ(offsetof(LumiExtensionSuites, zero), kExtensionSuitesLayout.Offset(0));
  // Entry 1, the last before the suites begin. From here on the entry number has to be computed
  // from the suite's index.
  EXPECT_EQ(offsetof(LumiExtensionSuites, count), kExtensionSuitesLayout.Offset(1));
  // The bound is the number of suites checked and is written out, not taken from the array. If the
  // record grows, the size check above fails and this number has to be raised as well, or the new
  // suite's members go uncompared.
  for (size_t i = 0; i < 5; ++i) {
    // The four checks below have the same text for each suite, so a failure message without the
    // index would not say which suite is out of place. The trace adds i to it.
    SCOPED_TRACE(i);
    // Start of the array, plus i whole suites, plus the member's place in its suite. The table
    // index skips the two header entries and four entries per earlier suite: suite 0 gives entry
    // 2, suite 1 entry 6, suite 4 entry 18. Multiplying by sizeof brings in padding at the end of
    // a suite, so an error in the stride shows from suite 1 on and grows with i, while an error
    // inside a suite shows from suite 0.
    EXPECT_EQ(
        offsetof(LumiExtensionSuites, suites) + i * sizeof(LumiEngineSuite) + offsetof(LumiEngineSuite, identifier),
        kExtensionSuitesLayout.Offset(2 + 4 * i));
    // Second entry of the suite's group of four, so suite 2 reads entry 3 + 8 = 11.
    EXPECT_EQ(offsetof(LumiExtensionSuites, suites) + i * sizeof(LumiEngineSuite) + offsetof(LumiEngineSuite, version),
              kExtensionSuitesLayout.Offset(3 + 4 * i));
    // Third entry of the group; suite 3 reads entry 4 + 12 = 16.
    EXPECT_EQ(offsetof(LumiExtensionSuites, suites) + i * sizeof(LumiEngineSuite) + offsetof(LumiEngineSuite, cells),
              kExtensionSuitesLayout.Offset(4 + 4 * i));
    // Last entry of the group. For suite 0 it is entry 5, directly before suite 1's identifier at
    // 6; for suite 4 it is entry 21, the highest this test reads. If the table gets a further
    // field per suite, the factor 4 has to change in these four checks together, with a fifth
    // check for the field.
    EXPECT_EQ(
        offsetof(LumiExtensionSuites, suites) + i * sizeof(LumiEngineSuite) + offsetof(LumiEngineSuite, firstCell),
        kExtensionSuitesLayout.Offset(5 + 4 * i));
  }
}

// The numbers a module reads from the kit are the host's.
TEST(ModuleKitTest, SelectorsAndCodesAreTheHosts) {
  // The cast turns the host's constant into an unsigned 32-bit number before the comparison, so a
  // signed constant with its top bit set is not compared as a negative value.
  EXPECT_EQ(LUMI_HOST_SIGNATURE, uint32_t(kHostSignature));
  // Filter, export, acquire and format modules have a host error code each, and the host keeps a
  // separate constant for each. Comparing the four pairs one by one means that a change to one of
  // them is found even if the others stay.
  EXPECT_EQ(LUMI_FILTER_HOST_ERROR, kFilterHostError);
  EXPECT_EQ(LUMI_EXPORT_HOST_ERROR, kExportHostError);
  EXPECT_EQ(LUMI_ACQUIRE_HOST_ERROR, kAcquireHostError);
  EXPECT_EQ(LUMI_FORMAT_HOST_ERROR, kFormatHostError);
  // Compared with a number written out here and not with a host constant, so the check pins the
  // kit's value itself. Changing it in the kit means changing it here on purpose.
  EXPECT_EQ(LUMI_WRONG_DEPTH_PORT, -30300);
  // Here the host has a constant of its own, so the kit and the host may move together without an
  // edit to this test. What fails is a change on one side alone.
  EXPECT_EQ(LUMI_REQUEST_NOT_SUPPORTED, kRequestNotSupported);
  // Pinned to a written number, like the wrong-depth code above.
  EXPECT_EQ(LUMI_PROPERTY_NOT_DEFINED, -30901);
  EXPECT_EQ(LUMI_NO_COLOUR_FOUND, kNoColourFound);
  // The kit's general name for a cancelled action is held against the settings dialog's constant,
  // so changing the dialog's value alone breaks the agreement and fails here.
  EXPECT_EQ(LUMI_USER_CANCELLED, kSettingsDialogCancelled);
  // The record checks above cover the shape of the dialog structs; this and the next four lines
  // cover numbers that go with them. A version that differed would fail here even though each
  // offset still agreed.
  EXPECT_EQ(LUMI_SETTINGS_DIALOG_VERSION, kSettingsDialogVersion);
  // The limit on fields has to be one number on both sides. Were the kit's larger, a module
  // keeping to the kit's limit could still go beyond the host's.
  EXPECT_EQ(LUMI_MOST_SETTINGS_FIELDS, kMostSettingsFields);
  // The slider, number and choice kinds are compared separately, so two kinds whose values were
  // exchanged in the kit fail on both lines.
  EXPECT_EQ(LUMI_SETTING_SLIDER, kSettingsSlider);
  EXPECT_EQ(LUMI_SETTING_NUMBER, kSettingsNumber);
  EXPECT_EQ(LUMI_SETTING_CHOICE, kSettingsChoice);
  // The same kind of two-sided limit as the field count: a difference either way fails, not just a
  // kit value above the host's.
  EXPECT_EQ(LUMI_LARGEST_BUFFER_SPACE, kLargestBufferSpace);
  // This and the next four lines cover the acquire selectors in full agreement, value by value.
  // They do not rely on the values being consecutive, so a selector may be renumbered if the kit
  // and the host change together.
  EXPECT_EQ(LUMI_ACQUIRE_START, kAcquireStart);
  EXPECT_EQ(LUMI_ACQUIRE_CONTINUE, kAcquireContinue);
  EXPECT_EQ(LUMI_ACQUIRE_FINISH, kAcquireFinish);
  EXPECT_EQ(LUMI_ACQUIRE_PREPARE, kAcquirePrepare);
  EXPECT_EQ(LUMI_ACQUIRE_FINALIZE, kAcquireFinalize);
  // The host names a base for each of its four groups of format calls, and the kit's prepare
  // selector must equal that base with nothing added. Moving a base in the host without moving the
  // kit's prepare selector fails on the line for that group.
  EXPECT_EQ(LUMI_FORMAT_READ_PREPARE, kFormatReadBase);
  EXPECT_EQ(LUMI_FORMAT_OPTIONS_PREPARE, kFormatOptionsBase);
  EXPECT_EQ(LUMI_FORMAT_ESTIMATE_PREPARE, kFormatEstimateBase);
  EXPECT_EQ(LUMI_FORMAT_WRITE_PREPARE, kFormatWriteBase);
  // The content test is compared with a constant of its own and not with one of the four bases.
  EXPECT_EQ(LUMI_FORMAT_CONTENT_TEST, kFormatContentTest);
  // The kit writes GREY and the host Gray; the spelling differs but the number must not. This and
  // the RGB mode below are the two image modes compared here.
  EXPECT_EQ(LUMI_MODE_GREY16, kModuleModeGray16);
  EXPECT_EQ(LUMI_MODE_RGB16, kModuleModeRGB16);
}

}  // namespace
