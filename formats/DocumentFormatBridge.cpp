/*
 * Lets document code work with file formats through the DocumentFormat interface, without knowing
 * TFileFormat. An adapter owns one TFileFormat and forwards each call to it, and
 * MakeDocumentFormat is the way to wrap one. RegisterDocumentFormats puts two functions into the
 * document format registry, which find a format by index and answer a wrapped duplicate or its
 * name; it has to run before those entries are used.
 */
#include "formats/DocumentFormatBridge.h"

#include "formats/FileFormat.h"
#include "formats/FileFormatRegistry.h"

namespace {

class TFileFormatForDocument final : public DocumentFormat {
 public:
  // Takes ownership. The format must not be null, as the methods forward without testing;
  // MakeDocumentFormat sees to that.
  explicit TFileFormatForDocument(std::unique_ptr<TFileFormat> format) : format_(std::move(format)) {}

  int16_t RegistryIndex() const override { return format_->GetRegistryIndex(); }
  bool CanRead() const override { return format_->CanRead(); }
  bool CanWriteDocument(TBaseDocument* document, bool asDocument) override {
    return format_->CanWriteDocument(document, asDocument);
  }
  // The names differ here: a format that requires Save As for this document is one that warns
  // before writing.
  bool WarnsBeforeWrite(TBaseDocument* document) override { return format_->RequiresSaveAs(document); }
  void AskWriteOptions(TBaseDocument* document, TFileObject* file) override {
    format_->AskWriteOptions(document, file);
  }
  void EstimateWriteSize(TBaseDocument* document) override { format_->EstimateWriteSize(document); }
  void PrepareWrite(TFileObject* file, int16_t saveKind, bool& exportOnly) override {
    format_->PrepareWrite(file, saveKind, exportOnly);
  }
  FourCharCode FileType() const override { return format_->GetFileType(); }
  FourCharCode Creator() const override { return format_->GetCreator(); }
  void GetSizeEstimates(int32_t& dataSize, int32_t& resourceSize) const override {
    format_->GetSizeEstimates(dataSize, resourceSize);
  }
  bool UsesDataSide() const override { return format_->UsesDataSide(); }
  bool UsesResourceSide() const override { return format_->UsesResourceSide(); }
  void ReadFile(TBaseDocument* document, TFileObject* file) override { format_->ReadFile(document, file); }
  void ReadFromSource(TBaseDocument* document, TStreamBase& stream) override {
    format_->ReadFromSource(document, stream);
  }
  void ReadResourcesOnly(TBaseDocument* document, TFileObject* file) override {
    format_->ReadResourcesOnly(document, file);
  }
  void WriteFile(TBaseDocument* document, TFileObject* file) override { format_->WriteFile(document, file); }
  void WriteToTarget(TBaseDocument* document, TStreamBase& stream) override {
    format_->WriteToTarget(document, stream);
  }
  void AfterRead() override { format_->AfterRead(); }
  void AfterWrite() override { format_->AfterWrite(); }
  void PutCompanionFilesInPlace() override { format_->PutCompanionFilesInPlace(); }
  // The copy gets its own adapter around its own format, so the two have separate lifetimes.
  std::unique_ptr<DocumentFormat> Duplicate() const override { return MakeDocumentFormat(format_->Duplicate()); }

 private:
  std::unique_ptr<TFileFormat> format_;
};

}  // namespace

// Null passes through as null, so a caller can hand over the result of a lookup or Duplicate
// directly and test just the final pointer.
std::unique_ptr<DocumentFormat> MakeDocumentFormat(std::unique_ptr<TFileFormat> format) {
  if (format == nullptr) return nullptr;
  return std::make_unique<TFileFormatForDocument>(std::move(format));
}

void RegisterDocumentFormats() {
  DocumentFormatRegistry& registry = GetDocumentFormatRegistry();
  // The index is looked up at each call, not at registration. Callers own the duplicate they get,
  // and the registered format stays with its registry; an index without a format gives null.
  registry.duplicateRegistered = [](int16_t index) -> std::unique_ptr<DocumentFormat> {
    const TFileFormat* format = GetFileFormat(index);
    return format != nullptr ? MakeDocumentFormat(format->Duplicate()) : nullptr;
  };
  registry.formatName = [](int16_t index) {
    const TFileFormat* format = GetFileFormat(index);
    // An unknown index gives an empty name rather than a failure.
    if (format == nullptr) return std::string();
    CountedString name;
    format->GetName(name);
    return name.ToString();
  };
}
