/*
 * Runs the Hue/Saturation settings dialog, whose three sliders edit either one colour band or the
 * colorize values. DoEvent writes slider moves into record_ through Entry, and while pixels are
 * previewed StoreSettings passes them to the command, rebuilds its tables and redraws the patches.
 * ShowBand goes the other way, from record_ to the sliders, with updating_ set so that those moves
 * are not written back. record_ holds slider positions from -100 to 100; CommandRecord swaps in
 * the scaled colorize values for the command.
 */
#include "operations/adjustments/HueSaturationDialog.h"

#include <algorithm>

#include "color/PaintColors.h"
#include "framework/application/ApplicationMenuText.h"
#include "framework/controls/Button.h"
#include "framework/controls/EditSlider.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/StaticText.h"
#include "framework/controls/TriangleSlider.h"
#include "framework/controls/UnitEditText.h"
#include "framework/views/Adorner.h"
#include "framework/objects/CollectionAdornerList.h"
#include "formats/SettingsFiles.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/adjustments/HueSaturation.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/Failure.h"
#include "toolbox/ShapeDrawing.h"
#include "imageviews/RasterView.h"

namespace {

constexpr FourCharCode kHueSaturationFile = FourCC("8BHA");
constexpr uint16_t kFailureTexts = 1001;
constexpr uint16_t kLoadFailure = 68;
constexpr uint16_t kSaveFailure = 69;
constexpr uint16_t kSavePrompt = 81;
constexpr size_t kLongestSettingsName = 31;
constexpr FourCharCode kSliderKeys[3] = {FourCC(" hue"), FourCC("satu"), FourCC("lite")};
// Colour kinds of the patches: RGB, CMYK, and any other mode.
constexpr int16_t kRGBKind = 0, kCMYKKind = 2, kOtherKind = 7;
constexpr int kBands = 6;
constexpr int kPositionOffset = 100;

}  // namespace

// ---- The band patches ----

void TColorPatchArray::SetOwner(TAdjustmentDialog* owner, int16_t kind) {
  owner_ = owner;
  kind_ = kind;
  count_ = kind == kRGBKind || kind == kCMYKKind ? 6 : 4;
  const LongPoint size = GetSize();
  // Rounded up for six patches: 301 pixels give 306 / 6 = 51. Draw cuts the last patch where the
  // sizes add up to more than the box.
  size_ = int16_t((std::max(size.h, size.v) + 5) / count_);
  SetColors(colorize_);
}

void TColorPatchArray::SetColors(bool colorize) {
  colorize_ = colorize;
  static constexpr uint8_t kBandColours[6][3] = {{255, 0, 0},   {255, 255, 0}, {0, 255, 0},
                                                 {0, 255, 255}, {0, 0, 255},   {255, 0, 255}};
  for (int n = 0; n < 6; ++n) {
    if (colorize) {
      const uint8_t gray = uint8_t(51 * n);
      colours_[size_t(n)] = TColorValue::RGB8(gray, gray, gray);
    } else if (kind_ == kRGBKind) {
      colours_[size_t(n)] = TColorValue::RGB8(kBandColours[n][0], kBandColours[n][1], kBandColours[n][2]);
    } else {
      colours_[size_t(n)] = TColorValue::RGB8(0, 0, 0);
    }
  }
}

TColorValue TColorPatchArray::ShownColor(int n) const {
  // A copy is adjusted, so the stored colours stay the starting point for each redraw.
  TColorValue colour = colours_[size_t(n)];
  if (owner_ != nullptr && owner_->PreviewsPixels()) owner_->AdjustColor(colour, kind_);
  return colour;
}

void TColorPatchArray::Draw(const LongRect&) {
  DrawingPort* port = GetCurrentPort();
  if (port == nullptr || port->pixels == nullptr || port->pixels->dc == nullptr || size_ <= 0) return;
  const ShortRect box = GetExtentInWindow();
  const bool vertical = box.bottom - box.top > box.right - box.left;
  for (int n = 0; n < count_; ++n) {
    ShortRect patch = box;
    if (vertical) {
      patch.top = int16_t(box.top + n * size_);
      patch.bottom = int16_t(std::min<int>(patch.top + size_, box.bottom));
    } else {
      patch.left = int16_t(box.left + n * size_);
      patch.right = int16_t(std::min<int>(patch.left + size_, box.right));
    }
    if (patch.bottom <= patch.top || patch.right <= patch.left) continue;
    FrameShortRect(patch);
    const ShortRect inside{int16_t(patch.top + 1), int16_t(patch.left + 1), int16_t(patch.bottom - 1),
                           int16_t(patch.right - 1)};
    if (inside.bottom <= inside.top || inside.right <= inside.left) continue;
    const Rgb16 shown = ShownColor(n).GetDisplayRGB16();
    FillRectWithRGB(port->pixels->dc, inside, RGB(shown.r >> 8, shown.g >> 8, shown.b >> 8));
  }
}

// ---- The dialog ----

void THueSaturationDialog::InitItems() {
  TAdjustmentDialog::InitItems();
  // The proxy and the patches draw all of their own pixels.
  if (TAdornerList* adorners = AdornerListIfAny())
    for (int32_t i = adorners->GetSize(); i >= 1; --i)
      if (TAdorner* adorner = adorners->AdornerAt(i); adorner != nullptr && adorner->Key() == kEraseAdornerKey)
        RemoveAdorner(adorner, false);
  for (int n = 0; n < 3; ++n) {
    sliders_[size_t(n)] = NewEditSliderItem(this, kSliderKeys[n], -100, 100, 0, 1, true);
    if (sliders_[size_t(n)] == nullptr) RaiseFailure(kDialogItemMissingError, 0);
  }
  // These two must exist; the items looked up with FindSubView may be absent and are tested for
  // null before use.
  bands_ = dynamic_cast<TRadioCluster*>(FindItemOrFail(FourCC("band")));
  colorize_ = dynamic_cast<TCheckBox*>(FindItemOrFail(FourCC("colo")));
  sample_ = dynamic_cast<TSamplePatch*>(FindSubView(FourCC("samp")));
  patches_ = dynamic_cast<TColorPatchArray*>(FindSubView(FourCC("patc")));
  left_ = dynamic_cast<TStaticText*>(FindSubView(FourCC("left")));
  right_ = dynamic_cast<TStaticText*>(FindSubView(FourCC("rite")));
  record_ = HueSaturationRecord{};
  band_ = 0;
  bands_->SelectIndex(1, false);
}

void THueSaturationDialog::SetTargetView(TRasterView* view) {
  TAdjustmentDialog::SetTargetView(view);
  const int32_t mode = DocumentMode();
  const int16_t kind = mode == kModeRGB || mode == kModeIndexed ? kRGBKind : mode == kModeCMYK ? kCMYKKind : kOtherKind;
  // The kind must be set before ShowBand, which has the patches choose their colours by it.
  if (sample_ != nullptr) sample_->SetOwner(this, kind);
  if (patches_ != nullptr) patches_->SetOwner(this, kind);
  ShowBand();
  TColorValue colour;
  GetPickerTargetColor(colour);
  if (sample_ != nullptr) sample_->StoreColor(colour, true);
}

void THueSaturationDialog::SetCommand(TImageOpCommand* command) {
  TAdjustmentDialog::SetCommand(command);
  if (Adjustment() != nullptr) Adjustment()->BuildTables(false);
}

// Gives the field of record_ that slider 0, 1 or 2 (hue, saturation, lightness) edits at the
// moment; colorize mode ignores the band. The reference fits the mode and band at the time of the
// call, so fetch it again after either changes.
int16_t& THueSaturationDialog::Entry(int which) {
  if (record_.colorize != 0)
    return which == 0 ? record_.colorizeHue : which == 1 ? record_.colorizeSaturation : record_.colorizeLightness;
  auto& values = which == 0 ? record_.hue : which == 1 ? record_.saturation : record_.lightness;
  return values[size_t(band_)];
}

void THueSaturationDialog::ShowBand() {
  updating_ = true;
  const bool colorize = record_.colorize != 0;
  const bool lab = DocumentMode() == kModeLab;
  // Only the shown range changes; the stored value stays a position. A stored hue of 50 means 90
  // degrees for the master band and 30 for a single band, as BuildHueTables reckons them.
  const int32_t hueSpan = colorize || band_ == 0 ? 180 : lab ? 90 : 60;
  sliders_[0]->SetValueAndRange(-hueSpan, hueSpan, true);
  sliders_[1]->SetValueAndRange(colorize ? 0 : -100, 100, true);
  for (int n = 0; n < 3; ++n) {
    if (TFixedPoint* field = sliders_[size_t(n)]->Field()) field->SetOptionByte(!colorize);
    // A stored -100..100 becomes slider position 0..200; DoEvent takes the same offset off again.
    sliders_[size_t(n)]->SetPosition(Entry(n) + kPositionOffset, true);
  }
  CountedString before, after;
  if (!colorize && band_ > 0) {
    // The names of the neighbouring bands' buttons.
    const auto title = [&](int band, CountedString& out) {
      if (auto* button = dynamic_cast<TValueControl*>(bands_->GetButton(int16_t(band + 1)))) button->GetTitle(out);
      StripMenuDecorations(out);
    };
    // The six bands form a ring: band 1 has neighbours 6 and 2, band 6 has 5 and 1. For the master
    // band and in colorize mode both texts stay empty.
    title(band_ == 1 ? kBands : band_ - 1, before);
    title(band_ == kBands ? 1 : band_ + 1, after);
  }
  if (left_ != nullptr) left_->SetText(before, true);
  if (right_ != nullptr) right_->SetText(after, true);
  if (patches_ != nullptr) {
    patches_->SetColors(colorize);
    patches_->ForceRedraw();
  }
  updating_ = false;
}

void THueSaturationDialog::SetBand(int16_t band) {
  if (band == band_ || band < 0 || band > kBands) return;
  band_ = band;
  ShowBand();
}

void THueSaturationDialog::SwitchMode() {
  if (record_.colorize != 0) {
    // The buttons count from 1, so 0 leaves none selected. band_ is kept, and unchecking colorize
    // returns to the same band.
    bands_->SelectIndex(0, true);
    bands_->SetActive(false);
  } else {
    bands_->SetActive(true);
    bands_->SelectIndex(int16_t(band_ + 1), true);
  }
  ShowBand();
  RestartPreview();
  if (PreviewsPixels() && Adjustment() != nullptr) {
    // Stored after ShowBand, because CommandRecord reads the sliders.
    StoreSettings(false, Adjustment());
    RedrawPatches();
  }
  UpdateRampPreview();
}

void THueSaturationDialog::RedrawPatches() {
  if (sample_ != nullptr) sample_->ForceRedraw();
  if (patches_ != nullptr) patches_->ForceRedraw();
}

// Builds the record for the command: the band arrays as stored, and the colorize fields read from
// the sliders in the units of their current range. In band mode those fields carry band values,
// which BuildTables then does not read. The sliders must already show the current mode.
HueSaturationRecord THueSaturationDialog::CommandRecord() const {
  HueSaturationRecord record = record_;
  record.colorizeHue = int16_t(sliders_[0]->GetValue());
  record.colorizeSaturation = int16_t(sliders_[1]->GetValue());
  record.colorizeLightness = int16_t(sliders_[2]->GetValue());
  return record;
}

void THueSaturationDialog::StoreSettings(bool final, TImageOpCommand* command) {
  auto* adjustment = dynamic_cast<THueSaturationCommand*>(command);
  if (adjustment != nullptr) {
    adjustment->SetSettings(CommandRecord());
    if (PreviewsPixels()) {
      adjustment->BuildTables(false);
      RedrawPatches();
    }
  }
  // The positions are remembered, not the scaled values, since LoadLastSettings puts them back
  // into record_ for the sliders.
  if (final) AdjustSettingsUnit().lastHueSaturation = record_;
}

bool THueSaturationDialog::SettingsValid() { return !record_.IsNeutral(); }

// Band mode also counts as previewing pixels on displays deeper than 8 bits, whatever the base
// class says; colorize mode leaves the answer to the base class.
bool THueSaturationDialog::PreviewsPixels() {
  return TAdjustmentDialog::PreviewsPixels() || (record_.colorize == 0 && DisplayDepth() > 8);
}

void THueSaturationDialog::ResumePreview() {
  TAdjustmentDialog::ResumePreview();
  RedrawPatches();
}

void THueSaturationDialog::PausePreview() {
  TAdjustmentDialog::PausePreview();
  RedrawPatches();
}

void THueSaturationDialog::SetSampleColor(const TColorValue& colour) {
  if (sample_ != nullptr) sample_->StoreColor(colour, true);
  TAdjustmentDialog::SetSampleColor(colour);
}

int32_t THueSaturationDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  auto* view = dynamic_cast<TView*>(source);
  // In colorize mode no button is selected, so hits are ignored and band_ keeps its value.
  if (code == kRadioHitEvent && view != nullptr && view->GetSuperview() == bands_ && record_.colorize == 0)
    SetBand(int16_t(bands_->GetSelectedIndex() - 1));
  if (code == kCheckBoxHitEvent && source == colorize_) {
    const uint8_t colorize = colorize_->IsChecked() ? 1 : 0;
    // A hit that changes nothing is dropped. The loading methods set record_ before the box, so a
    // hit from there would not run SwitchMode a second time.
    if (colorize != record_.colorize) {
      record_.colorize = colorize;
      SwitchMode();
    }
  }
  if (code == kSliderChangingEvent && !updating_) {
    for (int n = 0; n < 3; ++n) {
      if (source != sliders_[size_t(n)]) continue;
      Entry(n) = int16_t(sliders_[size_t(n)]->GetRawValue() - kPositionOffset);
      if (PreviewsPixels() && Adjustment() != nullptr) StoreSettings(false, Adjustment());
    }
  }
  // Passed on last, so that the base class finds record_ up to date.
  return TAdjustmentDialog::DoEvent(code, source, data);
}

// Puts the values of both modes back to their defaults and returns to the master band, but keeps
// the mode; the base class then goes on with the request.
void THueSaturationDialog::RequestPreview() {
  const uint8_t colorize = record_.colorize;
  record_ = HueSaturationRecord{};
  record_.colorize = colorize;
  band_ = 0;
  if (colorize == 0) bands_->SelectIndex(1, true);
  ShowBand();
  TAdjustmentDialog::RequestPreview();
}

void THueSaturationDialog::LoadLastSettings() {
  const uint8_t was = record_.colorize;
  record_ = AdjustSettingsUnit().lastHueSaturation;
  band_ = 0;
  colorize_->SetChecked(record_.colorize != 0, true);
  if (record_.colorize != was)
    SwitchMode();
  else
    ShowBand();
}

void THueSaturationDialog::DoLoad(bool) {
  // Starts as a copy because the reader replaces only the values of the file's mode. record_ stays
  // as it was when no settings are read.
  HueSaturationRecord loaded = record_;
  FileSpec chosen;
  if (!ReadSettingsFileOfType(
          kHueSaturationFile, [&](TStreamReader& reader) { ReadHueSaturationFile(reader, loaded); },
          MakeMessage(kFailureTexts, kLoadFailure), &chosen))
    return;
  record_ = loaded;
  fileName_ = CountedString(std::string_view(chosen.name).substr(0, kLongestSettingsName));
  band_ = 0;
  colorize_->SetChecked(record_.colorize != 0, true);
  SwitchMode();
}

void THueSaturationDialog::DoSave(bool) {
  // record_ is written rather than CommandRecord: its positions keep within the -100..100 that
  // ReadHueSaturationFile accepts, while a scaled hue can reach 180.
  WriteSettingsFile(
      kSavePrompt, fileName_, kHueSaturationFile,
      [&](TStreamWriter& writer) { WriteHueSaturationFile(writer, record_); },
      MakeMessage(kFailureTexts, kSaveFailure));
}
