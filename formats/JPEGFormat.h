#pragma once
// JPEG files: read into flat greyscale or RGB documents and written from the
// composite of greyscale, RGB and CMYK documents as baseline JPEG, with the
// resolution in the JFIF marker and the image resources in APP13 markers.
// The quality is one of the codec's seven indices (0 smallest file, 6 best
// picture); the file carries it as resource 1030.
#include <memory>

#include "formats/FileFormat.h"
#include "framework/prefs/PrefsUnit.h"

constexpr FourCharCode kJPEGFileType = FourCC("JPEG");
constexpr int16_t kJPEGQualityResource = 1030;
constexpr int16_t kDefaultJPEGQuality = 2;

class TJPEGFormat : public TFileFormat {
 public:
  TJPEGFormat();
  ~TJPEGFormat() override;

  // "JPEG" and "JFIF", whatever the creator.
  bool AcceptsTypeAndCreator(FourCharCode type, FourCharCode creator) const override;
  TFileExtension GetExtension(int16_t index) const override;
  bool CanWrite() const override { return true; }
  // Flat 8-bit greyscale, RGB and CMYK documents; with asDocument only those
  // without extra channels.
  bool CanWriteDocument(TBaseDocument* document, bool asDocument) override;
  // The notice of a JPEG save and the quality dialog.
  void AskWriteOptions(TBaseDocument* document, TFileObject* file) override;
  // 4 for CMYK, 3 for RGB, 1 for every other mode.
  int16_t CountChannelsToWrite() override;
  std::unique_ptr<TFileFormat> NewInstance() const override;
  // The quality, and nothing else.
  void CopySettingsFrom(const TFileFormat& other) override;
  void Read() override;
  // The markers only: the image resources they carry become pending blocks.
  void ReadHeaderAndResources() override;
  void EstimateSize() override;
  void Write() override;

  int16_t Quality() const { return quality_; }
  void SetQuality(int16_t quality) { quality_ = quality; }
  // Takes resource 1030 from the pending blocks: a value from 0 to 6 becomes
  // the quality, others are ignored.
  void TakeQualityResource();
  // The 2-byte block of the quality for the resource buffer.
  void WriteQualityResource();

 private:
  void ReadMarkerResources(const class TJPEGReader& reader);

  int16_t quality_ = kDefaultJPEGQuality;
};

// The registered object, made when the registry is built; it takes the
// quality the preference unit "JPEG" read.
std::unique_ptr<TFileFormat> CreateRegisteredJPEGFormat();
TJPEGFormat* RegisteredJPEGFormat();

// "JPEG": the registered format's quality, one 16-bit value.
class TJPEGPrefsUnit : public TPrefsUnit {
 public:
  TJPEGPrefsUnit();
  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;
  int16_t Quality() const;

 private:
  int16_t read_ = kDefaultJPEGQuality;
};
TJPEGPrefsUnit& JPEGPrefsUnit();
