#pragma once
// The colour picker panel's ramps: the band ramps behind its three sliders
// (`TPaletteRamp`, `TGrayscaleRamp`) and the wide picker ramp (`TPickerRamp`)
// from which a colour is picked by a click or a drag: a spectrum (kind 0,
// kind 4 with a fading lower half), black to white (kind 1) or a ramp between
// two colours (kind 2: the paint colours, or two colours locked in the ramp
// options).
#include <cstdint>
#include <vector>

#include "color/ColorValue.h"
#include "framework/controls/BandRamp.h"

class TStreamReader;
class TStreamWriter;

// Sent to the ramp's owner at every point of a pick.
constexpr int32_t kRampColorPickedEvent = 1593;
constexpr int16_t kRampOptionsTemplate = 2610;

class TPaletteRamp : public TBandRamp {
 public:
  // An HSB band is handed on as RGB.
  void ComputePixels(uint8_t* buffer, const ShortRect& rect) override;
  // On a slider's strip a press goes to the slider.
  void MakeMouseCommand(LongPoint point, void* event, int32_t extra) override;
  // The markers: the levels of the other components the band is drawn with
  // while they are shown; without them the band runs over fixed levels.
  void SetMarkers(uint8_t first, uint8_t second, uint8_t third);
  void ShowMarkers(bool shown);
  bool MarkersShown() const { return markersShown_; }
  // Off: the band is drawn as a gray ramp whatever its mode.
  void SetColorDisplay(bool on);
  bool ColorDisplay() const { return colorDisplay_; }
  // Keeps the band and mode it is given for when the colour display comes back.
  void SetBand(int16_t mode, int16_t band);

 private:
  void Apply();
  bool markersShown_ = false;
  bool colorDisplay_ = true;
  int16_t mode_ = 3;
  int16_t band_ = 0;
};

// A band ramp that is always the gray ramp, white at its start.
class TGrayscaleRamp : public TPaletteRamp {
 public:
  void FinishBuild(TBaseDocument* document) override;
};

enum PickerRampKind : int32_t {
  kSpectrumRamp = 0,
  kBlackWhiteRamp = 1,
  kPaintColorsRamp = 2,
  kFadingSpectrumRamp = 4,
};

class TPickerRamp : public TBandRamp {
 public:
  void FinishBuild(TBaseDocument* document) override;
  void ComputePixels(uint8_t* buffer, const ShortRect& rect) override;
  // Ctrl: the ramp options; Shift: the next of kinds 0, 1, 2; otherwise a pick.
  void MakeMouseCommand(LongPoint point, void* event, int32_t extra) override;
  void TrackStep(int phase, LongPoint& anchor, LongPoint& previous, LongPoint& current, bool moved) override;
  void ApplyCursor(LongPoint point, PortRegion* region) override;

  // Builds the wave and vertical tables for a width and height.
  void SetSize(int32_t width, int32_t height);
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

  int32_t Kind() const { return kind_; }
  void SetKind(int32_t kind);
  bool Custom() const { return custom_; }
  void SetCustom(bool on);
  const TColorValue& CustomStart() const { return customStart_; }
  const TColorValue& CustomEnd() const { return customEnd_; }
  void SetCustomColors(const TColorValue& start, const TColorValue& end);

  // Row y from the top, column x from the left.
  TColorValue ColorAt(int32_t x, int32_t y);
  // Cell row x width + column + 1 of a point inside the ramp, 0 outside.
  int16_t CellAtPoint(LongPoint point) const;
  // The colour of a cell (space -1 below 1); it becomes the picked colour.
  TColorValue ColorAtCell(int32_t cell);
  const TColorValue& Picked() const { return picked_; }
  // The modifier keys of the last click.
  bool AltAtClick() const { return altAtClick_; }
  // 0 first point, 1 a move, 2 the release.
  int16_t TrackingPhase() const { return phase_; }
  // 0 in the ramp, 3 beyond its left end, 4 beyond its right end, 5 far outside.
  int16_t Region() const { return region_; }

  // The part of the 'colr' block: kind, custom flag and, when it is set, the
  // two custom colours.
  void ReadState(TStreamReader& reader);
  void WriteState(TStreamWriter& writer) const;
  // The pick for a point in the ramp's coordinates (a drag's steps call it).
  void PickAt(LongPoint point, int16_t phase);

 private:
  void RecordEnds();
  void SpectrumAt(int32_t x, int32_t y, uint8_t rgb[3], uint8_t& fourth) const;
  TColorValue TwoColourAt(int32_t x) const;

  int32_t width_ = 2;
  int32_t height_ = 1;
  int32_t kind_ = kSpectrumRamp;
  bool custom_ = false;
  TColorValue customStart_;
  TColorValue customEnd_;
  TColorValue start_;  // the ends the last drawing used
  TColorValue end_;
  TColorValue picked_;
  TColorValue atStart_;  // the target colour when the pick began
  std::vector<uint8_t> wave_;
  uint8_t vertical_[31] = {};
  int16_t region_ = 0;
  int16_t phase_ = 0;
  bool altAtClick_ = false;
};

// Runs the ramp options dialog on the ramp; cancel (or a failure) puts the
// ramp back as it was.
void RunRampOptions(TPickerRamp& ramp);
// Registers the ramps and the options dialog by name.
void RegisterColourRamps();
