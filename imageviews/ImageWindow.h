#pragma once
// The document image window: an MDI child whose content is an image scroller
// with both scroll bars, a content view that holds the image view and paints
// the grey surround, two rulers in clip scrollers that follow the image along
// their own axis, the ruler-origin box and the document size box. Its
// geometry follows the image: the ideal size, the stagger of new windows,
// size limits and the size box's visibility.
#include <cstdint>
#include <functional>

#include "framework/views/ScrollerLinks.h"
#include "framework/views/Window.h"
#include "toolbox/ShortRect.h"

class TImageDocument;
class TRasterView;
class TRuler;
class TRulerOriginBox;
class TSizeBox;
class TImageScroller;
class TImageWindowContentView;

constexpr FourCharCode kImageWindowClassID = FourCC("tgiw");
constexpr FourCharCode kImageScrollerClassID = FourCC("tgis");
constexpr int16_t kImageWindowTemplate = 1000;
// Room kept for a scroll bar, and the rulers' thickness.
constexpr int32_t kScrollBarRoom = 15;
constexpr int32_t kRulerThickness = 16;
constexpr int16_t kMinimumImageWindowSide = 79;
// Windows narrower than this hide their size box.
constexpr int32_t kSizeBoxMinimumWidth = 193;
constexpr CommandNumber kToggleRulersCommand = 1002;

class TImageWindow : public TWindow {
 public:
  TImageWindow() = default;
  ~TImageWindow() override;

  FourCharCode GetClassID() const override { return kImageWindowClassID; }
  int32_t DoMenuCommand(CommandNumber command) override;
  void DoSetupMenus() override;
  void SetFrame(const LongRect& rect, bool redraw) override;
  void Select() override;

  TRasterView* RasterView() const { return view_; }
  TImageScroller* ImageScroller() const { return scroller_; }
  TImageWindowContentView* ContentView() const { return content_; }
  TSizeBox* SizeBox() const { return sizeBox_; }
  TRulerOriginBox* OriginBox() const { return originBox_; }
  TRuler* HorizontalRuler() const { return horizontalRuler_; }
  TRuler* VerticalRuler() const { return verticalRuler_; }
  bool RulersShown() const { return rulersShown_; }
  int32_t ScreenMode() const { return screenMode_; }
  bool NoSelect() const { return noSelect_; }
  void SetNoSelect(bool on) { noSelect_ = on; }

  // Answers the previous state.
  bool ShowRulers(bool show);
  void SetScreenMode(int32_t mode);
  // The frame took the screen mode: the window keeps it and its surround is
  // drawn in the mode's colour. The frame is not asked again.
  void AdjustToScreenMode(int32_t mode);
  bool SetDropHighlight(bool on);
  // The rulers follow the content view's size and are laid out and drawn
  // again (a new unit, origin or zoom).
  void RefreshRulers();
  // Finds the pointer: the rulers' marks move to it; true when the Info
  // palette wants it, with the point in 1/32 image pixel and whether it is
  // over the image view's window.
  bool LocateMouse(LongPoint& point, bool& overImage);
  // Moves the rulers' marks and, when asked, shows the pointer's position in
  // the Info palette (through the selected tool when there is one).
  void UpdateInfoAtMouse(bool update);
  // The content view re-centres the image and the rulers follow.
  void AdjustContent();
  // The image view's size plus the scroll bars (and rulers), each side at
  // least 79 and at most the free area's extent.
  LongPoint WantedSize() const;
  LongRect IdealFrame() const;
  bool WindowAtIdealSize() const;
  bool FitToIdealSize(bool apply);
  void GetNeededContentSize(ShortPoint& size);
  // Called by the window's frame when it moved: the window's screen is
  // remembered for new image windows.
  void WindowMoved();

 private:
  friend TImageWindow* NewImageWindow(TImageDocument* document, TRasterView* view);
  void PlaceSizeBox(const LongRect& frame, bool redraw);

  bool rulersShown_ = false;
  TRulerOriginBox* originBox_ = nullptr;
  TRuler* verticalRuler_ = nullptr;
  TRuler* horizontalRuler_ = nullptr;
  TSizeBox* sizeBox_ = nullptr;
  TImageScroller* scroller_ = nullptr;
  TImageWindowContentView* content_ = nullptr;
  TFollowScroller* topRulerScroller_ = nullptr;
  TFollowScroller* leftRulerScroller_ = nullptr;
  bool dropHighlight_ = false;
  int32_t screenMode_ = 0;
  bool noSelect_ = false;
  TRasterView* view_ = nullptr;
};

// The content of the image scroller: the image view centred in it, the grey
// surround with a 1-pixel frame around the image.
class TImageWindowContentView : public TView {
 public:
  void Init(TView* scroller, LongPoint size, TImageWindow* window, TRasterView* view);
  void FitFrameToSizing() override;
  void FrameFromSizing(LongRect& rect) const override;
  void SuperviewFrameChanged(const LongRect& oldFrame, const LongRect& newFrame, bool redraw) override;
  void Draw(const LongRect& rect) override;
  // Centres the image view; answers whether it moved.
  bool CentreImageView();
  // The surround was last drawn black (no menu bar) rather than grey.
  bool SurroundDrawnBlack() const { return drawnBlack_; }

 private:
  TImageWindow* window_ = nullptr;
  TRasterView* view_ = nullptr;
  LongRect viewFrame_;
  bool drawnBlack_ = false;
};

class TImageScroller : public TLeadScroller {
 public:
  TImageScroller();
  FourCharCode GetClassID() const override { return kImageScrollerClassID; }
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void Redraw(int16_t kind) override;
  void ScrollBy(LongPoint delta, bool redraw) override;
  void ScrollToPointOnce(LongPoint point, bool redraw);
  // The distance to scroll so that a point stays in view during a drag.
  LongPoint RevealDistance(LongPoint point) const;
  // A drag scrolls by the reveal distance, within the scroll range.
  void AutoScrollDelta(LongPoint point, LongPoint& delta) override;
  int16_t RevealMargin() const { return revealMargin_; }
  void SetRevealMargin(int16_t margin) { revealMargin_ = margin; }
  bool NoErase() const { return noErase_; }

 private:
  bool noErase_ = true;
  int16_t revealMargin_ = 0;
};

class TNoEraseScroller : public TScroller {
 public:
  bool NoErase() const { return noErase_; }

 private:
  bool noErase_ = true;
};

// What the image window asks of the tools about the Info palette: the
// selected tool shows the point (answers false when no tool is selected).
struct ImageWindowInfoHooks {
  std::function<bool(TRasterView* view, LongPoint imagePoint)> selectedToolUpdate;
};
ImageWindowInfoHooks& GetImageWindowInfoHooks();

// Builds and places the window for an image view. A failure frees what was
// built and passes on.
TImageWindow* NewImageWindow(TImageDocument* document, TRasterView* view);
bool IsImageWindow(const TWindow* window);
// The image window whose content lies under a screen point (null).
TImageWindow* ImageWindowAtPoint(ShortPoint screenPoint);
// The free document area less the scroll bar's room, (v, h).
void GetFreeImageArea(LongPoint& size);
void GetRememberedFreeImageArea(LongPoint& size);
// New image windows start again at the free area's corner.
void ResetWindowStagger();
int16_t WindowStaggerCount();
// Whether new image windows show their rulers.
bool RulersDefault();
void SetRulersDefault(bool on);
// Makes the 'wind' preference unit (once).
void InstallImageWindowPrefsUnit();
