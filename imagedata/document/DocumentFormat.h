#pragma once
// The file formats as the image document reads and saves through them. The
// format layer sits above the document: it registers its format registry
// here at start-up, and each format object reaches the document through a
// DocumentFormat.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "toolbox/FourCharCode.h"

class TBaseDocument;
class TFileObject;
class TStreamBase;

// One format object: a document's own, or the one a save writes with.
class DocumentFormat {
 public:
  virtual ~DocumentFormat() = default;
  virtual int16_t RegistryIndex() const = 0;
  virtual bool CanRead() const = 0;
  // asDocument: Save and Save As, where nothing may be lost.
  virtual bool CanWriteDocument(TBaseDocument* document, bool asDocument) = 0;
  // The format wants the user to pick a name (and its options) first.
  virtual bool WarnsBeforeWrite(TBaseDocument* document) = 0;
  virtual void AskWriteOptions(TBaseDocument* document, TFileObject* file) = 0;
  virtual void EstimateWriteSize(TBaseDocument* document) = 0;
  virtual void PrepareWrite(TFileObject* file, int16_t saveKind, bool& exportOnly) = 0;
  virtual FourCharCode FileType() const = 0;
  virtual FourCharCode Creator() const = 0;
  // The least the data and resource sides will take.
  virtual void GetSizeEstimates(int32_t& dataSize, int32_t& resourceSize) const = 0;
  virtual bool UsesDataSide() const = 0;
  virtual bool UsesResourceSide() const = 0;
  virtual void ReadFile(TBaseDocument* document, TFileObject* file) = 0;
  // From an embedded object's stream.
  virtual void ReadFromSource(TBaseDocument* document, TStreamBase& stream) = 0;
  virtual void ReadResourcesOnly(TBaseDocument* document, TFileObject* file) = 0;
  virtual void WriteFile(TBaseDocument* document, TFileObject* file) = 0;
  // Into an embedded object's stream.
  virtual void WriteToTarget(TBaseDocument* document, TStreamBase& stream) = 0;
  virtual void AfterRead() = 0;
  virtual void AfterWrite() = 0;
  // Files written beside the saved one take their places, just before it
  // takes its own (see TDocumentFileHandler::PutCompanionFilesInPlace).
  virtual void PutCompanionFilesInPlace() {}
  // A new object of the same format with its settings.
  virtual std::unique_ptr<DocumentFormat> Duplicate() const = 0;
};

struct DocumentFormatRegistry {
  // A new object of the registered format at the index (none when there is
  // no such format).
  std::function<std::unique_ptr<DocumentFormat>(int16_t index)> duplicateRegistered;
  // The display name of the format at the index ("" for none).
  std::function<std::string(int16_t index)> formatName;
};
DocumentFormatRegistry& GetDocumentFormatRegistry();

std::unique_ptr<DocumentFormat> DuplicateRegisteredFormat(int16_t index);
std::string DocumentFormatName(int16_t index);
