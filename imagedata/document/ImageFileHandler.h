#pragma once
// The image document's file handler: which format writes a save, when the
// picture is flattened or reduced to its colour channels for it, the preview
// picture, the size the save will take, and the state every save leaves
// behind (flat and colour-only modes left, the save state reset, the change
// count kept on failure and raised again for Save a Copy).
#include "framework/documents/DocumentFileHandler.h"

class TImageDocument;

// Commands of the image document's saves.
constexpr CommandNumber kExportCommand = 33;       // the framework's copy save
constexpr CommandNumber kEmbeddedSaveCommand = 99;
constexpr CommandNumber kSendMailCommand = 2900;
constexpr CommandNumber kSaveACopyCommand = 20005;  // Save As that keeps the document changed
constexpr CommandNumber kExportVariantCommand = 20006;
// The name an embedded save gives its file object.
inline constexpr const char* kEmbeddedSaveName = "OLE Embed";
// The longer side of a document's preview picture.
constexpr int32_t kPreviewSide = 128;

// The preview size of a picture of h x w pixels: the longer side becomes 128
// and the shorter one shorter x 128 / longer (at least 1); 0 x 0 when either
// side is 0.
void PreviewSizeFor(int32_t height, int32_t width, int32_t& previewHeight, int32_t& previewWidth);

class TImageFileHandler : public TDocumentFileHandler {
 public:
  void ReadFromFile(int16_t mode) override;
  void ChooseFileForSave(CommandNumber command, bool copy, TFileObject* f) override;
  void SaveToFile(CommandNumber command, bool ask, bool replace, bool copy, const std::string* path = nullptr,
                  TFileObject* out = nullptr) override;
  // The save into an embedding container's stream (command 99).
  void SaveToOleStream(CommandNumber command, bool ask, bool replace, bool copy, void* stream) override;
  void PrepareSave(CommandNumber command, TFileObject* f) override;
  void PutCompanionFilesInPlace() override;
  void EstimateSize(CommandNumber command, int32_t& dataSize, int32_t& resourceSize) override;

  // Set by PrepareSave when the format cannot read what it writes.
  bool ExportOnly() const { return exportOnly_; }
  // The file type of the last file a save wrote.
  FourCharCode WrittenFileType() const { return writtenType_; }

 private:
  TImageDocument* ImageDocument() const;
  // After the framework wrote: the format in use finishes its write (with
  // cancel checks off unless cancelling is safe), and a save that was not an
  // export leaves the document unchanged.
  void FinishWrite(CommandNumber command, bool hadChanges);
  // Whatever happened: no save state outlives the save.
  void EndSave();

  bool exportOnly_ = false;
  FourCharCode writtenType_ = 0;
};
