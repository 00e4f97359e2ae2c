// The dialog that edits the entries of the Commands palette: the list of
// entries, and the chosen one's menu item, label, function key and colour,
// checked before they are taken.
#include "imageviews/palettes/CommandsPanel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "formats/SettingsFiles.h"
#include "framework/application/Application.h"
#include "framework/application/ResourceGetters.h"
#include "framework/commands/EventRecord.h"
#include "framework/controls/EditText.h"
#include "framework/controls/Popup.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/prefs/GeneralPreferences.h"
#include "framework/prefs/PreferencesFile.h"
#include "framework/prefs/PrefsUnit.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "framework/views/ClassRegistry.h"
#include "framework/views/ViewBuilder.h"
#include "platform/user/Input.h"
#include "appframe/Alerts.h"
#include "appframe/CommandEntry.h"
#include "appframe/DialogServiceHooks.h"
#include "appframe/InputPlumbing.h"
#include "appframe/MenuManager.h"
#include "toolbox/CountedStringTruncation.h"
#include "toolbox/CursorState.h"
#include "toolbox/EventPolling.h"
#include "toolbox/Failure.h"
#include "toolbox/FontNumbers.h"
#include "toolbox/Memory.h"
#include "toolbox/ResourceManager.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PortColors.h"
#include "toolbox/PortUtilities.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/StringList.h"
#include "toolbox/TextDrawing.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/PaletteArrangement.h"

namespace {

constexpr int16_t kNoSuchCommandAlert = 2640;

}  // namespace

// Attach calls this itself when the list has not been looked up yet.
void TCommandEditDialog::SetUpItems() {
  TTGDialog::SetUpItems();
  list_ = DialogItemAs<TCommandsList>(*this, FourCC("list"));
}

// Rows count from 1, and 0 means no selection. A new command is appended and selected as the last
// row; when the set is already full, nothing is added and the existing last row is selected.
void TCommandEditDialog::Attach(TCommandSet* set, bool newCommand) {
  set_ = set;
  newCommand_ = newCommand;
  if (list_ == nullptr) SetUpItems();
  list_->AttachBuffer();
  if (newCommand && set->Count() < kMaxCommandEntries) {
    TCommandEntry entry;
    // The dead command with an empty menu name marks an entry not filled in yet; ValidateTree
    // deletes it if it stays that way.
    entry.command = kDeadCommand;
    entry.autoName = 0;
    set->Append(0, entry);
  }
  list_->SetCommandSet(set);
  list_->Select(newCommand ? set->Count() : (set->Count() > 0 ? 1 : 0));
}

void TCommandEditDialog::ShowSelected() {
  if (list_ == nullptr || set_ == nullptr) return;
  const TCommandEntry entry = set_->GetEntry(list_->Selected());
  const bool any = list_->Selected() > 0;
  DialogItemAs<TEditText>(*this, FourCC("name"))->SetText(entry.menuName, true);
  DialogItemAs<TEditText>(*this, FourCC("labl"))->SetText(entry.label, true);
  // Key items: 1 none, 2 separator, 3..17 F1..F15; Shift keys show as the key.
  const int key = std::abs(int(entry.functionKey));
  // F2 is item 4 and F15 item 17; a stored -5 shows as F5, item 7. Keys 0 and 1 both show as none.
  DialogItemAs<TPopup>(*this, FourCC("fkey"))->SetCurrentItem(int16_t(key >= 2 ? key + 2 : 1), true);
  DialogItemAs<TPopup>(*this, FourCC("colr"))->SetCurrentItem(int16_t(entry.color >= 1 ? entry.color + 2 : 1), true);
  for (FourCharCode item : {FourCC("name"), FourCC("labl"), FourCC("fkey"), FourCC("colr")})
    if (TView* view = FindSubView(item)) view->SetEnabledAndRedraw(any, true);
}

// Writes the fields back to the selected row. It returns false only for a changed name that
// matches no command, and then the entry is left as it was; without a selection there is nothing
// to apply and it returns true.
bool TCommandEditDialog::ApplyFields() {
  const int32_t row = list_ != nullptr ? list_->Selected() : 0;
  if (row < 1 || set_ == nullptr) return true;
  TCommandEntry entry = set_->GetEntry(row);
  CountedString name, label;
  DialogItemAs<TEditText>(*this, FourCC("name"))->GetText(name);
  DialogItemAs<TEditText>(*this, FourCC("labl"))->GetText(label);
  TrimCountedStringBlanks(name);
  // A name left as it was keeps the entry's command, even a dead one.
  if (!(name == entry.menuName)) {
    const int32_t command = FindCommandByName(name);
    if (command == kDeadCommand) {
      SetAlertParameters(&name, nullptr, nullptr, nullptr);
      ShowAlert(kNoSuchCommandAlert);
      return false;
    }
    entry.command = command;
    // The menu's own spelling replaces what was typed; the typed name stays only when the command
    // yields no name.
    entry.menuName = GetCommandName(command);
    if (entry.menuName.Length() == 0) entry.menuName = name;
  }
  const int32_t command = entry.command;
  const int16_t keyItem = DialogItemAs<TPopup>(*this, FourCC("fkey"))->GetCurrentItem();
  const int16_t key = keyItem >= 4 ? int16_t(keyItem - 2) : 0;  // F1 is help: none
  const int16_t colourItem = DialogItemAs<TPopup>(*this, FourCC("colr"))->GetCurrentItem();
  entry.color = colourItem >= 3 ? int16_t(colourItem - 2) : 0;
  // Magnitudes are compared so that an untouched popup keeps a Shift key: a stored -5 shows as F5,
  // reads back as 5 and stays -5. A newly chosen key is stored as positive.
  if (key != std::abs(int(entry.functionKey))) {
    // Must come before Replace below, which writes this row with its new key.
    set_->ClearKey(key);
    entry.functionKey = key;
  }
  TrimCountedStringBlanks(label);
  // An empty label, or the one that followed the menus, follows the menus.
  if (label.Length() == 0 || (entry.autoName == 1 && label == entry.label)) {
    // The menu's text takes its place when the names are refreshed.
    entry.autoName = 1;
    // Uses the command as it stands after the name check, so a label that follows the menus
    // changes along with a newly chosen command.
    label = GetCommandName(command);
  } else {
    entry.autoName = 0;
  }
  // Cuts the label to kCommandNameLength characters at most; shorter ones are kept whole.
  entry.label = CountedString(label.View().substr(0, std::min<size_t>(label.View().size(), kCommandNameLength)));
  set_->Replace(row, entry);
  list_->ForceRedraw();
  return true;
}

bool TCommandEditDialog::ValidateTree() {
  // An unknown name stops here, before entries are deleted. The loop below runs from the last row
  // down, so a deletion does not shift rows still to be checked.
  if (!ApplyFields()) return false;
  // Entries that never named a command go.
  for (int32_t i = set_->Count(); i >= 1; --i)
    if (set_->GetEntry(i).command == kDeadCommand && set_->GetEntry(i).menuName.Length() == 0) set_->Delete(i);
  return TTGDialog::ValidateTree();
}

int32_t TCommandEditDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  // ApplyFields writes to whatever row is selected, so the list must send this event before its
  // selection moves; the changed event then loads the new row's fields.
  if (code == kCommandListLeavingEvent && source == list_) {
    ApplyFields();
    return 1;
  }
  if (code == kCommandListChangedEvent && source == list_) {
    ShowSelected();
    return 1;
  }
  return TTGDialog::DoEvent(code, source, data);
}
