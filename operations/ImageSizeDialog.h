#pragma once
// Image Size (command 1030, "Photo Size..."): the new width and height in
// percent, pixels or a physical unit and the resolution, with two locks
// (constrain proportions; keep the file size, which turns every change into
// a change of resolution), and Auto, which picks a resolution from a
// halftone screen frequency and a quality. OK posts the undoable Image Size
// command when anything differs from the document.
#include <cstdint>

#include "framework/controls/Control.h"
#include "framework/dialogs/TGDialog.h"
#include "imagedata/document/SizeDialogFields.h"
#include "operations/GeometryCommand.h"
#include "operations/ResizeSettings.h"
#include "toolbox/Fixed.h"

class TButton;
class TCheckBox;
class TFixedPoint;
class TImageDocument;
class TImageResUnit;
class TImageSizeUnit;
class TStaticText;
class TView;

inline constexpr int16_t kImageSizeDialogTemplate = 1460;
inline constexpr int16_t kGuidedImageSizeDialogTemplate = 1462;


// Shows the link state of the three fields: 1 nothing, 2 width and height,
// 3 width, height and resolution (the file size fixed).
class TLinkIndicator : public TControl {
 public:
  void Draw(const LongRect& rect) override;
  int16_t State() const { return state_; }
  void SetState(int16_t state, bool redraw);

 private:
  int16_t state_ = 1;
};

class TImageSizeDialog : public TTGDialog {
 public:
  TImageSizeDialog();
  ~TImageSizeDialog() override;
  TImageSizeDialog(const TImageSizeDialog&) = delete;
  TImageSizeDialog& operator=(const TImageSizeDialog&) = delete;

  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void DoSetupMenus() override;
  int32_t DoMenuCommand(CommandNumber command) override;
  void SetUpItems() override;
  int GetValidationError() override;
  int ReportValidationError(int error) override;
  void DoReset() override;

  void Setup(TImageDocument* document, bool fileSizeLock);
  // The request of the dialog's values; remembers the file-size box.
  ImageSizeRequest GetRequest();

  // What the dialog holds (pixels, pixels per inch) and its link state.
  double WidthValue() const { return width_; }
  double HeightValue() const { return height_; }
  double ResolutionValue() const { return resolution_; }
  int16_t LinkState() const { return link_; }
  bool NewSizeValid() const { return valid_; }

 private:
  void ShowSide(TImageSizeUnit* unit, double pixels);
  void ShowResolution(double resolution);
  void ShowCurrentSizes();
  void SideChanged(bool width);
  void ResolutionChanged();
  void LinkChanged(TCheckBox* box);
  void SetLink(int16_t state);
  void ReleaseSizeLock();
  void UnitChanged(TView* unit);
  void UpdateResolutionRange();
  void UpdateSize();
  void ApplyAutoResolution();
  bool FieldValue(TImageSizeUnit* unit, double& value);
  bool UsesPercentOrPixels(TImageSizeUnit* unit) const;
  bool IsPhysical(TImageSizeUnit* unit) const { return !UsesPercentOrPixels(unit); }

  TImageDocument* document_ = nullptr;
  int16_t width0_ = 0, height0_ = 0;
  Fixed resolution0_ = 0;
  double width_ = 0, height_ = 0, resolution_ = 72;
  int16_t link_ = 2, setupLink_ = 2;
  bool keptFileSize_ = false;
  bool fileSizeLock_ = false;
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
  TImageResUnit* resolutionUnit_ = nullptr;
  TFixedPoint* resolutionField_ = nullptr;
  TStaticText* currentSize_ = nullptr;
  TStaticText* newSize_ = nullptr;
  TStaticText* currentWidth_ = nullptr;
  TStaticText* currentHeight_ = nullptr;
  TStaticText* currentResolution_ = nullptr;
  TCheckBox* proportions_ = nullptr;
  TCheckBox* fileSize_ = nullptr;
  TButton* auto_ = nullptr;
  TLinkIndicator* indicator_ = nullptr;
};

// Runs the dialog for the view's document and posts the command when the
// request differs from the document. Cancel ends silently.
void RunImageSizeDialog(TView* view);
// Posts the Image Size command for a ready request (nothing when it equals
// the document's size, resolution and unit).
void DoResizeImage(TView* view, const ImageSizeRequest& request);
TDialogPosition& ImageSizeDialogPosition();
