/*
 * Connects an adjustment command to its dialog and to the screen. Edits and activation run
 * UpdateRampPreview, which stores the settings in the command and either builds its plain tables
 * or pushes adjusted colours into the display ramp; the base dialog previews the pixels. A nonzero
 * rampKind_ means a ramp preview is running, with baseLevels_ holding the unadjusted screen levels
 * it maps. SetCommand has to come before SetTargetView, which reads the mode and first target
 * channel from the command. Sampled colours take the same path through the adjustment and end up
 * as the paint colour.
 */
#include "operations/adjustments/AdjustmentDialog.h"

#include <array>

#include "color/ColorPicker.h"
#include "color/ColorTables.h"
#include "color/PaintColors.h"
#include "framework/prefs/GeneralPreferences.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/adjustments/AdjustmentSettings.h"
#include "pixels/VideoSuite.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/WindowManager.h"
#include "appframe/CommandEntry.h"
#include "toolbox/StringList.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/ShapeDrawing.h"
#include "imageviews/RasterView.h"

namespace {

TAdjustmentDialog* gCurrentAdjustmentDialog = nullptr;

constexpr uint16_t kApplicationStrings = 1002;
constexpr int16_t kTargetPrompts[3] = {75, 76, 77};
constexpr int16_t kSamplePrompt = 107;

// The display answers whether it has a loadable ramp before the video
// routines are asked which kind of device it is.
int16_t FindDisplayRampDevice(TView*) {
  HDC dc = GetDC(nullptr);
  std::array<uint16_t, 768> ramp{};
  const bool loadable = GetDeviceGammaRamp(dc, ramp.data()) != FALSE;
  ReleaseDC(nullptr, dc);
  // A zero kind makes BeginRampPreview give up, so the dialog falls back to plain tables.
  if (!loadable) return 0;
  int16_t kind = 0;
  vide::FindGammaDevice::Call(nullptr, &kind);
  return kind;
}

}  // namespace

DisplayRampServices& GetDisplayRampServices() {
  // One shared table, returned by reference so entries can be replaced. Users test an entry before
  // calling it, because calling an empty std::function throws.
  static DisplayRampServices services{
      FindDisplayRampDevice,
      [](ColorTableRows& ramp) { vide::GetRamp8::Call(ramp.data()); },
      [](const ColorTableRows& ramp) { return vide::ApplyRamp8::Call(ramp.data()); },
      [] { vide::RestoreGamma::Call(); },
  };
  return services;
}

TAdjustmentDialog* CurrentAdjustmentDialog() { return gCurrentAdjustmentDialog; }

TAdjustmentDialog::TAdjustmentDialog() = default;

// ---- Slots of the preview dialog ----

int32_t TAdjustmentDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  const int32_t result = TPreviewFilterDialog::DoEvent(code, source, data);
  // The ramp follows every change at once; the pixels wait for the pause.
  if (code == kPreviewValueTypedEvent || code == kPreviewValueChangedEvent) UpdateRampPreview();
  return result;
}

void TAdjustmentDialog::Redraw(int16_t kind) {
  if (kind == kRedrawActivate) {
    UpdateRampPreview();
    TPreviewFilterDialog::Redraw(kind);
  } else if (kind == kRedrawDeactivate) {
    // The ramp goes back before another window becomes active. The forced call then sets the
    // adjusted colour itself, whatever PreviewsPixels answers.
    EndRampPreview();
    ShowSampleAsPaintColor(true);
    TPreviewFilterDialog::Redraw(kind);
  } else {
    TPreviewFilterDialog::Redraw(kind);
    // The screen under the dialog may have changed its ramp.
    if (kind == kRedrawUpdateNow && rampKind_ != 0) UpdateRampPreview();
  }
}

void TAdjustmentDialog::OpenDialog() {
  // From here on SetTargetColorView delivers eyedropper samples to this dialog.
  gCurrentAdjustmentDialog = this;
  if (AltDownAtCommand()) LoadLastSettings();
  TPreviewFilterDialog::OpenDialog();
}

void TAdjustmentDialog::Close() {
  EndRampPreview();
  // Cleared only if this dialog is still the registered one, so closing it late cannot unregister
  // another that opened after it.
  if (gCurrentAdjustmentDialog == this) gCurrentAdjustmentDialog = nullptr;
  TPreviewFilterDialog::Close();
}

bool TAdjustmentDialog::TakeSampledColor(const void* colour, bool) {
  if (colour == nullptr) return false;
  SetSampleColor(*static_cast<const TColorValue*>(colour));
  return true;
}

void TAdjustmentDialog::RequestPreview() {
  UpdateRampPreview();
  TPreviewFilterDialog::RequestPreview();
}

void TAdjustmentDialog::SetCommand(TImageOpCommand* command) {
  // A command that is not an adjustment leaves null here, and the methods that use the pointer
  // check for that first.
  adjustment_ = dynamic_cast<TAdjustmentCommand*>(command);
  TPreviewFilterDialog::SetCommand(command);
}

void TAdjustmentDialog::SetTargetView(TRasterView* view) {
  TPreviewFilterDialog::SetTargetView(view);
  if (adjustment_ == nullptr) return;
  imageMode_ = adjustment_->Document()->Mode();
  firstTarget_ = FirstChannelInMask(adjustment_->TargetMask());
}

void TAdjustmentDialog::ResumePreview() {
  // The ramp must be gone before adjusted pixels appear, or the adjustment would show twice.
  // Ending it also rebuilds the plain tables that the pixels need.
  EndRampPreview();
  TPreviewFilterDialog::ResumePreview();
  ShowSampleAsPaintColor(false);
}

void TAdjustmentDialog::PausePreview() {
  // RampPreviewAllowed refuses while PreviewOn() holds, so the ramp is tried only after the base
  // has paused.
  TPreviewFilterDialog::PausePreview();
  UpdateRampPreview();
}

// ---- Samples ----

bool TAdjustmentDialog::PreviewsPixels() {
  // Where the ramp preview is allowed, only a palette device makes pixel work unnecessary.
  if (!RampPreviewAllowed()) return true;
  return !vide::IsPaletteDevice::Call(nullptr);
}

void TAdjustmentDialog::SetSampleColor(const TColorValue& colour) {
  sampleValid_ = true;
  sample_ = colour;
  ShowSampleAsPaintColor(false);
}

// Extra channels count as gray in the remaining modes too. The answer -1 makes AdjustColor leave
// the colour as it is.
int16_t TAdjustmentDialog::SampleSpace() const {
  if (imageMode_ == kModeGrayscale || imageMode_ == kModeDuotone || imageMode_ == kModeMultichannel) return kGraySpace;
  if (imageMode_ == kModeRGB || imageMode_ == kModeIndexed) return kRGBSpace;
  if (adjustment_ != nullptr && adjustment_->Document()->IsExtraChannel(firstTarget_)) return kGraySpace;
  return -1;
}

void TAdjustmentDialog::AdjustColor(TColorValue& colour, int16_t space) {
  if (adjustment_ == nullptr) return;
  if (space == kRGBSpace) {
    const Levels8 in = colour.GetRGB8();
    uint8_t r = in.r, g = in.g, b = in.b, outR = 0, outG = 0, outB = 0;
    // The colour is treated as an image of one pixel: each byte is a plane of one row and one
    // column with a row length of 1.
    adjustment_->ApplyComposite(&r, &g, &b, &outR, &outG, &outB, 1, 1, 1, 1);
    colour.SetRGB8(outR, outG, outB);
  } else if (space == kGraySpace) {
    const uint8_t in = colour.GetGrayLevel();
    uint8_t out = in;
    adjustment_->ApplyToPlane(firstTarget_, &in, &out, 1, 1, 1, 1);
    colour.SetGrayLevel(out);
  }
}

void TAdjustmentDialog::ShowSampleAsPaintColor(bool forced) {
  if (!sampleValid_) return;
  // Only the copy is adjusted. sample_ keeps the original, so successive settings do not pile up
  // on it.
  TColorValue adjusted = sample_;
  AdjustColor(adjusted, SampleSpace());
  // The background is chosen only when the picker panel is visible and edits the background; a
  // hidden panel means foreground.
  const bool foreground = !(IsPickerPanelVisible() && !IsPickerForegroundTarget());
  if (forced || PreviewsPixels())
    SetPaintColor(foreground, adjusted, true);
  else
    SetPaintColorFromSample(foreground, adjusted, sample_, true);
}

// ---- The display-ramp preview ----

bool TAdjustmentDialog::RampPreviewAllowed() const {
  return adjustment_ != nullptr && CurrentPreferences().tableAnimation != 0 && !PreviewOn();
}

void TAdjustmentDialog::BeginRampPreview() {
  // A running preview keeps its base levels. Reading the ramp again would take the already
  // adjusted levels for the originals.
  if (rampKind_ != 0 || !RampPreviewAllowed()) return;
  const int16_t k = adjustment_->DisplayChannelKind();
  // Only one channel and RGB-like colour show through a ramp.
  if (k != kDisplayOneChannel && k != kDisplayColor) return;
  const DisplayRampServices& services = GetDisplayRampServices();
  const int16_t kind = services.findRampDevice ? services.findRampDevice(TargetView()) : 0;
  if (kind == 0) return;
  rampKind_ = kind;
  displayKind_ = k;
  ColorTableRows ramp;
  // Without a readable ramp each row stays an identity ramp: index 300 is entry 44 of the green
  // row and gets 44.
  for (int i = 0; i < 768; ++i) ramp[size_t(i)] = uint8_t(i & 255);
  if (services.readRamp) services.readRamp(ramp);
  const uint8_t* toGray = RGBToGrayTable();
  for (int i = 0; i < 256; ++i) {
    TColorValue colour;
    // Multiplying by 257 repeats the byte in both halves of 16 bits, so 128 becomes 0x8080 and 255
    // becomes 65535.
    colour.SetRGB16({uint16_t(ramp[size_t(i)] * 257), uint16_t(ramp[256 + size_t(i)] * 257),
                     uint16_t(ramp[512 + size_t(i)] * 257)});
    const Levels8 l = colour.GetRGB8();
    const bool gray = k == kDisplayOneChannel;
    // One-channel levels are kept as gray, since the channel's table works on gray values;
    // UpdateRampPreview turns the results back through GrayToRGBTable.
    baseLevels_[size_t(i)] = gray ? toGray[l.r] : l.r;
    baseLevels_[256 + size_t(i)] = gray ? toGray[l.g] : l.g;
    baseLevels_[512 + size_t(i)] = gray ? toGray[l.b] : l.b;
  }
}

void TAdjustmentDialog::UpdateRampPreview() {
  if (adjustment_ == nullptr) return;
  BeginRampPreview();
  // The settings must be in the command before either branch maps anything with them.
  StoreSettings(false, adjustment_);
  if (rampKind_ == 0) {
    adjustment_->BuildTables(false);
  } else {
    const DisplayRampServices& services = GetDisplayRampServices();
    const uint8_t* toRGB = GrayToRGBTable();
    // A device found again after it refused the ramp gets one more try; a
    // second refusal leaves the preview to pixels rather than asking forever.
    for (int attempt = 0; rampKind_ != 0; ++attempt) {
      adjustment_->SetDisplayRampMode(true);
      ColorTableRows out{}, colours{};
      if (displayKind_ == kDisplayOneChannel) {
        adjustment_->MapChannelColors(baseLevels_, out);
        for (int i = 0; i < 768; ++i) colours[size_t(i)] = toRGB[out[size_t(i)]];
      } else {
        // A palette (kind 1) gets the ordinary mapping; the 8-bit ramp and gamma kinds ask for the
        // ramp variant.
        adjustment_->MapColorTable(baseLevels_, out, rampKind_ != 1);
        colours = out;
      }
      adjustment_->AdjustRampColors(baseLevels_, colours);
      ColorTableRows ramp{};
      for (int i = 0; i < 256; ++i) {
        const Rgb16 shown = TColorValue::RGB8(colours[size_t(i)], colours[256 + size_t(i)], colours[512 + size_t(i)])
                                .GetDisplayRGB16();
        // The ramp holds bytes, so the high half is kept: 0x80FF gives 0x80.
        ramp[size_t(i)] = uint8_t(shown.r >> 8);
        ramp[256 + size_t(i)] = uint8_t(shown.g >> 8);
        ramp[512 + size_t(i)] = uint8_t(shown.b >> 8);
      }
      if (services.loadRamp && services.loadRamp(ramp)) break;
      // The device refused: look for one again.
      rampKind_ = 0;
      // A successful search also takes fresh base levels for the second attempt. After the second
      // refusal rampKind_ stays 0 and ends the loop.
      if (attempt == 0) BeginRampPreview();
    }
    if (rampKind_ == 0) adjustment_->SetDisplayRampMode(false);
  }
  ShowSampleAsPaintColor(false);
}

void TAdjustmentDialog::EndRampPreview() {
  // Safe to call repeatedly: without a running ramp nothing is restored or rebuilt.
  if (rampKind_ == 0) return;
  const DisplayRampServices& services = GetDisplayRampServices();
  if (services.restoreRamp) services.restoreRamp();
  rampKind_ = 0;
  if (adjustment_ != nullptr) {
    adjustment_->SetDisplayRampMode(false);
    // Tables built for the ramp may differ from the real ones, so the plain tables are put back
    // for pixels and samples.
    adjustment_->BuildTables(false);
  }
}

// ---- The sample patch ----

TSamplePatch::TSamplePatch() { SetPrompt(kSamplePrompt); }

void TSamplePatch::Draw(const LongRect&) {
  DrawingPort* port = GetCurrentPort();
  if (port == nullptr || port->pixels == nullptr || port->pixels->dc == nullptr) return;
  const ShortRect box = GetExtentInWindow();
  // Insetting by one keeps the patch's edge unpainted. A box from 10 to 12 shrinks to 11 to 11 and
  // is skipped as empty.
  const ShortRect inside{int16_t(box.top + 1), int16_t(box.left + 1), int16_t(box.bottom - 1), int16_t(box.right - 1)};
  if (inside.bottom <= inside.top || inside.right <= inside.left) return;
  TColorValue colour;
  GetColor(colour);
  const Rgb16 shown = colour.GetDisplayRGB16();
  FillRectWithRGB(port->pixels->dc, inside, RGB(shown.r >> 8, shown.g >> 8, shown.b >> 8));
}

void TSamplePatch::GetColor(TColorValue& colour) const {
  colour = sample_;
  // When a palette already shows the adjustment, the stored colour is returned as it is; adjusting
  // it here would apply the change twice.
  if (owner_ != nullptr && owner_->PreviewsPixels()) owner_->AdjustColor(colour, kind_);
}

void TSamplePatch::SetColor(const TColorValue& colour) { picked_ = colour; }

void TSamplePatch::SetOwner(TAdjustmentDialog* owner, int16_t kind) {
  owner_ = owner;
  kind_ = kind;
  // Converts the present sample to the new kind. Passing sample_ itself works because StoreColor
  // reads the levels before it assigns.
  StoreColor(sample_, false);
}

void TSamplePatch::StoreColor(const TColorValue& colour, bool redraw) {
  if (kind_ == kRGBSpace) {
    const Levels8 l = colour.GetRGB8();
    sample_ = TColorValue::RGB8(l.r, l.g, l.b);
  } else if (kind_ == kGraySpace) {
    sample_.SetGrayLevel(colour.GetGrayLevel());
  } else {
    sample_ = colour;
  }
  if (redraw) ForceRedraw();
}

// ---- Target colours ----

void SetTargetColorView(int16_t which, const TColorValue& colour) {
  TAdjustmentDialog* dialog = gCurrentAdjustmentDialog;
  // Samples taken with no adjustment dialog open are dropped.
  if (dialog == nullptr) return;
  if (which == 1)
    dialog->SetGrayTarget(colour);
  else
    dialog->SetBlackWhiteTarget(which == 0, colour);
}

void PickTargetColor(int16_t which) {
  // Guards the index into kTargetPrompts, which has entries for 0 to 2 only.
  if (which < 0 || which > 2) return;
  TColorValue& target = which == 0 ? BlackTargetColor() : which == 1 ? GrayTargetColor() : WhiteTargetColor();
  // The picker edits a copy, so the shared target changes only when RunColorPicker answers true.
  TColorValue colour = target;
  const std::string prompt = IndexedString(kApplicationStrings, uint16_t(kTargetPrompts[which]));
  if (RunColorPicker(prompt, colour, nullptr, false)) target = colour;
}
