#pragma once
// Encapsulated PostScript files. The format reads the EPS files this program
// writes (and the maker's JPEG compressor's, and DCS files that name their
// black plate alone), falling back to an embedded preview when a file has no
// image data, and writes them with the save options of its dialog: preview,
// encoding, DCS form for CMYK documents, transfer and halftone inclusion,
// transparent whites for bitmap documents. The options travel with the
// document as image resource 1021 and, for later saves, in the preference
// unit "epsf". A second format opens only the TIFF preview of an EPS file.
#include <memory>

#include "formats/FileFormat.h"
#include "formats/eps/EPSOptions.h"
#include "framework/prefs/PrefsUnit.h"

class TDialogPosition;
class TEPSPlateFiles;

constexpr FourCharCode kEPSFileType = FourCC("EPSF");
constexpr FourCharCode kEPSPreviewFileType = FourCC("EPSP");

// The preview read before is gone.
constexpr ErrorCode kEPSNoPICTPreviewError = ErrorCode(uint16_t(39796));
constexpr ErrorCode kEPSNoTIFFPreviewError = ErrorCode(uint16_t(39786));
// Whether the PICT preview is to be opened instead of the image.
constexpr int16_t kEPSPICTPreviewAlert = 3042;
// The resource of a file's resource side that holds its PICT preview.
constexpr int16_t kEPSPICTPreviewResource = 256;

// How a document was read: not yet, its image data, its PICT preview, its
// TIFF preview. A later read (a revert) goes the same way.
enum EPSReadPath : uint8_t {
  kEPSNotRead = 0,
  kEPSReadImageData = 1,
  kEPSReadPICTPreview = 2,
  kEPSReadTIFFPreview = 3,
};

class TEPSFormat : public TFileFormat {
 public:
  TEPSFormat();
  ~TEPSFormat() override;

  // "EPSF" and "EPSP" files, after the content test.
  bool AcceptsTypeAndCreator(FourCharCode type, FourCharCode creator) const override;
  bool MayAcceptType(FourCharCode type, FourCharCode creator) const override;
  // The header parses.
  bool AcceptsContent(TFileObject& file) override;
  TFileExtension GetExtension(int16_t index) const override;
  bool CanWrite() const override { return true; }
  // Bitmap, greyscale, indexed, RGB, CMYK, duotone and Lab documents of 8
  // bits or 1; as the document itself only flat ones without extra channels.
  bool CanWriteDocument(TBaseDocument* document, bool asDocument) override;
  bool RequiresSaveAs(TBaseDocument* document) override;
  void AskWriteOptions(TBaseDocument* document, TFileObject* file) override;
  // The plate files of a DCS save take their places just before the main
  // file takes its own, the old plates kept until the save is complete (and
  // put back when it is not).
  void PutCompanionFilesInPlace() override;
  void AfterWrite() override;
  int16_t CountChannelsToWrite() override;
  std::unique_ptr<TFileFormat> NewInstance() const override;
  void CopySettingsFrom(const TFileFormat& other) override;
  void Read() override;
  void ReadHeaderAndResources() override;
  void EstimateSize() override;
  // The preview kind a document of the bound document's mode gets.
  int32_t GetEncodingCode() override;
  // Transparent whites, for bitmap documents.
  bool QueryWriterOptionA() override;
  bool QueryWriterOptionB() override { return false; }
  void Write() override;

  const EPSOptions& Options() const { return options_; }
  void SetOptions(const EPSOptions& options) { options_ = options; }
  EPSReadPath ReadPath() const { return readPath_; }
  // The start of the PostScript section of the last write with a TIFF preview.
  int32_t BinaryHeaderPosition() const { return binaryHeaderPosition_; }

 private:
  void TakeOptionsResource();
  void WriteOptionsResource();

  EPSOptions options_;
  EPSReadPath readPath_ = kEPSNotRead;
  int32_t binaryHeaderPosition_ = 0;
  std::unique_ptr<TEPSPlateFiles> plates_;
};

// The format that opens the TIFF preview of an EPS file alone ("EPSP"
// files, or chosen in the open dialog); it never claims a file by its
// content and never writes.
class TEPSPreviewFormat : public TFileFormat {
 public:
  TEPSPreviewFormat();
  int16_t GetSortRank() const override { return -200; }
  bool MayAcceptType(FourCharCode type, FourCharCode creator) const override;
  bool AcceptsContent(TFileObject&) override { return false; }
  TFileExtension GetExtension(int16_t index) const override;
  std::unique_ptr<TFileFormat> NewInstance() const override;
  // The preview without asking; 39786 when the file has none.
  void Read() override;
};

// The registered objects, made when the registry is built; the EPS format
// takes the defaults the preference unit "epsf" read.
std::unique_ptr<TFileFormat> CreateRegisteredEpsFormat();
TEPSFormat* RegisteredEpsFormat();
std::unique_ptr<TFileFormat> CreateEpsPreviewFormat();

// "epsf" (version 9): the registered format's encoding, include transfer,
// include screens, transparent whites and DCS mode, one byte each; the
// preview kind is not kept.
class TEPSPrefsUnit : public TPrefsUnit {
 public:
  TEPSPrefsUnit();
  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;
  EPSOptions Defaults() const;

 private:
  EPSOptions read_;
};
TEPSPrefsUnit& EPSPrefsUnit();

// Where the options dialog was left: "eps1" for bitmap documents, "eps3"
// for the others; "eps2" and "eps4" are kept and not used.
TDialogPosition& EPSDialogPosition(int n);
