/*
 * Builds and runs the palette panel around the brush grid. InstallBrushesPalette registers the two
 * view classes and hands the tool services and the brush list their callbacks, and
 * MakeBrushesPanel creates the one panel kept in gPanel. FinishBuild then finds the grid and
 * measures its place in the panel, which GetBaseSize later adds to the grid's size.
 * SetupPaletteMenus enables the menu items and remembers the view for Define Brush, and
 * DoPaletteCommand passes the chosen command to the grid or the brush file routines.
 */
#include "painting/BrushesPanel.h"

#include <algorithm>

#include "framework/views/ClassRegistry.h"
#include "imagedata/document/ImageDocument.h"
#include "painting/BrushTip.h"
#include "painting/BrushCursor.h"
#include "painting/BrushFiles.h"
#include "painting/BrushList.h"
#include "painting/BrushListView.h"
#include "painting/DefineBrush.h"
#include "appframe/CommandEntry.h"
#include "appframe/MenuManager.h"
#include "toolbox/Failure.h"
#include "toolbox/PortColors.h"
#include "toolbox/ShapeDrawing.h"
#include "editing/Tool.h"
#include "editing/ToolServices.h"
#include "imageviews/RasterView.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/PaletteArrangement.h"

namespace {

constexpr int16_t kBrushesTitleIndex = 1;
constexpr int16_t kBrushesPopoutMenu = 49;
constexpr int16_t kScrollBarWidth = 15;
constexpr int16_t kMinimumGridHeight = 63, kMinimumGridWidth = 191;

TBrushesPanel* gPanel = nullptr;
int16_t gPanelTemplate = kBrushesPanelTemplate;

}  // namespace

TBrushesPanel::~TBrushesPanel() {
  // Only the registered panel clears the global, so the end of another instance leaves gPanel
  // alone.
  if (gPanel == this) gPanel = nullptr;
}

void TBrushesPanel::FinishBuild(TBaseDocument* document) {
  TPalettePanel::FinishBuild(document);
  SetTitleIndex(kBrushesTitleIndex);
  SetShowCommand(kShowBrushesCommand);
  SetPopoutMenu(kBrushesPopoutMenu);
  SetResizable(true);
  // FailIfNull raises a failure when the template has no brush grid under 'list', so the lines
  // after it may use grid_ unchecked.
  grid_ = FailIfNull(dynamic_cast<TBrushListView*>(FindSubView(FourCC("list"))));
  grid_->AttachBuffer();
  // A grid inside a scroller takes the scroller's location, because its own is relative to the
  // scroller and not to the panel.
  const LongPoint at = grid_->GetSuperview() != nullptr && grid_->GetSuperview() != this
                           ? grid_->GetSuperview()->GetLocation()
                           : grid_->GetLocation();
  // GetBaseSize and the base size field both rest on this offset, so it is set before them. A
  // scroller at (0, 0) gives (0, 15), and thus a base size of 63 by 206.
  gridOffset_ = {int16_t(at.v), int16_t(at.h + kScrollBarWidth)};
  SetBaseSizeField({int16_t(kMinimumGridHeight + gridOffset_.v), int16_t(kMinimumGridWidth + gridOffset_.h)});
  grid_->Refit();
}

void TBrushesPanel::GetBaseSize(ShortPoint& size) {
  // The preferred size: every row, the columns the brushes need.
  const int32_t columns = grid_ != nullptr ? std::max(kBrushGridMinimumColumns,
                                                      std::min<int32_t>(GetBrushList().Count(), 8))
                                           : kBrushGridMinimumColumns;
  // Rounds up to whole rows: 20 brushes in 8 columns give (20 - 1) / 8 + 1 = 3. An empty list
  // gives 1 before the minimum applies, as -1 / columns truncates to 0.
  const int32_t rows = std::max(kBrushGridMinimumRows, (GetBrushList().Count() - 1) / columns + 1);
  // The cap of 255 holds for the grid alone; the offset is added afterwards. A longer list has to
  // be scrolled.
  const int32_t height = std::max<int32_t>(kMinimumGridHeight, std::min<int32_t>(rows * kBrushCellSize - 1, 255));
  const int32_t width = std::max<int32_t>(kMinimumGridWidth, columns * kBrushCellSize - 1);
  size = {int16_t(height + gridOffset_.v), int16_t(width + gridOffset_.h)};
}

void TBrushesPanel::SetupPaletteMenus(bool) {
  const int32_t count = GetBrushList().Count();
  const bool room = count < kBrushListLimit;
  const bool selected = grid_ != nullptr && grid_->HasSelection();
  SetCommandEnabled(kNewBrushCommand, room);
  // The count test keeps the menu from deleting the last brush.
  SetCommandEnabled(kDeleteBrushCommand, count > 1 && selected);
  SetCommandEnabled(kBrushOptionsCommand, selected);
  // Define Brush works on the active image's selection.
  TRasterView* view = ActiveImageView();
  // Found anew at each menu setup and used by DoPaletteCommand, so the setup has to run before the
  // Define Brush command. It is null when no active image has a selection.
  defineView_ = view != nullptr && view->Document() != nullptr && view->Document()->HasSelection() ? view : nullptr;
  SetCommandEnabled(kDefineBrushCommand, room && defineView_ != nullptr);
  SetCommandEnabled(kLoadBrushesCommand, true);
  SetCommandEnabled(kAppendBrushesCommand, room);
  SetCommandEnabled(kSaveBrushesCommand, count >= 1);
  SetCommandEnabled(kResetBrushesCommand, true);
}

bool TBrushesPanel::DoPaletteCommand(int32_t command) {
  if (grid_ == nullptr) return false;
  switch (command) {
    case kNewBrushCommand: grid_->AddBrush(nullptr); return true;
    case kDeleteBrushCommand: grid_->DeleteBrush(-1); return true;
    case kBrushOptionsCommand: grid_->EditSelectedBrush(); return true;
    case kDefineBrushCommand:
      // Without a remembered view the command does nothing but still counts as handled.
      if (defineView_ != nullptr) DefineBrush(defineView_);
      return true;
    case kLoadBrushesCommand: LoadBrushesFromFile(false); return true;
    case kAppendBrushesCommand: LoadBrushesFromFile(true); return true;
    case kSaveBrushesCommand: SaveBrushesToFile(); return true;
    case kResetBrushesCommand: ResetBrushes(AltDownAtCommand()); return true;
    default: return false;
  }
}

TBrushesPanel* GetBrushesPanel() { return gPanel; }

void SetBrushesPanelTemplate(int16_t templateId) { gPanelTemplate = templateId; }

void MakeBrushesPanel() {
  if (gPanel != nullptr) return;
  // Without its template (a program without the resource library) the
  // brushes work on without a palette.
  IgnoreFailure([] { gPanel = static_cast<TBrushesPanel*>(MakePanelFromTemplate(gPanelTemplate)); });
}

void FreeBrushesPanel() {
  if (gPanel == nullptr) return;
  TBrushesPanel* panel = gPanel;
  // Cleared before the teardown, so that GetBrushesPanel already answers null while the panel
  // leaves its palette and is freed.
  gPanel = nullptr;
  if (TFloatPalette* palette = panel->GetPalette()) palette->RemovePanel(panel, false);
  panel->Free();
}

void InstallBrushesPalette() {
  RegisterObjectClass<TBrushesPanel>("TBrushesPanel");
  RegisterObjectClass<TBrushListView>("TBrushListView");
  ToolServices& services = GetToolServices();
  services.updateBrushListView = [](bool) { UpdateBrushListView(); };
  services.updateBrushListViewNow = UpdateBrushListViewNow;
  // The brush outline follows the pointer over the view the tool works in.
  services.setBrushCursor = [](int32_t brush, int16_t zoom, bool available) {
    // Answers whether the brush outline was set. The view must take the drawing focus first;
    // without a view or focus the answer is false.
    if (!available) return false;
    TView* view = LastToolView();
    if (view == nullptr || !view->FocusDrawing()) return false;
    return SetBrushCursor(brush, ToolPaintsSoft(EffectiveTool()), zoom);
  };
  services.resetBrushCursor = ResetBrushCursor;
  services.clearBrushCursorShown = ClearBrushCursorShown;
  SetBrushListChangedHook([] {
    if (TBrushListView* grid = GetBrushListView()) grid->ListChanged();
  });
}
