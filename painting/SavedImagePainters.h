#pragma once
// Erase to saved: painters whose source is the document's saved version,
// read back from its file before the first such stroke and kept with the
// document; the saved pixels reach the image through the applier's
// compositing in the revert mode under the stroke's coverage.
#include "painting/BlockEraserPainter.h"
#include "painting/StrokePainter.h"

class TImageDocument;
class TRasterView;

constexpr ErrorCode kNeverSavedError = ErrorCode(40306);
constexpr ErrorCode kSavedFileUnreadableError = ErrorCode(40316);
constexpr ErrorCode kSavedModeDiffersError = ErrorCode(40296);
constexpr ErrorCode kSavedSizeDiffersError = ErrorCode(40286);
constexpr ErrorCode kSavedLayersDifferError = ErrorCode(39776);
constexpr ErrorCode kSavedChannelMissingError = ErrorCode(40276);

// Loads the saved image when the document holds none (strict: also refuse
// a file that the document says cannot be read back) and checks that it
// matches the view's target; answers whether it was loaded just now.
bool ReloadSavedImage(TRasterView* view, bool strict);
// Whether the document holds a saved image or was saved to a file.
bool SavedVersionAvailable(const TImageDocument& document);
// A document read from the saved file must have the document's mode and size.
void CheckSavedImageMatches(const TImageDocument& document, ImageMode savedMode, const LongRect& savedBounds);
// The saved image's layers and channels must answer the view's target.
void CheckSavedImageTarget(TRasterView* view);

// The source planes of a saved-image painter.
class SavedImageSource {
 public:
  void Make(TPainter& painter, ChannelPlanes& planes, const LongRect& area, ChannelMaskBits mask);
  void Fill(TPainter& painter, ChannelPlanes& planes);

 private:
  ChannelMaskBits made_ = 0;  // planes the saved image lacks
};

class TSavedImagePainter : public TStrokePainter {
 public:
  bool UsesStrokeBuffer() override { return false; }
  bool NeedsMaskPlane() override { return true; }
  bool NeedsSourceCopy() override { return false; }
  BlendMode GetBlendMode() override;
  void MakeSourcePlanes(ChannelPlanes& planes, PlaneRef& sourceArea, const LongRect& area,
                        ChannelMaskBits mask) override;
  void FillSourcePlanes(ChannelPlanes& planes) override;
  void LayDabInChannels(const ChannelPlanes&, const LongRect&) override {}

 private:
  SavedImageSource source_;
};

class TEraseToSavedPainter : public TSavedImagePainter {};

class TBlockEraseToSavedPainter : public TBlockEraserPainter {
 public:
  BlendMode GetBlendMode() override { return kBlendRevert; }
  void MakeSourcePlanes(ChannelPlanes& planes, PlaneRef& sourceArea, const LongRect& area,
                        ChannelMaskBits mask) override;
  void FillSourcePlanes(ChannelPlanes& planes) override;

 private:
  SavedImageSource source_;
};
