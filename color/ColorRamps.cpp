/*
 * Draws colour ramps and lets the user pick from them. The palette ramps leave the drawing to
 * TBandRamp and adjust its mode and pixels; TPickerRamp computes its own, either a spectrum from
 * the tables SetSize builds or a mix of two end colours from RecordEnds. A press on it goes
 * through TrackStep to PickAt, which sets picked_ and sends it with an event. The options dialog
 * changes the ramp directly while it is open, and RunRampOptions restores the ramp if the dialog
 * is not confirmed.
 */
#include "color/ColorRamps.h"

#include <algorithm>

#include "color/PaintColors.h"
#include "color/SliderBack.h"
#include "framework/application/Application.h"
#include "framework/controls/Button.h"
#include "framework/controls/Popup.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/dialogs/TGDialog.h"
#include "framework/dialogs/TemplateWindow.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "framework/views/ClassRegistry.h"
#include "color/ColorErrors.h"
#include "toolbox/CursorState.h"
#include "toolbox/EventPolling.h"
#include "toolbox/Failure.h"

namespace {

constexpr int16_t kGrayMode = 1;
constexpr int16_t kRGBMode = 3;
constexpr int16_t kCMYKMode = 4;
constexpr int16_t kHSBMode = 6;
constexpr int16_t kPickCursor = 1017;
constexpr int32_t kOutsideSlack = 20;
constexpr FourCharCode kKindPopup = FourCC("kind");
constexpr FourCharCode kLockBox = FourCC("lock");

// A straight line over entries first..last of any length, rounded as the
// byte tables' ramps are (halves away from the start level).
void LinearRun(std::vector<uint8_t>& table, int32_t first, int32_t last, int32_t from, int32_t to) {
  // An empty run writes nothing, and a run of one entry takes the end level, which also keeps the
  // division below from a zero span. Going from 255 to 0 over entries 0..4, entry 2 is 255 + (-510
  // - 2) / 4 = 127.
  if (last < first) return;
  if (first == last) {
    if (first >= 0 && first < int32_t(table.size())) table[size_t(first)] = uint8_t(to);
    return;
  }
  const int32_t span = last - first, d = to - from;
  const int32_t half = d < 0 ? -(span / 2) : span / 2;
  // Only the loop is cut to the table; the slope still comes from the full run.
  for (int32_t i = std::max(first, 0); i <= std::min(last, int32_t(table.size()) - 1); ++i)
    table[size_t(i)] = uint8_t(from + ((i - first) * d + half) / span);
}

// The HSB pixels of a band (bytes 1..3) as RGB.
void HSBPixelsToRGB(uint8_t* pixels, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    // Byte 0 is left as it was.
    uint8_t* p = pixels + size_t(i) * 4;
    TColorValue colour;
    colour.SetHSB8(p[1], p[2], p[3]);
    const Levels8 rgb = colour.GetRGB8();
    p[1] = rgb.r, p[2] = rgb.g, p[3] = rgb.b;
  }
}

TDialogPosition& RampOptionsPosition() {
  static TDialogPosition position(FourCC("rmpL"));
  return position;
}

// The ramp's options: a popup for its kind and a box that locks its two colours. It works on a
// ramp it does not own, and until Attach has been called it leaves events to its base class.
class TRampOptionsDialog : public TTGDialog {
 public:
  void Attach(TPickerRamp* ramp) {
    ramp_ = ramp;
    // Popup items count from 1 and kinds from 0, so kind 0 is item 1; DoEvent takes the 1 off
    // again.
    DialogItemAs<TPopup>(*this, kKindPopup)->SetCurrentItem(int16_t(ramp->Kind() + 1), false);
    ShowLock(false);
  }
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override {
    if (ramp_ != nullptr && code == kPopupChoiceEvent && source == FindSubView(kKindPopup)) {
      ramp_->SetKind(DialogItemAs<TPopup>(*this, kKindPopup)->GetCurrentItem() - 1);
      ramp_->Invalidate(true);
      ShowLock(true);
    } else if (ramp_ != nullptr && code == kCheckBoxHitEvent && source == FindSubView(kLockBox)) {
      const bool on = DialogItemAs<TCheckBox>(*this, kLockBox)->IsChecked();
      ramp_->SetCustom(on);
      // Locking takes a copy of the present paint colours, so later changes to them no longer
      // reach the ramp. Unlocking returns to the live colours, which may differ by then, and so
      // redraws.
      if (on) {
        TColorValue foreground, background;
        GetBothPaintColors(foreground, background);
        ramp_->SetCustomColors(foreground, background);
      } else {
        ramp_->Invalidate(true);
      }
    }
    return TTGDialog::DoEvent(code, source, data);
  }

 private:
  void ShowLock(bool redraw) {
    auto* lock = DialogItemAs<TCheckBox>(*this, kLockBox);
    // The lock has a meaning only for the paint colours ramp. For other kinds the box shows
    // unchecked, but the ramp keeps its flag, and the check returns with the kind.
    const bool paintColours = ramp_->Kind() == kPaintColorsRamp;
    lock->SetChecked(paintColours && ramp_->Custom(), redraw);
    lock->SetDimmed(!paintColours, redraw);
  }
  TPickerRamp* ramp_ = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------
// Band ramps

void TPaletteRamp::ComputePixels(uint8_t* buffer, const ShortRect& rect) {
  TBandRamp::ComputePixels(buffer, rect);
  // The base class has filled the buffer with HSB samples in this mode; they are converted here,
  // and the colour mode has to follow, or RGB bytes would be taken for HSB.
  if (DrawingMode() != kHSBMode) return;
  HSBPixelsToRGB(buffer, (rect.right - rect.left) * (rect.bottom - rect.top));
  SetColorMode(kRGBMode);
}

void TPaletteRamp::MakeMouseCommand(LongPoint point, void* event, int32_t extra) {
  // The strip behind the ramp takes the press for its slider.
  TSliderBack* strip = nullptr;
  const LongRect mine = GetFrame();
  if (TView* super = GetSuperview())
    super->EachSubview([&](TView* view) {
      auto* back = dynamic_cast<TSliderBack*>(view);
      const LongRect f = view->GetFrame();
      // The strip must enclose the whole ramp; if several do, the last one visited is used.
      if (back != nullptr && f.top <= mine.top && f.left <= mine.left && f.bottom >= mine.bottom && f.right >= mine.right)
        strip = back;
    });
  if (strip != nullptr) {
    const LongRect f = strip->GetFrame();
    // The point moves from the ramp's coordinates to the strip's through their shared superview:
    // with the ramp's top at 12 and the strip's at 10, v = 3 becomes 5. A press the strip declines
    // falls to the ramp itself.
    if (strip->PassPress({point.v + mine.top - f.top, point.h + mine.left - f.left}, event, extra)) return;
  }
  TBandRamp::MakeMouseCommand(point, event, extra);
}

void TPaletteRamp::SetBand(int16_t mode, int16_t band) {
  // Stored even while the ramp shows gray, so that SetColorDisplay(true) can bring the band back.
  mode_ = mode;
  band_ = band;
  Apply();
}

void TPaletteRamp::SetMarkers(uint8_t first, uint8_t second, uint8_t third) {
  SetComponents(first, second, third, 0);
}

void TPaletteRamp::ShowMarkers(bool shown) {
  markersShown_ = shown;
  SetCustomComponents(shown, false);
}

void TPaletteRamp::SetColorDisplay(bool on) {
  colorDisplay_ = on;
  Apply();
}

void TPaletteRamp::Apply() {
  if (colorDisplay_) {
    SetBandAndMode(mode_, band_, false);
    SetAscending(true);
  } else {
    // The gray percentage runs from white (0) to black (100).
    SetBandAndMode(kGrayMode, 0, false);
    SetAscending(false);
  }
}

void TGrayscaleRamp::FinishBuild(TBaseDocument* document) {
  // The base class finishes first; then the ramp is switched to its gray display.
  TPaletteRamp::FinishBuild(document);
  SetColorDisplay(false);
}

// ---------------------------------------------------------------------------
// The picker ramp

void TPickerRamp::FinishBuild(TBaseDocument* document) {
  TBandRamp::FinishBuild(document);
  kind_ = kSpectrumRamp;
  custom_ = false;
  // The tables are sized from the frame now, so colours can be asked for before the first drawing.
  const LongRect f = GetFrame();
  SetSize(int32_t(f.right - f.left), int32_t(f.bottom - f.top));
}

void TPickerRamp::SetSize(int32_t width, int32_t height) {
  // Two columns are the least that keep width_ - 1, the divisor in TwoColourAt, above zero.
  width_ = std::max(width, 2);
  height_ = std::max(height, 1);
  const int32_t w = width_;
  wave_.assign(size_t(w), 0);
  // One channel's wave along the hue circle: it rises over the first sixth, stays at 255 to the
  // half, falls until two thirds and is 0 from there. At width 600 it rises over 0..99, falls over
  // 299..399 and is 0 from 400 on.
  LinearRun(wave_, 0, (w + 3) / 6 - 1, 0, 255);
  for (int32_t i = (w + 3) / 6; i <= (w + 1) / 2 - 2; ++i) wave_[size_t(i)] = 255;
  LinearRun(wave_, (w + 1) / 2 - 1, (2 * w + 2) / 3 - 1, 255, 0);
  for (int32_t i = (2 * w + 2) / 3; i < w; ++i) wave_[size_t(i)] = 0;
  const int32_t bottom = height_ / 2 + 1;
  // At least 32 entries, because the copy below reads up to index 31 even for a low ramp. Entry 0,
  // the full 255, is skipped: at height 62 the table runs from 247 down to 8.
  std::vector<uint8_t> falling(size_t(std::max(bottom + 1, 32)), 0);
  LinearRun(falling, 0, bottom, 255, 0);
  for (int k = 0; k < 31; ++k) vertical_[k] = falling[size_t(k + 1)];
  Invalidate(false);
}

void TPickerRamp::SetKind(int32_t kind) {
  kind_ = kind;
  Invalidate(false);
}

void TPickerRamp::SetCustom(bool on) {
  custom_ = on;
  Invalidate(false);
}

void TPickerRamp::SetCustomColors(const TColorValue& start, const TColorValue& end) {
  customStart_ = start;
  customEnd_ = end;
  Invalidate(false);
}

void TPickerRamp::SpectrumAt(int32_t x, int32_t y, uint8_t rgb[3], uint8_t& fourth) const {
  const int32_t w = width_;
  x = std::clamp(x, 0, w - 1);
  // The three channels are the same wave shifted by thirds of the width. At width 600, x = 0 gives
  // red, 200 green and 400 blue.
  rgb[0] = wave_[size_t((x + (w + 1) / 3) % w)];
  rgb[1] = wave_[size_t(x)];
  rgb[2] = wave_[size_t((x + (2 * w + 2) / 3) % w)];
  fourth = 255;
  const int32_t m = height_ / 2;
  // The table holds the 31 rows next to the middle; rows further out take its last.
  auto vertical = [&](int32_t k) { return int32_t(vertical_[std::clamp(k, 0, 30)]); };
  // Above the middle the colour is mixed with white, most strongly in the top row: at height 62 a
  // channel of 0 becomes 247 there. The middle row stays pure. Below it the colour darkens towards
  // black, or, in the fading kind, keeps its RGB and puts the falling value in the fourth sample.
  if (y < m) {
    const int32_t v = vertical(y);
    for (int c = 0; c < 3; ++c) rgb[c] = uint8_t(255 - ((255 - rgb[c]) * (255 - v) + 127) / 255);
  } else if (y > m) {
    const int32_t v = vertical(y - m - 1);
    if (kind_ == kFadingSpectrumRamp) {
      fourth = uint8_t(v);
    } else {
      for (int c = 0; c < 3; ++c) rgb[c] = uint8_t((rgb[c] * v + 127) / 255);
    }
  }
}

void TPickerRamp::RecordEnds() {
  // Black and white come before the lock, so locked colours do not affect this kind.
  if (kind_ == kBlackWhiteRamp) {
    start_ = TColorValue::RGB8(0, 0, 0);
    end_ = TColorValue::RGB8(255, 255, 255);
  } else if (custom_) {
    start_ = customStart_;
    end_ = customEnd_;
  } else {
    GetBothPaintColors(start_, end_);
  }
}

TColorValue TPickerRamp::TwoColourAt(int32_t x) const {
  const int32_t span = width_ - 1;
  x = std::clamp(x, 0, span);
  // The two weights add up to span, so the first column is exactly a and the last exactly b; span
  // / 2 rounds to nearest.
  auto mix = [&](int32_t a, int32_t b) { return uint8_t((a * (span - x) + b * x + span / 2) / span); };
  // Starts from the last picked colour, which is also the answer when the start colour is in none
  // of the spaces handled below.
  TColorValue colour = picked_;
  if (kind_ == kBlackWhiteRamp) {
    colour.SetGrayLevel(uint8_t((x * 255 + span / 2) / span));
  } else if (start_.space == kHSBSpace) {
    // The start colour's space decides how both are mixed. Hue is mixed as a plain number, so 10
    // to 250 passes through 130 and not through 0.
    const Hsx8 a = start_.GetHSB8(), b = end_.GetHSB8();
    colour.SetHSB8(mix(a.h, b.h), mix(a.s, b.s), mix(a.x, b.x));
  } else if (start_.space == kRGBSpace || start_.space == kGraySpace) {
    const Levels8 a = start_.GetRGB8(), b = end_.GetRGB8();
    colour.SetRGB8(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b));
  }
  return colour;
}

TColorValue TPickerRamp::ColorAt(int32_t x, int32_t y) {
  if (kind_ == kSpectrumRamp || kind_ == kFadingSpectrumRamp) {
    uint8_t rgb[3];
    uint8_t fourth = 0;
    SpectrumAt(x, y, rgb, fourth);
    picked_.SetRGB8(rgb[0], rgb[1], rgb[2]);
  } else {
    // Normally drawing has recorded the ends, and a pick then uses the colours on screen; this
    // covers a pick before any drawing.
    if (start_.space == kNoColorSpace) RecordEnds();
    picked_ = TwoColourAt(x);
  }
  return picked_;
}

void TPickerRamp::ComputePixels(uint8_t* buffer, const ShortRect& rect) {
  const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
  // SpectrumAt indexes wave_ by width_, so the tables must match the rectangle before a pixel is
  // computed.
  if (width != width_ || height != height_) SetSize(width, height);
  const bool spectrum = kind_ == kSpectrumRamp || kind_ == kFadingSpectrumRamp;
  // The fading spectrum has four samples per pixel and needs the four-channel mode; the other
  // kinds leave byte 0 clear.
  SetColorMode(kind_ == kFadingSpectrumRamp ? kCMYKMode : kRGBMode);
  if (!spectrum) RecordEnds();
  // Two-colour kinds do not vary from row to row, so one row is computed and copied down.
  std::vector<uint8_t> row(size_t(width) * 4);
  for (int32_t x = 0; x < width; ++x) {
    uint8_t* p = row.data() + size_t(x) * 4;
    if (!spectrum) {
      const Levels8 rgb = TwoColourAt(x).GetRGB8();
      p[0] = 0, p[1] = rgb.r, p[2] = rgb.g, p[3] = rgb.b;
    }
  }
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* out = buffer + size_t(y) * size_t(width) * 4;
    if (!spectrum) {
      std::copy(row.begin(), row.end(), out);
      continue;
    }
    for (int32_t x = 0; x < width; ++x) {
      uint8_t rgb[3];
      uint8_t fourth = 0;
      SpectrumAt(x, y, rgb, fourth);
      uint8_t* p = out + size_t(x) * 4;
      if (kind_ == kFadingSpectrumRamp)
        p[0] = rgb[0], p[1] = rgb[1], p[2] = rgb[2], p[3] = fourth;
      else
        p[0] = 0, p[1] = rgb[0], p[2] = rgb[1], p[3] = rgb[2];
    }
  }
}

int16_t TPickerRamp::CellAtPoint(LongPoint point) const {
  if (point.v < 0 || point.h < 0 || point.v >= height_ || point.h >= width_) return 0;
  // Cells count from 1 along the rows, 0 being outside: at width 200, v = 2 and h = 5 give 406,
  // which ColorAtCell turns back into column 5, row 2. On a large ramp the points past cell 32767
  // share that number.
  return int16_t(std::min<int32_t>(point.v * width_ + point.h + 1, INT16_MAX));
}

TColorValue TPickerRamp::ColorAtCell(int32_t cell) {
  if (cell < 1) return TColorValue{};
  return ColorAt((cell - 1) % width_, (cell - 1) / width_);
}

void TPickerRamp::MakeMouseCommand(LongPoint point, void* event, int32_t extra) {
  altAtClick_ = QueryAltKeyState();
  const bool modal = gApplication != nullptr && gApplication->ModalLevel() > 1;
  // Control is tested before Shift, so with both down the options open. Inside a modal dialog
  // Control is ignored here and the press goes on to the Shift test or to picking.
  if (QueryControlKeyState() && !modal) {
    RunRampOptions(*this);
    return;
  }
  if (QueryShiftKeyState()) {
    // Steps through kinds 0, 1 and 2 and back to 0.
    SetKind((kind_ + 1) % 3);
    Invalidate(true);
    return;
  }
  TView::MakeMouseCommand(point, event, extra);
}

void TPickerRamp::PickAt(LongPoint point, int16_t phase) {
  phase_ = phase;
  if (phase == 0) {
    GetPickerTargetColor(atStart_);
    // No region has the number -1, so the first step of a drag sets the cursor.
    region_ = -1;
  }
  const bool spectrum = kind_ == kSpectrumRamp || kind_ == kFadingSpectrumRamp;
  int16_t region = 0;
  // The drag may leave the ramp by 20 pixels before it counts as outside. On a spectrum 200 wide,
  // h = -5 gives white, h = 205 black, and h = -25 or 220 the colour from before the press. The
  // two-colour kinds hold their end column within the slack.
  if (point.h < -kOutsideSlack || point.v < -kOutsideSlack || point.h >= width_ + kOutsideSlack ||
      point.v >= height_ + kOutsideSlack) {
    region = 5;
  } else if (spectrum && point.h < 0) {
    region = 3;
  } else if (spectrum && point.h >= width_) {
    region = 4;
  }
  if (region != region_) {
    region_ = region;
    if (region == 5)
      SetCursorFromRecord(kArrowCursorRecord);
    else
      SetCursorFromId(kPickCursor);
  }
  switch (region) {
    case 5: picked_ = atStart_; break;
    case 3: picked_.SetGrayLevel(255); break;
    case 4: picked_.SetGrayLevel(0); break;
    default:
      // Called for its side effect: ColorAt leaves the colour in picked_.
      ColorAt(std::clamp<int32_t>(point.h, 0, width_ - 1), std::clamp<int32_t>(point.v, 0, height_ - 1));
      break;
  }
  // The event carries a pointer to the ramp's own picked_, which the next step overwrites.
  HandleEvent(kRampColorPickedEvent, this, &picked_);
  UpdateNow();
}

void TPickerRamp::TrackStep(int phase, LongPoint&, LongPoint&, LongPoint& current, bool moved) {
  // A resting mouse sends nothing, but the other phases do report without movement, so the press
  // and the end of the drag both get through.
  if (phase == 1 && !moved) return;
  PickAt(current, int16_t(phase));
}

void TPickerRamp::ApplyCursor(LongPoint, PortRegion*) {
  const auto& cursor = GetPaintColorServices().samplingCursorId;
  const bool modal = gApplication != nullptr && gApplication->ModalLevel() > 1;
  // The sampling cursor comes from an optional hook; without one the ordinary choice below
  // applies. Control and Shift show the arrow because a click would then not pick a colour.
  if (IsDialogSamplingColors() && !QueryShiftKeyState() && cursor)
    SetCursorFromId(cursor());
  else if (modal || QueryControlKeyState() || QueryShiftKeyState())
    SetCursorFromRecord(kArrowCursorRecord);
  else
    SetCursorFromId(kPickCursor);
}

void TPickerRamp::ReadState(TStreamReader& reader) {
  kind_ = reader.ReadShort();
  custom_ = reader.ReadByte() != 0;
  // WriteState stores the two colours only for a locked ramp, so there is nothing more to read.
  if (!custom_) return;
  for (bool start : {true, false}) {
    TColorValue colour;
    // Each colour has its own frame, so one that cannot be used is replaced by the current paint
    // colour without losing the other.
    FailureFrame frame;
    if (frame.Try([&] { colour.Read(reader); })) {
      (start ? customStart_ : customEnd_) = colour;
    } else {
      frame.Catch(frame.Error() == kBadColorSpaceError || frame.Error() == kBadStoredColorError);
      (start ? customStart_ : customEnd_) = GetPaintColor(start);
    }
    frame.Pop();
  }
  Invalidate(false);
}

void TPickerRamp::WriteState(TStreamWriter& writer) const {
  // Kind, lock flag, then start and end if locked: ReadState reads in this order, so change both
  // together.
  writer.WriteShort(int16_t(kind_));
  writer.WriteByte(custom_ ? 1 : 0);
  if (!custom_) return;
  customStart_.Write(writer);
  customEnd_.Write(writer);
}

void RunRampOptions(TPickerRamp& ramp) {
  // The dialog alters the ramp as the user clicks, so its state is taken before the dialog exists.
  // The colours are saved as well, because setting the lock overwrites them.
  const int32_t kind = ramp.Kind();
  const bool custom = ramp.Custom();
  const TColorValue start = ramp.CustomStart(), end = ramp.CustomEnd();
  FailureFrame frame;
  const bool ok = frame.Try([&] {
    TTemplateWindow window(kRampOptionsTemplate);
    auto* dialog = TemplateDialogAs<TRampOptionsDialog>(window);
    dialog->Attach(&ramp);
    RampOptionsPosition().PoseModalExpectOK(dialog);
  });
  if (!ok) {
    // Cancel or a failure: the ramp as it was, and nothing passed on.
    frame.Catch();
    ramp.SetKind(kind);
    ramp.SetCustom(custom);
    ramp.SetCustomColors(start, end);
  }
  frame.Pop();
  ramp.Invalidate(true);
}

void RegisterColourRamps() {
  RegisterObjectClass<TPaletteRamp>("TPaletteRamp");
  RegisterObjectClass<TGrayscaleRamp>("TGrayscaleRamp");
  RegisterObjectClass<TPickerRamp>("TPickerRamp");
  RegisterObjectClass<TRampOptionsDialog>("TRampOptionsDialog");
  // Called only to construct the static position now, before the dialog is first run.
  RampOptionsPosition();
}
