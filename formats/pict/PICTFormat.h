#pragma once
// PICT files: QuickDraw pictures behind a 512-byte header (written as zeros,
// skipped on reading). Flat bitmap, greyscale, indexed and RGB documents are
// written as one pixel map (or one a band); the pixel maps of a picture are
// read into a bitmap, indexed (greyscale when its table is a grey ramp) or
// RGB document. The options are the pixel sizes of RGB and greyscale
// pictures and a compression choice that, without a picture compressor on
// this system, only makes the writer band its output.
#include <memory>

#include "formats/FileFormat.h"
#include "framework/prefs/PrefsUnit.h"

constexpr FourCharCode kPICTFileType = FourCC("PICT");
// The bytes in front of the picture in a file.
constexpr int32_t kPICTFileHeaderBytes = 512;

// The format's error codes (message number 0).
// A row of the picture would be longer than the limit.
constexpr ErrorCode kPICTRowBytesError = ErrorCode(uint16_t(40176));
// A picture, opcode or pixel map this program does not read.
constexpr ErrorCode kPICTUnsupportedError = ErrorCode(uint16_t(40186));
// The picture frame is empty or larger than 30000 pixels.
constexpr ErrorCode kPICTFrameError = ErrorCode(uint16_t(40196));
// No version opcode where a picture has it: open anyway?
constexpr int16_t kPICTVersionAlert = 3073;

constexpr int16_t kDefaultPICTRGBPixelSize = 32;
constexpr int16_t kDefaultPICTGrayPixelSize = 8;
constexpr int32_t kDefaultPICTQuality = 768;

// The four options every PICT format object holds.
struct PICTOptions {
  bool compression = false;
  int32_t quality = kDefaultPICTQuality;  // 0 to 1023
  int16_t rgbPixelSize = kDefaultPICTRGBPixelSize;
  int16_t grayPixelSize = kDefaultPICTGrayPixelSize;

  bool operator==(const PICTOptions&) const = default;
};

// Whether a picture compressor is there to use (never on this system).
bool PICTCompressionAvailable();

class TPICTFormat : public TFileFormat {
 public:
  TPICTFormat();
  ~TPICTFormat() override;

  bool AcceptsTypeAndCreator(FourCharCode type, FourCharCode creator) const override;
  int16_t CountExtensions() const override { return 2; }
  // 1 gives PCT, any other index PIC.
  TFileExtension GetExtension(int16_t index) const override;
  bool CanWrite() const override { return true; }
  // Bitmap, greyscale, indexed and RGB documents of 8 bits or fewer; as the
  // document (nothing may be lost) only flat ones with one channel, or up to
  // four for RGB (the fourth travels as alpha).
  bool CanWriteDocument(TBaseDocument* document, bool asDocument) override;
  // The format asks nothing.
  void AskWriteOptions(TBaseDocument*, TFileObject*) override {}
  // RGB: 4 for 32-bit pictures (the extra channel as alpha), else 3; other
  // modes 1.
  int16_t CountChannelsToWrite() override;
  std::unique_ptr<TFileFormat> NewInstance() const override;
  void CopySettingsFrom(const TFileFormat& other) override;
  void Read() override;
  void EstimateSize() override;
  void Write() override;

  const PICTOptions& Options() const { return options_; }
  void SetOptions(const PICTOptions& options) { options_ = options; }
  // The options of a preference record, and the record of the options.
  void ReadOptions(TStreamReader& reader);
  void WriteOptions(TStreamWriter& writer) const;

 private:
  PICTOptions options_;
};

// The registered object, made when the registry is built, with the options
// the preference unit "pict" read.
std::unique_ptr<TFileFormat> CreateRegisteredPICTFormat();
TPICTFormat* RegisteredPICTFormat();

// "pict": the registered format's options.
class TPICTPrefsUnit : public TPrefsUnit {
 public:
  TPICTPrefsUnit();
  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;
  PICTOptions Options() const;

 private:
  PICTOptions read_;
};
TPICTPrefsUnit& PICTPrefsUnit();
