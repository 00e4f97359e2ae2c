/*
 * Shows the info readouts as lines of text in a palette panel, with small icons that open the mode
 * and unit menus. Records arrive through a hook, which resizes the panel to the record and draws
 * it at once unless the palette is collapsed. Drawing also notes where the menu icons landed, and
 * mouse presses are tested against those places. A preferences unit creates and frees the single
 * panel and stores the options with the panel's state. The hooks and the preferences unit share
 * the global panel pointer, which may be null.
 */
#include "imageviews/palettes/InfoPanel.h"

#include <algorithm>

#include "framework/application/Application.h"
#include "framework/application/ResourceGetters.h"
#include "framework/prefs/GeneralPreferences.h"
#include "framework/prefs/PrefsUnit.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "framework/views/ClassRegistry.h"
#include "framework/views/ViewBuilder.h"
#include "framework/views/Window.h"
#include "platform/user/WindowManager.h"
#include "appframe/EditorApplication.h"
#include "appframe/MenuManager.h"
#include "appframe/ModifierKeys.h"
#include "toolbox/CursorState.h"
#include "toolbox/Failure.h"
#include "toolbox/FontNumbers.h"
#include "toolbox/Memory.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PortColors.h"
#include "toolbox/ResourceManager.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/TextDrawing.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/InfoOptionsDialog.h"

namespace {

constexpr int16_t kShowInfoCommand = 1055;
constexpr int16_t kInfoTitleIndex = 4;
constexpr int16_t kInfoPopoutMenu = 40;
constexpr int16_t kUnitMenu = 80;
constexpr int16_t kFirstModeMenu = 81;
constexpr int16_t kSecondModeMenu = 82;
constexpr int16_t kInfoIcons = 1710;
constexpr int16_t kUIFont = 999;
constexpr int16_t kMargin = 6;
constexpr int16_t kValueColumn = 100;
constexpr int32_t kFirstUnitCommand = 1088;
// An empty rectangle: top equals bottom, so the half-open test in MakeMouseCommand fails for every
// point, even one at -1.
const LongRect kNoSpot{-1, -1, -1, -1};

TInfoPanel* gPanel = nullptr;

// Mode commands of readout 1 and 2, in mode order -1, 8, 0, 1, 2, 7, 12.
struct ModeCommand {
  int16_t mode;
  int32_t first, second;
};
// Menu checks and command handling both read this table, so a new mode needs just one row here.
// Command 1079, for example, means mode 0 for readout 2.
constexpr ModeCommand kModeCommands[] = {{-1, 1085, 1086}, {8, 1060, 1083}, {0, 1056, 1079}, {1, 1057, 1080},
                                         {2, 1058, 1081},  {7, 1059, 1082}, {12, 1128, 1129}};

// The block icon of a line and how far above the row it sits; -1 for none.
struct LineIcon {
  int16_t icon;
  int16_t offset;
};
LineIcon IconOfLine(const InfoDisplayRecord& record, int line) {
  auto emptyNext = [&](int next) { return next < kInfoLineCount && record.labels[size_t(next)].IsEmpty(); };
  switch (line) {
    case 0: case 5: return {int16_t(emptyNext(line + 1) ? 1 : -1), 0};
    case 1: case 6: return {int16_t(emptyNext(line + 1) ? 1 : -1), 6};
    case 2: case 7: return {int16_t(emptyNext(line + 1) ? 1 : -1), 13};
    case 3: return {int16_t(emptyNext(4) ? 1 : -1), 19};
    case 4: return {1, 26};
    case 8: return {1, 19};
    case 10: return {0, 6};
    case 12: return {4, 6};
    case 14: return {5, 6};
    case 15: return {int16_t(emptyNext(16) ? 6 : -1), 0};
    case 16: return {6, 6};
    case 18: return {3, 6};
    case 20: return {7, 6};
    default: return {-1, 0};
  }
}

void DrawSmallIcon(int16_t icon, const ShortRect& box) {
  MemoryHandle handle = nullptr;
  if (GetResourceChecked(FourCC("SICN"), kInfoIcons, handle) != 0 || handle == nullptr) return;
  // Each icon takes 32 bytes, 16 rows of two, so icon 7 needs a resource of at least 256 bytes. An
  // icon beyond the end is not drawn, but the resource is still released.
  if ((icon + 1) * 32 <= GetHandleLogicalSize(handle)) {
    const uint8_t* bits = HandleData<uint8_t>(handle) + icon * 32;
    for (int y = 0; y < 16; ++y) {
      // The high byte comes first and the top bit is the leftmost pixel. Clear bits are left
      // unpainted, so the face shows through.
      const uint16_t row = uint16_t(bits[y * 2] << 8 | bits[y * 2 + 1]);
      for (int x = 0; x < 16; ++x)
        if ((row & (0x8000 >> x)) != 0)
          PaintRectWithForeColor({int16_t(box.top + y), int16_t(box.left + x), int16_t(box.top + y + 1),
                                  int16_t(box.left + x + 1)});
    }
  }
  ReleaseResourceChecked(handle);
}

// On false the two outputs are left untouched, so callers may use them only after true.
bool ModeCommandOf(int32_t command, int& readout, int16_t& mode) {
  for (const ModeCommand& m : kModeCommands) {
    if (command == m.first || command == m.second) {
      readout = command == m.first ? 1 : 2;
      mode = m.mode;
      return true;
    }
  }
  return false;
}

// ReadBlock and WriteBlock must keep the same order and sizes: three flag bytes, two shorts for
// the modes, then the panel's state.
class TInfoPrefsUnit final : public TInitTermPrefsUnit {
 public:
  TInfoPrefsUnit() : TInitTermPrefsUnit(FourCC("info"), 14, "info") {}

  void ReadBlock(TStreamReader* reader) override {
    if (reader != nullptr) {
      InfoOptions& o = CurrentInfoOptions();
      o.showPosition = reader->ReadByte() != 0;
      o.showFirst = reader->ReadByte() != 0;
      o.showSecond = reader->ReadByte() != 0;
      // Keeps the dialog's rule that at least one part is shown, even when the stored flags are
      // all off.
      if (!o.showPosition && !o.showFirst && !o.showSecond) o.showFirst = true;
      // Going through the menu item and back replaces a stored number with the mode that its menu
      // item stands for.
      o.mode1 = InfoModeOfItem(InfoModeItem(reader->ReadShort()));
      o.mode2 = InfoModeOfItem(InfoModeItem(reader->ReadShort()));
    }
    if (gPanel != nullptr) {
      if (reader != nullptr) gPanel->ReadState(reader);
    } else if (reader != nullptr) {
      // The state of a panel in no palette.
      reader->ReadByte();
      // Skips the same one byte and six shorts that WriteBlock writes as zeros when there is no
      // panel, so the reader ends up past the whole block.
      for (int i = 0; i < 6; ++i) reader->ReadShort();
    }
  }

  void WriteBlock(TStreamWriter& writer) override {
    const InfoOptions& o = CurrentInfoOptions();
    writer.WriteByte(o.showPosition ? 1 : 0);
    writer.WriteByte(o.showFirst ? 1 : 0);
    writer.WriteByte(o.showSecond ? 1 : 0);
    writer.WriteShort(o.mode1);
    writer.WriteShort(o.mode2);
    if (gPanel != nullptr) {
      gPanel->WriteState(&writer);
    } else {
      writer.WriteByte(0);
      for (int i = 0; i < 6; ++i) writer.WriteShort(0);
    }
  }

  void Init() override {
    LoadInfoLabels();
    // Defaults go in before any block is read; a null reader in ReadBlock then leaves them in
    // force.
    CurrentInfoOptions() = InfoOptions{};
    ResetLastInfoState();
    if (gPanel == nullptr) {
      TViewBuilder* builder = GetViewBuilder();
      TView* view = builder != nullptr ? builder->CreateViewHierarchy(nullptr, nullptr, kInfoPanelTemplate, {0, 0})
                                       : nullptr;
      gPanel = dynamic_cast<TInfoPanel*>(view);
      // A hierarchy whose root is of another class would have no owner here, so it is freed and
      // the panel pointer stays null.
      if (gPanel == nullptr && view != nullptr) view->Free();
    }
  }

  void Terminate() override {
    if (gPanel != nullptr) gPanel->Free();
    // Cleared so that the hooks and WriteBlock see no panel, and so that a later Init builds a new
    // one.
    gPanel = nullptr;
  }
};

}  // namespace

LongPoint InfoViewNeededSize(const InfoDisplayRecord& record) {
  // One line height is added to the rows for the margins, so 3 rows need 4 line heights, while an
  // empty record needs none. The width is 2 * 6 + 100 = 112.
  const int32_t height = record.rowCount == 0 ? 0 : kInfoLineHeight * record.rowCount + kInfoLineHeight;
  return {height, 2 * kMargin + kValueColumn};
}

TInfoPanel* GetInfoPanel() { return gPanel; }

// ---------------------------------------------------------------------------
// The view

void TInfoView::Draw(const LongRect&) {
  // The spots are rebuilt on each draw. A readout that is no longer shown keeps the empty spot, so
  // a press where its icon used to be opens nothing.
  unitSpot_ = firstSpot_ = secondSpot_ = kNoSpot;
  const LongPoint offset = GetLongOffset();
  const int32_t width = GetSize().h;
  Rgb48Color savedFore;
  GetPortForeRGB(savedFore);
  PenState savedPen;
  SavePortPenState(savedPen);
  ResetPortPen();
  // The face, then black text and lines.
  Rgb48Color face;
  GetButtonFaceRGB(face);
  SetPortForeRGB(face);
  PaintRectWithForeColor(GetExtent().OffsetBackCopy(offset).ToShortRect());
  SetPortForeRGB({0, 0, 0});
  SetPortFontNumber(kUIFont);
  SetPortTextSize(9);
  SetPortTextStyle(0);
  // Layout is worked out in local coordinates, and the offset is taken off only for drawing. The
  // spots stay local because mouse points are compared with them directly.
  auto port = [&](int32_t v, int32_t h) { return ShortPoint{int16_t(v - offset.v), int16_t(h - offset.h)}; };
  // Counts the rows used on the view, not the line numbers, so empty lines take no room.
  int32_t counter = -1;
  for (int line = 0; line < kInfoLineCount; ++line) {
    const CountedString& label = record_.labels[size_t(line)];
    if (label.IsEmpty()) continue;
    ++counter;
    const int32_t top = kInfoLineHeight * counter + kMargin;
    const ShortPoint labelAt = port(top + 10, 24);
    MovePenTo(labelAt.h, labelAt.v);
    DrawCountedStringAtPen(label);
    const CountedString& value = record_.values[size_t(line)];
    const int32_t columnLeft = width - 54, columnRight = width - 6;
    // Centres the value in a column 48 wide. In a view 112 wide the column runs from 58 to 106,
    // and a value 20 wide starts at 58 + (48 - 20) / 2 = 72.
    const int32_t valueLeft = columnLeft + (columnRight - columnLeft - MeasureCountedString(value)) / 2;
    const ShortPoint valueAt = port(top + 10, valueLeft);
    MovePenTo(valueAt.h, valueAt.v);
    DrawCountedStringAtPen(value);

    const LineIcon icon = IconOfLine(record_, line);
    // No icon means the group goes on, so the separator and its extra row are skipped as well.
    if (icon.icon < 0) continue;
    // A square of 15 raised by the line's offset: with top 40 and offset 13 it runs from 26 to 41.
    const LongRect spot{top - icon.offset - 1, 6, top - icon.offset - 1 + 15, 21};
    DrawSmallIcon(icon.icon, spot.OffsetBackCopy(offset).ToShortRect());
    if (line == 10)
      unitSpot_ = spot;
    else if (line <= 4)
      firstSpot_ = spot;
    else if (line <= 8)
      secondSpot_ = spot;
    // The separator uses up a row of its own, which puts the next group one line further down.
    ++counter;
    const int32_t separator = kInfoLineHeight * counter + kMargin + kInfoLineHeight / 2 + 1;
    const ShortPoint from = port(separator, 0);
    MovePenTo(from.h, from.v);
    DrawLineBy(int16_t(width - 1), 0);
  }
  RestorePortPenState(savedPen);
  SetPortForeRGB(savedFore);
}

// Relies on the spots left by the last Draw; before the first one there is nothing reliable to hit
// unless the view has been drawn.
void TInfoView::MakeMouseCommand(LongPoint point, void*, int32_t) {
  auto inside = [&](const LongRect& r) {
    return point.v >= r.top && point.v < r.bottom && point.h >= r.left && point.h < r.right;
  };
  if (inside(unitSpot_))
    PopUpInfoMenu(unitSpot_, kUnitMenu);
  else if (inside(firstSpot_))
    PopUpInfoMenu(firstSpot_, kFirstModeMenu);
  else if (inside(secondSpot_))
    PopUpInfoMenu(secondSpot_, kSecondModeMenu);
}

void TInfoView::PopUpInfoMenu(LongRect spot, int16_t menuId) {
  // Menus are set up first so that their check marks show the current modes and unit when the menu
  // opens.
  if (gApplication != nullptr) gApplication->SetupMenus();
  MenuRecord* menu = MenuById(menuId);
  if (menu == nullptr || !FocusDrawing()) return;
  spot = {spot.top - 2, spot.left - 2, spot.bottom + 2, spot.right + 2};
  const LongPoint corner = LocalToRootPoint({spot.top + 1, spot.right});
  // The corner is taken in root coordinates, then turned into screen coordinates through the
  // window. Points here hold v before h, while POINT wants x first, hence the swap.
  POINT screen{corner.h, corner.v};
  if (GetWindow() != nullptr) ClientToScreen(GetWindow()->PortWindow(), &screen);
  const ShortRect shown = spot.OffsetBackCopy(GetLongOffset()).ToShortRect();
  InvertShortRect(shown);
  SetCursorFromId(kArrowCursorId);
  MenuPopUpAt(menu, int(screen.y), int(screen.x));
  // The inverted icon is not inverted back; redrawing the whole view after the menu closes removes
  // the highlight.
  InvalidateRect(GetExtent());
  RefreshModifierKeys();
}

// ---------------------------------------------------------------------------
// The panel

void TInfoPanel::FinishBuild(TBaseDocument* document) {
  TPalettePanel::FinishBuild(document);
  SetShowCommand(kShowInfoCommand);
  SetTitleIndex(kInfoTitleIndex);
  SetPopoutMenu(kInfoPopoutMenu);
  SetResizable(false);
  RemoveAdorners(FourCC("eras"), false);
  // The panel cannot work without its 'infv' view, so set-up fails here rather than leaving a null
  // pointer for the lines below.
  view_ = FailIfNull(dynamic_cast<TInfoView*>(FindSubView(FourCC("infv"))));
  view_->AttachBuffer();
  // The present width becomes the minimum, while the height may shrink to 0 because it follows the
  // number of rows shown.
  SetSizeLimits({0, int16_t(GetSize().h)}, MaximumSize());
}

void TInfoPanel::Redraw(int16_t kind) {
  if (kind == kRedrawActivate) {
    // Reset first, then commit what the reset left, with the second argument true, so activation
    // does not go on showing the old readings.
    ResetLastInfoState();
    CommitInfoState(LastInfoState(), true);
  }
  TView::Redraw(kind);
}

void TInfoPanel::GetBaseSize(ShortPoint& size) {
  const LongPoint needed = view_ != nullptr ? InfoViewNeededSize(view_->Record()) : LongPoint{};
  const int32_t top = view_ != nullptr ? view_->GetLocation().v : 0;
  // The height is the view's top plus what its record needs, so a view at 20 needing 60 gives 80.
  // The width is left as it is.
  size = {int16_t(top + needed.v), int16_t(GetSize().h)};
}

void TInfoPanel::SetupPaletteMenus(bool modal) {
  const InfoOptions& o = CurrentInfoOptions();
  for (const ModeCommand& m : kModeCommands) {
    SetCommandEnabledAndChecked(m.first, true, o.mode1 == m.mode);
    SetCommandEnabledAndChecked(m.second, true, o.mode2 == m.mode);
  }
  const int16_t unit = CurrentPreferences().rulerUnits;
  // Units 0 to 4 map onto commands 1088 to 1092, the same range that DoPaletteCommand turns back
  // into a unit.
  for (int32_t u = 0; u <= 4; ++u) SetCommandEnabledAndChecked(kFirstUnitCommand + u, true, unit == u);
  // The options dialog is modal itself, so its command is off while another modal state is on.
  SetCommandEnabled(kInfoPaletteOptionsCommand, !modal);
}

// Returns true only for commands handled here: the modes in the table, the five units and the
// options dialog. Others give false so that the caller can tell they were not taken.
bool TInfoPanel::DoPaletteCommand(int32_t command) {
  int readout = 0;
  int16_t mode = 0;
  if (ModeCommandOf(command, readout, mode)) {
    SetInfoMode(readout, mode, false);
    return true;
  }
  if (command >= kFirstUnitCommand && command <= kFirstUnitCommand + 4) {
    SetInfoUnit(int16_t(command - kFirstUnitCommand), false);
    return true;
  }
  if (command == kInfoPaletteOptionsCommand) {
    RunInfoOptionsDialog();
    return true;
  }
  return false;
}

void ShowInfoRecord(TInfoPanel* panel, const InfoDisplayRecord& record, bool) {
  if (panel == nullptr || panel->View() == nullptr) return;
  TInfoView* view = panel->View();
  TFloatPalette* palette = panel->GetPalette();
  const bool collapsed = palette != nullptr && palette->IsCollapsed();
  // A collapsed palette just keeps the record, with no resizing or drawing. GetBaseSize reads the
  // stored record, so the right height is known when it is asked for later.
  if (panel->IsShown() && collapsed) {
    view->SetRecord(record);
    return;
  }
  const LongPoint needed = InfoViewNeededSize(record);
  LongRect frame = panel->GetFrame();
  const int32_t bottom = frame.top + view->GetLocation().v + needed.v;
  if (!collapsed && bottom != frame.bottom) {
    frame.bottom = bottom;
    panel->SetFrame(frame, false);
    // The new size is also stored as the user size before the palette is fitted to the panel, so
    // the two agree.
    panel->SetUserSize({int16_t(frame.bottom - frame.top), int16_t(frame.right - frame.left)});
    if (palette != nullptr) palette->FitToFrontPanel(true);
  }
  FocusState saved;
  SaveFocusState(saved);
  FailureFrame failure;
  // Drawing may fail, and it changes the focus. The Try makes sure the saved focus is restored on
  // both paths before Pop lets a failure go on.
  failure.Try([&] {
    view->SetRecord(record);
    // Drawn at once: during a drag no update reaches the palette otherwise.
    if (panel->IsVisibleInTree()) {
      view->ForceRedraw();
      view->UpdateNow();
    }
  });
  RestoreFocusState(saved);
  failure.Pop();
}

void InstallInfoPalette() {
  RegisterObjectClass<TInfoPanel>("TInfoPanel");
  RegisterObjectClass<TInfoView>("TInfoView");
  RegisterObjectClass<TInfoOptionsDialog>("TInfoOptionsDialog");
  // Static, so the unit outlives this call; its constructor runs on the first call only.
  static TInfoPrefsUnit unit;
  InfoHooks& hooks = GetInfoHooks();
  // The hooks look up the panel on each call instead of capturing it, so they may run before Init
  // or after Terminate and then do nothing or answer false.
  hooks.showRecord = [](const InfoDisplayRecord& record, bool force) {
    if (gPanel != nullptr) ShowInfoRecord(gPanel, record, force);
  };
  // Shown: in a palette that is on the screen, as its front panel.
  hooks.panelIsShown = [] {
    TFloatPalette* palette = gPanel != nullptr ? gPanel->GetPalette() : nullptr;
    return palette != nullptr && palette->IsShown() && palette->GetFrontPanel() == gPanel && gPanel->IsShown();
  };
}
