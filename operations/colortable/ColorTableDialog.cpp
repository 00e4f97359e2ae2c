/*
 * Lets the user edit a working copy of a colour table, held by the plot, and gives it back to the
 * caller only on OK. The plot turns mouse actions into events, and the dialog's DoEvent answers
 * them by picking colours or updating the list. The dialog keeps name_ in step with where the
 * table came from: a program table, a file or an edit. Whatever changes name_ must then call
 * SelectListItemForName, which makes the list show it. Failures are caught at the outer calls and
 * shown there, except a user's cancel.
 */
#include "operations/colortable/ColorTableDialog.h"

#include <algorithm>
#include <memory>

#include "color/ColorPicker.h"
#include "color/ColorValue.h"
#include "color/PaletteFiles.h"
#include "color/SwatchList.h"
#include "framework/application/Application.h"
#include "framework/controls/Button.h"
#include "framework/controls/ControlServices.h"
#include "framework/controls/Popup.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/dialogs/TemplateWindow.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamHolders.h"
#include "framework/views/ClassRegistry.h"
#include "formats/SettingsFiles.h"
#include "appframe/EditorApplication.h"
#include "appframe/ModifierKeys.h"
#include "appframe/StandardFileDialog.h"
#include "toolbox/EventPolling.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"
#include "toolbox/Memory.h"
#include "toolbox/PortColors.h"
#include "toolbox/ResourceManager.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/TextCompare.h"

namespace {

constexpr FourCharCode kTableResource = FourCC("PLUT");
constexpr uint16_t kOneEntryPrompt = 62, kFirstEntryPrompt = 63, kLastEntryPrompt = 64;
constexpr MessageNumber kLoadMessage = MakeMessage(1001, 42);
constexpr MessageNumber kSaveMessage = MakeMessage(1001, 43);

// The text of the list's first item as the template has it, for every list.
std::string& DefaultCustomLabel() {
  // Stays empty until the first BuildList reads item 1, which must happen before
  // SelectListItemForName can rename that item.
  static std::string label;
  return label;
}

TDialogPosition& TablePosition() {
  // One object serves every run of the dialog; InstallColorTableEditor makes the first call, which
  // constructs it.
  static TDialogPosition position(FourCC("ctbL"));
  return position;
}

ControlServices& Menus() { return GetControlServices(); }

bool SameText(const std::string& a, const std::string& b) { return CompareTextLikeSystem(a.c_str(), b.c_str(), false) == 0; }

// A named table of the program's resources (false when there is none of the
// name): the first module of the chain that has it.
bool LoadNamedTable(const std::string& name, PlanarTable& table) {
  // The search switches the current resource module, so the caller's module is remembered and put
  // back before the result is examined.
  const HMODULE saved = GetCurrentResourceModuleRaw();
  MemoryHandle resource = nullptr;
  for (HMODULE module : {ProgramResourceModule(), SecondResourceLibrary(), FirstResourceLibrary()}) {
    if (module == nullptr) continue;
    SetCurrentResourceModuleRaw(module);
    if ((resource = GetNamedResource(kTableResource, name)) != nullptr) break;
  }
  SetCurrentResourceModuleRaw(saved);
  // The copy below reads exactly 768 bytes, three channels of 256, so a shorter resource is
  // refused; bytes beyond 768 are ignored.
  if (resource == nullptr || GetResourceSizeChecked(resource) < 768) return false;
  std::copy_n(HandleData(resource), 768, table.begin());
  return true;
}

// Cuts after the last backslash, slash or colon, so C:\tables\warm.act gives warm.act; a path with
// none of them is returned whole.
std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ItemText(TPopup* list, int16_t item) {
  CountedString text;
  list->GetItemText(item, text);
  return text.ToString();
}

// Ends a frame whose Try has returned. The error and message are read before Catch, a user's
// cancel is not shown, and Pop runs whether or not the work completed.
void ReportFailure(FailureFrame& frame, bool completed) {
  if (!completed) {
    const ErrorCode error = frame.Error();
    const MessageNumber message = frame.Message();
    frame.Catch();
    if (error != kNoErr && error != kUserCancelled && gApplication != nullptr) gApplication->ShowError(error, message);
  }
  frame.Pop();
}

}  // namespace

std::vector<std::string> NamedColorTables() {
  std::vector<std::string> names;
  const HMODULE saved = GetCurrentResourceModuleRaw();
  for (HMODULE module : {ProgramResourceModule(), SecondResourceLibrary(), FirstResourceLibrary()}) {
    if (module == nullptr) continue;
    SetCurrentResourceModuleRaw(module);
    const int16_t count = CountModuleResourcesOfType(kTableResource);
    for (int16_t n = 1; n <= count; ++n) {
      MemoryHandle resource = GetIndexedModuleResourceOfType(kTableResource, n);
      std::string name;
      if (resource == nullptr || GetResourceInfoChecked(resource, nullptr, nullptr, &name) != 0 || name.empty())
        continue;
      // The comparison is exact, so a name found in several modules is listed once, while names
      // that differ only in case all stay. The stable sort then keeps such names in module order.
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  }
  SetCurrentResourceModuleRaw(saved);
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return CompareTextLikeSystem(a.c_str(), b.c_str(), false) < 0;
  });
  return names;
}

// ---- The plot ----

void TTablePlot::FinishBuild(TBaseDocument* document) {
  TDeepBufferedControl::FinishBuild(document);
  // Entry -1 means no selection; Draw tests first_ for it before framing a run.
  first_ = last_ = anchor_ = current_ = -1;
}

void TTablePlot::SetTable(const PlanarTable& table, bool redraw) {
  table_ = table;
  if (redraw) ForceRedraw();
}

void TTablePlot::ClearSelection(bool redraw) {
  first_ = last_ = anchor_ = current_ = -1;
  if (redraw) ForceRedraw();
}

void TTablePlot::Draw(const LongRect&) {
  Rgb48Color saved;
  GetPortForeRGB(saved);
  for (int16_t i = 0; i < 256; ++i) {
    // Widens 8 bits to 16 so that both ends are exact: 0 stays 0, 128 becomes 32896 and 255
    // becomes 65535. The index steps by 256 from one channel to the next.
    const auto level = [&](int c) { return uint16_t(table_[size_t(c * 256 + i)] * 257); };
    SetPortForeRGB({level(0), level(1), level(2)});
    PaintRectWithForeColor(RectToWindowShortRect(TableSwatchRect(i)));
  }
  if (first_ >= 0) {
    SetPortForeRGB({0, 0, 0});
    // Each selected cell gets four one-pixel black lines on its edges. The swatch is inset by one
    // pixel, so the frame does not cover its colour.
    for (int16_t i = first_; i <= last_; ++i) {
      const ShortRect r = RectToWindowShortRect(TableCellRect(i));
      PaintRectWithForeColor({r.top, r.left, int16_t(r.top + 1), r.right});
      PaintRectWithForeColor({int16_t(r.bottom - 1), r.left, r.bottom, r.right});
      PaintRectWithForeColor({r.top, r.left, r.bottom, int16_t(r.left + 1)});
      PaintRectWithForeColor({r.top, int16_t(r.right - 1), r.bottom, r.right});
    }
  }
  SetPortForeRGB(saved);
}

bool TTablePlot::HandleMouseDown(LongPoint point, void* event, int32_t extra) {
  // Control-click deletes at once and never reaches the base class, so no run is tracked.
  // TableEntryAt clamps the point, so a click beyond the grid deletes the nearest entry.
  if (QueryControlKeyState()) {
    DeleteEntry(TableEntryAt(point));
    return true;
  }
  return TDeepBufferedControl::HandleMouseDown(point, event, extra);
}

void TTablePlot::DeleteEntry(int16_t entry) {
  DeleteTableEntry(table_, entry);
  ForceRedraw();
  // The event lets the dialog drop the table's old name, since the plot does not know about names.
  HandleEvent(kTableEditedEvent, this, nullptr);
}

// Follows a drag from the entry where it began. The run is kept in ascending order whichever way
// the mouse goes: a start at 20 and a current entry of 5 select 5 to 20. The plot is redrawn only
// when the run changes, not on each step.
void TTablePlot::TrackStep(int phase, LongPoint&, LongPoint&, LongPoint& current, bool) {
  const int16_t entry = TableEntryAt(current);
  if (phase == kTrackBegin) anchor_ = entry;
  current_ = entry;
  const int16_t first = std::min(anchor_, current_), last = std::max(anchor_, current_);
  if (first != first_ || last != last_) {
    first_ = first;
    last_ = last;
    ForceRedraw();
  }
  // The event must go out before the selection is cleared, because the dialog reads First and Last
  // while handling it.
  if (phase == kTrackEnd) {
    HandleEvent(kTableRunSelectedEvent, this, nullptr);
    ClearSelection(true);
  }
}

void TTablePlot::ApplyCursor(LongPoint point, PortRegion* region) {
  SetCursorId(QueryControlKeyState() ? kDeleteEntryCursor : 0);
  TDeepBufferedControl::ApplyCursor(point, region);
}

// ---- The dialog ----

void TTableDialog::SetUpItems() {
  TTGDialog::SetUpItems();
  plot_ = DialogItemAs<TTablePlot>(*this, FourCC("plot"));
  list_ = DialogItemAs<TPopup>(*this, FourCC("list"));
  load_ = DialogItemAs<TButton>(*this, FourCC("load"));
  save_ = DialogItemAs<TButton>(*this, FourCC("save"));
}

void TTableDialog::SetTable(const PlanarTable& table) {
  // given_ is what DoReset goes back to. The plot must hold the table before BuildList runs, since
  // BuildList compares the named tables with it.
  given_ = table;
  plot_->SetTable(table, true);
  BuildList();
}

void TTableDialog::GetTable(PlanarTable& table) const { table = plot_->Table(); }

int16_t TTableDialog::ListItem() const { return list_->GetCurrentItem(); }

// Refills the list behind the template's first two items, so the named tables start at item 3, and
// selects the one equal to the plot's table if there is one.
void TTableDialog::BuildList() {
  if (DefaultCustomLabel().empty()) DefaultCustomLabel() = ItemText(list_, 1);
  PopupMenuRef menu = list_->GetMenu();
  if (menu != nullptr && Menus().menuItemCount && Menus().removeMenuItem)
    for (int n = Menus().menuItemCount(menu); n > 2; --n) Menus().removeMenuItem(menu, n);
  std::string matching;
  const std::vector<std::string> names = NamedColorTables();
  for (const std::string& name : names) {
    if (menu != nullptr && Menus().appendMenuItem) Menus().appendMenuItem(menu, CountedString(name));
    PlanarTable table{};
    // Only the first table equal in all 768 bytes gives its name; once one is found, no more
    // tables are loaded.
    if (matching.empty() && LoadNamedTable(name, table) && table == plot_->Table()) matching = name;
  }
  list_->SetMaximum(int32_t(names.size()) + 2, false);
  name_ = matching;
  list_->SetMenu(menu, 1);
  SelectListItemForName();
}

// Makes the list agree with name_. A name found from item 3 on is selected there; otherwise item 1
// is relabelled with the name, such as that of a loaded file, or with the template's text when
// name_ is empty.
void TTableDialog::SelectListItemForName() {
  int16_t item = 1;
  const int16_t count = list_->CountItems();
  for (int16_t i = 3; i <= count; ++i)
    if (!name_.empty() && SameText(ItemText(list_, i), name_)) {
      item = i;
      break;
    }
  if (item == 1) {
    const std::string text = name_.empty() ? DefaultCustomLabel() : name_;
    PopupMenuRef menu = list_->GetMenu();
    if (ItemText(list_, 1) != text && menu != nullptr && Menus().setMenuItemText)
      Menus().setMenuItemText(menu, 1, CountedString(text));
    list_->SetMenu(menu, 1);
  }
  list_->SetCurrentItem(item, true);
}

void TTableDialog::ChooseListItem(int16_t item) {
  if (item == 1) {
    // The name is cleared only if item 1 shows the template's label; when it shows another name,
    // name_ stays as it is.
    if (ItemText(list_, 1) == DefaultCustomLabel()) name_.clear();
  } else if (item >= 3) {
    const std::string name = ItemText(list_, item);
    PlanarTable table{};
    // If the table can't be loaded, both plot and name stay unchanged, and the call at the end
    // returns the list to the item for the old name. Item 2 ends the same way.
    if (LoadNamedTable(name, table)) {
      plot_->SetTable(table, true);
      name_ = name;
    }
  }
  SelectListItemForName();
}

void TTableDialog::TableEdited() {
  // An edited table is no longer the named one, so item 1 gets the template's label back and is
  // selected, unless a program table bears that very name.
  name_ = DefaultCustomLabel();
  SelectListItemForName();
}

void TTableDialog::PickRunColors(int16_t first, int16_t last) {
  // Rejects the plot's -1 for no selection as well as a reversed run.
  if (first < 0 || last < first) return;
  PlanarTable& table = plot_->Table();
  const auto entryColor = [&](int16_t i) {
    return TColorValue::RGB8(table[size_t(i)], table[size_t(256 + i)], table[size_t(512 + i)]);
  };
  TColorValue start = entryColor(first);
  // The picker starts from the first entry's present colour. Nothing has been written yet, so
  // leaving either picker without a choice keeps the whole run as it was.
  if (!RunColorPicker(GetAppString(first == last ? kOneEntryPrompt : kFirstEntryPrompt), start, this, false)) return;
  const Levels8 s = start.GetRGB8();
  const uint8_t from[3] = {s.r, s.g, s.b};
  if (first == last) {
    // With one entry both ends are the same colour, so no second picker is needed.
    SpreadTableColors(table, first, last, from, from);
  } else {
    TColorValue end = entryColor(last);
    if (!RunColorPicker(GetAppString(kLastEntryPrompt), end, this, false)) return;
    const Levels8 t = end.GetRGB8();
    const uint8_t to[3] = {t.r, t.g, t.b};
    SpreadTableColors(table, first, last, from, to);
  }
  plot_->ForceRedraw();
  TableEdited();
}

void TTableDialog::LoadTable() {
  const FourCharCode types[] = {FourCC("8BCT"), FourCC("8BCO"), FourCC("PAL ")};
  FourCharCode type = 0;
  FileSpec chosen;
  PlanarTable table{};
  // The reader goes by type, captured by reference, so the call must have filled it before it runs
  // the reader. The data lands in a local table, and a failed read leaves the plot untouched.
  const bool read = ReadSettingsFileOfTypes(
      types, 3,
      [&](TStreamReader& reader) {
        if (type == FourCC("PAL "))
          ReadRIFFPalette(reader, table);
        else if (type == FourCC("8BCO"))
          ReadColorTableFromStream(reader, table.data());
        else
          ReadRawColorTable(reader, table);
      },
      kLoadMessage, &chosen, &type);
  if (!read) return;
  plot_->SetTable(table, true);
  name_ = FileNameOf(chosen.name);
  SelectListItemForName();
}

void TTableDialog::SaveTable() {
  // Declared outside the Try so that the clean-up and the renaming below can still reach them.
  std::unique_ptr<TFileObject> file;
  std::string path;
  FailureFrame frame;
  const bool written = frame.Try([&] {
    DefaultFailureMessage message(kSaveMessage);
    FourCharCode type = FourCC("8BCT");
    CountedString defaultName(name_.empty() ? std::string() : name_);
    file = ChooseColorTableFile(defaultName, &type);
    path = file->GetSpec().name;
    FailIfErrorCode(file->Open());
    StreamWriterHolder writer(NewFileWriteStream(file.get()));
    if (type == FourCC("PAL "))
      WriteRIFFPalette(*writer, plot_->Table());
    else
      WriteRawColorTable(*writer, plot_->Table());
    // The writer is closed before its file, and both inside the Try, so that an error from either
    // close counts as a failed save.
    writer.Close();
    FailIfErrorCode(file->CloseFileReportingFirstError());
  });
  // file is still null when the failure came before a file was chosen; otherwise the unfinished
  // file is closed, then deleted.
  if (!written && file != nullptr) {
    file->CloseAll();
    file->Delete();
  }
  ReportFailure(frame, written);
  if (!written) return;
  name_ = FileNameOf(path);
  SelectListItemForName();
}

void TTableDialog::DoReset() {
  // The list is rebuilt as well, because name_ has to be found again from the restored table.
  plot_->SetTable(given_, true);
  BuildList();
}

int32_t TTableDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (source == plot_ && code == kTableRunSelectedEvent) {
    // The run is read here while the plot still holds it; TrackStep clears it as soon as this
    // returns.
    PickRunColors(plot_->First(), plot_->Last());
    return 1;
  }
  if (source == plot_ && code == kTableEditedEvent) {
    TableEdited();
    return 1;
  }
  if (source == list_ && code == kPopupChoiceEvent) {
    ChooseListItem(list_->GetCurrentItem());
    return 1;
  }
  if (code == kButtonHitEvent && source == load_) {
    LoadTable();
    return 1;
  }
  if (code == kButtonHitEvent && source == save_) {
    SaveTable();
    return 1;
  }
  return TTGDialog::DoEvent(code, source, data);
}

bool RunColorTableDialog(PlanarTable& table) {
  FailureFrame frame;
  bool confirmed = false;
  // The caller's table is written only after PoseModalExpectOK has returned, so a failure before
  // that leaves it as it was and the result is false.
  const bool completed = frame.Try([&] {
    TTemplateWindow window(kColorTableDialogTemplate);
    auto* dialog = dynamic_cast<TTableDialog*>(window.Get());
    if (dialog == nullptr) RaiseFailure(kDialogItemMissingError, 0);
    dialog->SetTable(table);
    TablePosition().PoseModalExpectOK(dialog);
    dialog->GetTable(table);
    confirmed = true;
  });
  ReportFailure(frame, completed);
  return completed && confirmed;
}

void InstallColorTableEditor() {
  RegisterObjectClass<TTablePlot>("TTablePlot");
  RegisterObjectClass<TTableDialog>("TTableDialog");
  // The call is made for its side effect of constructing the shared position object.
  TablePosition();
}
