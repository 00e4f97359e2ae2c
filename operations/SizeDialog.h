#pragma once
// What Image Size and Canvas Size have in common: the width and height
// fields with their units over the document's size, the current and new
// memory sizes, the window menu that offers the sizes of the open
// documents, and the one alert of a size the program cannot hold.
#include <cstdint>

#include "framework/dialogs/TGDialog.h"
#include "toolbox/Fixed.h"

class TFixedPoint;
class TImageDocument;
class TImageSizeUnit;
class TStaticText;

class TSizeDialog : public TTGDialog {
 public:
  TSizeDialog(const TSizeDialog&) = delete;
  TSizeDialog& operator=(const TSizeDialog&) = delete;

  void DoSetupMenus() override;
  int GetValidationError() override;
  int ReportValidationError(int error) override;

  double WidthValue() const { return width_; }
  double HeightValue() const { return height_; }

 protected:
  // Unit codes of the length fields (percent and pixels lead the popup).
  static constexpr int16_t kPercentUnit = 1;
  static constexpr int16_t kPixelUnit = 2;

  TSizeDialog();
  ~TSizeDialog() override;

  // Finds the width and height items and the size texts, and readies them.
  void SetUpSizeItems();
  // Takes the document's size and resolution, starts the length fields in
  // the rulers' unit and shows its memory as the current and new size.
  void SetUpSizes(TImageDocument* document);
  // The current width and height in the length fields' units (none in percent).
  void ShowCurrentLengths();
  // Shows a side of that many pixels in its field, a physical unit at the
  // resolution (pixels per inch).
  void ShowSideAt(TImageSizeUnit* unit, double pixels, double resolution);
  // The memory of the new size, or a blank when a field holds no number
  // (which is then no error); sets valid_.
  void ShowNewSize(bool fieldsHoldNumbers);
  // The open document of a window-menu command, or null.
  const TImageDocument* DocumentOfWindowCommand(CommandNumber command) const;
  // Takes that document's pixels as the new size, shown in the rulers' unit.
  void TakeSizeOf(const TImageDocument& document);
  // Recomputes the new size from the fields.
  virtual void UpdateSize() = 0;

  TImageDocument* document_ = nullptr;
  int16_t width0_ = 0, height0_ = 0;
  Fixed resolution0_ = 0;
  double width_ = 0, height_ = 0;
  bool valid_ = true;
  bool dirty_ = false;
  // Set while the dialog itself shows a value, whose set events are not
  // entries of the user's.
  bool showing_ = false;
  TImageSizeUnit* widthUnit_ = nullptr;
  TFixedPoint* widthField_ = nullptr;
  TImageSizeUnit* heightUnit_ = nullptr;
  TFixedPoint* heightField_ = nullptr;
  TStaticText* currentSize_ = nullptr;
  TStaticText* newSize_ = nullptr;
  TStaticText* currentWidth_ = nullptr;
  TStaticText* currentHeight_ = nullptr;

 private:
  int32_t number_ = 0;
};
