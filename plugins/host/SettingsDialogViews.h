#pragma once
// The views of the settings dialog the host shows for a filter module: the
// dialog itself (template 2860), which stacks a row for each of the
// module's fields (templates 2861 to 2864) beside the preview and redraws
// the preview a moment after a value stops changing; the preview, which
// shows part of the picture as the module renders it; and the number field,
// which answers a bad entry with one alert and puts the last good value
// back.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/controls/FixedPoint.h"
#include "framework/dialogs/TGDialog.h"
#include "toolbox/LongRect.h"

class TCluster;
class TEditSlider;
class TRadio;
struct SettingsPreviewSource;

constexpr int16_t kSettingsDialogTemplate = 2860;
constexpr int16_t kSettingsSliderRowTemplate = 2861;
constexpr int16_t kSettingsNumberRowTemplate = 2862;
constexpr int16_t kSettingsChoiceRowTemplate = 2863;
constexpr int16_t kSettingsChoiceTemplate = 2864;

// One setting as the module asked for it (held to sound values).
struct SettingsFieldRequest {
  int16_t kind = 0;  // 0 number with slider, 1 number, 2 choice
  std::string label;
  std::string unit;
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t value = 0;
  std::vector<std::string> choices;
};

using SettingsPreviewCall = int16_t (*)(void* context, void* preview);

struct SettingsDialogRequest {
  std::string title;
  std::vector<SettingsFieldRequest> fields;
  SettingsPreviewCall preview = nullptr;
  void* context = nullptr;
};

class TSettingsNumberField : public TFixedPoint {
 public:
  int ReportValidationError(int error) override;
};

class TSettingsPreview : public TView {
 public:
  void Draw(const LongRect& rect) override;
  // The area of the picture it shows (in the module's coordinates): the
  // preview's size about the centre of the area to filter, within the
  // picture.
  LongRect AreaFor(const SettingsPreviewSource& source) const;
  // Shows samples over an area (planes interleaved; RGB from the first
  // three of three or more planes in RGB mode, else the first as grey).
  void Show(std::vector<uint8_t> samples, const LongRect& area, int16_t planes, bool rgb);
  const std::vector<uint8_t>& Samples() const { return samples_; }

 private:
  std::vector<uint8_t> samples_;
  LongRect area_;
  int16_t planes_ = 0;
  bool rgb_ = false;
};

class TModuleSettingsDialog : public TTGDialog {
 public:
  ~TModuleSettingsDialog() override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  bool DoIdle(int phase) override;

  // Builds a row for each field of the request, sizes the dialog to them
  // and shows the first preview when it opens.
  void Arrange(const SettingsDialogRequest& request, const SettingsPreviewSource* source);
  // The values as the items show them.
  std::vector<int32_t> Values();
  // Asks the module for the preview of the values shown, now.
  void RenderPreview();
  TSettingsPreview* Preview() const { return preview_; }
  bool PreviewPending() const { return pending_; }

 private:
  struct Row {
    int16_t kind = 0;
    TEditSlider* slider = nullptr;
    TFixedPoint* number = nullptr;
    std::vector<TRadio*> choices;
    int32_t fallback = 0;
  };
  void AddRow(TView* parent, const SettingsFieldRequest& field, LongPoint& at);

  const SettingsDialogRequest* request_ = nullptr;
  const SettingsPreviewSource* source_ = nullptr;
  TSettingsPreview* preview_ = nullptr;
  std::vector<Row> rows_;
  bool pending_ = false;
  bool previewStopped_ = false;
  uint32_t lastChange_ = 0;
  uint32_t savedIdleFrequency_ = 0;
};

// The settings dialog open now (none).
TModuleSettingsDialog* OpenSettingsDialog();
// Registers the view classes of the templates.
void RegisterSettingsDialogClasses();
