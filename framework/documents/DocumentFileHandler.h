#pragma once
// The file handler of a file-based document: it knows the document's file,
// opens and closes it around the document's own read and write operations,
// asks for a name when one is needed, checks the room on the volume, saves
// through a temporary file beside the target (or in place), notices files
// changed behind the program's back and turns failures into the file
// messages of list 130.
#include <cstdint>
#include <string>

#include "framework/commands/HandlerChain.h"
#include "toolbox/ErrorCodes.h"

class TFileBasedDocument;
class TFileObject;

// The temporary file a save writes before it replaces the target.
constexpr const char* kTemporarySaveName = "~tmp123.tmp";
// Save modes: 0 and 1 save through a temporary file, 2 and 3 in place; 1 and
// 3 ask before replacing the old file to make room.
constexpr int32_t kSaveThroughTemporary = 0;
constexpr int32_t kSaveInPlace = 2;

class TDocumentFileHandler : public TBaseObject {
 public:
  TDocumentFileHandler() = default;
  ~TDocumentFileHandler() override;

  void InitDocumentFileHandler(TFileBasedDocument* document, TFileObject* file);

  virtual bool IsFileOfDocument(const TFileObject& file) const;
  virtual void ReadFromFile(int16_t mode);
  virtual void ReadFromOleStream(int16_t mode);
  virtual void ReadAlternate();
  virtual void EstimateSize(CommandNumber command, int32_t& dataSize, int32_t& resourceSize);
  // Called before the old file is replaced: the document lets go of it.
  virtual void BeforeWriting() {}
  virtual void AfterOleStreamWrite() {}
  // The target's folder followed by "~tmp123.tmp".
  virtual std::string MakeTemporaryName(const std::string& target) const;
  // Runs the save dialog and names f after the chosen path; a cancel raises
  // the silent failure.
  virtual void ChooseFileForSave(CommandNumber command, bool copy, TFileObject* f);
  // Saves the document; `out` (when given) receives the saved file's
  // folder and name. Failures come back with message 130/2, 130/7 or 130/8.
  virtual void SaveToFile(CommandNumber command, bool ask, bool replace, bool copy,
                          const std::string* path = nullptr, TFileObject* out = nullptr);
  virtual void SaveToOleStream(CommandNumber command, bool ask, bool replace, bool copy, void* data);
  virtual void SaveInPlace(bool copy, TFileObject* f);
  virtual void WriteOleStream(CommandNumber command, bool copy, TFileObject* f, void* data);
  virtual void SaveThroughTemporaryFile(bool copy, TFileObject* f);
  // 45534 when the file changed on disk since it was read or saved, else 0.
  virtual ErrorCode CheckFileChanged() const;
  virtual bool HasFile() const { return hasFile_; }
  virtual bool NeedsExtraRoom() const { return false; }
  virtual TFileObject* GetFileObject() const { return file_; }
  // Replaces the file object (the old one is freed; no file yet).
  virtual void SetFileObject(TFileObject* file);

  void SetHasFile(bool hasFile) { hasFile_ = hasFile; }
  int32_t SaveMode() const { return saveMode_; }
  void SetSaveMode(int32_t mode) { saveMode_ = mode; }
  uint32_t RecordedModTime() const { return modTime_; }
  TFileBasedDocument* GetDocument() const { return document_; }

 private:
  void RecordModTime();
  void SaveWithRoomCheck(CommandNumber command, bool replace, bool copy, TFileObject* f);

  TFileBasedDocument* document_ = nullptr;
  TFileObject* file_ = nullptr;
  bool hasFile_ = false;
  int32_t saveMode_ = kSaveThroughTemporary;
  uint32_t modTime_ = 0;
};
