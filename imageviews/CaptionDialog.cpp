/*
 * Edits a document's caption in a modal dialog and applies the result as an undoable command.
 * DoCaptionDialog loads the caption into the text view, poses the dialog, then builds a complete
 * new record from the edited text and hands it to a TCaptionCommand if it differs. The command and
 * the document trade records on each do and undo. InstallCaptionDialog registers the dialog class
 * and makes the dialog reachable through the page setup services.
 */
#include "imageviews/CaptionDialog.h"

#include "formats/printing/PageSetup.h"

#include <algorithm>

#include "framework/controls/Popup.h"
#include "framework/controls/TextView.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/dialogs/TemplateWindow.h"
#include "framework/documents/DocumentFileHandler.h"
#include "framework/views/ClassRegistry.h"
#include "imagedata/document/FileInfo.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Failure.h"
#include "toolbox/Memory.h"

namespace {

TDialogPosition& CaptionPosition() {
  static TDialogPosition position(FourCC("cptn"));
  return position;
}

std::string CaptionOf(const TFileInfo* record) {
  if (record == nullptr || !record->caption.has_value()) return {};
  return std::string(record->caption->begin(), record->caption->end());
}

std::string TextOf(TTEView* view) {
  MemoryHandle handle = view->GetText();
  if (handle == nullptr) return {};
  // The smaller of the two lengths keeps the read inside the handle, and a negative one counts as
  // empty.
  const int32_t length = std::min(view->GetTextLength(), GetHandleLogicalSize(handle));
  return std::string(reinterpret_cast<const char*>(HandleData(handle)), size_t(std::max(length, 0)));
}

}  // namespace

void TCaptionDialog::SetUpItems() {
  TTGDialog::SetUpItems();
  text_ = DialogItemAs<TTEView>(*this, FourCC("tevw"));
  section_ = dynamic_cast<TPopup*>(FindSubView(FourCC("sctn")));
  // Popup items count from 1 and sections from 0, so item 3 is section 2; without the popup the
  // section is 0.
  currentSection_ = section_ != nullptr ? int16_t(section_->GetCurrentItem() - 1) : 0;
}

TCaptionCommand::TCaptionCommand(TImageDocument* document, std::unique_ptr<TFileInfo> record)
    : document_(document), kept_(std::move(record)) {
  InitUndoableCommand(kCaptionCommand, document, true, true, document);
  const bool untitled = document->GetFileHandler() == nullptr || !document->GetFileHandler()->HasFile();
  // Only a document without a file takes its title from the record's object name. Otherwise
  // oldTitle_ stays empty, which is how DoIt and UndoIt know to leave the title alone. Colons, the
  // classic Mac OS path separator, become hyphens: "10:30" turns into "10-30".
  if (untitled && kept_ != nullptr && kept_->objectName.Length() > 0) {
    oldTitle_ = document->FullName();
    std::string title = kept_->objectName.ToString();
    std::replace(title.begin(), title.end(), ':', '-');
    newTitle_ = CountedString(title.substr(0, std::min<size_t>(title.size(), CountedString::kMaxLength)));
  }
}

TCaptionCommand::~TCaptionCommand() = default;

void TCaptionCommand::DoIt() {
  // The exchange leaves the document's previous record in kept_, ready for UndoIt to put back.
  kept_ = document_->ExchangeFileInfo(std::move(kept_));
  if (oldTitle_.Length() > 0) document_->SetName(newTitle_);
}

void TCaptionCommand::UndoIt() {
  kept_ = document_->ExchangeFileInfo(std::move(kept_));
  if (oldTitle_.Length() > 0) document_->SetName(oldTitle_);
}

std::unique_ptr<TFileInfo> RecordWithCaption(const TFileInfo* current, const std::string& caption) {
  // Cloning carries the record's other fields over, so only the caption changes.
  std::unique_ptr<TFileInfo> record = current != nullptr ? current->Clone() : std::make_unique<TFileInfo>();
  if (record == nullptr) RaiseFailure(kMemFullErr, 0);
  const size_t length = std::min<size_t>(caption.size(), kMaxCaptionBytes);
  // An empty text removes the caption instead of storing an empty one; CaptionOf reads both as
  // empty.
  if (length == 0)
    record->caption.reset();
  else
    record->caption = std::vector<uint8_t>(caption.begin(), caption.begin() + ptrdiff_t(length));
  return record;
}

void DoCaptionDialog(TImageDocument* document) {
  TTemplateWindow window(kCaptionDialogTemplate);
  auto* dialog = TemplateDialogAs<TCaptionDialog>(window);
  // The text view must exist before it is filled below, so the items are set up here if they are
  // not yet.
  if (dialog->CaptionText() == nullptr) dialog->SetUpItems();
  TTEView* text = dialog->CaptionText();
  const std::string caption = CaptionOf(document->FileInfo());
  MemoryHandle handle = NewMemoryHandle(int32_t(caption.size()));
  if (handle == nullptr) RaiseFailure(kMemFullErr, 0);
  std::copy(caption.begin(), caption.end(), reinterpret_cast<char*>(HandleData(handle)));
  text->SetText(handle);
  text->SetSelection(0, int32_t(caption.size()));
  CaptionPosition().PoseModalExpectOK(dialog);
  std::unique_ptr<TFileInfo> record = RecordWithCaption(document->FileInfo(), TextOf(text));
  // Confirming an unchanged caption performs no command, so there is no undo step for it.
  if (RecordsEqual(record.get(), document->FileInfo())) return;
  document->PerformCommand(new TCaptionCommand(document, std::move(record)));
}

void InstallCaptionDialog() {
  RegisterObjectClass<TCaptionDialog>("TCaptionDialog");
  GetPageSetupServices().caption = [](TImageDocument& document) { DoCaptionDialog(&document); };
  // The result is unused: the call creates the static position now instead of when the dialog
  // first opens.
  CaptionPosition();
}
