#pragma once
// Whole-document size changes: the command builds a complete new layered
// image of the new size, produces each of its planes from the old image's
// plane in the same place through TransformPlane, and exchanges the two
// images; undo and redo exchange them again, so the old image is kept whole
// until the command is committed or freed. Image Size resamples every plane
// and exchanges the resolution; Canvas Size places the old image in a
// larger or smaller canvas at an anchor and fills the new area.
#include <cstdint>

#include "imagedata/TiledPlane.h"
#include "imagedata/commands/ImageCommand.h"
#include "imagedata/document/LayeredImage.h"
#include "toolbox/LongRect.h"

inline constexpr CommandNumber kImageSizeCommand = 1030;
inline constexpr CommandNumber kCanvasSizeCommand = 1031;
// The channel index TransformPlane is given for a layer's transparency.
inline constexpr int16_t kTransformTransparencyIndex = 25;

// The command number of a resize: the running guided activity's own, 1030
// (Photo Size) while there is none.
CommandNumber ActivityResizeCommandNumber();

class TGeometryCommand : public TImageCommand {
 public:
  ~TGeometryCommand() override;

  void Initialize(CommandNumber number, TImageDocument* document, const LongRect& area, bool defringe,
                  bool savedCopies, bool force);
  void InitForView(CommandNumber number, TView* view, const LongRect& area, bool defringe, bool savedCopies,
                   bool force);

  const LongRect& Area() const { return area_; }
  // The image the command holds (the new one before the first exchange).
  TLayeredImage* HeldImage() const { return image_.Get(); }

 protected:
  void Prepare() override;
  void DoImage() override;
  void UndoImage() override { SwapImage(); }
  void RedoImage() override { UndoImage(); }
  virtual void SwapImage();
  // Produces the destination plane from the source plane. The layer is -1
  // for the document's own channels; the channel is the layer-mask slot for
  // a layer mask and 25 for a layer's transparency.
  virtual void TransformPlane(const PlaneRef& source, const PlaneRef& destination, int16_t layer, int16_t channel);

 private:
  void ProduceLayers(TLayeredImage& from, TLayeredImage& to, int32_t& step, int32_t steps);

  LongRect area_;
  bool defringe_ = false;
  bool savedCopies_ = false;
  bool force_ = false;
  LayeredImageRef image_;
};

// The request of Image Size: pixels, the 16.16 resolution (pixels per inch)
// and the unit the document shows it in (1 inches, 2 centimetres); the
// resolution and its unit are exchanged with the document's on do and undo.
struct ImageSizeRequest {
  int16_t width = 0;
  int16_t height = 0;
  int32_t resolution = 0;
  int16_t resolutionUnit = 1;
};

class TResizeImageCommand : public TGeometryCommand {
 public:
  void Initialize(TImageDocument* document, const ImageSizeRequest& request);

 protected:
  void SwapImage() override;
  void TransformPlane(const PlaneRef& source, const PlaneRef& destination, int16_t layer, int16_t channel) override;

 private:
  ImageSizeRequest request_;
};

// The request of Canvas Size: the new pixels and the anchors (1 top or
// left, 2 centre, any other bottom or right).
struct CanvasSizeRequest {
  int16_t width = 0;
  int16_t height = 0;
  int16_t verticalAnchor = 2;
  int16_t horizontalAnchor = 2;
};

class TCanvasSizeCommand : public TGeometryCommand {
 public:
  void Initialize(TView* view, const CanvasSizeRequest& request);
  // Where the old image's top-left lands in the new canvas.
  LongPoint Offset() const { return offset_; }

 protected:
  void TransformPlane(const PlaneRef& source, const PlaneRef& destination, int16_t layer, int16_t channel) override;

 private:
  LongPoint offset_;
};

// The value new canvas area of a plane takes.
uint8_t CanvasFillValue(const TGeometryCommand& command, int16_t layer, int16_t channel);

TResizeImageCommand* NewResizeImageCommand(TImageDocument* document, const ImageSizeRequest& request);
TCanvasSizeCommand* NewCanvasSizeCommand(TView* view, const CanvasSizeRequest& request);
