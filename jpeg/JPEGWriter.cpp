/*
 * Sends pixel rows through the codec's encoder, and an ASCII85 filter if asked, into a buffer that
 * is emptied into the byte sink. WriteImage opens the engines, WritePixels feeds them, and Finish
 * closes them and writes the rest. A failure of the sink is kept in streamError_ and raised later
 * by WritePixels or Finish.
 */
#include "jpeg/JPEGWriter.h"

#include <algorithm>
#include <cstring>

#include "jpeg/CodecStreamEntries.h"
#include "toolbox/Failure.h"

namespace {
// A smaller scale means a better picture; index 3, the request's default, gives 0.65.
constexpr double kQualityScales[7] = {1.3, 1.0, 0.76, 0.65, 0.4, 0.25, 0.15};

int16_t RefuseGet(CodecByteStream* s) {
  s->error = 1;
  s->available = 0;
  return -1;
}
}  // namespace

void CheckJPEGWriteSize(int32_t width, int32_t height) {
  if (width > kJPEGLargestSide || height > kJPEGLargestSide) RaiseFailure(kJPEGSizeLimitErr);
}

// An index out of range takes the nearest end: -1 gives 1.3 and 9 gives 0.15.
double JPEGQualityScale(int32_t index) { return kQualityScales[std::clamp(index, 0, 6)]; }
bool JPEGQualitySubsamples(int32_t index) { return index <= 2; }

std::vector<uint8_t> BuildResourceMarkers(const std::vector<uint8_t>& resources) {
  static const uint8_t kName[14] = {'T', 'e', 's', 's', 'a', 'g', 'r', 'a', 'f', ' ', '3', '.', '0', 0};
  const size_t n = resources.size();
  // Rounds up: 70000 bytes make three segments of 32000, 32000 and 6000, and no bytes make none.
  const size_t segments = (n + 31999) / 32000;
  std::vector<uint8_t> out;
  out.reserve(n + 18 * segments);
  for (size_t i = 0; i < segments; ++i) {
    size_t c = std::min<size_t>(n - 32000 * i, 32000);
    out.push_back(0xFF);
    out.push_back(0xED);
    // The length counts its own two bytes and the 14 of the name, so a full segment states 32016,
    // well within 16 bits.
    out.push_back(uint8_t((c + 16) >> 8));
    out.push_back(uint8_t(c + 16));
    out.insert(out.end(), kName, kName + 14);
    out.insert(out.end(), resources.begin() + long(32000 * i), resources.begin() + long(32000 * i + c));
  }
  return out;
}

std::unique_ptr<TJPEGWriter> CreateJPEGWriter(JPEGByteSink& sink) {
  return std::make_unique<TJPEGWriter>(sink);
}

TJPEGWriter::TJPEGWriter(JPEGByteSink& sink) : sink_(sink) {}

TJPEGWriter::TJPEGWriter(std::unique_ptr<JPEGByteSink> sink)
    : ownedSink_(std::move(sink)), sink_(*ownedSink_) {}

// Closes the engines but does not itself write what is left in buffer_; that takes Finish.
TJPEGWriter::~TJPEGWriter() { CloseEngines(); }

void TJPEGWriter::CloseEngines() {
  JPEGEncodeClose(encoder_);
  Ascii85EncodeClose(ascii85_);
  encoder_ = ascii85_ = nullptr;
}

// Empties the buffer into the sink. After a failure the buffered bytes are dropped and available
// stays 0, so the stream takes no more.
void TJPEGWriter::FlushBuffer() {
  CodecByteStream& s = byteStream_;
  size_t n = size_t(s.cursor - s.start);
  if (n > 0) {
    FailureFrame frame;
    if (!frame.Try([&] { sink_.WriteBytes(uint32_t(n), s.start); })) {
      frame.Catch();
      streamError_ = frame.Error() ? frame.Error() : kJPEGWriteErr;
      s.error = 1;
      s.available = 0;
    }
  }
  s.cursor = s.start;
  if (!s.error) s.available = int16_t(s.capacity);
}

int16_t TJPEGWriter::Put(int16_t byte, CodecByteStream* s) {
  auto* w = static_cast<TJPEGWriter*>(s->owner);
  if (s->error || s->eof) return -1;
  w->FlushBuffer();
  if (s->error) return -1;
  // A byte of -1 ends the stream: what was buffered has just been written, and later puts are
  // refused.
  if (byte == -1) {
    s->available = 0;
    s->eof = 1;
    return -1;
  }
  *s->cursor++ = uint8_t(byte);
  --s->available;
  // The cast keeps a written 0xFF apart from the failure value: it returns 255, not -1.
  return uint8_t(byte);
}

void TJPEGWriter::WriteImage(const JPEGWriteRequest& r, bool ascii85) {
  JPEGEncodeParams p;
  p.qualityScale = JPEGQualityScale(r.qualityIndex);
  p.subsample = p.blend = JPEGQualitySubsamples(r.qualityIndex);
  p.spare = 0;
  p.colourTransform = 1;
  p.densityUnit = 1;
  p.xDensity = r.xResolution;
  p.yDensity = r.yResolution;
  p.width = r.width;
  p.height = r.height;
  p.colours = r.colours;
  p.markerOption = int16_t(r.colourOption & 0xFFFF);
  // The parameters point into this vector, so it must outlive the call to JPEGEncodeOpen.
  std::vector<uint8_t> markers;
  if (!resources_.empty()) {
    markers = BuildResourceMarkers(resources_);
    p.extraMarkers = markers.data();
    p.extraLength = int32_t(markers.size());
  }
  byteStream_ = CodecByteStream{};
  byteStream_.start = byteStream_.cursor = buffer_;
  byteStream_.capacity = sizeof buffer_;
  byteStream_.available = int16_t(sizeof buffer_);
  byteStream_.owner = this;
  byteStream_.put = Put;
  byteStream_.get = RefuseGet;
  CodecByteStream* target = &byteStream_;
  if (ascii85) {
    ascii85_ = FailIfNull(Ascii85EncodeOpen(&byteStream_));
    target = ascii85_;
  }
  encoder_ = FailIfNull(JPEGEncodeOpen(target, &p));
}

void TJPEGWriter::WritePixels(const uint8_t* bytes, size_t count) {
  if (encoder_ == nullptr) RaiseFailure(kJPEGWriteErr);
  const size_t direct = JPEGEncodeRows(encoder_, bytes, count);
  // JPEGEncodeRows tells how many bytes it took; the remainder goes through the encoder's ordinary
  // byte stream.
  if (direct < count && !encoder_->error) CodecWriteBlock(bytes + direct, 1, count - direct, encoder_);
  if (encoder_->error) {
    if (streamError_ != 0) RaiseFailure(streamError_);
    RaiseFailure(kJPEGWriteErr);
  }
}

void TJPEGWriter::Finish() {
  // A close that fails (rows still missing, the last band not coded) must not
  // pass for a finished file.
  bool encoderFailed = false;
  if (encoder_ != nullptr) {
    // Read now because the encoder is gone after the close; the codec's failure is cleared so that
    // the test below speaks for this close alone.
    bool errorBefore = encoder_->error != 0;
    ClearCodecFailure();
    JPEGEncodeClose(encoder_);
    encoder_ = nullptr;
    encoderFailed = errorBefore || CodecFailure();
  }
  if (ascii85_ != nullptr) {
    Ascii85EncodeClose(ascii85_);
    ascii85_ = nullptr;
  }
  // Comes after both closes, as they can still put bytes into the buffer.
  FlushBuffer();
  // The sink's error goes first, since a failed sink can be what made the encoder fail.
  if (streamError_ != 0) RaiseFailure(streamError_);
  if (encoderFailed) RaiseFailure(kJPEGWriteErr);
}
