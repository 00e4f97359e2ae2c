/*
 * Checks one conversion request from start to end, then the inputs it refuses. A successful call
 * rewrites both the request and the pixel record to describe the result, so the record has to be
 * rebuilt before it is used again. Failures raise the code that the request carries.
 */
#include <gtest/gtest.h>

#include <vector>

#include "DrawingPortFixture.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/DisplayConversion.h"
#include "toolbox/StandardColorTables.h"

namespace {

TEST_F(DrawingPortTest, DisplayConversionChecksItsInputAndDescribesTheResult) {
  InitStandardColorTables();
  std::vector<uint8_t> source(4 * 4 * 3, 7), destination(4 * 4 * 3, 0);
  PortPixelRecord record;
  record.baseAddress = source.data();
  record.rowBytes = 0;
  // Three rows of four pixels at four bytes each fill the 48-byte buffers exactly.
  record.bounds = {0, 0, 3, 4};
  DisplayConversionRequest request;
  request.record = &record;
  request.destination = destination.data();
  request.mode = 3;
  request.depth = 24;
  ConvertPixelsForDisplay(request);
  EXPECT_EQ(request.depth, 32);
  EXPECT_EQ(record.pixelSize, 32);
  // Row bytes of 0 are worked out by the conversion: 4 pixels * 4 bytes = 16, with the record flag
  // added.
  EXPECT_EQ(record.rowBytes, 16 | kPixelRecordFlag);
  EXPECT_EQ(record.pixelType, 16);
  EXPECT_EQ(record.baseAddress, destination.data());
  EXPECT_EQ(destination[0], 7);
  // An unknown mode, a bad depth, or an in-place request with row bytes set raise the code.
  record = {};
  record.baseAddress = source.data();
  record.bounds = {0, 0, 3, 4};
  record.rowBytes = 0;
  request.depth = 32;
  request.mode = 2;
  request.failureCode = -50;
  EXPECT_FAILURE(-50, ConvertPixelsForDisplay(request));
  request.mode = 3;
  request.depth = 12;
  EXPECT_FAILURE(-50, ConvertPixelsForDisplay(request));
  request.depth = 32;
  // Source and destination are now the same buffer, which makes the request an in-place one.
  request.destination = source.data();
  record.rowBytes = 16;
  EXPECT_FAILURE(-50, ConvertPixelsForDisplay(request));
  // Without a dither routine installed the 8-bit conversion is not there.
  record.rowBytes = 0;
  request.destination = destination.data();
  request.depth = 8;
  request.failureCode = 0;
  EXPECT_FAILURE(0x8001, ConvertPixelsForDisplay(request));
  TerminateStandardColorTables();
}

}  // namespace
