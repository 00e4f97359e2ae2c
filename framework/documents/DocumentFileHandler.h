#pragma once
// The file handler of a file-based document: it knows the document's file,
// opens and closes it around the document's own read and write operations,
// asks for a name when one is needed, checks the room on the volume, saves
// through a temporary file beside the target, notices files changed behind
// the program's back and turns failures into the file messages of list 130.
//
// A save never loses the user's file: the new file is written under a name
// of its own beside the target, flushed and closed (close errors count), and
// only then renamed over the old file in one step. The old file is written
// over in place only when the volume has no room for both and the user has
// agreed (alert 134). When the new file survives a failure while the old one
// is gone, the alert names where it was kept.
#include <cstdint>
#include <string>

#include "framework/commands/HandlerChain.h"
#include "toolbox/ErrorCodes.h"

class TFileBasedDocument;
class TFileObject;

// Save modes: 0 refuses a save without room for the temporary file; 1, 2 and
// 3 then offer to replace the old file in place (alert 134). Every save with
// room goes through a temporary file, whatever the mode.
constexpr int32_t kSaveThroughTemporary = 0;
constexpr int32_t kSaveAskBeforeInPlace = 1;
constexpr int32_t kSaveInPlace = 2;
// Item of list 250 that names the kept copy after a failed replace.
constexpr uint16_t kKeptCopyItem = 14;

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
  // Files that belong with the saved one (the plates of a DCS file) take
  // their places just before the saved file takes its own; a failure raises
  // and leaves the old ones.
  virtual void PutCompanionFilesInPlace() {}
  virtual void AfterOleStreamWrite() {}
  // The attempt-th candidate for a save's temporary file, in the target's
  // folder and named after it (TemporaryNameBeside). A killed save leaves
  // such a file; the next save of the same target removes it, and only files
  // a save made (see platform/kernel/TemporaryFiles.h).
  virtual std::string MakeTemporaryName(const std::string& target, int attempt) const;
  // The same scheme for any file written beside its target (the plate files
  // of a format that writes several files).
  static std::string TemporaryNameBeside(const std::string& target, int attempt);
  // Whether a file name in the target's folder is one of its temporary files.
  static bool IsTemporaryNameOf(const std::string& name, const std::string& target);
  // While a save writes its temporary file: the full path of the target it
  // replaces once complete (the name a format writes into the file, and
  // beside which it puts files of its own); empty otherwise.
  static const std::string& SavingTarget();
  // Called once the file to save to is known, before the room check and
  // the write: documents choose their writer and estimates here.
  virtual void PrepareSave(CommandNumber command, TFileObject* f);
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
  // Creates the temporary file beside the target under a fresh name; f is
  // left naming it.
  void CreateTemporaryFile(TFileObject* f, const std::string& target);

  TFileBasedDocument* document_ = nullptr;
  TFileObject* file_ = nullptr;
  bool hasFile_ = false;
  int32_t saveMode_ = kSaveThroughTemporary;
  uint32_t modTime_ = 0;
  // Set when a failed replace kept the new file under its temporary name.
  std::string keptCopy_;
};
