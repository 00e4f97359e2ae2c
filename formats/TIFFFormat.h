#pragma once
// TIFF files: the first image of a baseline TIFF file (Intel or Motorola
// byte order; uncompressed, CCITT modified Huffman, LZW or PackBits; strips
// or tiles; bitmap, greyscale, palette and RGB, 1 to 16 bits, extra
// channels) opens into a document; flat bitmap, greyscale, indexed, RGB,
// CMYK and Lab documents are written with one image, uncompressed or with
// LZW strips. The byte order and LZW are the format's two save options.
#include <memory>

#include "formats/FileFormat.h"
#include "framework/prefs/PrefsUnit.h"

class TImageDocument;
class TStreamReader;
class TStreamWriter;

constexpr FourCharCode kTIFFFileType = FourCC("TIFF");

// The format's error codes (message number 0).
constexpr ErrorCode kTIFFModeError = ErrorCode(uint16_t(40116));
constexpr ErrorCode kTIFFBitsError = ErrorCode(uint16_t(40126));
constexpr ErrorCode kTIFFCompressionError = ErrorCode(uint16_t(40136));
constexpr ErrorCode kTIFFHeaderError = ErrorCode(uint16_t(40146));
constexpr ErrorCode kTIFFMissingChunksError = ErrorCode(uint16_t(40150));
constexpr ErrorCode kTIFFLabSamplesError = ErrorCode(uint16_t(40151));
constexpr ErrorCode kTIFFCMYKSamplesError = ErrorCode(uint16_t(40152));
constexpr ErrorCode kTIFFRGBSamplesError = ErrorCode(uint16_t(40153));
constexpr ErrorCode kTIFFExtraSamplesError = ErrorCode(uint16_t(40154));
constexpr ErrorCode kTIFFMissingTagError = ErrorCode(uint16_t(40155));
constexpr ErrorCode kTIFFDamagedError = ErrorCode(uint16_t(40156));
// Shown before a CMYK or Lab file is refused.
constexpr int16_t kTIFFColourModeAlert = 3150;

// What a read found out about the file's coding.
struct TIFFReadResult {
  bool littleEndian = true;
  int32_t compression = 1;
};

// Reads the first image of the TIFF file at the reader's position (or of
// the TIFF section of a DOS EPS file there) into a new, empty document. The
// format, when given, takes the image resources of tag 34377. Without
// pixels, only the tags reach the document. With rowsFromFile, an
// uncompressed 8-bit greyscale or RGB image in strips of interleaved samples
// stays in the file of the format's file object: the document gets a row
// source reading it there instead of its pixels (other images are read).
TIFFReadResult ReadTIFF(TImageDocument& document, TStreamReader& reader, TFileFormat* format, bool pixels,
                        bool rowsFromFile = false);

struct TIFFWriteParameters {
  bool littleEndian = true;
  bool useLZW = false;
  // The value written for every extra sample.
  int16_t extraSampleCode = 0;
  // Image-resource blocks for tag 34377 (none when null or empty).
  MemoryHandle resources = nullptr;
  int32_t resourcesSize = 0;
};
// Writes a flat document as a TIFF file at the writer's position.
void WriteTIFF(TImageDocument& document, TStreamWriter& writer, const TIFFWriteParameters& parameters);

class TTIFFFormat : public TFileFormat {
 public:
  TTIFFFormat();
  ~TTIFFFormat() override;

  bool AcceptsTypeAndCreator(FourCharCode type, FourCharCode creator) const override;
  TFileExtension GetExtension(int16_t index) const override;
  bool CanWrite() const override { return true; }
  bool CanWriteDocument(TBaseDocument* document, bool asDocument) override;
  void AskWriteOptions(TBaseDocument* document, TFileObject* file) override;
  std::unique_ptr<TFileFormat> NewInstance() const override;
  void CopySettingsFrom(const TFileFormat& other) override;
  void Read() override;
  void ReadHeaderAndResources() override;
  void EstimateSize() override;
  void Write() override;

  // Reads of this process (a tool that opens a file only to write it out
  // at once) leave the pixels of the images that can stay in their file
  // there, as ReadTIFF's rowsFromFile; only a JPEG save writes such a
  // document.
  static void SetRowsFromFile(bool on);

  bool LittleEndian() const { return littleEndian_; }
  bool UseLZW() const { return useLZW_; }
  void SetOptions(bool littleEndian, bool useLZW) {
    littleEndian_ = littleEndian;
    useLZW_ = useLZW;
  }

 private:
  void ReadFromFile(bool pixels);

  bool littleEndian_ = true;
  bool useLZW_ = false;
};

// The registered object, made when the registry is built, with the options
// the preference unit "tiff" read.
std::unique_ptr<TFileFormat> CreateRegisteredTIFFFormat();
TTIFFFormat* RegisteredTIFFFormat();

// "tiff": the registered format's byte order and LZW option, one boolean
// byte each.
class TTIFFPrefsUnit : public TPrefsUnit {
 public:
  TTIFFPrefsUnit();
  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;
  bool LittleEndian() const;
  bool UseLZW() const;

 private:
  bool littleEndian_ = true;
  bool useLZW_ = false;
};
TTIFFPrefsUnit& TIFFPrefsUnit();
