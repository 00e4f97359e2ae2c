/*
 * Poses the Duplicate Image and Duplicate Layer dialogs and returns what was entered. Each run
 * function makes the template window, fills the dialog, poses it and reads the items only after
 * the pose has returned. Filling uses the item pointers untested, so SetUpItems has to have found
 * them first. In the layer dialog the destination popup drives the rest: a new choice arrives in
 * DoEvent, which switches the document name on or off and then asks the caller's callback for a
 * layer name, unless the user has typed one.
 */
#include "imagedata/document/DuplicateDialogs.h"

#include "framework/controls/Button.h"
#include "framework/controls/ControlServices.h"
#include "framework/controls/EditText.h"
#include "framework/controls/Popup.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/views/ClassRegistry.h"
#include "toolbox/StringList.h"

namespace {

constexpr uint16_t kNewDocumentItem = 1;

const ControlServices& Services() { return GetControlServices(); }

}  // namespace

// ---- Duplicate Image ----

void TDuplicateImageDialog::SetUpItems() {
  TTGDialog::SetUpItems();
  source_ = DialogItemAs<TStaticText>(*this, FourCC("srcn"));
  name_ = DialogItemAs<TEditText>(*this, FourCC("name"));
  merge_ = DialogItemAs<TCheckBox>(*this, FourCC("merg"));
}

// The merge box starts unchecked on each run, and canMerge decides only whether it can be clicked.
void TDuplicateImageDialog::Fill(const CountedString& sourceName, const CountedString& proposedName, bool canMerge) {
  source_->SetText(sourceName, false);
  name_->SetText(proposedName, false);
  merge_->SetChecked(false, false);
  merge_->SetDimmed(!canMerge, false);
}

void TDuplicateImageDialog::Read(CountedString& name, bool& merge) {
  name_->GetText(name);
  // A dimmed box counts as no merge, whatever its check mark says.
  merge = !merge_->IsDimmed() && merge_->IsChecked();
}

// ---- Duplicate Layer ----

void TDuplicateLayerDialog::SetUpItems() {
  TTGDialog::SetUpItems();
  source_ = DialogItemAs<TStaticText>(*this, FourCC("srcn"));
  name_ = DialogItemAs<TEditText>(*this, FourCC("name"));
  destination_ = DialogItemAs<TPopup>(*this, FourCC("dest"));
  documentLabel_ = DialogItemAs<TStaticText>(*this, FourCC("dlab"));
  documentName_ = DialogItemAs<TEditText>(*this, FourCC("dnam"));
}

// The order matters: the count, menu and current item have to be in place before the last two
// calls, because both work from Destination(). With three open documents the New entry is item 4,
// and NewDocumentChosen() sees 4 > 3.
void TDuplicateLayerDialog::Fill(const CountedString& sourceName, const std::vector<CountedString>& destinations,
                                 int16_t selected, const CountedString& documentName,
                                 DuplicateNameSuggestion suggest) {
  suggest_ = std::move(suggest);
  source_->SetText(sourceName, false);
  documentDefault_ = documentName;
  documentName_->SetText(documentName, false);
  destinationCount_ = int16_t(destinations.size());
  PopupMenuRef menu = destination_->GetMenu();
  // Items go from the last to the first, since removing one renumbers those after it.
  if (menu != nullptr && Services().menuItemCount && Services().removeMenuItem)
    for (int n = Services().menuItemCount(menu); n >= 1; --n) Services().removeMenuItem(menu, n);
  if (menu != nullptr && Services().appendMenuItem) {
    for (const CountedString& name : destinations) Services().appendMenuItem(menu, name);
    Services().appendMenuItem(menu, CountedString(IndexedString(kDuplicateLayerStringList, kNewDocumentItem)));
  }
  // One more than the destinations, to leave room for the New entry.
  destination_->SetMaximum(destinationCount_ + 1, false);
  destination_->SetMenu(menu, selected);
  destination_->SetCurrentItem(selected, false);
  UpdateDocumentName(false);
  SuggestName(false, false);
}

int16_t TDuplicateLayerDialog::Destination() { return destination_->GetCurrentItem(); }

void TDuplicateLayerDialog::GetLayerName(CountedString& name) { name_->GetText(name); }

void TDuplicateLayerDialog::GetDocumentName(CountedString& name) {
  if (NewDocumentChosen())
    documentName_->GetText(name);
  else
    name = CountedString();
}

// The dimmed state of the name field records which mode the dialog is in. The early return
// matters: moving from one open document to another would otherwise read the already emptied field
// and lose the name kept in documentDefault_.
void TDuplicateLayerDialog::UpdateDocumentName(bool redraw) {
  const bool asked = NewDocumentChosen();
  if (asked == !documentName_->IsDimmed()) return;
  if (asked) {
    documentName_->SetText(documentDefault_, redraw);
  } else {
    documentName_->GetText(documentDefault_);
    documentName_->SetText(CountedString(), redraw);
    // Typing must not stay directed at a field that is about to be dimmed.
    if (GetTargetView() == documentName_) ActivateItem(name_);
  }
  documentLabel_->SetDimmed(!asked, redraw);
  documentName_->SetDimmed(!asked, redraw);
}

void TDuplicateLayerDialog::SuggestName(bool select, bool redraw) {
  if (!suggest_) return;
  CountedString name;
  bool editable = true;
  suggest_(Destination(), name, editable);
  // Remembered before the field is set, so that a text change caused by the suggestion itself
  // compares equal in DoEvent and does not count as typing.
  suggested_ = name;
  if (select && editable)
    name_->SetTextAndSelect(name);
  else
    name_->SetText(name, redraw);
  name_->SetDimmed(!editable, redraw);
  // Relies on UpdateDocumentName having run first: the target moves to the document name only when
  // that field is enabled.
  if (!editable && GetTargetView() == name_ && !documentName_->IsDimmed()) ActivateItem(documentName_);
}

// The document name is updated before the layer name, as SuggestName looks at the state it leaves.
int32_t TDuplicateLayerDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kPopupChoiceEvent && source == destination_) {
    UpdateDocumentName(true);
    if (!nameEdited_) SuggestName(true, true);
  } else if (code == kTextChangedEvent) {
    CountedString name;
    name_->GetText(name);
    // Emptying the field clears the flag, so the next destination chosen brings a suggestion
    // again. Text equal to the suggestion leaves the flag as it was.
    if (!(name == suggested_)) nameEdited_ = !name.IsEmpty();
  }
  return TTGDialog::DoEvent(code, source, data);
}

// ---- Running them ----

TDialogPosition& DuplicateImageDialogPosition() {
  static TDialogPosition position(FourCC("dpiL"));
  return position;
}

TDialogPosition& DuplicateLayerDialogPosition() {
  static TDialogPosition position(FourCC("dplL"));
  return position;
}

// The name goes in as the proposal and comes out as entered. When the pose raises, Read is not
// reached and both name and merge keep their values.
void RunDuplicateImageDialog(const CountedString& sourceName, CountedString& name, bool canMerge, bool& merge) {
  TTemplateWindow window(kDuplicateImageDialogTemplate);
  auto* dialog = TemplateDialogAs<TDuplicateImageDialog>(window);
  dialog->Fill(sourceName, name, canMerge);
  DuplicateImageDialogPosition().PoseModalExpectOK(dialog);
  dialog->Read(name, merge);
}

// The document name comes back empty unless the New entry was chosen, so callers should test the
// destination against the number of names they passed.
DuplicateLayerChoice RunDuplicateLayerDialog(const CountedString& sourceName,
                                             const std::vector<CountedString>& destinations, int16_t selected,
                                             const CountedString& documentName,
                                             const DuplicateNameSuggestion& suggest) {
  TTemplateWindow window(kDuplicateLayerDialogTemplate);
  auto* dialog = TemplateDialogAs<TDuplicateLayerDialog>(window);
  dialog->Fill(sourceName, destinations, selected, documentName, suggest);
  DuplicateLayerDialogPosition().PoseModalExpectOK(dialog);
  DuplicateLayerChoice choice;
  choice.destination = dialog->Destination();
  dialog->GetLayerName(choice.layerName);
  dialog->GetDocumentName(choice.documentName);
  return choice;
}

void InstallDuplicateDialogs() {
  RegisterObjectClass<TDuplicateImageDialog>("TDuplicateImageDialog");
  RegisterObjectClass<TDuplicateLayerDialog>("TDuplicateLayerDialog");
  // The positions are function statics made on first call; calling them here makes them exist
  // before a dialog is first run.
  DuplicateImageDialogPosition();
  DuplicateLayerDialogPosition();
}
