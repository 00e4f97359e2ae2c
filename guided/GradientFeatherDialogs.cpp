#include "guided/GradientFeatherDialogs.h"

#include <array>

#include "colour/ColorPatch.h"
#include "colour/PaintColors.h"
#include "framework/controls/Control.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/dialogs/TemplateWindow.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "guided/FillSequence.h"
#include "guided/GuideEngine.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/adjustments/AdjustmentSettings.h"
#include "painting/Gradient.h"
#include "toolbox/Failure.h"
#include "views/RasterView.h"

namespace {

constexpr FourCharCode kStartColour = FourCC("vxsc");
constexpr FourCharCode kEndColour = FourCC("vxec");
constexpr FourCharCode kFillColour = FourCC("vxfc");
constexpr FourCharCode kWidth = FourCC("edge");
constexpr std::array<FourCharCode, 8> kShapeButtons = {FourCC("ciro"), FourCC("ciri"), FourCC("ltrt"),
                                                       FourCC("rtlt"), FourCC("acrr"), FourCC("acrl"),
                                                       FourCC("tpbt"), FourCC("bttp")};
constexpr std::array<FourCharCode, 2> kTargetButtons = {FourCC("fsel"), FourCC("fbck")};
constexpr std::array<FourCharCode, 4> kActionButtons = {FourCC("dsel"), FourCC("dbck"), FourCC("fsel"),
                                                        FourCC("fbck")};
constexpr int16_t kInsideCircleShape = 2;
constexpr int16_t kMinimumWidth = 1, kMaximumWidth = 250;

void WriteColour(TStreamWriter& writer, const TColorValue& colour) {
  writer.WriteShort(colour.space);
  for (uint16_t k : {colour.k1, colour.k2, colour.k3, colour.k4}) writer.WriteShort(int16_t(k));
}

// A colour of a space the program does not know keeps the default.
void ReadColour(TStreamReader& reader, TColorValue& colour) {
  TColorValue read;
  read.space = reader.ReadShort();
  read.k1 = uint16_t(reader.ReadShort());
  read.k2 = uint16_t(reader.ReadShort());
  read.k3 = uint16_t(reader.ReadShort());
  read.k4 = uint16_t(reader.ReadShort());
  if (read.space == kRGBSpace || read.space == kHSBSpace || read.space == kGraySpace) colour = read;
}

class TGradientFillSettingsUnit final : public TDialogPosition {
 public:
  TGradientFillSettingsUnit() : TDialogPosition(FourCC("vxgf")) {}
  void ReadBlock(TStreamReader* reader) override {
    TDialogPosition::ReadBlock(nullptr);
    settings = {};
    settings.start = GetPaintColor(true);
    settings.end = WhiteTargetColor();
    if (reader == nullptr) return;
    settings.shape = reader->ReadShort();
    settings.target = reader->ReadShort();
    ReadColour(*reader, settings.start);
    ReadColour(*reader, settings.end);
  }
  void WriteBlock(TStreamWriter& writer) override {
    writer.WriteShort(settings.shape);
    writer.WriteShort(settings.target);
    WriteColour(writer, settings.start);
    WriteColour(writer, settings.end);
  }
  GradientFillSettings settings;
};

class TFeatherSettingsUnit final : public TDialogPosition {
 public:
  TFeatherSettingsUnit() : TDialogPosition(FourCC("vxfp")) {}
  void ReadBlock(TStreamReader* reader) override {
    TDialogPosition::ReadBlock(nullptr);
    settings = {};
    settings.colour = GetPaintColor(true);
    if (reader == nullptr) return;
    settings.width = reader->ReadShort();
    settings.action = reader->ReadShort();
    ReadColour(*reader, settings.colour);
  }
  void WriteBlock(TStreamWriter& writer) override {
    writer.WriteShort(settings.width);
    writer.WriteShort(settings.action);
    WriteColour(writer, settings.colour);
  }
  FeatherSettings settings;
};

TGradientFillSettingsUnit& GradientFillUnit() {
  static TGradientFillSettingsUnit unit;
  return unit;
}

TFeatherSettingsUnit& FeatherUnit() {
  static TFeatherSettingsUnit unit;
  return unit;
}

// Turns the radio button of the key on or off.
void SetButton(TTGDialog& dialog, FourCharCode key, bool on) {
  if (auto* button = dynamic_cast<TValueControl*>(dialog.FindItemOrFail(key))) button->SetValue(on ? 1 : 0, false);
}

bool ButtonIsOn(TTGDialog& dialog, FourCharCode key) {
  auto* button = dynamic_cast<TValueControl*>(dialog.FindItemOrFail(key));
  return button != nullptr && button->GetValue() != 0;
}

void SetUpGradientFillDialog(TTGDialog& dialog, int16_t preset, const GradientFillSettings& remembered) {
  GradientFillSettings shown = remembered;
  if (preset == 1 || preset == 2) {
    shown.start = TColorValue::RGB8(255, 0, 0);
    shown.end = TColorValue::RGB8(0, 0, 255);
    shown.target = 1;
    shown.shape = preset == 1 ? 7 : 1;
  }
  DialogItemAs<TColorPatch>(dialog, kStartColour)->SetColor(shown.start);
  DialogItemAs<TColorPatch>(dialog, kEndColour)->SetColor(shown.end);
  const int16_t shape = shown.shape >= 1 && shown.shape <= 7 ? shown.shape : int16_t(8);
  for (size_t i = 0; i < kShapeButtons.size(); ++i) SetButton(dialog, kShapeButtons[i], int16_t(i + 1) == shape);
  const int16_t target = shown.target == 2 ? int16_t(2) : int16_t(1);
  for (size_t i = 0; i < kTargetButtons.size(); ++i) SetButton(dialog, kTargetButtons[i], int16_t(i + 1) == target);
}

void SetUpFeatherDialog(TTGDialog& dialog, const FeatherSettings& remembered) {
  dialog.SetFixedPointRange(kWidth, kMinimumWidth, kMaximumWidth);
  dialog.SetFixedPointDecimals(kWidth, 0);
  dialog.SetFixedPointActive(kWidth, true);
  dialog.SetFixedPointValue(kWidth, remembered.width, false);
  DialogItemAs<TColorPatch>(dialog, kFillColour)->SetColor(remembered.colour);
  for (size_t i = 0; i < kActionButtons.size(); ++i)
    SetButton(dialog, kActionButtons[i], int16_t(i + 1) == remembered.action);
}

}  // namespace

GradientFillSettings& RememberedGradientFill() { return GradientFillUnit().settings; }
FeatherSettings& RememberedFeather() { return FeatherUnit().settings; }

void RunGradientFillDialog(int16_t preset) {
  TRasterView* view = GuideView();
  if (view == nullptr) return;
  GradientFillSettings chosen;
  {
    TTemplateWindow window(kGradientFillDialogView);
    TTGDialog* dialog = TemplateDialogAs<TVXGradientFillDialog>(window);
    SetUpGradientFillDialog(*dialog, preset, RememberedGradientFill());
    // Anything but OK ends silently here.
    GradientFillUnit().PoseModalExpectOK(dialog);
    DialogItemAs<TColorPatch>(*dialog, kStartColour)->GetColor(chosen.start);
    DialogItemAs<TColorPatch>(*dialog, kEndColour)->GetColor(chosen.end);
    chosen.shape = 8;
    for (size_t i = 0; i < kShapeButtons.size(); ++i)
      if (ButtonIsOn(*dialog, kShapeButtons[i])) {
        chosen.shape = int16_t(i + 1);
        break;
      }
    chosen.target = ButtonIsOn(*dialog, kTargetButtons[1]) ? 2 : 1;
  }
  RememberedGradientFill() = chosen;
  if (chosen.shape == kInsideCircleShape)
    SetPaintColors(chosen.end, chosen.start, true);
  else
    SetPaintColors(chosen.start, chosen.end, true);
  const bool outside = chosen.target == 2;
  TImageDocument* document = view->Document();
  if (outside) {
    if (document->HasSelection() && document->SelectionCoversAll()) {
      GuideAlert(kSelectionCoversEverythingAlert);
      return;
    }
    if (!document->HasSelection()) {
      GuideAlert(kNoSelectionToFillAroundAlert);
      return;
    }
  }
  DoDirectionalGradient(view, outside, chosen.shape);
}

void RunFeatherDialog() {
  TRasterView* view = GuideView();
  if (view == nullptr) return;
  FeatherSettings chosen;
  {
    TTemplateWindow window(kFeatherDialogView);
    TTGDialog* dialog = TemplateDialogAs<TVXFeatherDialog>(window);
    SetUpFeatherDialog(*dialog, RememberedFeather());
    FeatherUnit().PoseModalExpectOK(dialog);
    chosen.width = int16_t(dialog->GetFixedPointValue(kWidth));
    chosen.action = 4;
    for (size_t i = 0; i + 1 < kActionButtons.size(); ++i)
      if (ButtonIsOn(*dialog, kActionButtons[i])) {
        chosen.action = int16_t(i + 1);
        break;
      }
    DialogItemAs<TColorPatch>(*dialog, kFillColour)->GetColor(chosen.colour);
  }
  RememberedFeather() = chosen;
  TImageDocument* document = view->Document();
  if ((chosen.action == 2 || chosen.action == 4) && document->HasSelection() && document->SelectionCoversAll()) {
    GuideAlert(kSelectionCoversEverythingAlert);
    return;
  }
  PostFillSequence(view, chosen.width, chosen.action, chosen.colour);
}

void InstallGradientFeatherDialogs() {
  GradientFillUnit();
  FeatherUnit();
  InstallGuidedGradient();
}
