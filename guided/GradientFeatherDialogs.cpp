/*
 * Asks for a gradient or a feathered fill or deletion, remembers the answers and starts the work.
 * Two units derived from the dialog position hold the answers, read and write them as preference
 * blocks, and pose the dialogs. A run fills its dialog from the remembered settings, reads it
 * after OK while the window object exists, and stores the result. The selection is checked after
 * that, so an alert does not lose the answers.
 */
#include "guided/GradientFeatherDialogs.h"

#include "color/ColorPatch.h"
#include "color/PaintColors.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/dialogs/TemplateWindow.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "guided/FillSequence.h"
#include "guided/GuideEngine.h"
#include "guided/GuidedAlerts.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/adjustments/AdjustmentSettings.h"
#include "painting/Gradient.h"
#include "toolbox/Failure.h"
#include "imageviews/RasterView.h"

namespace {

constexpr FourCharCode kStartColour = FourCC("vxsc");
constexpr FourCharCode kEndColour = FourCC("vxec");
constexpr FourCharCode kFillColour = FourCC("vxfc");
constexpr FourCharCode kWidth = FourCC("edge");
// The radio groups: the shapes 'ciro' 'ciri' 'ltrt' 'rtlt' 'acrr' 'acrl'
// 'tpbt' 'bttp', the targets 'fsel' 'fbck', the feather actions 'dsel'
// 'dbck' 'fsel' 'fbck', each in this order.
constexpr FourCharCode kShapeCluster = FourCC("shap");
constexpr FourCharCode kTargetCluster = FourCC("targ");
constexpr FourCharCode kActionCluster = FourCC("actn");
constexpr int16_t kInsideCircleShape = 2;
constexpr int16_t kMinimumWidth = 1, kMaximumWidth = 250;

// A colour takes five shorts, the space and then four components, and ReadColour must take them in
// the same order. The components are unsigned: 65535 is written as -1 and cast back to 65535 on
// reading.
void WriteColour(TStreamWriter& writer, const TColorValue& colour) {
  writer.WriteShort(colour.space);
  for (uint16_t k : {colour.k1, colour.k2, colour.k3, colour.k4}) writer.WriteShort(int16_t(k));
}

// A colour of a space the program does not know keeps the default.
void ReadColour(TStreamReader& reader, TColorValue& colour) {
  // The whole colour is read before its space is judged, so the reader stands at the next field
  // even when the colour is refused.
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
    // The base gets no reader because WriteBlock stores no position: the block starts directly
    // with the shape.
    TDialogPosition::ReadBlock(nullptr);
    settings = {};
    // The defaults are set before the test for a reader, so a missing block leaves usable settings
    // and a refused colour falls back on these.
    settings.start = GetPaintColor(true);
    settings.end = WhiteTargetColor();
    if (reader == nullptr) return;
    // Shape and target are taken as they come; SetUpGradientFillDialog brings values out of range
    // back into it.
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
    // The fields must be read in the order WriteBlock writes them: width, action, colour. A new
    // field needs the same place in both.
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
  // Built on the first call and then shared, so the dialog and RememberedGradientFill work on the
  // same settings.
  static TGradientFillSettingsUnit unit;
  return unit;
}

TFeatherSettingsUnit& FeatherUnit() {
  static TFeatherSettingsUnit unit;
  return unit;
}

void SetUpGradientFillDialog(TTGDialog& dialog, int16_t preset, const GradientFillSettings& remembered) {
  // The presets change a copy, so a cancelled preset dialog leaves the remembered answers
  // untouched.
  GradientFillSettings shown = remembered;
  if (preset == 1 || preset == 2) {
    shown.start = TColorValue::RGB8(255, 0, 0);
    shown.end = TColorValue::RGB8(0, 0, 255);
    shown.target = 1;
    // Preset 1 shows shape 7, 'tpbt', and preset 2 shows shape 1, 'ciro'.
    shown.shape = preset == 1 ? 7 : 1;
  }
  DialogItemAs<TColorPatch>(dialog, kStartColour)->SetColor(shown.start);
  DialogItemAs<TColorPatch>(dialog, kEndColour)->SetColor(shown.end);
  // Anything outside 1 to 7 becomes 8, so a stored 0 or 12 selects 'bttp'.
  const int16_t shape = shown.shape >= 1 && shown.shape <= 7 ? shown.shape : int16_t(8);
  dialog.SelectRadioByKey(kShapeCluster, shape, false);
  dialog.SelectRadioByKey(kTargetCluster, shown.target == 2 ? int16_t(2) : int16_t(1), false);
}

void SetUpFeatherDialog(TTGDialog& dialog, const FeatherSettings& remembered) {
  dialog.SetFixedPointRange(kWidth, kMinimumWidth, kMaximumWidth);
  dialog.SetFixedPointDecimals(kWidth, 0);
  dialog.SetFixedPointActive(kWidth, true);
  dialog.SetFixedPointValue(kWidth, remembered.width, false);
  DialogItemAs<TColorPatch>(dialog, kFillColour)->SetColor(remembered.colour);
  // An unknown action passes 0 as the choice, and RunFeatherDialog later takes a 0 read back from
  // the group as action 4.
  const bool known = remembered.action >= 1 && remembered.action <= 4;
  dialog.SelectRadioByKey(kActionCluster, known ? remembered.action : int16_t(0), false);
}

}  // namespace

GradientFillSettings& RememberedGradientFill() { return GradientFillUnit().settings; }
FeatherSettings& RememberedFeather() { return FeatherUnit().settings; }

void RunGradientFillDialog(int16_t preset) {
  TRasterView* view = GuideView();
  if (view == nullptr) return;
  // Starts from the defaults of the struct and is filled only after OK; the remembered settings
  // are replaced in one assignment below.
  GradientFillSettings chosen;
  {
    TTemplateWindow window(kGradientFillDialogView);
    TTGDialog* dialog = TemplateDialogAs<TVXGradientFillDialog>(window);
    SetUpGradientFillDialog(*dialog, preset, RememberedGradientFill());
    // Anything but OK ends silently here.
    GradientFillUnit().PoseModalExpectOK(dialog);
    DialogItemAs<TColorPatch>(*dialog, kStartColour)->GetColor(chosen.start);
    DialogItemAs<TColorPatch>(*dialog, kEndColour)->GetColor(chosen.end);
    chosen.shape = dialog->GetRadioIndexByKey(kShapeCluster);
    // The radio index can lie outside the shapes when nothing is chosen; storing 8 keeps the
    // remembered shape within 1 to 8.
    if (chosen.shape < 1 || chosen.shape > 8) chosen.shape = 8;
    chosen.target = dialog->GetRadioIndexByKey(kTargetCluster) == 2 ? 2 : 1;
  }
  RememberedGradientFill() = chosen;
  // Shape 2 passes the colours swapped: red as start and blue as end go in as blue, red. The
  // remembered settings keep the order shown in the dialog.
  if (chosen.shape == kInsideCircleShape)
    SetPaintColors(chosen.end, chosen.start, true);
  else
    SetPaintColors(chosen.start, chosen.end, true);
  const bool outside = chosen.target == 2;
  TImageDocument* document = view->Document();
  // The area outside needs a selection that leaves something over. No selection and a selection of
  // the whole image therefore get alerts of their own, while the inside target goes on unchecked.
  if (outside) {
    if (document->HasSelection() && document->SelectionCoversAll()) {
      GuideAlert(kWholeImageSelectedAlert);
      return;
    }
    if (!document->HasSelection()) {
      GuideAlert(kNoSelectionAlert);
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
    // The range of 1 to 250 set in SetUpFeatherDialog fits 16 bits.
    chosen.width = int16_t(dialog->GetFixedPointValue(kWidth));
    // Without a choice the area around the selection is filled.
    chosen.action = dialog->GetRadioIndexByKey(kActionCluster);
    // Both index 4 and a missing choice end up as 4.
    if (chosen.action < 1 || chosen.action > 3) chosen.action = 4;
    DialogItemAs<TColorPatch>(*dialog, kFillColour)->GetColor(chosen.colour);
  }
  RememberedFeather() = chosen;
  TImageDocument* document = view->Document();
  // Actions 2 and 4 work outside the selection, where a selection of the whole image leaves
  // nothing. A document without a selection passes here; the fill sequence tests for one itself,
  // after any inversion.
  if ((chosen.action == 2 || chosen.action == 4) && document->HasSelection() && document->SelectionCoversAll()) {
    GuideAlert(kWholeImageSelectedAlert);
    return;
  }
  PostFillSequence(view, chosen.width, chosen.action, chosen.colour);
}

void InstallGradientFeatherDialogs() {
  GradientFillUnit();
  FeatherUnit();
  InstallGuidedGradient();
}
