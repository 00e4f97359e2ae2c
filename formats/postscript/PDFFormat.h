#pragma once
// The PDF format: write-only, a document exported as a one-page PDF (see
// PDFExport.h). Its one setting, the encoding, enters only the size
// estimate; the preference unit "pdf " keeps the registered format's.
#include <cstdint>
#include <memory>

#include "formats/FileFormat.h"
#include "framework/prefs/PrefsUnit.h"

constexpr FourCharCode kPDFFileType = FourCC("PDF ");
constexpr FourCharCode kPDFCreator = FourCC("PGLY");

class TPDFFormat : public TFileFormat {
 public:
  TPDFFormat();
  ~TPDFFormat() override;

  bool CanRead() const override { return false; }
  // Never reads: a document whose file is a PDF cannot be read back from it
  // (-25600, no format reads the file).
  void Read() override;
  // The program opens no PDF file: it never claims one.
  bool AcceptsContent(TFileObject& file) override;
  int16_t CountExtensions() const override { return 1; }
  TFileExtension GetExtension(int16_t index) const override;
  bool CanWrite() const override { return true; }
  // Bitmap, greyscale, indexed, RGB, CMYK, duotone and Lab documents, with
  // layers or without: the page holds the composite.
  bool CanWriteDocument(TBaseDocument* document, bool asDocument) override;
  bool RequiresSaveAs(TBaseDocument* document) override;
  std::unique_ptr<TFileFormat> NewInstance() const override;
  void CopySettingsFrom(const TFileFormat& other) override;
  void EstimateSize() override;
  int32_t GetEncodingCode() override { return 0; }
  void Write() override;

  uint8_t Encoding() const { return encoding_; }
  void SetEncoding(uint8_t encoding) { encoding_ = encoding; }

 private:
  uint8_t encoding_ = 0;
};

// The registered object, made when the registry is built; it takes the
// setting the preference unit "pdf " read.
std::unique_ptr<TFileFormat> CreateRegisteredPDFFormat();

// "pdf " (version 9): the registered format's encoding, one byte.
class TPDFPrefsUnit : public TPrefsUnit {
 public:
  TPDFPrefsUnit();
  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;
  uint8_t Encoding() const;

 private:
  uint8_t read_ = 0;
};
TPDFPrefsUnit& PDFPrefsUnit();
