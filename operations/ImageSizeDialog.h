#pragma once
// Image Size (command 1030, "Photo Size..."): the new width and height in
// percent, pixels or a physical unit and the resolution, with two locks
// (constrain proportions; keep the file size, which turns every change into
// a change of resolution), and Auto, which picks a resolution from a
// halftone screen frequency and a quality. OK posts the undoable Image Size
// command when anything differs from the document.
#include <cstdint>

#include "framework/controls/Control.h"
#include "operations/GeometryCommand.h"
#include "operations/ResizeSettings.h"
#include "operations/SizeDialog.h"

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

class TImageSizeDialog : public TSizeDialog {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  int32_t DoMenuCommand(CommandNumber command) override;
  void SetUpItems() override;
  void DoReset() override;

  void Setup(TImageDocument* document, bool fileSizeLock);
  // The request of the dialog's values; remembers the file-size box.
  ImageSizeRequest GetRequest();

  // What the dialog holds (pixels per inch) and its link state.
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
  void UpdateSize() override;
  void ApplyAutoResolution();
  bool FieldValue(TImageSizeUnit* unit, double& value);
  bool UsesPercentOrPixels(TImageSizeUnit* unit) const;
  bool IsPhysical(TImageSizeUnit* unit) const { return !UsesPercentOrPixels(unit); }

  double resolution_ = 72;
  int16_t link_ = 2, setupLink_ = 2;
  bool keptFileSize_ = false;
  bool fileSizeLock_ = false;
  TImageResUnit* resolutionUnit_ = nullptr;
  TFixedPoint* resolutionField_ = nullptr;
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
