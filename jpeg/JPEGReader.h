#pragma once
// Reads a JPEG (optionally ASCII85 text) through the codec's decoder and turns
// its failures into the program's: error 39686 for a stream coded in a way
// the decoder does not read (progressive and the other processes beyond the
// sequential Huffman ones, samples of other than 8 bits), 39706 for anything
// else the decoder refuses, the byte source's own error when reading failed.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "jpeg/CodecByteStream.h"
#include "jpeg/JPEGByteStreams.h"
#include "toolbox/ErrorCodes.h"

constexpr ErrorCode kJPEGReadErr = ErrorCode(39706);
constexpr ErrorCode kJPEGCodingErr = ErrorCode(39686);

struct JPEGHeaderInfo {
  uint16_t width = 0;
  uint16_t height = 0;
  int16_t channels = 0;  // 1, 3 or 4; 2 for a two-component file (callers refuse it)
  int32_t colourCode = -1;  // kJPEGColourRGB, kJPEGColourCMYK or kJPEGColourGrey; -1 for none
};

class TJPEGReader {
 public:
  explicit TJPEGReader(JPEGByteSource& source);
  // Over a source of its own.
  explicit TJPEGReader(std::unique_ptr<JPEGByteSource> source);
  ~TJPEGReader();
  TJPEGReader(const TJPEGReader&) = delete;
  TJPEGReader& operator=(const TJPEGReader&) = delete;

  // Opens the decoder: the markers up to the first scan are read, the first
  // band decoded. Answers the bytes of one row.
  int32_t ReadHeader(JPEGHeaderInfo& info, bool ascii85);
  // Copies the next row; returns without copying when the image ended early.
  void ReadRow(uint8_t* destination);
  void Finish();

  // Pixels per inch as 16.16, 0 when the markers gave none.
  int32_t Resolution() const { return resolution_; }
  // The image-resource blocks of the resource segments, if there were any.
  const std::optional<std::vector<uint8_t>>& ImageResources() const { return resources_; }
  ErrorCode StreamError() const { return streamError_; }

  // The decoder's marker hook, for the reader being read.
  void TakeMarker(const uint8_t* data, uint8_t marker, int32_t count);

 private:
  static int16_t Refill(CodecByteStream* s);
  // Raises the decoder's failure as the program's error.
  [[noreturn]] static void RaiseDecoderFailure();
  void CloseEngines();

  std::unique_ptr<JPEGByteSource> ownedSource_;
  JPEGByteSource& source_;
  ErrorCode streamError_ = 0;
  int32_t resolution_ = 0;
  std::optional<std::vector<uint8_t>> resources_;
  int32_t rowBytes_ = 0;
  int32_t rows_ = 0;
  int32_t rowsRead_ = 0;
  CodecByteStream byteStream_;
  CodecByteStream* decoder_ = nullptr;
  CodecByteStream* ascii85_ = nullptr;
  uint8_t buffer_[8192 + 1];
};

std::unique_ptr<TJPEGReader> CreateJPEGReader(JPEGByteSource& source);
