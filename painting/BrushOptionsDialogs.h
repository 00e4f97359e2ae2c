#pragma once
// The options dialogs of the two brush kinds: the computed brush's
// diameter, hardness, spacing, angle and roundness (with the shape editor
// and a live preview), the sampled brush's spacing and anti-aliasing.
#include <array>
#include <cstdint>
#include <memory>

#include "framework/controls/Control.h"
#include "framework/dialogs/TGDialog.h"
#include "imageviews/ViewBuffer.h"

class TBrush;
class TCheckBox;
class TComputedBrush;
class TEditSlider;
class TFixedPoint;
class TSampledBrush;
class TStaticText;

inline constexpr int16_t kComputedOptionsTemplate = 1340;
inline constexpr int16_t kSampledOptionsTemplate = 2160;

enum : int32_t {
  kShapeRoundnessChanged = 1340,
  kShapeAngleChanged = 1341,
  kShapePreviewUpdate = 1342,
  kShapeRoundnessDragEnded = 1343,
  kShapeAngleDragEnded = 1344,
};

// Angle and roundness of an ellipse, shown and dragged: the roundness by
// the two handles on the short axis, the angle anywhere else.
class TShapeEditor : public TControl {
 public:
  void Draw(const LongRect& area) override;
  void MakeMouseCommand(LongPoint point, void* event, int32_t extra) override;
  void TrackStep(int phase, LongPoint& anchor, LongPoint& previous, LongPoint& current, bool moved) override;

  // An angle outside -180..180 is brought into -179..180 by whole turns.
  void SetAngle(int16_t angle, bool redraw);
  void SetRoundness(int16_t roundness, bool redraw);
  int16_t Angle() const { return angle_; }
  int16_t Roundness() const { return roundness_; }

  // The geometry for an extent of a size (outline points and handles in
  // pixels from the centre, vertical upward).
  struct Geometry {
    std::array<LongPoint, 36> outline{};
    std::array<LongPoint, 2> handles{};
  };
  static Geometry Compute(int32_t radius, int16_t angle, int16_t roundness);
  // Whether a press (from the centre, vertical upward) is on a handle.
  static bool OnHandle(const Geometry& geometry, LongPoint offset);
  // The values a drag to an offset gives.
  static int16_t RoundnessAt(LongPoint offset, int16_t angle, int32_t radius, bool shift);
  static int16_t AngleAt(LongPoint offset, bool shift);

 private:
  LongPoint Centre() const;
  int32_t Radius() const;
  LongPoint OffsetOf(LongPoint local) const;
  void Notify(int32_t event) { HandleEvent(event, this, nullptr); }

  int16_t angle_ = 0;
  int16_t roundness_ = 100;
  bool roundnessDrag_ = false;
  bool previewPending_ = false;
  uint32_t lastNotice_ = 0;
};

// The brush being edited, drawn as its thumbnail.
class TBrushPreview : public TBufferedSubView {
 public:
  void Draw(const LongRect& area) override;
  void SetBrush(TBrush* brush) { brush_ = brush; }

 private:
  TBrush* brush_ = nullptr;
};

class TComputedOptionsDialog : public TTGDialog {
 public:
  ~TComputedOptionsDialog() override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  bool DoIdle(int phase) override;

  // Edits a copy of the brush.
  void Load(const TComputedBrush& brush);
  // The dialog's numbers into a brush (spacing negated without 'intr').
  void Store(TComputedBrush& brush);
  void UpdatePreview(bool redraw);
  int16_t PreviewScale() const { return scale_; }
  TComputedBrush* Edited() const { return edited_.get(); }

 private:
  void FindItems();

  std::unique_ptr<TComputedBrush> edited_;
  TShapeEditor* shape_ = nullptr;
  TFixedPoint* angle_ = nullptr;
  TFixedPoint* roundness_ = nullptr;
  TEditSlider* diameter_ = nullptr;
  TEditSlider* hardness_ = nullptr;
  TEditSlider* spacing_ = nullptr;
  TCheckBox* spaced_ = nullptr;
  TBrushPreview* preview_ = nullptr;
  TStaticText* scaleText_ = nullptr;
  int16_t scale_ = 1;
  int16_t cell_ = 0;
  bool changed_ = false;
};

class TSampledOptionsDialog : public TTGDialog {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void Load(int16_t spacing, bool small, bool antiAliased);
  // Spacing (negative while 'spcb' is off) and anti-aliasing.
  void Store(int16_t& spacing, bool& antiAliased);

 private:
  void ShowSpacing(bool on, bool redraw);
  int16_t remembered_ = 25;
};

TDialogPosition& ComputedOptionsPosition();
TDialogPosition& SampledOptionsPosition();

void RegisterBrushOptionsDialogs();
