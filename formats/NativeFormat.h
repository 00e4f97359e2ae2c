#pragma once
// The native layered format, signature "8BTG": the product's document type
// (extension KQD, registry index 0) and the professional editor's (TGD,
// registry index 1) share one layout.
#include <memory>

#include "formats/FileFormat.h"

constexpr FourCharCode kNativeFileType = FourCC("8BTG");
constexpr FourCharCode kMultiPartFileType = FourCC("8BM1");

class TNativeFormat : public TFileFormat {
 public:
  enum class Kind { kProduct, kProfessional };
  explicit TNativeFormat(Kind kind);

  Kind GetKind() const { return kind_; }

  // Claims "8BTG" and "8BM1" whatever the creator.
  bool AcceptsTypeAndCreator(FourCharCode type, FourCharCode creator) const override;
  TFileExtension GetExtension(int16_t index) const override;
  bool CanWrite() const override { return true; }
  bool CanWriteDocument(TBaseDocument* document, bool asDocument) override;
  void PrepareWrite(TFileObject* file, int16_t saveKind, bool& flag) override;
  std::unique_ptr<TFileFormat> NewInstance() const override;
  void Read() override;
  void ReadHeaderAndResources() override;
  void ReadFromStream(TStreamBase& stream) override;
  void Write() override;
  void WriteToStream(TStreamBase& stream) override;

 private:
  Kind kind_;
};
