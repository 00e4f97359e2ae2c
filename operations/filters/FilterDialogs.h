#pragma once
// The dialogs of the built-in filters, each on the live-preview dialog: the
// one-number dialog (Gaussian blur's radius, mosaic's cell size) and the
// dialogs of unsharp mask, motion blur, emboss, trace contour, add noise,
// diffuse and dust and scratches. Their runners build the dialog from its
// template, run it over the filter's command and, after OK, post the
// command; Cancel and failures take the preview back out of the document
// and free the command.
#include <cstdint>

#include "operations/PreviewFilterDialog.h"
#include "toolbox/ShortRect.h"

class TAnglePickerLink;
class TBuiltInFilterCommand;
class TBuiltInFilterParams;
class TView;

// Gives a filter command its one setting.
using SingleFilterSetter = void (*)(TImageOpCommand* command, int16_t value);

class TSingleFilterParamPreviewDialog : public TPreviewFilterDialog {
 public:
  void RequestPreview() override;
  void StoreSettings(bool final, TImageOpCommand* command) override;
  // The stored setting, the item that shows it and the command's setter.
  void SetSetting(int16_t* setting, FourCharCode item, SingleFilterSetter setter);

 private:
  int16_t* setting_ = nullptr;
  FourCharCode item_ = 0;
  SingleFilterSetter setter_ = nullptr;
};

class TUnsharpMaskDialog : public TPreviewFilterDialog {
 public:
  void InitItems() override;
  void RequestPreview() override;
  void StoreSettings(bool final, TImageOpCommand* command) override;

 private:
  void ShowStored(bool redraw);
};

class TMotionBlurDialog : public TPreviewFilterDialog {
 public:
  void InitItems() override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void RequestPreview() override;
  void StoreSettings(bool final, TImageOpCommand* command) override;

 private:
  void ShowStored(bool redraw);
  TAnglePickerLink* angle_ = nullptr;
};

class TEmbossDialog : public TPreviewFilterDialog {
 public:
  void InitItems() override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void RequestPreview() override;
  void StoreSettings(bool final, TImageOpCommand* command) override;

 private:
  void ShowStored(bool redraw);
  TAnglePickerLink* angle_ = nullptr;
};

class TTraceContourDialog : public TPreviewFilterDialog {
 public:
  void InitItems() override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void RequestPreview() override;
  void StoreSettings(bool final, TImageOpCommand* command) override;

 private:
  void ShowStored(bool redraw);
};

class TAddNoiseDialog : public TPreviewFilterDialog {
 public:
  void InitItems() override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void RequestPreview() override;
  void StoreSettings(bool final, TImageOpCommand* command) override;

 private:
  void ShowStored(bool redraw);
};

class TDiffuseDialog : public TPreviewFilterDialog {
 public:
  void InitItems() override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void RequestPreview() override;
  void StoreSettings(bool final, TImageOpCommand* command) override;
};

class TDeDustDialog : public TPreviewFilterDialog {
 public:
  void InitItems() override;
  void RequestPreview() override;
  void StoreSettings(bool final, TImageOpCommand* command) override;

 private:
  void ShowStored(bool redraw);
};

// The one-number dialog of the template over the command: the item shows
// the setting clamped into minimum..maximum with the decimals; OK stores
// the value into the setting and posts the command.
void RunSingleParamFilterDialog(TBuiltInFilterCommand* command, TBuiltInFilterParams& descriptor, TView* view,
                                int16_t& setting, uint8_t& previewOn, ShortPoint& position,
                                SingleFilterSetter setter, int32_t minimum, int32_t maximum, int16_t decimals,
                                int16_t templateId, FourCharCode item);
// The dialog class the template names, over the command.
void RunFilterDialog(TBuiltInFilterCommand* command, TBuiltInFilterParams& descriptor, TView* view,
                     uint8_t& previewOn, ShortPoint& position, int16_t templateId);

// The dialog runners of the filters that have one.
void RunGaussianBlurDialog(TView* view, TBuiltInFilterParams& descriptor);
void RunUnsharpMaskDialog(TView* view, TBuiltInFilterParams& descriptor);
void RunEmbossDialog(TView* view, TBuiltInFilterParams& descriptor);
void RunTraceContourDialog(TView* view, TBuiltInFilterParams& descriptor);
void RunMosaicDialog(TView* view, TBuiltInFilterParams& descriptor);
void RunAddNoiseDialog(TView* view, TBuiltInFilterParams& descriptor);
void RunDiffuseDialog(TView* view, TBuiltInFilterParams& descriptor);
void RunMotionBlurDialog(TView* view, TBuiltInFilterParams& descriptor);
void RunDustAndScratchesDialog(TView* view, TBuiltInFilterParams& descriptor);

// Registers the filter dialogs' classes.
void InstallFilterDialogs();
