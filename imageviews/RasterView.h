#pragma once
// The image view: one document's pixels at a signed zoom factor (n >= 1: n
// screen pixels per image pixel; n <= -2: one screen pixel per -n image
// pixels). It holds which channels edits act on and which are shown, maps
// view and image coordinates, decides how the shown channels become screen
// pixels, and draws incrementally: invalidation only grows its dirty region,
// which the idle pass draws tile piece by tile piece.
//
// View coordinates are screen pixels whose origin is the image's top-left.
#include <array>
#include <cstdint>
#include <memory>

#include "framework/views/View.h"
#include "imagedata/ChannelMasks.h"
#include "imagedata/TiledPlane.h"
#include "toolbox/LongRect.h"
#include "imageviews/Shape.h"

struct ColorTable;

class TColorValue;
class TImageDocument;
class TImageWindow;
class TLayeredImage;
struct ImageProxy;
struct EventRecord;
class TOffsetRegion;
class TOutlineCachePair;
class ChannelPlanes;
struct PortPixelRecord;
struct PortRegion;

constexpr FourCharCode kRasterViewClassID = FourCC("tgiv");
constexpr int16_t kNoAlphaChannel = -4;
constexpr int16_t kMaxZoom = 16;
constexpr int16_t kMinZoom = -16;

class TRasterView : public TView {
 public:
  TRasterView();
  ~TRasterView() override;

  FourCharCode GetClassID() const override { return kRasterViewClassID; }
  // Attaches the document (once, right after construction): fitted zoom,
  // the view's frame, registration with the document, channels, display.
  // A failure frees the view and passes on.
  void SetDocument(TImageDocument* document);
  TImageDocument* Document() const { return document_; }
  TImageWindow* ImageWindow() const { return window_; }
  void SetImageWindow(TImageWindow* window) { window_ = window; }

  // ---- Channels ----
  ChannelMaskBits TargetMask() const { return target_; }
  ChannelMaskBits VisibleMask() const { return visible_; }
  int16_t AlphaDisplayChannel() const { return alphaChannel_; }
  ChannelMaskBits GetShownChannels() const;
  void SetTargetChannels(ChannelMaskBits mask);
  void SetShownChannels(ChannelMaskBits mask, bool redraw);
  void SetChannels(ChannelMaskBits target, ChannelMaskBits visible, int16_t alphaChannel, bool redraw, bool notify);
  void ResetChannels();
  void ShowMaskChannel(bool redraw);
  void NormalizeChannelMasks(ChannelMaskBits& target, ChannelMaskBits& visible, int16_t& alphaChannel) const;
  void RevalidateChannels();
  void ChannelInserted(int16_t index);
  void ChannelDeleted(int16_t index);
  bool IsChannelTargeted(int16_t channel) const { return ChannelInMask(channel, target_); }
  bool IsChannelShown(int16_t channel) const { return ChannelInMask(channel, GetShownChannels()); }
  bool HasSingleTarget() const { return CountBits(target_) == 1; }
  bool TargetsComposite() const;
  bool ShowsAnyOf(ChannelMaskBits mask) const;

  // ---- Zoom ----
  int16_t Zoom() const { return zoom_; }
  virtual int16_t GetMinZoom() const { return kMinZoom; }
  int16_t GetMaxZoom() const { return kMaxZoom; }
  void SetZoom(int16_t factor, bool force);
  // Fitted to the free document area of the screen (the remembered one).
  virtual int16_t FitZoom();
  // The image's (height, width) scaled to the view, rounded up.
  LongPoint GetImageExtent() const;
  void RelayoutAfterZoom(bool fitWindow);
  bool WindowAtIdealSize() const;
  bool WindowWasFitted() const { return windowWasFitted_; }
  void SetWindowWasFitted(bool on) { windowWasFitted_ = on; }

  // ---- Coordinates ----
  LongPoint ViewToImagePoint(LongPoint p) const;
  LongRect ViewToImageRect(const LongRect& r) const;
  LongPoint ImageToViewPoint(LongPoint p) const;
  LongRect ImageToViewRect(const LongRect& r) const;
  // A view point in 1/32 image pixel, and back to the nearest view pixel.
  LongPoint ViewToImageSubpixel(LongPoint p) const;
  LongPoint ImageSubpixelToView(LongPoint p) const;
  LongPoint GetVisibleCenter();
  void CenterOnViewPoint(LongPoint p);

  // ---- Fill values ----
  uint8_t BackgroundFillValue(int16_t channel) const;
  uint8_t ForegroundFillValue(int16_t channel) const;
  uint8_t BaseFillValue(int16_t channel) const;

  // ---- Display (the set-up is shared by all views; see the drawing file) ----
  bool PrepareDisplay(bool force, bool redraw);
  void UpdateDisplay(bool force);
  bool DisplayValid() const { return displayValid_; }
  int16_t ScreenDepth() const { return screenDepth_; }
  void GetDisplayPlanes(TLayeredImage* image, ChannelPlanes& planes, PlaneRef& layerMask, bool& maskFlag,
                        const LongRect& rect);

  // ---- Drawing ----
  // `origin` turns port coordinates into view coordinates (view = port +
  // origin); the record is the destination's pixels.
  void DrawImageRect(const LongRect& imageRect, PortPixelRecord* port, LongPoint origin);
  void DrawRectSplit(const LongRect& viewRect, PortPixelRecord* port, LongPoint origin);
  void RenderImageRect(const LongRect& viewRect, PortPixelRecord* port, LongPoint origin);
  // The same at a zoom factor of its own (a minimised window's thumbnail);
  // the view's zoom is as it was afterwards, however the rendering ends.
  void RenderImageRectAtZoom(const LongRect& viewRect, PortPixelRecord* port, LongPoint origin, int16_t zoom);
  void RenderUpdateRegion(const LongRect& viewRect);
  void RenderRect(const ShortRect& portRect);
  void DrawRegionNow(TOffsetRegion& region);
  void EraseViewRect(const LongRect& viewRect);
  void AddDirtyRect(const LongRect& viewRect);
  void InvalidateImageRect(const LongRect& imageRect);
  void InvalidateImage();
  void NextDirtyTilePiece(TOffsetRegion& region, PortRegion* piece) const;
  bool DrawDirtyPiece(const ShortRect& portRect);
  TOffsetRegion* DirtyRegion() const { return dirty_; }
  // Until the view has once been drawn whole at idle, its drawing goes
  // before the idle pass's background work, for at most a second from its
  // first step. A drawing that cannot go on (a piece interrupted, a
  // failure) ends the wait as well.
  bool DrawnOnce() const { return drawnOnce_; }
  void SetDrawnOnce() { drawnOnce_ = true; }
  bool FirstDrawingMayGoOn(uint32_t now);
  // Hooks around the drawing of an image rectangle.
  virtual void BeforeDrawImage(const LongRect&) {}
  virtual void AfterDrawImage(const LongRect&) {}

  // ---- Flags ----
  bool MayBecomeActive() const { return mayBecomeActive_; }
  void SetMayBecomeActive(bool on) { mayBecomeActive_ = on; }
  bool ShowsTargetsOnly() const { return showsTargetsOnly_; }
  void SetShowsTargetsOnly(bool on) { showsTargetsOnly_ = on; }
  bool EdgesHidden() const { return edgesHidden_; }
  // The window-menu command of the item that lists this view's window.
  int32_t WindowMenuCommand() const { return windowMenuCommand_; }
  void SetWindowMenuCommand(int32_t command) { windowMenuCommand_ = command; }

  // ---- View operations ----
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  // Menus: the feature units get the view's menu state for set-up (oldest
  // first) and for commands (newest first, until one takes it).
  void DoSetupMenus() override;
  int32_t DoMenuCommand(CommandNumber command) override;
  // A new factor with the image point at the visible centre kept there.
  void ZoomKeepingCenter(int16_t factor);
  void Redraw(int16_t kind) override;
  void AdjustAndRedrawTree() override;
  void FitFrameToSizing() override;
  void FrameFromSizing(LongRect& rect) const override;
  void Draw(const LongRect& rect) override;
  // Keys: Backspace deletes or fills; the feature units are asked first.
  bool HandleKeyDown(const EventRecord& event);
  bool HandleCommandKey(const EventRecord& event);
  // A press goes to the tool in use; the cursor over the view is the tool's.
  void MakeMouseCommand(LongPoint point, void* event, int32_t extra) override;
  void TrackCursorAt(LongPoint point, PortRegion* region) override;
  void ApplyCursor(LongPoint point, PortRegion* region) override;
  // Committing the view's command commits every other one too.
  void CommitLastCommand() override;
  void RefreshRulers();
  void SetScreenMode(int32_t mode);

  // The view's own operations.
  virtual void UpdateTitle();
  // Bits per pixel of the screen the view's window draws on.
  virtual int16_t GetDeviceDepth() const;
  // The animated outline of the selection, drawn fully or advanced one
  // phase: only for the active view with its edges shown, while the program
  // is in front and nothing is left to draw.
  virtual void DrawSelectionOutline(bool advance);

  // ---- Colours ----
  // A paint colour adapted in place to what the targets can show (space -1:
  // the colour's own).
  void AdjustColorForTarget(TColorValue& colour, int16_t space) const;
  // The average colour of the targets around a view point (radius 0: the
  // pixel under it); false outside the image. usedPreview says whether an
  // open preview dialog computed it.
  bool SampleColorAtPoint(LongPoint viewPoint, TColorValue& colour, int16_t radius, bool* usedPreview = nullptr);
  // The same with the average opacity (-1 without transparency).
  bool SampleColorAndOpacity(LongPoint viewPoint, TColorValue& colour, int16_t& opacity, int16_t radius);

  // ---- Selection outline (see SelectionOutline.cpp) ----
  void DrawOutlinePhase(bool advance);
  // Advances the phase when its tick has come (every 6 ticks, 8 phases).
  void BlinkMarquee();
  // Takes the outline off by redrawing the image under it, now or at idle,
  // over the rectangle of the image changed (none: all of it).
  void DrawSelectionEdges(bool now, const LongRect* changedImageRect);
  // Shows or hides the outline; answers whether it was shown before.
  bool ShowSelectionEdges(bool show, bool now);
  // The outlined selection's bounds in the view; true when its edges need
  // the mask (it is not empty and not one block of 255).
  bool GetOutlineBounds(LongRect& rect);
  // A tool's feedback shape shown as an outline (none takes it away).
  void SetFeedbackMask(const ShapeRef& shape);
  void ReleaseOutlineCaches();
  TOutlineCachePair* OutlineCaches() const { return caches_.get(); }
  int16_t OutlinePhase() const { return outlinePhase_; }
  bool OutlinePending() const { return outlinePending_; }

 protected:
  void DrawImage(TLayeredImage* image, int16_t zoom, const LongRect& imageRect, PortPixelRecord* port,
                 LongPoint origin);
  // The proxy's tile pieces inside the image rectangle at the proxy's zoom,
  // and the bands it leaves uncovered from the full image.
  void DrawFromProxy(const ImageProxy& proxy, const LongRect& imageRect, PortPixelRecord* port, LongPoint origin);

 private:
  void SetDisplayColorTable(ColorTable* table, bool owned);
  // The colours of the display state's pixels, made when the set-up is forced.
  void MakeDisplayColorTable(int32_t state, int16_t primary);
  // Whether the shown channel is drawn through its own colours mapped into a
  // palette, and (when `build`) those colours and the map from samples to
  // them made anew. The answer keeps the view's earlier map otherwise.
  bool MapToOwnPalette(bool wanted, bool build, const uint8_t (&colours)[768], int16_t depth);
  // Gives the window's port the palette the display state draws with
  // (palette screens only); a palette of other colours first erases what
  // the view shows when `redraw` is set.
  void InstallWindowPalette(int32_t state, int16_t depth, bool redraw);

  int16_t zoom_ = 1;
  TImageDocument* document_ = nullptr;
  TImageWindow* window_ = nullptr;
  TOffsetRegion* dirty_ = nullptr;
  bool drawnOnce_ = false;
  bool firstDrawingStarted_ = false;
  uint32_t firstDrawingStart_ = 0;
  int16_t screenDepth_ = 0;
  bool screenMonochrome_ = true;
  bool displayValid_ = false;
  // The colours of the pixels drawn on screens of 8 bits or fewer (none on
  // deeper screens); shared standard tables are not owned.
  ColorTable* displayColorTable_ = nullptr;
  bool ownsDisplayColorTable_ = false;
  bool windowPalettePending_ = false;
  // The shown channel's samples mapped to entries of the display colour
  // table (palette-mapped display).
  bool paletteMapped_ = false;
  std::array<uint8_t, 256> indexMap_{};
  // The colours of the palette last installed for the window (0: none yet),
  // and whether one is installed now.
  uint32_t paletteSeed_ = 0;
  bool hasWindowPalette_ = false;
  bool edgesHidden_ = false;
  // The outline's animation phase (0 to 7), the tick of its next advance,
  // and a full drawing owed after a long operation handled events.
  int16_t outlinePhase_ = 0;
  uint32_t nextOutlineTick_ = 0;
  bool outlinePending_ = false;
  std::unique_ptr<TOutlineCachePair> caches_;
  bool mayBecomeActive_ = true;
  bool windowWasFitted_ = false;
  bool showsTargetsOnly_ = false;
  bool usesShared8BitPalette_ = false;
  ChannelMaskBits target_ = 0;
  ChannelMaskBits visible_ = 0;
  int16_t alphaChannel_ = kNoAlphaChannel;
  int32_t windowMenuCommand_ = 0;
};

// True when the view exists and is an image view.
bool IsRasterView(const TView* view);
// The image view that tools, menus and palettes act on (null).
TRasterView* ActiveImageView();
void SetActiveImageView(TRasterView* view);
