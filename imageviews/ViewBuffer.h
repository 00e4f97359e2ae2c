#pragma once
// Views drawn through an offscreen copy, so that the screen never shows them
// half drawn. TViewBuffer is the 'buff' adorner that does it: it draws its
// view into an offscreen port and copies the result to the window.
// TBufferedView and TBufferedSubView are view bases that draw only through
// such an adorner (a 1-bit buffer, or one of the screen's depth).
#include <cstdint>

#include "framework/views/Adorner.h"
#include "framework/views/View.h"
#include "toolbox/ShortRect.h"

struct ColorTable;
struct DrawingPort;

constexpr FourCharCode kViewBufferAdornerKey = FourCC("buff");
constexpr int8_t kViewBufferPriority = 64;
// Drawings of at most this size at depth 1 share one port made at start-up.
constexpr int16_t kSharedBufferSide = 288;

class TViewBuffer : public TAdorner {
 public:
  TViewBuffer() = default;
  ~TViewBuffer() override;

  // depth 0: the depth of the screen under the view. keepLimit: the bytes up
  // to which a port is kept between drawings (negative: always kept). owner:
  // the view drawn, or none for the view the adorner is attached to.
  void Init(int16_t depth, int32_t keepLimit, TView* owner);
  void FreePort();
  void Draw(TView* view, const LongRect& viewRect) override;
  // Draws the view for a rectangle of window coordinates through a port of
  // the depth and (up to 8 bits) colour table; directly when none can be had.
  void DrawBuffered(TView* view, const ShortRect& rect, ColorTable* table, int16_t depth);

  DrawingPort* Port() const { return port_; }
  const ShortRect& Area() const { return area_; }
  int16_t Depth() const { return depth_; }
  int32_t KeepLimit() const { return keepLimit_; }

 private:
  void EnsurePort(TView* view, int16_t depth, ColorTable* table);

  bool temporary_ = false;
  int16_t depth_ = 0;
  int32_t keepLimit_ = -1;
  DrawingPort* port_ = nullptr;
  ShortRect area_;
  TView* owner_ = nullptr;
  ColorTable* colorTable_ = nullptr;
};

class TBufferedView : public TView {
 public:
  TBufferedView() = default;

  // Puts a 'buff' adorner in the place of the shared drawing adorner.
  void AttachBuffer();

  int16_t BufferDepth() const { return bufferDepth_; }
  int32_t KeepLimit() const { return keepLimit_; }
  // The depth and colour table the buffer draws with just now.
  int16_t DrawingDepth() const { return drawingDepth_; }
  ColorTable* DrawingColorTable() const { return drawingTable_; }
  void SetDrawingState(int16_t depth, ColorTable* table) {
    drawingDepth_ = depth;
    drawingTable_ = table;
  }

 protected:
  int16_t bufferDepth_ = 1;
  int32_t keepLimit_ = 8192;

 private:
  int16_t drawingDepth_ = 0;
  ColorTable* drawingTable_ = nullptr;
};

class TBufferedSubView : public TBufferedView {
 public:
  TBufferedSubView() { bufferDepth_ = 0; }
};

// Frees the ports of the 'buff' adorners of a view and of all its subviews.
void ReleaseViewBuffers(TView* view);
// Whether a view is being drawn into an offscreen buffer just now.
bool DrawingOffscreen();
// The port shared by small 1-bit drawings; none before start-up or when it
// could not be made.
DrawingPort* SharedBufferPort();

// Registers the shared port's start and end, and lets the engine's buffered
// controls make their buffers. Called once at program start.
void InstallViewBuffers();
