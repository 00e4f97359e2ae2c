#pragma once
// The codec's eight plain entry points, the 'strm' suite of the routine table.
// Entries never raise: an open answers null when the engine was not created,
// and a running engine reports a failure through its stream's error flag and
// the codec failure flag (see CodecFailure()).
#include <cstddef>
#include <cstdint>

#include "jpeg/CodecByteStream.h"
#include "toolbox/FourCharCode.h"

struct JPEGEncodeParams {
  double qualityScale = 1.0;  // multiplies the built-in quantisation tables
  uint8_t subsample = 0;      // luminance (and the fourth colour) 2 x 2 against chrominance
  uint8_t blend = 0;          // subsampled chrominance averaged, not taken from the first pixel
  uint8_t spare = 0;
  uint8_t colourTransform = 1;  // RGB to YCbCr, CMYK to YCCK
  int16_t densityUnit = 1;
  int16_t xDensity = 72;
  int16_t yDensity = 72;
  int32_t width = 0;
  int32_t height = 0;
  int16_t colours = 3;       // 1 to 4
  int16_t markerOption = 0;  // 1: no JFIF marker; 2: no subsampling, no transform
  const uint8_t* extraMarkers = nullptr;  // complete segments placed after the JFIF marker
  int32_t extraLength = 0;
};

// Colour codes answered by JPEGDecodeOpen.
constexpr int16_t kJPEGColourRGB = 0;
constexpr int16_t kJPEGColourCMYK = 1;
constexpr int16_t kJPEGColourGrey = 2;

CodecByteStream* Ascii85EncodeOpen(CodecByteStream* target);
// Writes the last partial group and "~>"; answers the number of line ends written.
int32_t Ascii85EncodeClose(CodecByteStream* stream);
CodecByteStream* Ascii85DecodeOpen(CodecByteStream* source);
void Ascii85DecodeClose(CodecByteStream* stream);
// A write stream of interleaved 8-bit pixel rows, top row first.
CodecByteStream* JPEGEncodeOpen(CodecByteStream* target, const JPEGEncodeParams* params);
// Beside the suite: whole rows straight from `bytes` into an encoder's stream
// opened by JPEGEncodeOpen, while it is between rows, without the copy into
// its row buffer. Answers the bytes taken (whole rows, possibly none); the
// rest go through the stream as before. A failure sets the stream's error.
size_t JPEGEncodeRows(CodecByteStream* stream, const uint8_t* bytes, size_t count);
void JPEGEncodeClose(CodecByteStream* stream);
// A read stream whose get callback delivers one pixel row per call (answering
// 0, the row at start). The colour code is left untouched for two components.
CodecByteStream* JPEGDecodeOpen(CodecByteStream* source, uint16_t* width, uint16_t* height,
                                 int16_t* colourCode);
void JPEGDecodeClose(CodecByteStream* stream);

struct CodecStreamEntries {
  CodecByteStream* (*ascii85EncodeOpen)(CodecByteStream*);
  int32_t (*ascii85EncodeClose)(CodecByteStream*);
  CodecByteStream* (*ascii85DecodeOpen)(CodecByteStream*);
  void (*ascii85DecodeClose)(CodecByteStream*);
  CodecByteStream* (*jpegEncodeOpen)(CodecByteStream*, const JPEGEncodeParams*);
  void (*jpegEncodeClose)(CodecByteStream*);
  CodecByteStream* (*jpegDecodeOpen)(CodecByteStream*, uint16_t*, uint16_t*, int16_t*);
  void (*jpegDecodeClose)(CodecByteStream*);
};

constexpr FourCharCode kCodecSuiteId = FourCC("strm");
constexpr int16_t kCodecSuiteVersion = 1;
constexpr int16_t kCodecSuiteCount = 8;
// The cells of the 'strm' suite, for the routine table to hand out.
const CodecStreamEntries& CodecSuite();

// Process-wide codec state: one codec call runs at a time.
bool CodecFailure();
// Whether the failure was a stream coded in a way the decoder does not read.
bool CodecCodingUnsupported();
void ClearCodecFailure();
// Text of the last engine failure (for diagnosis, never shown to the user).
const char* CodecFailureText();
