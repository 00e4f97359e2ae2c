/*
 * Shows the command set as a grid of buttons in a palette and runs a button's command by click or
 * function key. The preferences unit creates the panel and the key handler, fills the panel's set
 * from the stored block, and frees both at the end. The panel owns the set, and the grid merely
 * points to it. Whatever replaces or extends the set first ties names to commands, then refreshes
 * labels and enabled states, and last lays the panel out, since its size follows from the number
 * of buttons. Other parts of the program reach the set through the one global panel pointer.
 */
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

constexpr int16_t kCommandsTitleIndex = 3;
constexpr int16_t kCommandsPopoutMenu = 45;
constexpr uint16_t kKeyNameList = 2620;
constexpr int16_t kButtonColourTable = 2620;
constexpr int16_t kResetAlert = 2620;
constexpr int16_t kResetFullAlert = 2621;
constexpr uint16_t kSavePromptItem = 109;
constexpr MessageNumber kLoadFailedMessage = MessageNumber(1001) << 16 | 96;
constexpr MessageNumber kSaveFailedMessage = MessageNumber(1001) << 16 | 97;
constexpr FourCharCode kCommandFileType = FourCC("8BFK");
constexpr FourCharCode kFunctionKeyBehaviourID = FourCC("shrt");
constexpr int16_t kUIFontNumber = 999;
constexpr int16_t kButtonTextSize = 9;
constexpr int16_t kKeyMargin = 7;
constexpr int16_t kShiftGlyphWidth = 6;
constexpr int16_t kShiftCursor = 1004;
constexpr Rgb48Color kLightGrey{0xAAAA, 0xAAAA, 0xAAAA};
constexpr Rgb48Color kBlack{0, 0, 0};
constexpr Rgb48Color kDisabledText{0x8080, 0x8080, 0x8080};

// Created in the unit's Init and cleared when the panel is destroyed. The functions that use it
// outside the panel's own methods test it for null.
TCommandsPanel* gPanel = nullptr;

bool ModalDialogUp() { return gApplication != nullptr && gApplication->IsModal(); }

// A rectangle with corners rounded off by a 10 x 10 oval, filled or framed
// with the foreground colour.
int16_t CornerInset(int32_t row, int32_t height) {
  constexpr int kRadius = 5;
  // Distance to the nearer of the top and bottom edges, so the same curve serves both ends.
  const int32_t fromEdge = std::min(row, height - 1 - row);
  if (fromEdge >= kRadius) return 0;
  // Measured from the middle of the pixel row. From the edge inwards the insets come to 3, 1, 1, 0
  // and 0; in the first row dy is 4.5 and 5 - sqrt(25 - 20.25) is about 2.8.
  const double dy = kRadius - fromEdge - 0.5;
  return int16_t(std::lround(kRadius - std::sqrt(std::max(0.0, double(kRadius * kRadius) - dy * dy))));
}

// Fills one strip of a single pixel row at a time, each shortened at both ends by its inset.
void PaintRoundRect(const ShortRect& r) {
  const int32_t height = r.bottom - r.top;
  for (int32_t y = 0; y < height; ++y) {
    const int16_t inset = CornerInset(y, height);
    PaintRectWithForeColor({int16_t(r.top + y), int16_t(r.left + inset), int16_t(r.top + y + 1), int16_t(r.right - inset)});
  }
}

void FrameRoundRect(const ShortRect& r) {
  const int32_t height = r.bottom - r.top;
  for (int32_t y = 0; y < height; ++y) {
    const int16_t inset = CornerInset(y, height);
    const int16_t next = y + 1 < height ? CornerInset(y + 1, height) : inset;
    const int16_t previous = y > 0 ? CornerInset(y - 1, height) : inset;
    const int16_t v = int16_t(r.top + y);
    // The first and last rows are the straight edges and are painted right across between their
    // insets.
    if (y == 0 || y == height - 1) {
      PaintRectWithForeColor({v, int16_t(r.left + inset), int16_t(v + 1), int16_t(r.right - inset)});
      continue;
    }
    // The side runs start at the row's inset and are as long as the step to a neighbour with a
    // smaller inset, but at least one pixel, so the straight sides come out one pixel wide.
    const int16_t run = int16_t(std::max<int>(1, std::max(inset - next, inset - previous)));
    PaintRectWithForeColor({v, int16_t(r.left + inset), int16_t(v + 1), int16_t(r.left + inset + run)});
    PaintRectWithForeColor({v, int16_t(r.right - inset - run), int16_t(v + 1), int16_t(r.right - inset)});
  }
}

// The Shift glyph: an outlined arrow pointing up.
void DrawShiftGlyph(int16_t left, int16_t baseline) {
  // The rows of the head are 0, 2, 4 and 6 pixels wide, the last one matching kShiftGlyphWidth.
  // The stem below is 2 wide and 4 high and ends on the baseline.
  for (int16_t y = 0; y < 4; ++y)
    PaintRectWithForeColor({int16_t(baseline - 8 + y), int16_t(left + 3 - y), int16_t(baseline - 7 + y),
                            int16_t(left + 3 + y)});
  PaintRectWithForeColor({int16_t(baseline - 4), int16_t(left + 2), int16_t(baseline), int16_t(left + 4)});
}

std::vector<Rgb48Color>& ButtonColours() {
  static std::vector<Rgb48Color> colours;
  static bool loaded = false;
  if (!loaded) {
    // Set before the attempt, so a missing table is not looked for again; the list then stays
    // empty and buttons fall back to grey.
    loaded = true;
    MemoryHandle handle = nullptr;
    if (GetResourceChecked(FourCC("clut"), kButtonColourTable, handle) == 0 && handle != nullptr) {
      const int32_t size = GetHandleLogicalSize(handle);
      const uint8_t* b = HandleData<uint8_t>(handle);
      // Six bytes make one colour, two for each component with the high byte first. An incomplete
      // colour at the end is left out.
      for (int32_t i = 0; i + 6 <= size; i += 6)
        colours.push_back({uint16_t(b[i] << 8 | b[i + 1]), uint16_t(b[i + 2] << 8 | b[i + 3]),
                           uint16_t(b[i + 4] << 8 | b[i + 5])});
      ReleaseResourceChecked(handle);
    }
  }
  return colours;
}

// Runs the function keys of the command set: F2..F15 (the key codes the
// input plumbing gives them), with Shift the negative codes.
class TFunctionKeyBehaviour : public TAttachedHandler {
 public:
  TFunctionKeyBehaviour() { SetIdentifier(kFunctionKeyBehaviourID); }
  int32_t HandleEvent(EventCode code, THandlerNode* source, void* data) override {
    if (code == kKeyDownEventCode && data != nullptr) {
      const auto& record = *static_cast<const EventRecord*>(data);
      if (const int16_t key = FunctionKeyOf(record.KeyCode()); key != 0) {
        const int16_t shifted = (record.modifiers & kShiftModifier) != 0 ? int16_t(-key) : key;
        // The key is used up only if a command really ran. With no entry for it, or a disabled
        // one, the event goes on to the inherited handler.
        if (RunCommandForFunctionKey(shifted)) return 1;
      }
    }
    return TAttachedHandler::HandleEvent(code, source, data);
  }

 private:
  static int16_t FunctionKeyOf(uint8_t keyCode) {
    constexpr uint8_t kCodes[] = {120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113};
    for (int16_t i = 0; i < int16_t(std::size(kCodes)); ++i)
      if (kCodes[i] == keyCode) return int16_t(i + 2);
    return 0;
  }
};
TFunctionKeyBehaviour* gKeys = nullptr;

class TCommandsPrefsUnit final : public TInitTermPrefsUnit {
 public:
  TCommandsPrefsUnit() : TInitTermPrefsUnit(FourCC("shrt"), 2, "shrt", 0) {}

  // Reads the column count, the records and the panel's state in the order WriteBlock puts them. A
  // null reader means there is no stored block, and the set starts from the defaults.
  void ReadBlock(TStreamReader* reader) override {
    if (gPanel == nullptr) return;
    TCommandSet& set = gPanel->Set();
    set.Clear();
    if (reader != nullptr) {
      // Read even if it goes unused, because the records follow it in the stream.
      const int16_t columns = reader->ReadShort();
      ReadCommandRecords(*reader, set);
      // At least one column must be left, since CellRect and NaturalSize divide by the number of
      // columns.
      if (ScreenSizeUnchangedSincePrefs()) gPanel->Grid()->SetColumns(std::clamp<int16_t>(columns, 1, 20));
    }
    // An empty stored set also gets the defaults, so a palette emptied by the user is filled again
    // the next time the block is read.
    if (set.Count() == 0) set.AddDefaults();
    // The short form is enough here: entries that have both number and name are kept as stored.
    RevalidateCommandSet(set, false);
    RefreshCommandNames(set);
    gPanel->Relayout();
    if (reader != nullptr) gPanel->ReadState(reader);
    // Laid out a second time because the restored state need not agree with the size the present
    // rows call for.
    gPanel->Relayout();
  }

  // Without a panel the block still has its full layout, with one column, no records and an absent
  // state, so ReadBlock can take it apart.
  void WriteBlock(TStreamWriter& writer) override {
    TCommandSet none;
    writer.WriteShort(gPanel != nullptr ? gPanel->Grid()->Columns() : 1);
    WriteCommandRecords(writer, gPanel != nullptr ? gPanel->Set() : none);
    WritePanelStateOrNone(gPanel, writer);
  }

  void Init() override {
    // Both objects are made only if they do not exist yet, so a repeated call adds no second panel
    // or handler.
    if (gPanel == nullptr) gPanel = static_cast<TCommandsPanel*>(MakePanelFromTemplate(kCommandsPanelTemplate));
    if (gKeys == nullptr && gApplication != nullptr) {
      gKeys = new TFunctionKeyBehaviour;
      gApplication->AttachHandler(gKeys);
    }
  }

  void Terminate() override {
    // The handler is detached and freed only while the application still lists this very object;
    // otherwise the pointer is simply dropped.
    if (gKeys != nullptr && gApplication != nullptr &&
        gApplication->FindAttachedHandler(kFunctionKeyBehaviourID) == gKeys) {
      gApplication->DetachHandler(gKeys);
      gKeys->Free();
    }
    gKeys = nullptr;
    if (gPanel != nullptr) gPanel->Free();
    gPanel = nullptr;
  }
};

// Built on the first call. InstallCommandsPalette makes that call early, so the position exists
// before any dialog is opened.
TDialogPosition& CommandDialogPosition() {
  static TDialogPosition position(FourCC("cmsL"));
  return position;
}

}  // namespace

// ---------------------------------------------------------------------------
// Drawing a button

Rgb48Color CommandButtonColour(int16_t colour) {
  const std::vector<Rgb48Color>& colours = ButtonColours();
  // Index 0 means no colour, so the table's first colour is never used. An index past the table
  // also ends up with the grey below.
  if (colour > 0 && colour < int16_t(colours.size())) return colours[size_t(colour)];
  Rgb48Color grey;
  GetButtonFaceRGB(grey);
  AverageRGBColors(kLightGrey, grey);
  return grey;
}

// Draws both the palette's rounded buttons and the editing list's flat rows. It lays out from the
// right edge inwards, first the key name, then the Shift glyph, and gives the label what is left.
void DrawCommandButton(const TCommandEntry& entry, const ShortRect& rect, bool pressed, bool row) {
  Rgb48Color fill = CommandButtonColour(entry.color);
  // Rows in the editing list stay black even when disabled, as they are there to be edited and not
  // run.
  Rgb48Color text = entry.enabled || row ? kBlack : kDisabledText;
  // Swapping the two colours shows a held button and a selected row alike.
  if (pressed) std::swap(fill, text);
  SetPortForeRGB(fill);
  if (row)
    PaintRectWithForeColor(rect);
  else
    PaintRoundRect(rect);
  if (!row) {
    SetPortForeRGB(kBlack);
    FrameRoundRect(rect);
  }
  SetPortFontNumber(kUIFontNumber);
  SetPortTextSize(kButtonTextSize);
  SetPortTextStyle(0);
  SetPortForeRGB(text);
  const int16_t baseline = int16_t(rect.bottom - 4);
  int16_t right = int16_t(rect.right - kKeyMargin);
  if (entry.functionKey != 0) {
    // The sign only stands for Shift, so -5 and 5 use the same key name.
    const CountedString key(IndexedString(kKeyNameList, uint16_t(std::abs(int(entry.functionKey)))));
    const int16_t width = MeasureCountedString(key);
    right = int16_t(right - width);
    MovePenTo(right, baseline);
    DrawCountedStringAtPen(key);
    if (entry.functionKey < 0) {
      // Example: for a button from 0 to 120 with a key name 14 wide, right goes from 113 to 99,
      // then to 92 for the glyph, and to 88 after the gap. The label gets 88 - 7 = 81 pixels.
      right = int16_t(right - kShiftGlyphWidth - 1);
      DrawShiftGlyph(right, baseline);
    }
    right = int16_t(right - 4);
  }
  CountedString label = entry.label;
  const int16_t left = int16_t(rect.left + kKeyMargin);
  // Shortens a local copy, so the entry keeps its full label. The lower bound covers a button too
  // narrow for its key name.
  TruncateStringToWidth(label, std::max(0, right - left));
  MovePenTo(left, baseline);
  DrawCountedStringAtPen(label);
}

// ---------------------------------------------------------------------------
// The button grid

void TCommandsView::FinishBuild(TBaseDocument* document) {
  TBufferedSubView::FinishBuild(document);
  columns_ = 1;
  // The width of the view as built becomes the width of one column. It is taken here, before
  // Relayout widens the view for more columns.
  columnWidth_ = int16_t(GetSize().h);
}

// Numbers run along each row. With 3 columns 100 wide, button 5 is in the second row and second
// column and spans 101 to 199, leaving a pixel free on each side and one below.
ShortRect TCommandsView::CellRect(int32_t n) const {
  const int32_t row = (n - 1) / columns_, column = (n - 1) % columns_;
  const int16_t top = int16_t(row * kCommandRowHeight);
  const int16_t left = int16_t(column * columnWidth_ + 1);
  return {top, left, int16_t(top + kCommandRowHeight - 1), int16_t(left + columnWidth_ - 2)};
}

int32_t TCommandsView::CellAt(LongPoint point) const {
  // Negative points are refused first, since the division would round them into the first row or
  // column.
  if (set_ == nullptr || point.v < 0 || point.h < 0 || columnWidth_ <= 0) return 0;
  const int32_t column = point.h / columnWidth_;
  if (column >= columns_) return 0;
  // Undoes CellRect: with 3 columns, the second row and second column give 3 * 1 + 1 + 1 = 5. The
  // thin gaps count as part of the cell, while places after the last button give 0.
  const int32_t n = columns_ * (point.v / kCommandRowHeight) + column + 1;
  return n > set_->Count() ? 0 : n;
}

LongPoint TCommandsView::NaturalSize() const {
  const int32_t count = set_ != nullptr ? set_->Count() : 0;
  // Rounds up, so 7 buttons in 3 columns take (7 - 1) / 3 + 1 = 3 rows. An empty set still gets
  // one row.
  const int32_t rows = std::max<int32_t>(1, (count - 1) / columns_ + 1);
  // One pixel less, because the last row needs no gap beneath it.
  return {kCommandRowHeight * rows - 1, int32_t(columns_) * columnWidth_};
}

void TCommandsView::Draw(const LongRect& update) {
  Rgb48Color face;
  GetButtonFaceRGB(face);
  SetPortForeRGB(face);
  PaintRectWithForeColor(update.ToShortRect());
  if (set_ == nullptr) return;
  for (int32_t n = 1; n <= set_->Count(); ++n) {
    const ShortRect r = CellRect(n);
    if (r.bottom < update.top || r.top >= update.bottom || r.right < update.left || r.left >= update.right) continue;
    DrawCommandButton(set_->GetEntry(n), r, false, false);
  }
}

bool TCommandsView::HandleMouseDown(LongPoint point, void*, int32_t) {
  const int32_t n = CellAt(point);
  // A press on a gap or a disabled button is taken but does nothing. CellAt also gives 0 without a
  // set, so the pointer is not used then.
  if (n == 0 || !set_->GetEntry(n).enabled) return true;
  // A copy, so the tracking and the command at the end work with the entry as it was when pressed.
  const TCommandEntry entry = set_->GetEntry(n);
  const ShortRect cell = CellRect(n);
  bool pressed = false;
  auto show = [&](bool on) {
    // Draws only on a change, as the tracking below calls this on every pass.
    if (on == pressed || !FocusDrawing()) return;
    pressed = on;
    DrawCommandButton(entry, cell, on, false);
  };
  show(true);
  bool inside = true;
  FollowHeldButton(nullptr, [&](ShortPoint screen) {
    inside = LongRect::FromShortRect(cell).ContainsPoint(ScreenToViewPoint(this, screen));
    show(inside);
    return true;
  });
  show(false);
  // Runs last, with the button drawn up again, because the command may itself change this palette,
  // for instance by opening the edit dialog. Letting go outside the button cancels it.
  if (inside) MenuCommandEntry(entry.command);
  return true;
}

void TCommandsView::ApplyCursor(LongPoint, PortRegion*) {
  if (!ModalDialogUp() && QueryControlKeyState())
    SetCursorFromId(kDeleteCursor);
  else if (!ModalDialogUp() && QueryShiftKeyState())
    SetCursorFromId(kShiftCursor);
  else
    SetCursorFromRecord(kArrowCursorRecord);
}

// ---------------------------------------------------------------------------
// The panel

TCommandsPanel::~TCommandsPanel() {
  // The set is a member of the panel, so the grid has to let go of it before it is destroyed.
  if (grid_ != nullptr) grid_->SetCommandSet(nullptr);
  if (gPanel == this) gPanel = nullptr;
}

void TCommandsPanel::FinishBuild(TBaseDocument* document) {
  TPalettePanel::FinishBuild(document);
  SetTitleIndex(kCommandsTitleIndex);
  SetShowCommand(kShowCommandsCommand);
  SetPopoutMenu(kCommandsPopoutMenu);
  SetResizable(false);
  // The template must hold a TCommandsView under this identifier, or building the panel fails
  // here. The later methods count on the pointer.
  grid_ = FailIfNull(dynamic_cast<TCommandsView*>(FindSubView(FourCC("cuts"))));
  set_.Reserve(50);
  grid_->SetCommandSet(&set_);
  grid_->AttachBuffer();
  const LongPoint at = grid_->GetLocation();
  // The grid's place in the template is the margin. It has to be known before GetBaseSize, which
  // adds it on both sides.
  gridOffset_ = {int16_t(at.v), int16_t(at.h)};
  ShortPoint base;
  GetBaseSize(base);
  SetBaseSizeField(base);
}

void TCommandsPanel::GetBaseSize(ShortPoint& size) {
  const LongPoint natural = grid_ != nullptr ? grid_->NaturalSize() : LongPoint{};
  size = {int16_t(natural.v + 2 * gridOffset_.v), int16_t(natural.h + 2 * gridOffset_.h)};
}

// Fits the grid to its rows and then the panel to the grid. It must follow each change in the
// number of buttons or columns.
void TCommandsPanel::Relayout() {
  if (grid_ == nullptr) return;
  ShortPoint base;
  GetBaseSize(base);
  // Set before the palette is resized, so that a resize to full size finds the new measure.
  SetBaseSizeField(base);
  const LongPoint natural = grid_->NaturalSize();
  LongRect gridFrame = grid_->GetFrame();
  gridFrame.bottom = gridFrame.top + natural.v;
  gridFrame.right = gridFrame.left + natural.h;
  grid_->SetFrame(gridFrame, false);
  TFloatPalette* palette = GetPalette();
  // Outside a palette the panel sets its own frame. In a collapsed palette neither branch applies,
  // and just the base size is updated.
  if (palette == nullptr) {
    LongRect frame = GetFrame();
    frame.bottom = frame.top + base.v;
    frame.right = frame.left + base.h;
    SetFrame(frame, false);
  } else if (!palette->IsCollapsed()) {
    const LongPoint size = GetSize();
    if (size.v != base.v || size.h != base.h) palette->Resize(kZoomFull);
    // A palette that is not shown does not lay out its panel: the panel
    // takes its size itself, so that it shows its rows when it comes up.
    if (GetSize() != LongPoint{base.v, base.h}) {
      LongRect frame = GetFrame();
      frame.bottom = frame.top + base.v;
      frame.right = frame.left + base.h;
      SetFrame(frame, false);
    }
  }
  grid_->ForceRedraw();
}

int32_t TCommandsPanel::DoEvent(EventCode code, THandlerNode* source, void* data) {
  // The editing list sends this event after each change to its selection or entries.
  if (code == kCommandListChangedEvent) {
    Relayout();
    return 1;
  }
  return TPalettePanel::DoEvent(code, source, data);
}

void TCommandsPanel::SetupPaletteMenus(bool) {
  for (int32_t command : {kNewCommandCommand, kEditCommandsCommand, kResetCommandsCommand, kLoadCommandsCommand,
                          kAppendCommandsCommand, kSaveCommandsCommand})
    SetCommandEnabled(command, true);
}

bool TCommandsPanel::DoPaletteCommand(int32_t command) {
  switch (command) {
    case kLoadCommandsCommand: LoadCommandSet(false); return true;
    case kAppendCommandsCommand: LoadCommandSet(true); return true;
    case kSaveCommandsCommand: SaveCommandSet(); return true;
    // With Alt held, the defaults replace the set without the alert.
    case kResetCommandsCommand: ResetCommandSet(AltDownAtCommand()); return true;
    case kNewCommandCommand: RunCommandDialog(true); return true;
    case kEditCommandsCommand: RunCommandDialog(false); return true;
    default: return false;
  }
}

// When appending, the buttons already here keep their function keys: if both sets use F5, the
// loaded entry loses it. This changes the loaded set as well. Entries that no longer fit under the
// limit are dropped by Append.
void TCommandsPanel::MergeCommandSet(TCommandSet& loaded, bool append) {
  if (append) {
    for (int32_t i = 1; i <= set_.Count(); ++i) loaded.ClearKey(set_.GetEntry(i).functionKey);
  } else {
    set_.Clear();
    set_.Reserve(loaded.Count());
  }
  for (int32_t i = 1; i <= loaded.Count(); ++i) set_.Append(0, loaded.GetEntry(i));
}

bool TCommandsPanel::LoadCommandSet(bool append) {
  // Filled apart from the panel's own set, so a failed read or an empty file leaves the palette as
  // it was.
  TCommandSet loaded;
  bool empty = false;
  const bool read = ReadSettingsFileOfType(
      kCommandFileType,
      [&](TStreamReader& reader) {
        ReadCommandSetFile(reader, loaded);
        // A file may come from a time with other menus, so each entry is checked, including those
        // with both number and name.
        RevalidateCommandSet(loaded, true);
        RefreshCommandNames(loaded);
        empty = loaded.Count() == 0;
      },
      kLoadFailedMessage, nullptr);
  if (!read) return false;
  if (empty) {
    AlertBeep();
    return false;
  }
  const int32_t before = set_.Count();
  MergeCommandSet(loaded, append);
  // If the set was already full, nothing was added and the size is unchanged, so a redraw is
  // enough.
  if (append && set_.Count() == before)
    grid_->ForceRedraw();
  else
    Relayout();
  return true;
}

bool TCommandsPanel::SaveCommandSet() {
  return WriteSettingsFile(kSavePromptItem, CountedString(), kCommandFileType,
                           [&](TStreamWriter& writer) { WriteCommandSetFile(writer, set_); }, kSaveFailedMessage);
}

void TCommandsPanel::ResetCommandSet(bool replaceAtOnce) {
  bool append = false;
  if (!replaceAtOnce) {
    // With 200 entries there is no room to append, and a different alert is shown.
    const int item = ShowAlert(set_.Count() > kMaxCommandEntries - 1 ? kResetFullAlert : kResetAlert);
    if (item == 2) return;
    // Item 1 replaces the set and item 2 leaves it alone; any other answer appends the defaults.
    append = item != 1;
  }
  TCommandSet defaults;
  defaults.AddDefaults();
  // The defaults carry bare command numbers; this gives them their menu names, and the refresh
  // after it their labels.
  RevalidateCommandSet(defaults, false);
  RefreshCommandNames(defaults);
  MergeCommandSet(defaults, append);
  Relayout();
}

void TCommandsPanel::RunCommandDialog(bool newCommand) {
  // The dialog works on a copy, and the panel's set is replaced once PoseModalExpectOK has
  // returned. The copy is declared before the window, so it outlives the dialog that points to it.
  TCommandSet edited = set_;
  TTemplateWindow window(kCommandEditTemplate);
  auto* dialog = TemplateDialogAs<TCommandEditDialog>(window);
  dialog->Attach(&edited, newCommand);
  CommandDialogPosition().PoseModalExpectOK(dialog);
  set_ = edited;
  RefreshCommandNames(set_);
  Relayout();
}

// ---------------------------------------------------------------------------

TCommandsPanel* GetCommandsPanel() { return gPanel; }

TCommandSet* GetCommandsList() {
  if (gPanel == nullptr) return nullptr;
  // The menus are set up first, because the refresh takes its labels and enabled states from them.
  SetupMenusIfNeeded();
  RefreshCommandNames(gPanel->Set());
  // The caller gets the panel's own set, not a copy, so the pointer is good only as long as the
  // panel exists.
  return &gPanel->Set();
}

bool RunCommandForFunctionKey(int16_t key) {
  if (gPanel == nullptr || key == 0) return false;
  int32_t command = 0;
  const int32_t index = gPanel->Set().FindEntryForKey(key, &command);
  if (index == 0) return false;
  // The stored enabled state may be out of date by the time a key is pressed. The refresh does not
  // reorder entries, so the index found before it still holds.
  RefreshCommandNames(gPanel->Set());
  if (!gPanel->Set().GetEntry(index).enabled) return false;
  MenuCommandEntry(command);
  return true;
}

// Has to run before the unit's Init, which builds the panel from its template and so needs the
// classes registered.
void InstallCommandsPalette() {
  RegisterObjectClass<TCommandsPanel>("TCommandsPanel");
  RegisterObjectClass<TCommandsView>("TCommandsView");
  RegisterObjectClass<TCommandsList>("TCommandsList");
  RegisterObjectClass<TCommandEditDialog>("TCommandEditDialog");
  // Static, so the unit lasts as long as the program and a second call does not make another.
  static TCommandsPrefsUnit unit;
  CommandDialogPosition();
  // The main window's right-click menu lists the set.
  GetDialogServiceHooks().commandsList = [] {
    // The menu gets copies of labels, numbers and states, so it keeps no pointers into the set.
    // Without a panel the list is empty.
    std::vector<CommandsListEntry> entries;
    if (TCommandSet* set = GetCommandsList())
      for (int32_t i = 1; i <= set->Count(); ++i) {
        const TCommandEntry entry = set->GetEntry(i);
        entries.push_back({entry.label.ToString(), entry.command, entry.enabled});
      }
    return entries;
  };
}
