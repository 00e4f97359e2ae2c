#pragma once
// The caption of a document: the dialog that edits the caption of its file
// information and the undoable command (1137) that puts the new record in
// place. An untitled document takes the record's object name as its title.
#include <cstdint>
#include <memory>

#include "framework/commands/Command.h"
#include "framework/dialogs/TGDialog.h"
#include "toolbox/CountedString.h"

class TImageDocument;
class TFileInfo;
class TPopup;
class TTEView;

constexpr int16_t kCaptionDialogTemplate = 2760;
constexpr CommandNumber kCaptionCommand = 1137;

class TCaptionDialog : public TTGDialog {
 public:
  void SetUpItems() override;
  TTEView* CaptionText() const { return text_; }

 private:
  TTEView* text_ = nullptr;
  TPopup* section_ = nullptr;
  int16_t currentSection_ = 0;
};

class TCaptionCommand : public TUndoableCommand {
 public:
  // The old record is the document's now; an untitled document with an
  // object name in the new record keeps its title to give back.
  TCaptionCommand(TImageDocument* document, std::unique_ptr<TFileInfo> record);
  ~TCaptionCommand() override;
  void DoIt() override;
  void RedoIt() override { DoIt(); }
  void UndoIt() override;

  const CountedString& OldTitle() const { return oldTitle_; }

 private:
  TImageDocument* document_;
  // The record the document does not hold just now.
  std::unique_ptr<TFileInfo> kept_;
  CountedString oldTitle_;
  CountedString newTitle_;
};

// The caption dialog for a document: OK with a changed caption performs a
// caption command; Cancel is the silent failure.
void DoCaptionDialog(TImageDocument* document);
// The record with the caption from a text (empty: no caption), the other
// fields taken over from the document's record.
std::unique_ptr<TFileInfo> RecordWithCaption(const TFileInfo* current, const std::string& caption);
void InstallCaptionDialog();
