/*
 * Reads the image of an EPS file into a document: it finds the PostScript section, parses the
 * header comments into an ImageData record, moves to the first data byte and copies the rows band
 * by band into the channels. The steps share one reader and hand over through its position, so
 * LocateSection must come before ParseHeader, and ParseHeader before ReadPixels. A DCS file goes
 * to ReadBlackPlate instead, which runs the same steps on the plate's own file. Other entry points
 * stop after the comments or open the TIFF preview. Input that cannot be used leaves through
 * RaiseFailure.
 */
#include "formats/eps/EPSReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "formats/FileFormat.h"
#include "formats/ImageResourceSection.h"
#include "formats/TIFFFormat.h"
#include "framework/documents/Document.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamHolders.h"
#include "framework/streams/StreamReader.h"
#include "imagedata/BandBuffers.h"
#include "imagedata/BandIterator.h"
#include "imagedata/document/ImageDocument.h"
#include "jpeg/CodecStreamEntries.h"
#include "jpeg/JPEGReader.h"
#include "toolbox/EngineServices.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"
#include "toolbox/FileObject.h"
#include "toolbox/Memory.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

namespace {

constexpr int32_t kLongestLine = 255;
constexpr int32_t kMostExtraChannels = 16;
constexpr double kMostPixelsPerInch = 32000.0;
constexpr FourCharCode kEPSFileType = FourCC("EPSF");
constexpr FourCharCode kPlateCreator = FourCC("8RUZ");
constexpr std::string_view kJPEGCompressorName = "Velna JPEG Compressor";
// The plates of a DCS file, in the order of their comments.
constexpr std::array<std::string_view, 4> kPlateComments = {"%%CyanPlate:", "%%MagentaPlate:", "%%YellowPlate:",
                                                            "%%BlackPlate:"};
// Index into kPlateComments and plates_, so it must follow their order. The indices below it are
// the colour plates, which EpsReadDocument refuses.
constexpr size_t kBlackPlate = 3;
// The JPEG compressor's data: ASCII85-wrapped JPEG.
constexpr int32_t kCompressorEncoding = 5;

[[noreturn]] void BadImageData() { RaiseFailure(kEPSImageDataError, 0); }

// What "%ImageData:" (or the JPEG compressor's prolog) says of the image.
struct ImageData {
  // Set only after the whole description has passed its checks; ParseHeader does not go on to the
  // pixels without it.
  bool seen = false;
  int32_t width = 0;
  int32_t height = 0;
  int16_t bits = 8;
  int16_t mode = 1;  // 1 bitmap or greyscale, 2 Lab, 3 RGB, 4 CMYK
  int16_t channels = 1;
  int16_t extra = 0;
  // True when a row holds its samples pixel by pixel, false when it holds one channel's whole row
  // after another. An image of one sample per pixel counts as interleaved.
  bool interleaved = true;
  int32_t encoding = 0;  // 0 hexadecimal, 1 binary, 2 to 5 JPEG
  // The word that ends the last line before the data. ReadImageData refuses an empty one; for the
  // JPEG compressor's files it is not used.
  std::string begin;

  bool UsesJPEG() const { return encoding >= 2; }
  // Bytes of one channel's row: 10 pixels take (10 + 7) / 8 = 2 bytes at 1 bit and 10 bytes at 8
  // bits.
  int32_t RowBytes() const { return bits == 1 ? (width + 7) / 8 : width; }
  ImageMode DocumentMode() const {
    switch (mode) {
      case 3: return kModeRGB;
      case 4: return kModeCMYK;
      default: return bits == 1 ? kModeBitmap : kModeGrayscale;
    }
  }
};

// The reader's bytes under the JPEG decoder.
class ReaderByteSource final : public JPEGByteSource {
 public:
  // Only a reference is kept, so the reader must outlive the source. Both share one position:
  // moving the reader between two decoded rows would move the decoder's input too.
  explicit ReaderByteSource(TStreamReader& reader) : reader_(reader) {}
  uint32_t GetLength() override { return uint32_t(reader_.GetLength()); }
  uint32_t GetPosition() override { return uint32_t(reader_.GetPosition()); }
  void ReadBytes(uint32_t count, void* buffer) override { reader_.ReadBytes(int32_t(count), buffer); }

 private:
  TStreamReader& reader_;
};

// The hexadecimal-text mode of the reader for a scope.
class HexModeScope {
 public:
  // The end of the scope sets the mode to 0 and not to what it was before, so two scopes on one
  // reader must not be nested.
  explicit HexModeScope(TStreamReader& reader) : reader_(reader) { reader_.SetHexMode(1); }
  ~HexModeScope() { reader_.SetHexMode(0); }
  HexModeScope(const HexModeScope&) = delete;
  HexModeScope& operator=(const HexModeScope&) = delete;

 private:
  TStreamReader& reader_;
};

// A band buffer's memory for its scope.
class BufferLock {
 public:
  // The address holds only until the destructor unlocks the map; no row pointer may be kept beyond
  // the scope.
  explicit BufferLock(TPixelMap& map) : map_(map), address_(map.Lock()) {}
  ~BufferLock() { map_.Unlock(); }
  BufferLock(const BufferLock&) = delete;
  BufferLock& operator=(const BufferLock&) = delete;
  uint8_t* Address() const { return address_; }

 private:
  TPixelMap& map_;
  uint8_t* address_;
};

// Parses the header a line at a time. ReadLine fills line_, and Keyword, Integer and Real take
// their piece from cursor_ on; when one does not match it moves past blanks only, so another can
// be tried at the same place. After ParseHeader either Image() is filled and the reader stands on
// the data, or HasPlates() is true and the position means nothing.
class EpsHeaderReader {
 public:
  explicit EpsHeaderReader(TStreamReader& reader) : reader_(reader) {}

  // The PostScript section: the whole file, or what a DOS EPS header names.
  void LocateSection();
  // The header comments and what follows them (see the cases below);
  // leaves the reader at the first byte of the image data.
  void ParseHeader(bool platesAllowed, bool mayAsk, TFileFormat* format);
  // The comment loop alone.
  void ReadComments(bool platesAllowed, bool mayAsk, TFileFormat* format);

  const ImageData& Image() const { return image_; }
  const std::string& Plate(size_t i) const { return plates_[i]; }
  bool HasPlates() const {
    return std::any_of(plates_.begin(), plates_.end(), [](const std::string& p) { return !p.empty(); });
  }
  bool IsJPEGCompressor() const { return jpegCompressor_; }
  // 16.16 pixels per inch from the bounding box; 0 when it gives none.
  int32_t Resolution() const { return resolution_; }

 private:
  // The next line that is not empty; false at the section's end.
  bool ReadLine();
  void SkipBlanks();
  bool Keyword(std::string_view word);
  bool Integer(int32_t& value);
  bool Real(double& value);
  // A view into line_, valid only until the next ReadLine.
  std::string_view Rest() const { return std::string_view(line_).substr(cursor_); }

  void ReadBoundingBox(bool hiRes);
  void ReadImageData(bool mayAsk);
  void ReadResources(TFileFormat* format);
  void ReadJPEGCompressorProlog();
  void ComputeResolution();
  void SkipToData();

  TStreamReader& reader_;
  int32_t start_ = 0;
  int32_t end_ = 0;
  std::string line_;
  size_t cursor_ = 0;
  bool lineFeedAware_ = false;
  // The comment loop ended at a line that is not a comment, still in line_.
  bool held_ = false;
  ImageData image_;
  double boxWidth_ = 0;
  double boxHeight_ = 0;
  bool hiResBox_ = false;
  std::array<std::string, 4> plates_;
  bool jpegCompressor_ = false;
  int32_t resolution_ = 0;
};

void EpsHeaderReader::LocateSection() {
  reader_.SetByteOrder(kLittleEndian);
  start_ = reader_.GetPosition();
  end_ = reader_.GetLength();
  if (end_ - start_ >= 4) {
    uint8_t signature[4];
    reader_.ReadBytes(4, signature);
    if (std::memcmp(signature, kEPSBinarySignature, 4) == 0) {
      if (end_ - start_ < kEPSBinaryHeaderSize) BadImageData();
      // The start is compared with the file's end first, so that the subtraction after it cannot
      // wrap. In a file of 1000 bytes a start of 30 with a length of 980 is refused, since only
      // 970 bytes are left.
      const uint32_t start = uint32_t(reader_.ReadLong());
      const uint32_t length = uint32_t(reader_.ReadLong());
      // The section must lie inside the file.
      if (start > uint32_t(end_) || length > uint32_t(end_) - start) BadImageData();
      start_ = int32_t(start);
      end_ = int32_t(start + length);
    }
  }
  // Needed in both cases: the signature test has moved the reader, and a plain file has to be read
  // from its first byte again.
  reader_.SetPosition(start_);
}

// Reads up to 255 bytes, cuts them at the first CR or LF and sets the reader back to just after
// it, so that binary data behind the last header line is not consumed. A longer line comes in
// pieces: 300 bytes give a line of 255 and one of 45. No read goes past end_.
bool EpsHeaderReader::ReadLine() {
  for (;;) {
    PollEventsAndCheckCancel(true);
    const int32_t position = reader_.GetPosition();
    const int32_t count = std::min(kLongestLine, end_ - position);
    if (count <= 0) return false;
    char bytes[kLongestLine];
    reader_.ReadBytes(count, bytes);
    int32_t k = 0;
    while (k < count && bytes[k] != '\r' && bytes[k] != '\n') ++k;
    int32_t next = position + k;
    if (k < count) {
      // In a file without the flag the LF of a CR LF pair stays unread. Between header lines it
      // only makes an empty line, which is skipped; after the last one it counts as the first byte
      // of the data.
      ++next;
      // A CR LF pair is one line end in a file that says so.
      if (lineFeedAware_ && bytes[k] == '\r' && next < end_) {
        bool lineFeed = false;
        if (k + 1 < count) {
          lineFeed = bytes[k + 1] == '\n';
        } else {
          // The CR was the last byte of the window, so the byte after it has to be fetched from
          // the reader. The test of next against end_ keeps this inside the section.
          reader_.SetPosition(next);
          lineFeed = reader_.ReadByte() == '\n';
        }
        if (lineFeed) ++next;
      }
    }
    reader_.SetPosition(next);
    line_.assign(bytes, size_t(k));
    cursor_ = 0;
    if (!line_.empty()) return true;
  }
}

void EpsHeaderReader::SkipBlanks() {
  while (cursor_ < line_.size() && (line_[cursor_] == ' ' || line_[cursor_] == '\t')) ++cursor_;
}

// Tests a prefix only, and text may follow at once. The colon in "%ImageData:" is what keeps it
// from matching "%ImageDataLineFeedAware", whichever is tried first.
bool EpsHeaderReader::Keyword(std::string_view word) {
  SkipBlanks();
  if (Rest().substr(0, word.size()) != word) return false;
  cursor_ += word.size();
  return true;
}

bool EpsHeaderReader::Integer(int32_t& value) {
  SkipBlanks();
  size_t at = cursor_;
  const bool negative = at < line_.size() && line_[at] == '-';
  if (negative) ++at;
  const size_t digits = at;
  int64_t v = 0;
  while (at < line_.size() && line_[at] >= '0' && line_[at] <= '9') {
    // The value stops growing at 2147483648, so the multiplication cannot overflow however many
    // digits follow. The clamp below then gives 2147483647, or -2147483648 after a minus sign.
    v = std::min<int64_t>(v * 10 + (line_[at] - '0'), int64_t(INT32_MAX) + 1);
    ++at;
  }
  if (at == digits) return false;
  cursor_ = at;
  value = int32_t(std::clamp<int64_t>(negative ? -v : v, INT32_MIN, INT32_MAX));
  return true;
}

// Reads a plain decimal number: "-12.5" gives 12, then adds 5 * 0.1, then takes the sign. At least
// one digit is required, before or after the point; an exponent is not read and stays in the line.
bool EpsHeaderReader::Real(double& value) {
  SkipBlanks();
  size_t at = cursor_;
  const bool negative = at < line_.size() && line_[at] == '-';
  if (negative) ++at;
  double v = 0;
  bool any = false;
  while (at < line_.size() && line_[at] >= '0' && line_[at] <= '9') {
    v = v * 10 + (line_[at++] - '0');
    any = true;
  }
  if (at < line_.size() && line_[at] == '.') {
    ++at;
    double scale = 0.1;
    while (at < line_.size() && line_[at] >= '0' && line_[at] <= '9') {
      v += (line_[at++] - '0') * scale;
      scale /= 10;
      any = true;
    }
  }
  if (!any) return false;
  cursor_ = at;
  value = negative ? -v : v;
  return true;
}

// The box is stored only when all four numbers were read, so a line such as "(atend)" leaves the
// earlier size in place. "0 0 612 792" gives 612 by 792 points; corners in the wrong order give 0,
// and with it no resolution.
void EpsHeaderReader::ReadBoundingBox(bool hiRes) {
  double box[4] = {};
  for (double& v : box) {
    if (hiRes) {
      if (!Real(v)) return;
    } else {
      int32_t n = 0;
      if (!Integer(n)) return;
      v = n;
    }
  }
  boxWidth_ = std::max(0.0, box[2] - box[0]);
  boxHeight_ = std::max(0.0, box[3] - box[1]);
}

void EpsHeaderReader::ReadImageData(bool mayAsk) {
  ImageData& d = image_;
  int32_t bits = 0, mode = 0, extra = 0, block = 0, code = 0;
  if (!Integer(d.width) || d.width < 1 || d.width > kMaxImageSide) BadImageData();
  if (!Integer(d.height) || d.height < 1 || d.height > kMaxImageSide) BadImageData();
  if (!Integer(bits) || (bits != 1 && bits != 8)) BadImageData();
  if (!Integer(mode) || mode < 1 || mode > 4) BadImageData();
  if (!Integer(extra) || extra < 0 || extra > kMostExtraChannels) BadImageData();
  if (!Integer(block)) BadImageData();
  if (!Integer(code) || code < 1 || code > 6) BadImageData();
  SkipBlanks();
  const std::string_view rest = Rest();
  const size_t close = rest.size() > 1 && rest[0] == '"' ? rest.find('"', 1) : std::string_view::npos;
  // A close of 1 means an empty pair of quotes: SkipToData needs a word to look for.
  if (close == std::string_view::npos || close == 1) BadImageData();
  d.begin.assign(rest.substr(1, close - 1));
  d.bits = int16_t(bits);
  d.mode = int16_t(mode);
  d.extra = int16_t(extra);
  d.channels = mode == 1 ? 1 : mode == 4 ? 4 : 3;
  // Indexed by the code in the file: 1 is binary, 2 hexadecimal, and 3 to 6 become the JPEG
  // encodings 2 to 5. Entry 0 is never used, as codes below 1 were refused above.
  static constexpr int32_t kEncodingOfCode[7] = {0, 1, 0, 2, 3, 4, 5};
  d.encoding = kEncodingOfCode[code];
  if (bits == 1 && mode != 1) BadImageData();
  if (extra > 0 && bits != 8) BadImageData();
  const bool several = d.channels + d.extra > 1;
  // With several samples per pixel the block must be 1 (interleaved) or the bytes of one channel's
  // row. An RGB image 100 pixels wide may therefore give 1 or 100. With a single sample the number
  // does not matter.
  if (several && block != 1 && block != d.RowBytes()) BadImageData();
  d.interleaved = !several || block == 1;
  if (d.UsesJPEG() && (extra != 0 || !d.interleaved || bits != 8 || mode == 2)) BadImageData();
  // Lab and CMYK descriptions end the read here in either case; mayAsk only decides whether the
  // alert is shown first.
  if (mode == 2 || mode == 4) {
    if (mayAsk) ConfirmWithAlertOrFail(kEPSColourModeAlert);
    RaiseFailure(kNoErr, 0);
  }
  d.seen = true;
}

void EpsHeaderReader::ReadResources(TFileFormat* format) {
  int32_t count = 0;
  if (!Integer(count) || count < 1) return;
  // Two digits a byte at the least: a count the section cannot hold is damaged.
  if (int64_t(count) * 2 > int64_t(end_) - reader_.GetPosition()) BadImageData();
  // The resources are hexadecimal digits in the middle of plain comment lines, so the mode has to
  // end before ReadLine goes on.
  HexModeScope hex(reader_);
  format->ReadImageResources(reader_, count);
}

// Takes the comments in whatever order they come and stops at the first line that does not start
// with a percent sign, or at the section's end. That line has already been read, so it stays in
// line_ with held_ set, and the next step has to look at it before it reads another. ReadLine
// returns no empty lines, which is why line_[0] can be tested.
void EpsHeaderReader::ReadComments(bool platesAllowed, bool mayAsk, TFileFormat* format) {
  for (;;) {
    held_ = ReadLine();
    if (!held_ || line_[0] != '%') break;
    if (Keyword("%%BoundingBox:")) {
      if (!hiResBox_) ReadBoundingBox(false);
    } else if (Keyword("%%HiResBoundingBox:")) {
      // From here on a plain bounding box is ignored, so the finer box wins whichever of the two
      // comes first.
      hiResBox_ = true;
      ReadBoundingBox(true);
    } else if (Keyword("%ImageDataLineFeedAware")) {
      lineFeedAware_ = true;
    } else if (Keyword("%ImageData:")) {
      ReadImageData(mayAsk);
    } else if (Keyword("%BeginTessagraf:")) {
      if (platesAllowed && format != nullptr) ReadResources(format);
    } else if (Keyword("%%Creator:")) {
      if (Keyword(kJPEGCompressorName)) jpegCompressor_ = true;
    } else if (platesAllowed) {
      for (size_t i = 0; i < kPlateComments.size(); ++i) {
        if (!Keyword(kPlateComments[i])) continue;
        // Just one space after the colon is dropped; any others belong to the plate's name.
        if (cursor_ < line_.size() && line_[cursor_] == ' ') ++cursor_;
        plates_[i].assign(Rest());
        break;
      }
    }
  }
}

// Fills image_ from the compressor's PostScript, as its files are not described by the usual
// comment. "/r 200 def /c 300" gives 200 rows and 300 columns, and the colour space's name gives
// mode and channels. It stops right after the "%%BeginData:" line, so the reader then stands on
// the data.
void EpsHeaderReader::ReadJPEGCompressorProlog() {
  int32_t rows = 0, columns = 0;
  int16_t mode = 0, channels = 0;
  // The prolog's lines up to the data, which follows "%%BeginData:".
  for (bool first = held_; first || ReadLine(); first = false) {
    cursor_ = 0;
    if (Keyword("%%BeginData:")) break;
    int32_t n = 0, m = 0;
    if (Keyword("/r ") && Integer(n) && Keyword("def /c") && Integer(m)) {
      rows = n;
      columns = m;
    } else if (line_.find("/DeviceGray") != std::string::npos) {
      mode = 1, channels = 1;
    } else if (line_.find("/DeviceRGB") != std::string::npos) {
      mode = 3, channels = 3;
    } else if (line_.find("/DeviceCMYK") != std::string::npos) {
      mode = 4, channels = 4;
    }
  }
  if (rows < 1 || rows > kMaxImageSide || columns < 1 || columns > kMaxImageSide || mode == 0) BadImageData();
  image_.seen = true;
  image_.width = columns;
  image_.height = rows;
  image_.bits = 8;
  image_.mode = mode;
  image_.channels = channels;
  image_.extra = 0;
  image_.interleaved = true;
  image_.encoding = kCompressorEncoding;
}

void EpsHeaderReader::ComputeResolution() {
  resolution_ = 0;
  if (!(boxWidth_ > 0 && boxHeight_ > 0)) return;
  // The longer side is measured, where a box rounded to whole points is off by the smallest share.
  // An image of 300 by 600 pixels in a box of 72 by 144 points has 600 / 144 pixels per point,
  // which is 300 per inch.
  const double perPoint = boxWidth_ < boxHeight_ ? image_.height / boxHeight_ : image_.width / boxWidth_;
  // The limit keeps the 16.16 value within 32 bits: 32000 * 65536 is 2097152000.
  const double perInch = std::min(perPoint * 72.0, kMostPixelsPerInch);
  // The document keeps resolutions from 1 to 9999 pixels per inch.
  const double fixed = std::round(perInch * 65536.0);
  resolution_ = int32_t(std::clamp(fixed, double(kMinResolution), double(kMaxResolution)));
}

void EpsHeaderReader::SkipToData() {
  // The data follows the line that ends with the begin-data word (the
  // procedures written before it name the word too, after a slash).
  const std::string& word = image_.begin;
  // The line that ended the comments is the first one looked at.
  for (bool first = held_;; first = false) {
    // The section ended without the word, so there is no data to read.
    if (!first && !ReadLine()) RaiseFailure(kEofErr, 0);
    size_t length = line_.size();
    while (length > 0 && (line_[length - 1] == ' ' || line_[length - 1] == '\t')) --length;
    if (length < word.size()) continue;
    // The word must end the line and stand alone: for the word "beginimage" the line "gsave
    // beginimage" matches and "/beginimage" does not, because a slash comes before it.
    const size_t at = length - word.size();
    if (line_.compare(at, word.size(), word) == 0 && (at == 0 || line_[at - 1] == ' ' || line_[at - 1] == '\t'))
      return;
  }
}

// The resolution needs the pixel size, so it comes after the compressor's prolog, which may be
// what supplies that size. The compressor's files skip the search for the word, since their prolog
// already ended at the data.
void EpsHeaderReader::ParseHeader(bool platesAllowed, bool mayAsk, TFileFormat* format) {
  ReadComments(platesAllowed, mayAsk, format);
  // The main file of a DCS set needs no image data of its own, so the checks below would wrongly
  // refuse it.
  if (platesAllowed && HasPlates()) return;
  if (jpegCompressor_) ReadJPEGCompressorProlog();
  if (!image_.seen) RaiseFailure(kEPSNoImageDataError, 0);
  ComputeResolution();
  if (!jpegCompressor_) SkipToData();
}

// The image data at the reader's position into channels first.. of the
// document (whose size and channels are set), complemented when asked.
void ReadPixels(TImageDocument& document, TStreamReader& reader, const ImageData& d, int16_t first, bool invert,
                   TFileFormat* resourcesFormat) {
  const int32_t rowBytes = d.RowBytes();
  // Extra channels take part in the row size so that they are read past, but only the first
  // d.channels samples are copied to the document.
  const int16_t samples = int16_t(d.channels + d.extra);
  const int32_t bufferRowBytes = rowBytes * samples;
  std::unique_ptr<ReaderByteSource> source;
  std::unique_ptr<TJPEGReader> jpeg;
  if (d.UsesJPEG()) {
    source = std::make_unique<ReaderByteSource>(reader);
    jpeg = std::make_unique<TJPEGReader>(*source);
    JPEGHeaderInfo info;
    jpeg->ReadHeader(info, true);
    // The decoder writes rows of its own width and channel count into a buffer sized from the
    // header, so the two must agree before the first row is read.
    const bool fits = (d.channels == 1 && info.channels == 1 && info.colourCode == kJPEGColourGrey) ||
                      (d.channels == 3 && info.channels == 3 && info.colourCode == kJPEGColourRGB) ||
                      (d.channels == 4 && info.channels == 4 && info.colourCode == kJPEGColourCMYK);
    if (info.width != d.width || info.height != d.height || !fits) RaiseFailure(kJPEGReadErr, 0);
  }

  const PlaneRef& plane = document.GetChannelRef(first);
  if (!plane) RaiseFailure(kParamErr, 0);
  PixelMapRef buffer;
  int16_t bandRows = 0;
  NewBandBuffer(buffer, plane, bufferRowBytes, 0, bandRows);
  // The buffer's rows may be longer than the data's, so every row is addressed by the stride while
  // only bufferRowBytes of it are filled.
  const int32_t stride = buffer->RowBytes();
  TBandIterator bands(plane, document.BoundsRef(), bandRows);
  TilePiece band;
  while (bands.Next(band)) {
    PollEventsAndCheckCancel(true);
    buffer->SetBounds(band.rect);
    {
      BufferLock lock(*buffer);
      uint8_t* bytes = lock.Address();
      {
        TProgressRange half(0.5);
        // Set for hexadecimal data only; binary data and JPEG data go through the reader
        // unchanged. It ends with each band and is set again for the next, which goes on where the
        // last one stopped.
        std::optional<HexModeScope> hex;
        if (d.encoding == 0) hex.emplace(reader);
        for (int32_t row = 0; row < band.rows; ++row) {
          uint8_t* at = bytes + size_t(row) * size_t(stride);
          if (jpeg)
            jpeg->ReadRow(at);
          else
            reader.ReadBytes(bufferRowBytes, at);
          UpdateProgress(row + 1, band.rows);
        }
      }
      if (invert) {
        TProgressRange quarter(0.5);
        for (int32_t row = 0; row < band.rows; ++row) {
          uint8_t* at = bytes + size_t(row) * size_t(stride);
          for (int32_t i = 0; i < bufferRowBytes; ++i) at[i] = uint8_t(~at[i]);
        }
      }
    }
    // The arguments are the distance between samples and the first one's offset. In interleaved
    // RGB, green is every third byte from 1; in separate rows 100 pixels wide, green is every byte
    // from 100.
    for (int16_t j = 0; j < d.channels; ++j) {
      TProgressRange step(j, d.channels);
      if (d.interleaved)
        buffer->CopyToChannelAt(document.GetChannelRef(int16_t(first + j)), samples, j);
      else
        buffer->CopyToChannelAt(document.GetChannelRef(int16_t(first + j)), 1, j * rowBytes);
    }
  }
  if (!jpeg) return;
  jpeg->Finish();
  // The compressor's files carry their image resources in APP13 markers.
  const auto& resources = jpeg->ImageResources();
  if (resourcesFormat == nullptr || !resources || resources->empty()) return;
  MemoryHandle handle = NewMemoryHandle(int32_t(resources->size()));
  FailIfNull(handle);
  std::memcpy(HandleData(handle), resources->data(), resources->size());
  StreamReaderHolder stream(NewHandleReadStream(handle));
  FailureFrame frame;
  // The frame holds a failure back so that the stream, which reads from the handle, and then the
  // handle itself are released before Pop.
  frame.Try([&] { resourcesFormat->ReadImageResources(*stream, int32_t(resources->size())); });
  stream.reset();
  DisposeMemoryHandle(handle);
  frame.Pop();
}

// The folder part of a program path, with its separator.
std::string FolderOf(const std::string& path) {
  // "C:\art\page.eps" gives "C:\art\", and a bare file name gives an empty folder. The colon
  // counts too, so "C:page.eps" gives "C:".
  const size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// The black plate of a DCS file, beside the file: a plate name is a file
// name in the EPS file's folder, never a path, so that it cannot lead
// outside that folder.
void ReadBlackPlate(TImageDocument& document, const std::string& name, const std::string& epsPath) {
  const std::string& plateName = name;
  if (plateName.empty() || plateName == "." || plateName == ".." || StripPathToFileName(plateName) != plateName)
    BadImageData();
  DefaultFailureMessage message(kEPSPlateReadMessage);
  std::unique_ptr<TFileObject> file = NewOpenFileObject(kEPSFileType, kPlateCreator, true, kResourceUnused, false, false);
  file->SetName(FolderOf(epsPath) + plateName);
  file->SetPermissions(kPermissionRead, kPermissionRead);
  FailIfErrorCode(file->Open());
  // Declared before the reader, so it is destroyed after it: the stream goes first and the file is
  // closed last, also when a failure leaves the function.
  struct Close {
    TFileObject& f;
    ~Close() { f.CloseAll(); }
  } close{*file};
  StreamReaderHolder reader(NewFileReadStream(file.get()));
  EpsHeaderReader header(*reader);
  header.LocateSection();
  // Plate comments are not accepted inside a plate, so one plate file cannot lead to another. Its
  // image resources are left out as well; those of the main file have been read already.
  header.ParseHeader(false, true, nullptr);
  const ImageData& d = header.Image();
  // A plate is one 8-bit channel. It becomes a greyscale document and is stored as it is, without
  // being complemented.
  if (d.bits != 8 || d.channels + d.extra != 1) BadImageData();
  document.SetImageAttributes({d.height, d.width}, kModeGrayscale, 8, 1, kEPSImageDataError);
  if (header.Resolution() != 0) document.SetResolution(header.Resolution());
  document.AllocateChannels(false, false);
  ReadPixels(document, *reader, d, 0, false, nullptr);
}

}  // namespace

// The order matters: the header gives the size, mode and channel count, the document takes them
// and allocates its channels, and only then can ReadPixels write into them. Image resources in the
// comments reach the format during ParseHeader, before the document has its size.
void EpsReadDocument(TImageDocument& document, TStreamReader& reader, TFileFormat* format,
                     const std::string& epsPath) {
  EpsHeaderReader header(reader);
  header.LocateSection();
  header.ParseHeader(true, true, format);
  if (header.HasPlates()) {
    // Only a file that names its black plate alone is read.
    for (size_t i = 0; i < kBlackPlate; ++i)
      if (!header.Plate(i).empty()) {
        ConfirmWithAlertOrFail(kEPSColourModeAlert);
        RaiseFailure(kNoErr, 0);
      }
    ReadBlackPlate(document, header.Plate(kBlackPlate), epsPath);
    UpdateProgress(1, 1);
    return;
  }
  const ImageData& d = header.Image();
  const ImageMode mode = d.DocumentMode();
  document.SetImageAttributes({d.height, d.width}, mode, d.bits, d.channels, kEPSImageDataError);
  if (header.Resolution() != 0) document.SetResolution(header.Resolution());
  document.AllocateChannels(false, false);
  // Bitmap data is stored complemented, so a byte of 0x0F becomes 0xF0. The JPEG compressor's
  // files are taken as they are, and they alone pass the format on, because their resources lie in
  // the JPEG data and not in the comments.
  const bool invert = (mode == kModeBitmap || mode == kModeCMYK) && !header.IsJPEGCompressor();
  ReadPixels(document, reader, d, 0, invert, header.IsJPEGCompressor() ? format : nullptr);
  UpdateProgress(1, 1);
}

// Reads no pixels and shows no alert. An image description, the compressor's name or a plate name
// is enough for the file to count as one with image data.
void EpsReadResourcesOnly(TStreamReader& reader, TFileFormat* format) {
  EpsHeaderReader header(reader);
  header.LocateSection();
  header.ReadComments(true, false, format);
  if (!header.Image().seen && !header.IsJPEGCompressor() && !header.HasPlates())
    RaiseFailure(kEPSNoImageDataError, 0);
}

// No resources are read, as there is no format to take them. A header without image data passes; a
// damaged section or a bad image description raises.
void EpsCheckHeader(TStreamReader& reader) {
  EpsHeaderReader header(reader);
  header.LocateSection();
  header.ReadComments(true, false, nullptr);
}

// Returns false when the file has no preview, with the reader moved and its byte order changed, so
// a caller that goes on has to set the position again. A refused question raises instead of
// returning.
bool EpsReadTiffPreview(TImageDocument& document, TStreamReader& reader, bool ask) {
  reader.SetByteOrder(kLittleEndian);
  const int32_t origin = reader.GetPosition();
  if (reader.GetLength() - origin < kEPSBinaryHeaderSize) return false;
  uint8_t signature[4];
  reader.ReadBytes(4, signature);
  if (std::memcmp(signature, kEPSBinarySignature, 4) != 0) return false;
  // The preview's start and length are stored at byte 20 of the header; a zero in either means
  // that there is none.
  reader.SetPosition(origin + 20);
  const uint32_t start = uint32_t(reader.ReadLong());
  const uint32_t length = uint32_t(reader.ReadLong());
  if (start == 0 || length == 0) return false;
  if (ask) ConfirmWithAlertOrFail(kEPSTIFFPreviewAlert);
  // The TIFF reader finds the preview through the same header.
  reader.SetPosition(origin);
  ReadTIFF(document, reader, nullptr, true);
  return true;
}
