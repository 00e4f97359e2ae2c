/*
 * Keeps a grid of colour swatches in a palette panel and turns mouse presses on it into changes of
 * the list or picks of a colour. The grid stores only a pointer to the panel's list; it sets its
 * selection, then sends an event, and the panel reads that selection to act. Selection and cell
 * indexes count from 0 with -1 for none, while list positions and the hovered swatch count from 1
 * with 0 for none. A preferences unit creates the panel, fills and writes its list, and frees it.
 * An idle handler follows the pointer so that the Info palette can show the swatch below it.
 */
#include "imageviews/palettes/SwatchesPanel.h"

#include <algorithm>

#include "color/PaintColors.h"
#include "formats/SettingsFiles.h"
#include "framework/application/Application.h"
#include "framework/application/ResourceGetters.h"
#include "framework/commands/EventRecord.h"
#include "framework/commands/HandlerChain.h"
#include "framework/dialogs/TGDialog.h"
#include "framework/prefs/PrefsUnit.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "framework/views/ClassRegistry.h"
#include "framework/views/ViewBuilder.h"
#include "framework/views/Window.h"
#include "platform/user/Input.h"
#include "platform/user/WindowManager.h"
#include "appframe/Alerts.h"
#include "appframe/CommandEntry.h"
#include "appframe/MainFrame.h"
#include "appframe/InputPlumbing.h"
#include "appframe/MenuManager.h"
#include "toolbox/CursorState.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/EventPolling.h"
#include "toolbox/Failure.h"
#include "toolbox/Memory.h"
#include "toolbox/ResourceManager.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PortColors.h"
#include "toolbox/PortUtilities.h"
#include "toolbox/ProgressPolling.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/Ticks.h"
#include "imageviews/InfoReadouts.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/PaletteArrangement.h"

namespace {

constexpr int16_t kSwatchesTitleIndex = 10;
constexpr int16_t kSwatchesPopoutMenu = 44;
constexpr int16_t kDefaultSwatchesId = 1000;
constexpr int16_t kResetAlert = 2600;
constexpr int16_t kResetFullAlert = 2601;
constexpr uint16_t kSavePromptItem = 42;
constexpr MessageNumber kLoadFailedMessage = MessageNumber(1001) << 16 | 33;
constexpr MessageNumber kSaveFailedMessage = MessageNumber(1001) << 16 | 34;
constexpr FourCharCode kSwatchFileType = FourCC("8BCO");
constexpr FourCharCode kColorTableFileType = FourCC("8BCT");
constexpr FourCharCode kHoverBehaviourID = FourCC("cata");
constexpr int16_t kScrollBarWidth = 15;
constexpr int kLoadBeeps = 4;
constexpr int kCancelCellsEvery = 128;
constexpr uint32_t kCancelAfterTicks = 120;

// Set by the unit's Init and freed by its Terminate; the panel's destructor clears it too. It is
// null outside that span, so the free functions below test it first.
TSwatchesPanel* gPanel = nullptr;

// Windows gives x before y, while the toolbox point takes v first, hence the swapped order.
LongPoint ScreenToLocalOf(TView* view, POINT screen) {
  return ScreenToViewPoint(view, {int16_t(screen.y), int16_t(screen.x)});
}

bool ModalDialogUp() { return gApplication != nullptr && gApplication->IsModal(); }

// Runs the hover tracking at every idle pass while the panel is shown. It
// never asks for a pass of its own: the pointer moves only with input
// messages, and each message taken brings idle passes.
class TSwatchHoverBehaviour : public TAttachedHandler {
 public:
  TSwatchHoverBehaviour() { SetIdentifier(kHoverBehaviourID); }
  uint32_t NextIdleTime() const override { return kNeverIdle; }
  bool DoIdle(int) override {
    if (gPanel != nullptr && ApplicationIsActiveFlag()) gPanel->TrackHover();
    return false;
  }
};
TSwatchHoverBehaviour* gBehaviour = nullptr;

class TSwatchesPrefsUnit final : public TInitTermPrefsUnit {
 public:
  TSwatchesPrefsUnit() : TInitTermPrefsUnit(kHoverBehaviourID, 5, "cata", 0) {}

  // The list must be read before the panel state, in the order WriteBlock writes them. A null
  // reader, or a saved list with no swatches, brings in the defaults, so a list the user has
  // emptied does not stay empty after the next read.
  void ReadBlock(TStreamReader* reader) override {
    if (gPanel == nullptr) return;
    TSwatchList& list = gPanel->List();
    list.Clear();
    if (reader != nullptr) ReadSwatchList(*reader, list, false);
    if (list.Count() == 0) {
      // Damaged default swatches leave the list empty rather than stop the start.
      IgnoreFailure([&] { LoadDefaultSwatches(list); });
    }
    gPanel->Grid()->Refit();
    if (reader != nullptr) gPanel->ReadState(reader);
  }

  // Without a panel an empty list is still written ahead of the state, so the block keeps the same
  // layout for ReadBlock.
  void WriteBlock(TStreamWriter& writer) override {
    TSwatchList none;
    WriteSwatchList(writer, gPanel != nullptr ? gPanel->List() : none, false);
    WritePanelStateOrNone(gPanel, writer);
  }

  void Init() override {
    if (gPanel == nullptr) gPanel = static_cast<TSwatchesPanel*>(MakePanelFromTemplate(kSwatchesPanelTemplate));
    if (gBehaviour == nullptr && gApplication != nullptr) {
      gBehaviour = new TSwatchHoverBehaviour;
      // The handler starts asleep; TSwatchesPanel::SetShown wakes it with a frequency of 0 and
      // puts it back to sleep when the panel is hidden.
      gBehaviour->SetIdleFrequency(kNeverIdle);
      gApplication->AttachHandler(gBehaviour);
    }
  }

  void Terminate() override {
    // The handler is freed only if the application still has this very one attached. The pointer
    // is cleared before the panel is freed, so a SetShown during the panel's end cannot reach a
    // freed handler.
    if (gBehaviour != nullptr && gApplication != nullptr &&
        gApplication->FindAttachedHandler(kHoverBehaviourID) == gBehaviour) {
      gApplication->DetachHandler(gBehaviour);
      gBehaviour->Free();
    }
    gBehaviour = nullptr;
    if (gPanel != nullptr) gPanel->Free();
    gPanel = nullptr;
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// The grid

std::function<void()>& TColorListView::TrackingPass() {
  // One function shared by all grids, and empty until someone assigns it; TrackPick hands it to
  // the tracking loop.
  static std::function<void()> pass;
  return pass;
}

int32_t TColorListView::Rows() const {
  // Rounds up to whole rows: 120 swatches give 119 / 12 + 1 = 10 rows, 121 give 11. An empty list
  // gives -1 / 12 + 1 = 1, which the minimum lifts to 10.
  return std::max<int32_t>(kSwatchMinimumRows, (Count() - 1) / kSwatchColumns + 1);
}

LongRect TColorListView::CellRect(int32_t index) {
  // Cells repeat every 12 pixels but are 11 wide and high, which leaves one pixel for the line
  // between them. Index 14 is row 1, column 2: top 12, left 24, bottom 23, right 35.
  const int32_t top = (index / kSwatchColumns) * kSwatchCellSize;
  const int32_t left = (index % kSwatchColumns) * kSwatchCellSize;
  return {top, left, top + kSwatchCellSize - 1, left + kSwatchCellSize - 1};
}

void TColorListView::GetDesiredFrame(LongRect& frame) const {
  frame = GetFrame();
  // Ten rows need 119 pixels, as the last row has no line below it. Filling the enclosing view's
  // height keeps the empty space under the swatches inside the grid, so a press there still
  // arrives and can add a colour.
  int32_t height = Rows() * kSwatchCellSize - 1;
  if (const TView* enclosing = GetSuperview()) height = std::max(height, enclosing->GetSize().v);
  frame.bottom = frame.top + height;
}

void TColorListView::Refit() {
  LongRect wanted;
  GetDesiredFrame(wanted);
  if (!(wanted == GetFrame())) SetFrame(wanted, false);
}

bool TColorListView::CellAt(LongPoint point, int32_t& index) const {
  index = -1;
  const LongPoint size = GetSize();
  if (point.v < 0 || point.h < 0 || point.v >= size.v || point.h >= size.h) return false;
  // A view wider than the columns would otherwise wrap into the next row: h = 150 is column 12,
  // which would count as the first cell of the row below.
  if (point.h / kSwatchCellSize >= kSwatchColumns) return false;
  const int32_t i = (point.v / kSwatchCellSize) * kSwatchColumns + point.h / kSwatchCellSize;
  if (i >= Count()) return false;
  index = i;
  return true;
}

TColorValue TColorListView::GetColorAt(int32_t index) const {
  return list_ != nullptr ? list_->Get(index + 1) : TColorValue{};
}

// The index handed back is the 1-based list position, not the 0-based selection.
bool TColorListView::GetSelectedColor(TColorValue& colour, int32_t& index) const {
  if (selected_ < 0 || selected_ >= Count()) return false;
  colour = GetColorAt(selected_);
  index = selected_ + 1;
  return true;
}

void TColorListView::DeleteSelected() {
  if (list_ == nullptr || selected_ < 0 || selected_ >= Count()) return;
  list_->Delete(selected_ + 1);
  // The selection stays in place and so falls on the swatch that moved up. After the last of three
  // is deleted, selected_ goes from 2 to 1; after the only one, to -1, which means none.
  if (selected_ >= Count()) selected_ = Count() - 1;
}

int32_t TColorListView::HoverIndexAt(LongPoint point) const {
  // Only the part of the grid its scroller shows counts.
  if (const TView* enclosing = GetSuperview()) {
    // The point is moved into the enclosing view's coordinates: with a frame top of -24, a point
    // at v = 30 lies at 6 there and counts, while one at v = 10 lies at -14 and is scrolled out of
    // sight.
    const LongRect frame = GetFrame();
    const LongPoint inEnclosing{point.v + frame.top, point.h + frame.left};
    const LongPoint size = enclosing->GetSize();
    if (inEnclosing.v < 0 || inEnclosing.h < 0 || inEnclosing.v >= size.v || inEnclosing.h >= size.h) return 0;
  }
  if (point.v < 0 || point.h < 0 || point.h / kSwatchCellSize >= kSwatchColumns) return 0;
  const int32_t i = (point.v / kSwatchCellSize) * kSwatchColumns + point.h / kSwatchCellSize + 1;
  return i > Count() ? 0 : i;
}

int16_t TColorListView::ModeAt(LongPoint point, uint8_t modifiers) const {
  // The order of the tests decides. A dialog that samples colours allows picking even while it is
  // modal; any other modal dialog turns the grid off. Shift is tested before Ctrl, so both
  // together add, and a point on no swatch adds whatever keys are held.
  if (IsDialogSamplingColors()) return kSwatchPickMode;
  if (ModalDialogUp()) return kSwatchArrowMode;
  int32_t index = -1;
  if (!CellAt(point, index) || (modifiers & kShiftModifier) != 0) return kSwatchAddMode;
  if ((modifiers & kControlModifier) != 0) return kSwatchDeleteMode;
  return kSwatchPickMode;
}

void TColorListView::ApplyCursor(LongPoint point, PortRegion*) {
  cursorMode_ = ModeAt(point, CurrentModifiers());
  if (cursorMode_ == kSwatchArrowMode)
    SetCursorFromRecord(kArrowCursorRecord);
  else
    SetCursorFromId(cursorMode_);
}

void TColorListView::Draw(const LongRect& update) {
  const int32_t rows = Rows();
  // Only rows touching the update area are visited, with last exclusive: an area from 30 to 60
  // gives first 2 and last 6, so rows 2 to 5.
  const int32_t first = std::max<int32_t>(0, update.top / kSwatchCellSize);
  const int32_t last = std::min<int32_t>(update.bottom / kSwatchCellSize + 1, rows);
  Rgb48Color savedFore;
  GetPortForeRGB(savedFore);
  Rgb48Color face;
  GetButtonFaceRGB(face);
  SetPortForeRGB(face);
  PaintRectWithForeColor(update.ToShortRect());
  const uint32_t start = GetTicks();
  int32_t drawn = 0;
  // A cancel raised by the polling below leaves through this frame, so the port's fore colour is
  // still restored at the end.
  FailureFrame frame;
  const bool done = frame.Try([&] {
    for (int32_t row = first; row < last; ++row) {
      for (int32_t column = 0; column < kSwatchColumns; ++column) {
        const int32_t index = row * kSwatchColumns + column;
        // Leaves only the lambda: swatches fill the grid in order, so nothing follows the first
        // missing index.
        if (index >= Count()) return;
        const LongRect cell = CellRect(index);
        // The black frame lies one pixel outside the cell, so neighbours share their line: cell 0
        // has its right edge and cell 1 its left edge on pixel column 11.
        const LongRect outer{cell.top - 1, cell.left - 1, cell.bottom + 1, cell.right + 1};
        if (outer.bottom <= update.top || outer.top >= update.bottom || outer.right <= update.left ||
            outer.left >= update.right)
          continue;
        SetPortForeRGB({0, 0, 0});
        FrameShortRect(outer.ToShortRect());
        const Rgb16 shown = GetColorValueDisplayRGB(GetColorAt(index));
        SetPortForeRGB({shown.r, shown.g, shown.b});
        PaintRectWithForeColor(cell.ToShortRect());
        // Polling costs time, so it happens only after each 128 cells actually drawn, and then
        // only once the drawing has taken more than 120 ticks.
        if (++drawn % kCancelCellsEvery == 0 && GetTicks() - start > kCancelAfterTicks)
          PollEventsAndCheckCancel(false);
      }
    }
  });
  // A cancel ends the drawing quietly.
  if (!done) frame.Catch(frame.Error() == 0);
  frame.Pop();
  SetPortForeRGB(savedFore);
}

bool TColorListView::HandleMouseDown(LongPoint point, void* eventData, int32_t) {
  EventRecord event;
  if (eventData != nullptr) event = *static_cast<EventRecord*>(eventData);
  // The mode follows the keys held at the press.
  cursorMode_ = ModeAt(point, uint8_t(event.modifiers | CurrentModifiers()));
  int32_t index = -1;
  if (!CellAt(point, index)) {
    // With no selection AddColour appends at the end instead of inserting. In the arrow and pick
    // modes a press beside the swatches only clears the selection.
    selected_ = -1;
    if (cursorMode_ == kSwatchAddMode) Notify(kSwatchAddEvent);
    MarkMenusChanged();
    return true;
  }
  // Set before any event goes out, because the panel's handlers read the selection to know which
  // swatch is meant.
  selected_ = index;
  switch (cursorMode_) {
    case kSwatchAddMode:
      Notify(((event.modifiers | CurrentModifiers()) & kAltModifier) != 0 ? kSwatchAddEvent : kSwatchReplaceEvent);
      break;
    case kSwatchDeleteMode:
      // The panel is told last, so its hover tracking looks at the shortened list and the resized
      // grid.
      DeleteSelected();
      Refit();
      ForceRedraw();
      Notify(kSwatchDeletedEvent);
      break;
    case kSwatchPickMode:
      TrackPick();
      break;
    default:
      break;
  }
  MarkMenusChanged();
  return true;
}

// Picks at once, again for each new swatch the pointer reaches while the button is held, and once
// more on release. pickPhase_ is 0 at the start, 1 after a pick made by dragging and 2 for the
// final one. If the button is released off the swatches, the last one reached is the final pick.
void TColorListView::TrackPick() {
  pickPhase_ = 0;
  Notify(kSwatchPickedEvent);
  FollowHeldButton(TrackingPass(), [&](ShortPoint screen) {
    int32_t index = -1;
    if (!CellAt(ScreenToViewPoint(this, screen), index)) {
      Notify(kSwatchLeftEvent);
    } else if (index != selected_) {
      selected_ = index;
      Notify(kSwatchPickedEvent);
      pickPhase_ = 1;
    }
    return true;
  });
  pickPhase_ = 2;
  Notify(kSwatchPickedEvent);
  Notify(kSwatchPickEndedEvent);
}

// ---------------------------------------------------------------------------
// The panel

TSwatchesPanel::~TSwatchesPanel() {
  // The list is a member of the panel, so a grid that outlives it must not keep the pointer; with
  // a null list its count is 0.
  if (grid_ != nullptr) grid_->SetList(nullptr);
  if (gPanel == this) gPanel = nullptr;
}

void TSwatchesPanel::FinishBuild(TBaseDocument* document) {
  TPalettePanel::FinishBuild(document);
  SetTitleIndex(kSwatchesTitleIndex);
  SetShowCommand(kShowSwatchesCommand);
  SetPopoutMenu(kSwatchesPopoutMenu);
  SetResizable(true);
  grid_ = FailIfNull(dynamic_cast<TColorListView*>(FindSubView(FourCC("list"))));
  list_.Reserve(128);
  grid_->SetList(&list_);
  grid_->AttachBuffer();
  // The grid's place in the panel, its scroll bar beside it.
  const LongPoint at = grid_->GetSuperview() != nullptr && grid_->GetSuperview() != this
                           ? grid_->GetSuperview()->GetLocation()
                           : grid_->GetLocation();
  gridOffset_ = {int16_t(at.v), int16_t(at.h + kScrollBarWidth)};
  const int16_t height = kSwatchMinimumRows * kSwatchCellSize - 1;
  const int16_t width = kSwatchColumns * kSwatchCellSize - 1;
  SetBaseSizeField({int16_t(height + gridOffset_.v), int16_t(width + gridOffset_.h)});
}

void TSwatchesPanel::GetBaseSize(ShortPoint& size) {
  const LongPoint grid = grid_ != nullptr ? grid_->GetSize() : LongPoint{};
  size = {int16_t(grid.v + gridOffset_.v), int16_t(grid.h + gridOffset_.h)};
}

void TSwatchesPanel::SetShown(bool shown, bool redraw) {
  // Init makes the panel before the handler, so there may be no handler yet.
  if (gBehaviour != nullptr) gBehaviour->SetIdleFrequency(shown ? 0 : kNeverIdle);
  TPalettePanel::SetShown(shown, redraw);
}

bool TSwatchesPanel::IsLivePoint(LongPoint) { return IsDialogSamplingColors(); }

void TSwatchesPanel::RedrawGrid() {
  if (grid_ == nullptr) return;
  grid_->Refit();
  grid_->ForceRedraw();
}

void TSwatchesPanel::TrackHover() {
  int32_t hovered = 0;
  if (grid_ != nullptr && IsShown() && (!ModalDialogUp() || IsDialogSamplingColors())) {
    POINT screen{};
    GetCursorPos(&screen);
    TWindow* window = GetWindow();
    // A window lying over the palette hides its swatches, so the window under the pointer must be
    // the panel's own.
    if (window != nullptr && WindowFromPoint(screen) == window->PortWindow())
      hovered = grid_->HoverIndexAt(ScreenToLocalOf(grid_, screen));
  }
  if (hovered != hovered_) {
    // Stored before the Info palette is told, since GetHoveredSwatchColor reads it. Telling it
    // only on a change spares an update at every idle pass.
    hovered_ = hovered;
    if (GetInfoHooks().panelIsShown && GetInfoHooks().panelIsShown()) UpdateInfoFromPoint(nullptr, {-1, -1}, false, true, true);
  }
}

void TSwatchesPanel::PickedColour() {
  TColorValue colour;
  int32_t index = 0;
  if (grid_ == nullptr || !grid_->GetSelectedColor(colour, index)) return;
  hovered_ = index;
  const uint8_t modifiers = CurrentModifiers();
  if (IsDialogSamplingColors()) {
    ForwardToCurrentDialog(&colour, (modifiers & kAltModifier) != 0);
  } else {
    SetPaintColorFromPicker(colour, (modifiers & kAltModifier) != 0, true);
  }
  UpdateInfoFromColor(colour);
}

void TSwatchesPanel::AddColour() {
  TColorValue colour;
  GetPickerTargetColor(colour);
  const int32_t selected = grid_->Selected();
  if (selected >= 0) {
    // The selection counts from 0 and the list from 1. Position 0, used below, means append.
    list_.Insert(selected + 1, colour);
    RedrawGrid();
  } else if (list_.Insert(0, colour)) {
    // The grid must grow before it can scroll to the new cell: the 121st swatch opens row 10 at
    // top 120, beyond the old height of 119.
    grid_->Refit();
    const LongRect cell = TColorListView::CellRect(list_.Count() - 1);
    const LongRect outer{cell.top - 1, cell.left - 1, cell.bottom + 1, cell.right + 1};
    grid_->ScrollRectIntoView(outer, outer.Size(), true);
    grid_->ForceRedraw();
  }
  TrackHover();
}

int32_t TSwatchesPanel::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (grid_ != nullptr && source == grid_) {
    switch (code) {
      case kSwatchPickedEvent:
        PickedColour();
        return 1;
      case kSwatchReplaceEvent: {
        TColorValue colour;
        GetPickerTargetColor(colour);
        // The count stays the same, so a redraw is enough and no Refit is needed.
        list_.Replace(grid_->Selected() + 1, colour);
        grid_->ForceRedraw();
        return 1;
      }
      case kSwatchAddEvent:
        AddColour();
        return 1;
      case kSwatchPickEndedEvent:
      case kSwatchDeletedEvent:
        TrackHover();
        return 1;
      case kSwatchLeftEvent:
        SetTitle(CountedString(), true);
        return 1;
      default:
        break;
    }
  }
  return TPalettePanel::DoEvent(code, source, data);
}

void TSwatchesPanel::SetupPaletteMenus(bool) {
  SetCommandEnabled(kResetSwatchesCommand, true);
  SetCommandEnabled(kLoadSwatchesCommand, true);
  SetCommandEnabled(kSaveSwatchesCommand, true);
  SetCommandEnabled(kAppendSwatchesCommand, !list_.IsFull());
}

bool TSwatchesPanel::DoPaletteCommand(int32_t command) {
  switch (command) {
    case kLoadSwatchesCommand:
      LoadSwatches(false);
      return true;
    case kAppendSwatchesCommand:
      LoadSwatches(true);
      return true;
    case kSaveSwatchesCommand:
      SaveSwatches();
      return true;
    case kResetSwatchesCommand:
      ResetSwatches(AltDownAtCommand());
      return true;
    default:
      return false;
  }
}

void TSwatchesPanel::ResetSwatches(bool replaceAtOnce) {
  bool append = false;
  if (!replaceAtOnce) {
    // Item 1 replaces the list, item 2 cancels and any other appends. A full list gets its own
    // alert.
    const int item = ShowAlert(list_.Count() > kMaxSwatches - 1 ? kResetFullAlert : kResetAlert);
    if (item == 2) return;
    append = item != 1;
  }
  TSwatchList defaults;
  LoadDefaultSwatches(defaults);
  MergeSwatches(list_, defaults, append);
  if (!append && grid_ != nullptr) grid_->ClearSelection();
  RedrawGrid();
}

bool TSwatchesPanel::LoadSwatches(bool append) {
  const FourCharCode types[] = {kSwatchFileType, kColorTableFileType};
  FourCharCode type = 0;
  // Colours are read into a separate list, so a failed or cancelled load leaves the user's
  // swatches as they were.
  TSwatchList loaded;
  const bool read = ReadSettingsFileOfTypes(
      types, 2,
      [&](TStreamReader& reader) {
        if (type == kSwatchFileType)
          ReadSwatchList(reader, loaded, true);
        else
          ReadRawColorTable(reader, loaded);
        // A file without colours beeps and ends in a silent failure, so it cannot empty the list
        // by replacing it.
        if (loaded.Count() == 0) {
          for (int i = 0; i < kLoadBeeps; ++i) AlertBeep();
          RaiseFailure(kNoErr, 0);
        }
      },
      kLoadFailedMessage, nullptr, &type);
  if (!read) return false;
  MergeSwatches(list_, loaded, append);
  TrackHover();
  if (!append && grid_ != nullptr) grid_->ClearSelection();
  RedrawGrid();
  return true;
}

bool TSwatchesPanel::SaveSwatches() {
  // The last argument of WriteSwatchList is true for files and false for the preferences; the
  // matching reads pass the same value, and the two must stay paired.
  return WriteSettingsFile(kSavePromptItem, CountedString(), kSwatchFileType,
                           [&](TStreamWriter& writer) { WriteSwatchList(writer, list_, true); }, kSaveFailedMessage);
}

// ---------------------------------------------------------------------------

void LoadDefaultSwatches(TSwatchList& list) {
  MemoryHandle handle = GetResourceOfType(kSwatchFileType, kDefaultSwatchesId);
  if (handle == nullptr) return;
  TStreamReader* reader = NewHandleReadStream(handle);
  FailureFrame frame;
  // The read runs inside the frame so that a failure still frees the stream and then the resource
  // it reads from. A missing resource leaves the list untouched.
  frame.Try([&] { ReadSwatchList(*reader, list, true); });
  reader->Free();
  ReleaseResourceChecked(handle);
  frame.Pop();
}

// The added list must not be the target itself when replacing, as Clear would empty both. Order is
// kept and the surplus dropped: with 4090 colours present and 10 added, the first 6 go in.
void MergeSwatches(TSwatchList& list, const TSwatchList& added, bool append) {
  if (append) {
    list.Reserve(list.Count() + added.Count());
  } else {
    list.Clear();
    list.Reserve(added.Count());
  }
  for (int32_t i = 1; i <= added.Count() && !list.IsFull(); ++i) list.Insert(0, added.Get(i));
}

TSwatchesPanel* GetSwatchesPanel() { return gPanel; }

bool IsSwatchesPanelShown() {
  TFloatPalette* palette = gPanel != nullptr ? gPanel->GetPalette() : nullptr;
  // A palette can have another panel in front, so being shown is not enough: this panel must also
  // be the front one.
  return palette != nullptr && palette->IsShown() && palette->GetFrontPanel() == gPanel && gPanel->IsShown();
}

void RedrawSwatchesPanel(bool now) {
  if (gPanel == nullptr) return;
  gPanel->ForceRedraw();
  if (now) gPanel->UpdateNow();
}

bool GetHoveredSwatchColor(TColorValue& colour) {
  // The first test is false without a panel, so gPanel is not null after it.
  if (!IsSwatchesPanelShown() || gPanel->Hovered() <= 0) return false;
  colour = gPanel->List().Get(gPanel->Hovered());
  return true;
}

void InstallSwatchesPalette() {
  // The classes are registered by name before the unit's Init builds the panel from its template.
  RegisterObjectClass<TSwatchesPanel>("TSwatchesPanel");
  RegisterObjectClass<TColorListView>("TColorListView");
  static TSwatchesPrefsUnit unit;
  GetPaintColorServices().redrawSwatchesPanel = RedrawSwatchesPanel;
  // Over no image the Info palette shows the swatch under the pointer.
  GetInfoHooks().colourElsewhere = [](TColorValue& colour, TView*& scratchView) {
    scratchView = nullptr;
    return GetHoveredSwatchColor(colour);
  };
}
