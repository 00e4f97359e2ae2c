#pragma once
// The marquee and lasso tools: a drag (or, for the lasso, a series of
// clicks) in an image view becomes a mask source that replaces, adds to,
// subtracts from or intersects the selection through one undoable change.
#include <cstdint>

#include "imagedata/commands/MaskSource.h"
#include "tools/MarqueeTracker.h"
#include "editing/SelectionCommands.h"
#include "editing/SelectionShapes.h"
#include "editing/Tool.h"

inline constexpr CommandNumber kMarqueeChangeCommand = 5018;
inline constexpr CommandNumber kLassoChangeCommand = 5019;

// 0 or more: the combine mode every selection tool uses whatever keys are
// down; negative (the start): the keys decide. The guided activities set it.
int32_t ForcedCombineMode();
void SetForcedCombineMode(int32_t mode);
// The lasso draws polygons click by click.
uint8_t GuidedPolygonLasso();
void SetGuidedPolygonLasso(uint8_t on);

// The combine mode of a press: 16-bit documents are refused first.
int32_t GetSelectionCombineMode(const EventRecord& event, TRasterView* view);
// Posts the undoable change of the selection for a mask source: the
// floating selection is trimmed when it holds the view's targets and the
// mode subtracts or intersects. The caller keeps its own reference.
void ApplySelectionChange(CommandNumber number, TRasterView* view, int32_t combineMode, const MaskSourceRef& source,
                          bool dropCutPart);

class TRectSelectCommand final : public TSelectionCommand {};
// A single block of 255 over the rectangle met with the document (none when
// that is empty).
TRectSelectCommand* NewRectSelectCommand(CommandNumber number, TView* view, const LongRect& rect);

class TMarqueeTool final : public TTool {
 public:
  TMarqueeTool();
  void MouseDown(TRasterView* view, const EventRecord* event, void* data) override;
  void ReadSettings(TStreamReader* reader) override;
  void WriteSettings(TStreamWriter& writer) override;
  void Reset(bool refresh) override;

  enum : int16_t { kRectangle = 1, kEllipse = 2, kSingleRow = 3, kSingleColumn = 4 };
  MarqueeSettings settings;
  int16_t feather = 0;  // pixels
  int16_t shape = kRectangle;
  uint8_t antiAlias = 1;
  // Ellipse and rectangle change places (the icon follows).
  void ToggleShape();
  void SetShape(int16_t value);
  // Another shape, shown at once by the button and the options.
  void ChooseShape(int16_t value);
};

class TLassoTool final : public TTool {
 public:
  TLassoTool();
  void MouseDown(TRasterView* view, const EventRecord* event, void* data) override;
  void ReadSettings(TStreamReader* reader) override;
  void WriteSettings(TStreamWriter& writer) override;
  void Reset(bool refresh) override;

  int16_t feather = 0;
  uint8_t antiAlias = 1;
};

// The lasso the type tool lends while Ctrl is held: no anti-alias, no
// feather, and a trimmed float drops its cut part onto the image.
class TTypeLassoTool final : public TTool {
 public:
  TTypeLassoTool();
  void MouseDown(TRasterView* view, const EventRecord* event, void* data) override;
};

TMarqueeTool* GetMarqueeTool();
// 1: the type lasso.
TTool* GetLassoTool(bool typeLasso);
void ToggleMarqueeShape();

class TRectMarqueeTracker final : public TMarqueeFrameTracker {
 public:
  void Init(TRasterView* view, const EventRecord& event, const MarqueeSettings& settings, int32_t combineMode,
            Fixed featherRadius);
  TMouseTracker* TrackBegin(MouseSample& s) override;
  TMouseTracker* TrackMove(MouseSample& a, MouseSample& p, MouseSample& s, bool moved) override;
  TMouseTracker* TrackRelease(MouseSample& a, MouseSample& p) override;

 private:
  int32_t combineMode_ = 0;
  Fixed featherRadius_ = 0;
};

class TEllipseMarqueeTracker final : public TMarqueeTracker {
 public:
  void Init(TRasterView* view, const EventRecord& event, const MarqueeSettings& settings, int32_t combineMode,
            bool antiAlias, Fixed featherRadius);
  TMouseTracker* TrackBegin(MouseSample& s) override;
  TMouseTracker* TrackMove(MouseSample& a, MouseSample& p, MouseSample& s, bool moved) override;
  TMouseTracker* TrackRelease(MouseSample& a, MouseSample& p) override;
  // The oval inscribed in the band, inverted.
  void DrawFeedbackRect(const LongRect& rect) override;

 private:
  int32_t combineMode_ = 0;
  uint8_t antiAlias_ = 1;
  Fixed featherRadius_ = 0;
};

class TLassoTracker final : public TMouseTracker {
 public:
  static constexpr int16_t kBufferPoints = 300;

  TLassoTracker();
  ~TLassoTracker() override;
  void Free() override;
  TMouseTracker* TrackBegin(MouseSample& s) override;
  TMouseTracker* TrackMove(MouseSample& a, MouseSample& p, MouseSample& s, bool moved) override;
  TMouseTracker* TrackRelease(MouseSample& a, MouseSample& p) override;
  TMouseTracker* TrackHover(MouseSample& a, MouseSample& p, MouseSample& s, bool moved) override;
  void TrackCancel(MouseSample& a, MouseSample& p) override;
  void BeginFeedback(MouseSample& a) override;
  void ShowFeedback(MouseSample& a, MouseSample& s) override;
  void UpdateFeedback(MouseSample& a, MouseSample& p, MouseSample& s) override;
  void IdleFeedback(MouseSample& a, MouseSample& s) override;
  void EndFeedback() override;

  void Start(TRasterView* view, const EventRecord& event, int32_t combineMode, Fixed featherRadius, bool antiAlias,
             bool typeLasso);
  const PointListShapeRef& Shape() const { return shape_; }

 private:
  void Append(const MouseSample& s);
  void Flush(bool force);
  void MoveLastPoint(LongPoint point);
  void FinishByFolding();
  void Finish();

  PointListShapeRef shape_;
  LongPoint buffer_[kBufferPoints];
  int16_t pointCount_ = 0;
  int32_t combineMode_ = 0;
  Fixed featherRadius_ = 0;
  uint8_t antiAlias_ = 1;
  uint8_t typeLasso_ = 0;
  uint8_t feedbackShown_ = 0;
};

// Starts a lasso in the view and posts it.
void StartLassoTracking(TRasterView* view, const EventRecord& event, Fixed featherRadius, bool antiAlias,
                        bool typeLasso);

// Makes the tools and enters them among the tools the rules choose.
void InstallSelectionTools();
