#pragma once
// Canvas Size (command 1031): a new canvas width and height, in percent,
// pixels or a physical unit at the document's resolution, and where on a
// 3 x 3 grid the old image sits. A canvas smaller than the image asks first.
// OK posts the undoable Canvas Size command when the size changes.
#include <cstdint>

#include "framework/controls/Control.h"
#include "operations/GeometryCommand.h"
#include "operations/SizeDialog.h"

class TImageDocument;
class TImageSizeUnit;
class TView;

inline constexpr int16_t kCanvasSizeDialogTemplate = 1470;
// The new canvas cuts off part of the image: item 1 goes on.
inline constexpr int16_t kCanvasCutsImageAlert = 3041;

// The anchor grid: the chosen cell's row and column (1..3 each), set as one
// value with the row in the low half and the column in the high half.
class TPlacementIndicator : public TControl {
 public:
  void Draw(const LongRect& rect) override;
  void MakeMouseCommand(LongPoint point, void* event, int32_t extra) override;
  void TrackStep(int phase, LongPoint& anchor, LongPoint& previous, LongPoint& current, bool moved) override;
  void SetPlacement(int32_t value, bool redraw);
  int16_t Row() const { return row_; }
  int16_t Column() const { return column_; }
  // The cell under a point of the view (1..3 each).
  void CellAt(LongPoint point, int16_t& row, int16_t& column) const;

 private:
  int16_t CellSize() const;
  ShortRect CellRect(int16_t row, int16_t column) const;
  int16_t row_ = 2;
  int16_t column_ = 2;
};

class TCanvasSizeDialog : public TSizeDialog {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  int32_t DoMenuCommand(CommandNumber command) override;
  void SetUpItems() override;
  void DoReset() override;

  void Setup(TImageDocument* document);
  CanvasSizeRequest GetRequest();

 private:
  void ShowSide(TImageSizeUnit* unit, double pixels);
  void SideChanged(TImageSizeUnit* unit);
  void UpdateSize() override;

  TPlacementIndicator* placement_ = nullptr;
};

void RunCanvasSizeDialog(TView* view);
TDialogPosition& CanvasSizeDialogPosition();
void RegisterCanvasSizeDialog();
