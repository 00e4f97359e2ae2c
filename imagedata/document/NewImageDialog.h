#pragma once
// The New Image dialog of File New (template 1250): a name, the width and
// height each in its unit (pixels among them), the resolution in pixels per
// inch or per centimetre, and a mode; the memory the image will take is
// shown as the entries change. The dialog writes the chosen size, resolution
// and mode straight into the new, still empty document it was opened for.
#include <cstdint>

#include "framework/dialogs/TGDialog.h"
#include "imagedata/document/ImageDocPrefs.h"
#include "imagedata/document/SizeDialogFields.h"

class TEditText;
class TFixedPoint;
class TImageDocument;
class TImageResUnit;
class TImageSizeUnit;
class TPopup;
class TStaticText;

constexpr int16_t kNewImageDialogTemplate = 1250;
// The alert of a size the document cannot have, and the validation status.
constexpr int16_t kNewImageTooLargeAlert = kImageTooLargeAlert;
constexpr int kNewImageInvalid = kImageSizeInvalid;

// The mode of a popup item (1 bitmap, 2 greyscale, 3 RGB, 4 CMYK, 5 Lab)
// and the item of a mode (any other mode shows as RGB).
int32_t NewImageModeOfItem(int16_t item);
int16_t NewImageItemOfMode(int32_t mode);

class TNewImageDialog : public TTGDialog {
 public:
  TNewImageDialog();
  ~TNewImageDialog() override;
  TNewImageDialog(const TNewImageDialog&) = delete;
  TNewImageDialog& operator=(const TNewImageDialog&) = delete;

  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  // While this is the newest size dialog the window menu lists the open
  // documents; choosing one copies its mode, resolution and size.
  void DoSetupMenus() override;
  int32_t DoMenuCommand(CommandNumber command) override;
  void SetUpItems() override;
  int GetValidationError() override;
  int ReportValidationError(int error) override;
  void DoReset() override;

  void SetUp(TImageDocument* document, const NewImageRecord& record, bool redraw);
  // The dialog's choices; contents 3. A name typed becomes the document's.
  void GetResult(NewImageRecord& record);
  // Puts the size, resolution and mode into the document and shows the
  // memory it takes (nothing when the entries do not make an image).
  void UpdateSize();

  // What the dialog holds now (pixels, pixels per inch).
  double WidthValue() const { return width_; }
  double HeightValue() const { return height_; }
  double ResolutionValue() const { return resolution_; }
  int32_t Mode() const { return mode_; }

 private:
  void ShowWidth();
  void ShowHeight();
  void WidthChanged();
  void HeightChanged();
  void ResolutionChanged();
  void UpdateLimits();
  bool SideChanged(TImageSizeUnit* unit, double& value);
  void ShowSide(TImageSizeUnit* unit, double value);

  bool setUp_ = false;
  NewImageRecord working_;
  int32_t mode_ = 3;
  double width_ = 0;
  double height_ = 0;
  double resolution_ = 72;
  int16_t contents_ = kNewImageTransparent;
  TEditText* name_ = nullptr;
  TImageSizeUnit* widthUnit_ = nullptr;
  TFixedPoint* widthField_ = nullptr;
  TImageSizeUnit* heightUnit_ = nullptr;
  TFixedPoint* heightField_ = nullptr;
  TImageResUnit* resolutionUnit_ = nullptr;
  TFixedPoint* resolutionField_ = nullptr;
  TPopup* modePopup_ = nullptr;
  TStaticText* size_ = nullptr;
  TImageDocument* document_ = nullptr;
  bool changed_ = false;
  int32_t number_;
};

// Where the dialog was last ('newL').
TDialogPosition& NewImageDialogPosition();
// Runs the dialog for the new document: the document gets the size,
// resolution and mode chosen, the defaults remember them, and the contents
// are answered. A cancel raises the silent failure.
int16_t RunNewImageDialog(TImageDocument* document);
// Registers the dialog's class and makes File New run it (unless another
// answer to File New is installed already).
void InstallNewImageDialog();
