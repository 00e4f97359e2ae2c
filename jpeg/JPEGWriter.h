#pragma once
// Writes a JPEG (optionally as ASCII85 text) through the codec's encoder into
// a byte sink. Encoder failures become error 65500, failures of the sink its
// own error code.
#include <cstdint>
#include <memory>
#include <vector>

#include "jpeg/CodecByteStream.h"
#include "jpeg/JPEGByteStreams.h"
#include "toolbox/ErrorCodes.h"

constexpr ErrorCode kJPEGWriteErr = ErrorCode(65500);
// Sides longer than this do not fit a write request: such an image is
// refused with this error before anything is written.
constexpr int32_t kJPEGLargestSide = 32767;
constexpr ErrorCode kJPEGSizeLimitErr = ErrorCode(39696);
void CheckJPEGWriteSize(int32_t width, int32_t height);

struct JPEGWriteRequest {
  int32_t qualityIndex = 3;  // 0 (smallest file) to 6 (best picture)
  int16_t xResolution = 72;  // pixels per inch
  int16_t yResolution = 72;
  int16_t width = 0;
  int16_t height = 0;
  int16_t colours = 3;  // 1 to 4
  int32_t colourOption = 0;  // 0 RGB, 1 four colours, 2 greyscale
};

// Quality scale of an index, and whether the index subsamples (and blends)
// the chrominance.
double JPEGQualityScale(int32_t index);
bool JPEGQualitySubsamples(int32_t index);

// The image-resource blocks as APP13 segments of at most 32,000 data bytes.
std::vector<uint8_t> BuildResourceMarkers(const std::vector<uint8_t>& resources);

class TJPEGWriter {
 public:
  explicit TJPEGWriter(JPEGByteSink& sink);
  // Over a sink of its own.
  explicit TJPEGWriter(std::unique_ptr<JPEGByteSink> sink);
  ~TJPEGWriter();
  TJPEGWriter(const TJPEGWriter&) = delete;
  TJPEGWriter& operator=(const TJPEGWriter&) = delete;

  // Embedded as resource segments by the next WriteImage.
  void SetImageResources(std::vector<uint8_t> resources) { resources_ = std::move(resources); }
  void WriteImage(const JPEGWriteRequest& request, bool ascii85);
  // Interleaved 8-bit pixel rows, top row first; rows may be split or joined.
  void WritePixels(const uint8_t* bytes, size_t count);
  // Closes the encoder (and the filter) and writes the last bytes.
  void Finish();
  ErrorCode StreamError() const { return streamError_; }
  // Flushes the sink under the writer (after Finish, before the writer goes).
  void FlushSink() { sink_.Flush(); }

 private:
  static int16_t Put(int16_t byte, CodecByteStream* s);
  void FlushBuffer();
  void CloseEngines();

  std::unique_ptr<JPEGByteSink> ownedSink_;
  JPEGByteSink& sink_;
  ErrorCode streamError_ = 0;
  std::vector<uint8_t> resources_;
  CodecByteStream byteStream_;
  CodecByteStream* encoder_ = nullptr;
  CodecByteStream* ascii85_ = nullptr;
  uint8_t buffer_[32 * 1024 - 1];  // the most a stream counts in its 16 bits
};

std::unique_ptr<TJPEGWriter> CreateJPEGWriter(JPEGByteSink& sink);
