#pragma once
// The Swatches palette: a grid of 12-pixel cells over the user's swatch list.
// A click picks a swatch as the paint colour; Shift (or a click past the last
// swatch) adds or replaces with the current paint colour, Shift+Alt inserts,
// Ctrl deletes. The list lives in the preferences ('cata') and in swatch
// files ('8BCO'; plain colour tables '8BCT' load too).
#include <cstdint>
#include <functional>
#include <memory>

#include "color/SwatchList.h"
#include "imageviews/ViewBuffer.h"
#include "imageviews/palettes/PalettePanel.h"

constexpr int16_t kSwatchesPanelTemplate = 2600;
constexpr int16_t kSwatchCellSize = 12;
constexpr int16_t kSwatchColumns = 12;
constexpr int16_t kSwatchMinimumRows = 10;

// What the grid tells its panel.
enum : int32_t {
  kSwatchPickedEvent = 2600,
  kSwatchReplaceEvent = 2601,
  kSwatchAddEvent = 2602,
  kSwatchPickEndedEvent = 2603,
  kSwatchDeletedEvent = 2604,
  kSwatchLeftEvent = 2605,
};

// The grid's cursor modes (the cursor shown for each).
enum : int16_t {
  kSwatchArrowMode = 0,
  kSwatchPickMode = 1017,
  kSwatchAddMode = 1018,
  kSwatchDeleteMode = 1026,
};

// The palette's commands.
enum : int32_t {
  kLoadSwatchesCommand = 1050,
  kSaveSwatchesCommand = 1051,
  kAppendSwatchesCommand = 1076,
  kResetSwatchesCommand = 1130,
};

class TColorListView : public TBufferedSubView {
 public:
  void SetList(TSwatchList* list) { list_ = list; }
  TSwatchList* List() const { return list_; }
  int32_t Count() const { return list_ != nullptr ? list_->Count() : 0; }
  int32_t Rows() const;
  // Height rows x 12 - 1, never less than the enclosing view's.
  void GetDesiredFrame(LongRect& frame) const;
  // Takes the desired frame.
  void Refit();

  void Draw(const LongRect& update) override;
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;
  void ApplyCursor(LongPoint point, PortRegion* region) override;

  // The 0-based cell under a point; false (index -1) outside the view or the
  // columns, or past the last swatch.
  bool CellAt(LongPoint point, int32_t& index) const;
  TColorValue GetColorAt(int32_t index) const;
  bool GetSelectedColor(TColorValue& colour, int32_t& index) const;
  void DeleteSelected();
  void ClearSelection() { selected_ = -1; }
  void SetSelected(int32_t index) { selected_ = index; }
  // The 1-based swatch under a point inside the visible part of the grid.
  int32_t HoverIndexAt(LongPoint point) const;
  int32_t Selected() const { return selected_; }
  uint8_t PickPhase() const { return pickPhase_; }
  // The mode the modifiers give over a point.
  int16_t ModeAt(LongPoint point, uint8_t modifiers) const;
  // The rectangle of a cell inside its frame, and of the frame around it.
  static LongRect CellRect(int32_t index);

  // Runs on every pass of a pick's tracking loop (tests move the pointer).
  static std::function<void()>& TrackingPass();

 private:
  void Notify(int32_t event) { HandleEvent(event, this, nullptr); }
  void TrackPick();

  TSwatchList* list_ = nullptr;
  int32_t selected_ = -1;
  int16_t cursorMode_ = kSwatchArrowMode;
  uint8_t pickPhase_ = 0;
};

class TSwatchesPanel : public TPalettePanel {
 public:
  ~TSwatchesPanel() override;
  void FinishBuild(TBaseDocument* document) override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void SetShown(bool shown, bool redraw) override;
  void GetBaseSize(ShortPoint& size) override;
  bool IsLivePoint(LongPoint point) override;
  void SetupPaletteMenus(bool modal) override;
  bool DoPaletteCommand(int32_t command) override;

  TSwatchList& List() { return list_; }
  TColorListView* Grid() const { return grid_; }
  int32_t Hovered() const { return hovered_; }
  // Follows the pointer: the swatch under it, 0 for none.
  void TrackHover();
  // Command 1130: the default swatches replace or join the list.
  void ResetSwatches(bool replaceAtOnce);
  // Commands 1050 and 1076; false after a failure or a cancel.
  bool LoadSwatches(bool append);
  // Command 1051.
  bool SaveSwatches();
  // The grid is redrawn and takes its size.
  void RedrawGrid();

 private:
  void PickedColour();
  void AddColour();

  TSwatchList list_;
  TColorListView* grid_ = nullptr;
  int32_t hovered_ = 0;
  ShortPoint gridOffset_;
};

// Reads the default swatches (resource '8BCO' 1000) into the list.
void LoadDefaultSwatches(TSwatchList& list);
// Joins the colours of a list to another: appended after its last colour,
// or in place of all of them. Stops silently at 4096 colours.
void MergeSwatches(TSwatchList& list, const TSwatchList& added, bool append);

TSwatchesPanel* GetSwatchesPanel();
bool IsSwatchesPanelShown();
void RedrawSwatchesPanel(bool now);
// The colour of the swatch under the pointer while the panel is shown.
bool GetHoveredSwatchColor(TColorValue& colour);

// Makes the 'cata' unit and registers the classes. Called once at start.
void InstallSwatchesPalette();
