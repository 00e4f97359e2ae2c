#pragma once
// A painter: the per-stroke object that knows what one tool does to pixels:
// which values it paints, how a dab's mask enters the stroke's coverage, how
// the dab changes the channels, and which source pixels it needs. The
// stroke tracker drives it; the stroke applier gives it tiles to work on.
#include <cstdint>

#include "framework/objects/RootObject.h"
#include "imagedata/BlendMode.h"
#include "imagedata/ChannelMasks.h"
#include "imagedata/ChannelPlanes.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/LongRect.h"

class TImageDocument;
class TPaintModeTool;
class TRasterView;
class TStrokeApplier;
struct MouseSample;

// The command number of a painter that no factory has set up yet.
constexpr int16_t kUnsetPainterCommand = 121;

// What a factory hands every painter.
struct PainterSetup {
  int16_t command = kUnsetPainterCommand;
  MessageNumber message = 0;
  TRasterView* view = nullptr;
  TPaintModeTool* tool = nullptr;
  bool pressureStroke = false;
};

class TPainter : public TBaseObject {
 public:
  TPainter() = default;
  // Takes the view's document and target channels.
  virtual void Initialize(const PainterSetup& setup);

  virtual bool UsesStrokeBuffer();
  virtual BlendMode GetBlendMode();
  virtual bool NeedsMaskPlane();
  virtual bool NeedsSourceCopy();
  virtual bool PaintsTransparency() { return false; }
  // The stroke's opacity: the tool's effective opacity (255 for strength
  // tools, whose strength is in each dab).
  virtual uint8_t GetOpacity();
  // The tool's second option flag where the mode allows it: the coverage
  // runs through the edge curve before it is blended.
  virtual bool UsesEdgeCurve();
  // The uniform value a buffered stroke paints the channel with.
  virtual uint8_t BufferValue(int16_t channel) { return PaintValueOf(channel); }
  // A plane per channel of the mask over the area at the document depth;
  // the source area plane is left for painters that supply one.
  virtual void MakeSourcePlanes(ChannelPlanes& planes, PlaneRef& sourceArea, const LongRect& area,
                                ChannelMaskBits mask);
  virtual void FillSourcePlanes(ChannelPlanes& planes);
  virtual bool IsStrengthTool();
  virtual uint8_t GetBaseStrength();
  virtual bool HasSpacing() { return true; }
  virtual int32_t GetSpacing32() { return 32; }
  virtual void StrokeStartHook(const MouseSample&) {}
  virtual void PrepareStroke() {}
  virtual int32_t UndoFlushArea() { return 0; }
  virtual int32_t DisplayFlushArea() { return 0; }
  virtual void GetPaintBounds(LongRect&) {}
  virtual void CopySourceRect(const ChannelPlanes& from, const ChannelPlanes& to, const LongRect& rect);
  virtual bool UsesMergedSource() { return true; }
  virtual void ReadSourceTile(const ChannelPlanes&, const LongRect&, const LongRect&) {}
  // `piece` lies in one tile of the plane (of every plane of the array).
  virtual void LayDabInMask(const PlaneRef&, const LongRect&) {}
  virtual void LayDabInChannels(const ChannelPlanes&, const LongRect&) {}
  // Points in 1/32 pixel; pressure 0..255.
  virtual void BeginAt(LongPoint, uint8_t, bool) {}
  virtual void LineTo(LongPoint, uint8_t) {}
  virtual void EndHook() {}

  // The value a channel is painted with: dodge and saturate modes 255, burn
  // modes 0, clear the channel's base value, else the foreground colour (the
  // background colour when the stroke uses it).
  uint8_t PaintValueOf(int16_t channel);

  int16_t Command() const { return command_; }
  MessageNumber Message() const { return message_; }
  TRasterView* View() const { return view_; }
  TImageDocument* Document() const { return document_; }
  ChannelMaskBits TargetMask() const { return target_; }
  TPaintModeTool* Tool() const { return tool_; }
  bool PressureStroke() const { return pressureStroke_; }
  TStrokeApplier* Applier() const { return applier_; }
  void SetApplier(TStrokeApplier* applier) { applier_ = applier; }
  bool UseBackground() const { return useBackground_; }
  void SetUseBackground(bool on) { useBackground_ = on; }

 protected:
  // The tool's fade-out and stylus options (none for a tool without a brush).
  int16_t ToolFadeout();
  bool ToolStylus(int index);
  bool StylusColour() { return pressureStroke_ && ToolStylus(1); }
  bool StylusOpacity() { return pressureStroke_ && ToolStylus(2); }

 private:
  int16_t command_ = kUnsetPainterCommand;
  MessageNumber message_ = 0;
  TRasterView* view_ = nullptr;
  TImageDocument* document_ = nullptr;
  ChannelMaskBits target_ = 0;
  TPaintModeTool* tool_ = nullptr;
  bool pressureStroke_ = false;
  TStrokeApplier* applier_ = nullptr;
  bool useBackground_ = false;
};

// Tool kinds: what the tool's percentage is.
constexpr int16_t kOpacityToolKind = 22;
constexpr int16_t kStrengthToolKind = 21;
constexpr int16_t kStrengthToolKindAlt = 86;

