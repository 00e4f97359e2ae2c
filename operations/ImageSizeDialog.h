#pragma once
// Image Size (command 1030, "Photo Size..."): the new width and height in
// percent, pixels or a physical unit and the resolution, with two locks
// (constrain proportions; keep the file size, which turns every change into
// a change of resolution), and Auto, which picks a resolution from a
// halftone screen frequency and a quality. OK posts the undoable Image Size
// command when anything differs from the document. The 'resz' unit keeps
// the file-size lock and the Auto Resolution settings, and enables and
// dispatches Image Size and Canvas Size.
#include <cstdint>

#include "framework/controls/Control.h"
#include "framework/dialogs/TGDialog.h"
#include "framework/prefs/PrefsUnit.h"
#include "operations/GeometryCommand.h"
#include "toolbox/Fixed.h"

class TButton;
class TCheckBox;
class TFixedPoint;
class TImageDocument;
class TImageResUnit;
class TImageSizeUnit;
class TRadioCluster;
class TScreenFreqUnit;
class TStaticText;
class TView;

inline constexpr int16_t kImageSizeDialogTemplate = 1460;
inline constexpr int16_t kGuidedImageSizeDialogTemplate = 1462;
inline constexpr int16_t kAutoResolutionDialogTemplate = 1480;
// The new size is not a size the program can hold (or not positive).
inline constexpr int16_t kImageTooLargeAlert = 3069;
inline constexpr int kImageSizeInvalid = -3;

// The Auto Resolution settings: a screen frequency (16.16 lines per inch),
// its unit (1 per inch, 2 per centimetre) and the quality 0..2.
struct AutoResolutionRecord {
  Fixed frequency = 0x00850000;
  int16_t frequencyUnit = 1;
  int16_t quality = 1;
};

// Sets a flag for its scope.
class TShowing {
 public:
  explicit TShowing(bool& flag) : flag_(flag), old_(flag) { flag = true; }
  ~TShowing() { flag_ = old_; }
  TShowing(const TShowing&) = delete;
  TShowing& operator=(const TShowing&) = delete;

 private:
  bool& flag_;
  bool old_;
};

// The resolution Auto gives for the settings (16.16 pixels per inch):
// quality 0 the frequency (at most 72), 1 one and a half times it, 2 twice.
Fixed AutoResolutionFor(const AutoResolutionRecord& record);

class TResizePrefsUnit final : public TLinkedPrefsUnit {
 public:
  static constexpr int16_t kVersion = 5;
  TResizePrefsUnit();

  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;
  void SetupMenus(PrefsViewContext& context) override;
  bool DoMenuCommand(int32_t command, PrefsViewContext& context) override;

  bool fileSizeLock = true;
  AutoResolutionRecord autoResolution;
};
TResizePrefsUnit& ResizePrefsUnit();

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

class TAutoResDialog : public TTGDialog {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void SetUpItems() override;
  void Setup(const AutoResolutionRecord& record);
  AutoResolutionRecord GetRecord();

 private:
  TScreenFreqUnit* unit_ = nullptr;
  TFixedPoint* field_ = nullptr;
  TRadioCluster* quality_ = nullptr;
  double frequency_ = 133;  // lines per inch
};

// Runs the dialog for the view's document and posts the command when the
// request differs from the document. Cancel ends silently.
void RunImageSizeDialog(TView* view);
// Posts the Image Size command for a ready request (nothing when it equals
// the document's size, resolution and unit).
void DoResizeImage(TView* view, const ImageSizeRequest& request);
// The resolution of the Auto Resolution dialog; false when cancelled.
bool RunAutoResolution(Fixed& resolution);
TDialogPosition& ImageSizeDialogPosition();

// The memory of a size of the document's mode and depth: 64-bit bytes of
// the composite, -1 above 2147483647 bytes.
int64_t ImageBytesFor(const TImageDocument& document, int32_t width, int32_t height);

// Registers the dialogs' classes and makes the units.
void InstallSizeDialogs();
