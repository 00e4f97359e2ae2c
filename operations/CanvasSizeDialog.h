#pragma once
// Canvas Size (command 1031): a new canvas width and height, in percent,
// pixels or a physical unit at the document's resolution, and where on a
// 3 x 3 grid the old image sits. A canvas smaller than the image asks first.
// OK posts the undoable Canvas Size command when the size changes.
#include <cstdint>

#include "framework/controls/Control.h"
#include "framework/dialogs/TGDialog.h"
#include "imagedata/document/SizeDialogFields.h"
#include "operations/GeometryCommand.h"
#include "toolbox/Fixed.h"

class TFixedPoint;
class TImageDocument;
class TImageSizeUnit;
class TStaticText;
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

class TCanvasSizeDialog : public TTGDialog {
 public:
  TCanvasSizeDialog();
  ~TCanvasSizeDialog() override;
  TCanvasSizeDialog(const TCanvasSizeDialog&) = delete;
  TCanvasSizeDialog& operator=(const TCanvasSizeDialog&) = delete;

  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void DoSetupMenus() override;
  int32_t DoMenuCommand(CommandNumber command) override;
  void SetUpItems() override;
  int GetValidationError() override;
  int ReportValidationError(int error) override;
  void DoReset() override;

  void Setup(TImageDocument* document);
  CanvasSizeRequest GetRequest();
  double WidthValue() const { return width_; }
  double HeightValue() const { return height_; }

 private:
  void ShowSide(TImageSizeUnit* unit, double pixels);
  void ShowCurrentSizes();
  void SideChanged(TImageSizeUnit* unit);
  void UpdateSize();

  TImageDocument* document_ = nullptr;
  int16_t width0_ = 0, height0_ = 0;
  Fixed resolution0_ = 0;
  double width_ = 0, height_ = 0;
  bool valid_ = true;
  bool dirty_ = false;
  // Set while the dialog itself shows a value, whose set events are not
  // entries of the user's.
  bool showing_ = false;
  int32_t number_ = 0;
  TImageSizeUnit* widthUnit_ = nullptr;
  TFixedPoint* widthField_ = nullptr;
  TImageSizeUnit* heightUnit_ = nullptr;
  TFixedPoint* heightField_ = nullptr;
  TStaticText* currentSize_ = nullptr;
  TStaticText* newSize_ = nullptr;
  TStaticText* currentWidth_ = nullptr;
  TStaticText* currentHeight_ = nullptr;
  TPlacementIndicator* placement_ = nullptr;
};

void RunCanvasSizeDialog(TView* view);
TDialogPosition& CanvasSizeDialogPosition();
void RegisterCanvasSizeDialog();
