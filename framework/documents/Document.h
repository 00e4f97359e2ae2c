#pragma once
// Documents: the handlers that own a file's content, its windows and views,
// its change count and its name. TBaseDocument answers the file commands of
// the menus, keeps its windows and views, asks before closing a changed
// document and counts changes; TFileBasedDocument adds the file handler that
// reads and saves through the document's own read and write operations.
#include <cstdint>
#include <functional>
#include <string>

#include "framework/commands/CommandHandler.h"
#include "framework/objects/ObjectDeque.h"
#include "toolbox/CountedString.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Memory.h"

class TDocumentFileHandler;
class TDocumentOleLink;
class TFileObject;
class TView;
class TWindow;
struct SaveDialogOptions;

// Document commands.
constexpr CommandNumber kSaveCommand = 30;
constexpr CommandNumber kCloseDocumentCommand = 31;
constexpr CommandNumber kSaveAsCommand = 32;
constexpr CommandNumber kSaveCopyCommand = 33;
constexpr CommandNumber kRevertCommand = 34;
constexpr CommandNumber kUpdateContainerCommand = 99;
// Change code that tells dependents the document closes.
constexpr int32_t kDocumentClosingChange = 28;

// Answers of AskSaveChanges.
constexpr int16_t kSaveChangesYes = 1;
constexpr int16_t kSaveChangesCancel = 2;
constexpr int16_t kSaveChangesNo = 3;

// The file messages: list 130.
constexpr uint16_t kFileMessageList = 130;
constexpr MessageNumber kCancelMessage = MakeMessage(kFileMessageList, 0);
constexpr MessageNumber kSaveFailedMessage = MakeMessage(kFileMessageList, 2);
constexpr MessageNumber kRevertFailedMessage = MakeMessage(kFileMessageList, 3);
constexpr MessageNumber kNewFailedMessage = MakeMessage(kFileMessageList, 5);
constexpr MessageNumber kOpenFailedMessage = MakeMessage(kFileMessageList, 6);
constexpr MessageNumber kSaveAsFailedMessage = MakeMessage(kFileMessageList, 7);
constexpr MessageNumber kSaveCopyFailedMessage = MakeMessage(kFileMessageList, 8);
// The document string list: item 8 is the untitled name, 13 the revert check.
constexpr uint16_t kDocumentNameList = 250;
constexpr uint16_t kUntitledNameItem = 8;
constexpr uint16_t kRevertCheckItem = 13;

constexpr ErrorCode kFileOpenInOtherDocumentErr = ErrorCode(uint16_t(45533));
constexpr ErrorCode kFileChangedOnDiskErr = ErrorCode(uint16_t(45534));
constexpr ErrorCode kRevertFileMissingErr = ErrorCode(uint16_t(45535));
// Alert 133: the file changed on disk; 134: replace the old file to make room.
constexpr int16_t kFileChangedAlert = 133;
constexpr int16_t kReplaceToMakeRoomAlert = 134;

class TBaseDocument : public TCommandHandler {
 public:
  TBaseDocument();
  ~TBaseDocument() override;

  // The application becomes the next handler; the document joins the
  // application's documents, named after the program's default name.
  void InitDocument();

  int32_t Changed(int32_t change, TBaseObject* source, void* data, int32_t status) override;
  int32_t DoMenuCommand(CommandNumber command) override;
  void DoSetupMenus() override;

  virtual void BeforeRevert() {}
  virtual bool IsFileOfDocument(const TFileObject& file) const;
  virtual void ResetToEmpty() {}
  virtual void MakeWindows(int16_t flag);
  // With false the windows are shown; the argument is answered.
  virtual bool ShowDocument(bool keepHidden);
  // An open asked for this document, which is open already.
  virtual void ShowAgain(CommandNumber command);
  // 1 save, 2 cancel, 3 do not save.
  virtual int16_t AskSaveChanges();
  virtual void ReadDocument(int16_t mode);
  virtual void ReadFromOleStream(int16_t mode);
  virtual void ReadAlternate();
  virtual void ShowWindows(bool shown);
  // Item 8 of list 250 followed by the program-wide untitled counter.
  virtual void MakeUntitledName(CountedString& name);
  virtual int32_t GetChangeCount() const { return changeCount_; }
  virtual void SetChangeCount(int32_t count) { changeCount_ = count; }
  virtual void SaveByCommand(CommandNumber command);
  virtual void SaveDocumentToOleStream(CommandNumber command, void* connection);
  // Chooses the save dialog of the command before it runs (the template,
  // the proposed name, the option boxes); the base asks for the dialog of
  // the command's kind without options. Answers 0.
  virtual int16_t SetUpSaveDialog(CommandNumber command, SaveDialogOptions& options);
  // Raises 45533 when the other document is not this one.
  virtual void CheckSameDocument(CommandNumber command, TBaseDocument* other);
  // Asks about unsaved changes, tells the dependents, commits, saves when
  // asked and closes every window. A cancel raises the silent failure.
  virtual void CloseDocument();
  virtual void CloseAndFree();
  virtual void Revert();
  virtual void AdjustAllWindows();
  // The name reduced to its file name.
  virtual void GetName(CountedString& name) const;
  virtual void SetName(const CountedString& name);
  virtual void AddWindow(TWindow* window);
  virtual void AddWindowAgain(TWindow* window) { AddWindow(window); }
  // A window of this document: the last one closes the document.
  virtual void CloseWindow(TWindow* window);
  virtual void AddView(TView* view);
  virtual void RemoveView(TView* view);
  virtual void RemoveWindow(TWindow* window);
  // The embedding link of a document served to a container (none here), and
  // setting it (documents that cannot be served ignore it).
  virtual TDocumentOleLink* GetOleLink() const { return nullptr; }
  virtual void SetOleLink(TDocumentOleLink*) {}

  void EachView(const std::function<void(TView*)>& procedure) const;
  void EachWindow(const std::function<void(TWindow*)>& procedure) const;

  // The full name, as it was set.
  const CountedString& FullName() const { return name_; }
  int32_t WindowCount() const { return windows_ != nullptr ? windows_->GetSize() : 0; }
  int32_t ViewCount() const { return views_ != nullptr ? views_->GetSize() : 0; }
  TWindow* FirstWindow() const;
  MemoryHandle PrintRecord() const { return printRecord_; }
  void SetPrintRecord(MemoryHandle record) { printRecord_ = record; }
  uint8_t Flag1() const { return flag1_; }
  uint8_t Flag2() const { return flag2_; }
  uint8_t Flag3() const { return flag3_; }

 private:
  CountedString name_;
  TObjectDeque* windows_ = nullptr;
  TObjectDeque* views_ = nullptr;
  int32_t changeCount_ = 0;
  uint8_t flag1_ = 1;
  uint8_t flag2_ = 1;
  uint8_t flag3_ = 0;
  MemoryHandle printRecord_ = nullptr;
};

class TFileBasedDocument : public TBaseDocument {
 public:
  TFileBasedDocument() = default;
  ~TFileBasedDocument() override;

  // Without a file object a blank one is made; the file handler is made by
  // MakeFileHandler. A failure frees the document and passes on.
  void InitFileBasedDocument(TFileObject* file);

  bool IsFileOfDocument(const TFileObject& file) const override;
  void ReadDocument(int16_t mode) override;
  void ReadFromOleStream(int16_t mode) override;
  void ReadAlternate() override;
  void SaveByCommand(CommandNumber command) override;
  void SaveDocumentToOleStream(CommandNumber command, void* connection) override;
  void Revert() override;
  void SetName(const CountedString& name) override;

  // A new file object for a save (the application's NewFileObject).
  virtual TFileObject* MakeFileObject(CommandNumber command);
  virtual TDocumentFileHandler* MakeFileHandler(TFileObject* file);
  // The hooks the file handler calls; the image document implements them.
  virtual void EstimateSize(TFileObject* file, int32_t& dataSize, int32_t& resourceSize);
  virtual void ReadFromFile(TFileObject* file, int16_t mode);
  virtual void ReadFromOleStreamHook(int16_t mode);
  virtual int32_t GetKeptValue() const { return keptValue_; }
  virtual void SetKeptValue(int32_t value) { keptValue_ = value; }
  virtual void ReadAlternateFile(TFileObject* file);
  virtual void WriteToFile(TFileObject* file, bool isCopy);
  virtual void WriteToOleStream(TFileObject* file, void* connection);
  // Change count 0, the handler has its file, and the name.
  virtual void MarkSaved(const CountedString& name);
  // The handler's check of the file: 45534 asks with alert 133 (cancel is
  // silent); other errors are raised when asked, else answered.
  virtual int32_t ConfirmFileAction(uint16_t list, uint16_t item, bool raiseErrors);
  TDocumentFileHandler* GetFileHandler() const { return fileHandler_; }

 private:
  TDocumentFileHandler* fileHandler_ = nullptr;
  int32_t keptValue_ = 0;
};

// Makes documents serve the views' and windows' document hooks (done by the
// first document made).
void InstallDocumentWindowServices();
// The untitled counter of the whole program (tests start it again).
void ResetUntitledCounter();
// Gives back the number the last untitled name took (a new document that
// was not made after all).
void ReleaseUntitledNumber();
// The name after the last path separator.
std::string StripPathToFileName(const std::string& path);
