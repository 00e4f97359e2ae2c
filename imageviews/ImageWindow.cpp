/*
 * Builds and runs the image window and the views inside it. NewImageWindow creates the window from
 * a template, nests image view in content view in scroller, adds rulers and size box, then
 * staggers the window in the free area. After that, geometry flows from the window: a size or
 * ruler change resizes the scroller, the content view refits and re-centres the image, and the
 * rulers are laid out last. Ruler default, stagger count and remembered screen are shared by all
 * image windows and kept in gPlacement; the scroll state is a separate global that the scrollers
 * change around their scrolling.
 */
#include "imageviews/ImageWindow.h"

#include <algorithm>

#include "appframe/MenuManager.h"
#include "framework/commands/EventRecord.h"
#include "framework/prefs/GeneralPreferences.h"
#include "framework/prefs/PrefsUnit.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "framework/views/Adorner.h"
#include "framework/views/ViewBuilder.h"
#include "framework/views/WindowServices.h"
#include "imagedata/document/ImageDocument.h"
#include "platform/user/Input.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "appframe/ScreenAreas.h"
#include "toolbox/EventPolling.h"
#include "toolbox/Failure.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PortColors.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/StringList.h"
#include "imageviews/DisplaySetup.h"
#include "imageviews/RasterView.h"
#include "imageviews/InfoReadouts.h"
#include "imageviews/Rulers.h"
#include "imageviews/SizeBox.h"
#include "imageviews/ViewServices.h"
#include "imageviews/ZoomArithmetic.h"

namespace {

constexpr int32_t kStaggerStep = 8;
constexpr uint16_t kMenuTextList = 1004;
constexpr PortPattern kSurroundPattern{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
constexpr PortPattern kBlackPattern{0, 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t kShiftKey = kShiftModifier;
constexpr uint8_t kPageUpKey = 11;
constexpr uint8_t kPageDownKey = 12;
// In this mode the content view fills its surround with kBlackPattern. Draw and AdjustToScreenMode
// both compare against it and must agree, or a mode change would leave the old surround standing.
constexpr int16_t kScreenModeNoMenuBar = 2;

// Shared by the image windows, not held per window. The 'wind' preference block carries the rulers
// flag and the remembered screen from run to run; the stagger count is not stored and starts again
// from Init.
struct WindowPlacementState {
  int16_t stagger = 0;
  bool rulersDefault = false;
  // Only the main screen exists: remembered or not.
  bool screenRemembered = false;
};
WindowPlacementState gPlacement;
// Starts at 1. ScrollBy turns a 1 into 0 while it scrolls and afterwards sets 1 or 0 from
// ScrollRedrawFlag; ScrollToPointOnce turns a 1 into 2; an update-now redraw sets it back to 1.
// One value serves every image scroller.
int32_t gScrollState = 1;

RECT FreeArea() {
  RECT free{};
  GetFreeDocumentArea(free);
  return free;
}

// Moved inside the area; the top-left wins when the rectangle is larger.
LongRect KeptInside(LongRect r, const RECT& area) {
  // The far edges are tested first and the near edges last, which is what lets the top-left win.
  // In an area 0 to 600 high, a rectangle from 400 to 700 moves up to 300 to 600. One 700 high
  // starting at 0 is pushed up to -100, then back to 0, and overhangs the bottom.
  if (r.bottom > area.bottom) r.Offset({area.bottom - r.bottom, 0});
  if (r.right > area.right) r.Offset({0, area.right - r.right});
  if (r.top < area.top) r.Offset({area.top - r.top, 0});
  if (r.left < area.left) r.Offset({0, area.left - r.left});
  return r;
}

class TWindowPrefsUnit : public TInitTermPrefsUnit {
 public:
  TWindowPrefsUnit() : TInitTermPrefsUnit(FourCC("wind"), 2, "wind") {}
  // A null reader leaves both settings at false, since they are cleared before the test. The
  // fields must be read in the order WriteBlock writes them: four shorts, then one byte.
  void ReadBlock(TStreamReader* reader) override {
    gPlacement.screenRemembered = false;
    gPlacement.rulersDefault = false;
    if (reader == nullptr) return;
    ShortRect bounds;
    bounds.top = reader->ReadShort();
    bounds.left = reader->ReadShort();
    bounds.bottom = reader->ReadShort();
    bounds.right = reader->ReadShort();
    const ShortRect screen{0, 0, int16_t(GetSystemMetrics(SM_CYSCREEN)), int16_t(GetSystemMetrics(SM_CXSCREEN))};
    // The stored rectangle counts only if it equals the present main screen, so a changed
    // resolution between runs drops the remembered screen. The preference for remembering
    // locations must be on as well. The rulers flag after it is taken either way.
    if (CurrentPreferences().rememberPaletteLocations != 0 && !bounds.IsEmpty() && bounds == screen)
      gPlacement.screenRemembered = true;
    gPlacement.rulersDefault = reader->ReadByte() != 0;
  }
  void WriteBlock(TStreamWriter& writer) override {
    ShortRect bounds;
    // With no remembered screen the bounds go out as a default ShortRect. Four shorts are written
    // in both cases, so the rulers byte keeps its place in the block.
    if (gPlacement.screenRemembered)
      bounds = {0, 0, int16_t(GetSystemMetrics(SM_CYSCREEN)), int16_t(GetSystemMetrics(SM_CXSCREEN))};
    writer.WriteShort(bounds.top);
    writer.WriteShort(bounds.left);
    writer.WriteShort(bounds.bottom);
    writer.WriteShort(bounds.right);
    writer.WriteBoolean(gPlacement.rulersDefault ? 1 : 0);
  }
  void Init() override { ResetWindowStagger(); }
};

}  // namespace

// The hooks live in a function static, so they exist from the first call, whatever the order in
// which other globals are set up. The reference is writable: callers install their functions
// through it.
ImageViewHooks& GetImageViewHooks() {
  static ImageViewHooks hooks;
  return hooks;
}

int32_t ImageScrollState() { return gScrollState; }
void SetImageScrollState(int32_t state) { gScrollState = state; }

void ResetWindowStagger() { gPlacement.stagger = 0; }
int16_t WindowStaggerCount() { return gPlacement.stagger; }
bool RulersDefault() { return gPlacement.rulersDefault; }
void SetRulersDefault(bool on) { gPlacement.rulersDefault = on; }

// The static local makes the unit on the first call; further calls do nothing.
void InstallImageWindowPrefsUnit() { static TWindowPrefsUnit unit; }

void GetFreeImageArea(LongPoint& size) {
  const RECT free = FreeArea();
  size = {free.bottom - free.top - kScrollBarRoom, free.right - free.left - kScrollBarRoom};
}

void GetRememberedFreeImageArea(LongPoint& size) { GetFreeImageArea(size); }

bool IsImageWindow(const TWindow* window) { return window != nullptr && window->GetClassID() == kImageWindowClassID; }

// Takes the first shown image window, in the order the window services hand them out, whose frame
// holds the point. Right and bottom edges lie outside, so windows that touch do not both claim a
// point. Without a firstDocumentWindow service the answer is null; without nextDocumentWindow only
// the first window is tried.
TImageWindow* ImageWindowAtPoint(ShortPoint screenPoint) {
  const POINT p{screenPoint.h, screenPoint.v};
  const WindowServices& services = GetWindowServices();
  if (!services.firstDocumentWindow) return nullptr;
  for (TWindow* w = services.firstDocumentWindow(); w != nullptr;
       w = services.nextDocumentWindow ? services.nextDocumentWindow(w) : nullptr) {
    if (!IsImageWindow(w) || !w->IsShown()) continue;
    const LongRect f = w->GetFrame();
    if (p.y >= f.top && p.y < f.bottom && p.x >= f.left && p.x < f.right) return static_cast<TImageWindow*>(w);
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Building the window

TImageWindow* NewImageWindow(TImageDocument* document, TRasterView* view) {
  // Declared outside the guarded block so that the failure branch below can still reach a
  // half-built window.
  TImageWindow* window = nullptr;
  FailureFrame frame;
  if (!frame.Try([&] {
        TWindow* built = GetViewBuilder()->CreateWindowFromTemplate(kImageWindowTemplate, document);
        window = dynamic_cast<TImageWindow*>(built);
        if (window == nullptr) {
          // The template gave a window of another class. It is freed here because window is still
          // null and the failure branch would therefore skip it.
          if (built != nullptr) built->Free();
          RaiseFailure(kMemFullErr, 0);
        }
        window->view_ = view;
        const int16_t caption = int16_t(GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME));
        window->SetSizeLimits({kMinimumImageWindowSide, kMinimumImageWindowSide},
                              {int16_t(GetSystemMetrics(SM_CYSCREEN) + caption + kScrollBarRoom),
                               int16_t(GetSystemMetrics(SM_CXSCREEN) + kScrollBarRoom)});
        window->RemoveAdorners(kEraseAdornerKey, false);
        const WindowServices& services = GetWindowServices();
        if (services.addWindow) services.addWindow(document, window);
        view->SetImageWindow(window);

        const LongPoint w = window->GetSize();
        const LongPoint area{w.v - kScrollBarRoom, w.h - kScrollBarRoom};
        const LongPoint viewSize = view->GetSize();
        // The content takes the larger of scroll area and image on each axis. With an area of 585
        // by 785 and an image view of 400 by 1000 it becomes 585 by 1000: the image has spare room
        // vertically and scrolls sideways.
        const LongPoint content{std::max(area.v, viewSize.v), std::max(area.h, viewSize.h)};

        window->sizeBox_ = new TSizeBox;
        window->sizeBox_->Init(window, {w.v - kScrollBarRoom, 0}, document);

        window->originBox_ = new TRulerOriginBox;
        window->originBox_->Init(window, view);

        // The ruler is as long as the whole content, while this scroller clips it to the visible
        // part. It starts 16 pixels in, leaving the corner for the origin box. Both ruler
        // scrollers begin hidden, matching rulersShown_ false, and the image scroller accordingly
        // starts at 0, 0.
        window->topRulerScroller_ = new TFollowScroller;
        window->topRulerScroller_->InitScroller(window, {0, kRulerThickness}, {kRulerThickness, area.h - kRulerThickness},
                                                kSizeGrowsWithSuperview, kSizeFromSizeField,
                                                {kRulerThickness, content.h}, false, false);
        window->topRulerScroller_->SetShown(false, false);
        window->horizontalRuler_ = new TRuler;
        window->horizontalRuler_->Init(window->topRulerScroller_, {kRulerThickness, content.h}, view, 1);

        window->leftRulerScroller_ = new TFollowScroller;
        window->leftRulerScroller_->InitScroller(window, {kRulerThickness, 0}, {area.v - kRulerThickness, kRulerThickness},
                                                 kSizeFromSizeField, kSizeGrowsWithSuperview,
                                                 {content.v, kRulerThickness}, false, false);
        window->leftRulerScroller_->SetShown(false, false);
        window->verticalRuler_ = new TRuler;
        window->verticalRuler_->Init(window->leftRulerScroller_, {content.v, kRulerThickness}, view, 0);

        window->scroller_ = new TImageScroller;
        window->scroller_->InitScroller(window, {0, 0}, area, kSizeGrowsWithSuperview, kSizeGrowsWithSuperview, content,
                                        true, true);

        window->content_ = new TImageWindowContentView;
        window->content_->Init(window->scroller_, content, window, view);

        // Links the rulers to the image scroller so that the top one follows sideways scrolling
        // and the left one vertical scrolling.
        window->scroller_->LinkFollower(window->topRulerScroller_, 1, 0);
        window->scroller_->LinkFollower(window->leftRulerScroller_, 0, 1);
        window->scroller_->UpdateScrollBars(false);

        window->SetTargetView(view);
        // Must come after the views are built, because it shows them and shifts the scroller, and
        // before WantedSize below, which adds the rulers' thickness only when they are shown.
        window->ShowRulers(gPlacement.rulersDefault);

        // Staggered placement in the free area.
        const RECT free = FreeArea();
        const LongPoint wanted = window->WantedSize();
        // The count is raised after it is used, so the first window sits at the free area's corner
        // and the third, with a count of 2, lies 16 pixels down and right. Once the offset would
        // push a window over the far edge, KeptInside pulls it back.
        const int32_t offset = kStaggerStep * gPlacement.stagger;
        LongRect placed{free.top + offset, free.left + offset, free.top + offset + wanted.v,
                        free.left + offset + wanted.h};
        ++gPlacement.stagger;
        placed = KeptInside(placed, free);
        window->SetFrame(placed, false);

        view->UpdateTitle();
        // The ruler state of the active image's window becomes the default for later windows. The
        // window being built has already taken its own state above.
        if (TRasterView* active = ActiveImageView(); active != nullptr && active->ImageWindow() != nullptr)
          gPlacement.rulersDefault = active->ImageWindow()->RulersShown();
      })) {
    if (window != nullptr) {
      // The view belongs to the caller and must outlive the failed window. It is told to forget
      // the window and taken out of the view tree before the window is freed; clearing view_ keeps
      // the destructor from calling the view again.
      view->SetImageWindow(nullptr);
      if (view->GetSuperview() != nullptr) view->GetSuperview()->RemoveSubview(view);
      window->view_ = nullptr;
      window->Free();
    }
  }
  // Comes after the cleanup because it passes a failure on to the caller.
  frame.Pop();
  return window;
}

// ---------------------------------------------------------------------------
// The window

TImageWindow::~TImageWindow() {
  // Cuts the view's pointer back to the window, which would otherwise dangle if the view lives
  // longer.
  if (view_ != nullptr) view_->SetImageWindow(nullptr);
}

int32_t TImageWindow::DoMenuCommand(CommandNumber command) {
  if (command == kToggleRulersCommand) {
    // The toggle also sets the default for new windows. It is taken before ShowRulers, which flips
    // rulersShown_; afterwards the negation would give the old state.
    gPlacement.rulersDefault = !rulersShown_;
    ShowRulers(!rulersShown_);
    return 1;
  }
  return TWindow::DoMenuCommand(command);
}

void TImageWindow::DoSetupMenus() {
  TWindow::DoSetupMenus();
  if (rulersShown_) SetCommandTextFromList(kToggleRulersCommand, kMenuTextList, 2);
  SetCommandEnabled(kToggleRulersCommand, true);
}

// Keeps the box at the bottom left and hides it in narrow windows: a frame 193 wide shows it, 192
// does not. When its visibility changes the scroll bars are adjusted, since they share the strip
// with it. The null test covers frames set before NewImageWindow has made the box.
void TImageWindow::PlaceSizeBox(const LongRect& frame, bool redraw) {
  if (sizeBox_ == nullptr) return;
  // The box sits in the scroll bars' room at the bottom of the window's
  // content, whatever the frame's caption and borders take.
  const int32_t height = GetSize().v;
  const LongPoint at{height - kScrollBarRoom, 0};
  if (sizeBox_->GetLocation() != at) sizeBox_->SetLocation(at, redraw);
  const bool wanted = frame.right - frame.left >= kSizeBoxMinimumWidth;
  if (wanted != sizeBox_->IsShown()) {
    sizeBox_->SetShown(wanted, redraw);
    if (scroller_ != nullptr) scroller_->AdjustScrollBars(redraw);
  }
  // The peer keeps the box's place beside the horizontal scroll bar, with
  // or without something to scroll.
  const WindowServices& services = GetWindowServices();
  if (Peer() != nullptr && services.setPeerBoxRoom)
    services.setPeerBoxRoom(Peer(), wanted ? sizeBox_->GetSize().h : 0, kScrollBarRoom);
}

void TImageWindow::SetFrame(const LongRect& rect, bool redraw) {
  // The base call goes first because PlaceSizeBox reads the window's new height through GetSize.
  TWindow::SetFrame(rect, redraw);
  PlaceSizeBox(rect, redraw);
}

void TImageWindow::Select() {
  if (!noSelect_) TWindow::Select();
}

void TImageWindow::WindowMoved() { gPlacement.screenRemembered = true; }

bool TImageWindow::ShowRulers(bool show) {
  if (show == rulersShown_) return rulersShown_;
  const bool previous = rulersShown_;
  // Measured before the flag changes, as WantedSize depends on it. A 500 by 700 image wants 515 by
  // 715 without rulers and 531 by 731 with them, so asking later would find no window at its ideal
  // size. Only a window that was at that size is refitted at the end; one the user sized keeps its
  // frame.
  const bool ideal = WindowAtIdealSize();
  rulersShown_ = show;
  if (FocusDrawing()) {
    LongRect extent = GetExtent();
    extent.bottom -= kScrollBarRoom;
    extent.right -= kScrollBarRoom;
    InvalidateRect(extent);
  }
  if (horizontalRuler_ != nullptr) horizontalRuler_->ResetLayout();
  if (verticalRuler_ != nullptr) verticalRuler_->ResetLayout();
  if (originBox_ != nullptr) originBox_->SetShown(show, false);
  if (topRulerScroller_ != nullptr) topRulerScroller_->SetShown(show, false);
  if (leftRulerScroller_ != nullptr) leftRulerScroller_->SetShown(show, false);
  if (scroller_ != nullptr) {
    // Moves only the top and left edges, so the scroller gives up 16 pixels on each axis to the
    // rulers or takes them back.
    const int32_t d = show ? kRulerThickness : -kRulerThickness;
    LongRect f = scroller_->GetFrame();
    f.top += d;
    f.left += d;
    scroller_->SetFrame(f, true);
  }
  FitToIdealSize(ideal);
  return previous;
}

void TImageWindow::SetScreenMode(int32_t mode) {
  screenMode_ = mode;
  // The mode is stored for any window, but the frame is asked to change only for the window of the
  // active image.
  if (view_ != nullptr && view_ == ActiveImageView()) {
    const ImageViewHooks& hooks = GetImageViewHooks();
    if (hooks.setFrameScreenMode) hooks.setFrameScreenMode(mode);
  }
}

void TImageWindow::AdjustToScreenMode(int32_t mode) {
  screenMode_ = mode;
  if (content_ != nullptr && content_->SurroundDrawnBlack() != (mode == kScreenModeNoMenuBar)) content_->ForceRedraw();
}

bool TImageWindow::SetDropHighlight(bool on) {
  // Turning the highlight on and off runs the very same drawing, so calls that do not change the
  // state must stop here to keep the two alternating. The flag changes even if there is no view to
  // outline.
  if (on == dropHighlight_) return dropHighlight_;
  const bool previous = dropHighlight_;
  dropHighlight_ = on;
  if (view_ == nullptr) return previous;
  FocusState saved;
  SaveFocusState(saved);
  FailureFrame frame;
  frame.Try([&] {
    if (!FocusDrawing()) return;
    LongRect f = view_->GetFrame();
    const LongPoint at = view_->LocalToRootPoint({0, 0});
    // The image view's size placed at its origin in root coordinates, then shifted by the drawing
    // offset into port coordinates.
    LongRect r{at.v, at.h, at.v + (f.bottom - f.top), at.h + (f.right - f.left)};
    SetPortPenSize(2, 2);
    SetPortPenMode(10);
    FrameShortRect(r.OffsetBackCopy(GetLongOffset()).ToShortRect());
    ResetPortPen();
  });
  // The focus is restored before Pop, so it is put back even when the drawing failed.
  RestoreFocusState(saved);
  frame.Pop();
  return previous;
}

void TImageWindow::RefreshRulers() {
  // Hidden rulers are resized and laid out too, so they are right when shown later; only the
  // drawing is skipped for them.
  for (TRuler* ruler : {horizontalRuler_, verticalRuler_}) {
    if (ruler == nullptr) continue;
    ruler->AdjustFrame();
    ruler->ResetLayout();
    if (rulersShown_ && ruler->IsVisibleInTree()) ruler->ForceRedraw();
  }
}

bool TImageWindow::LocateMouse(LongPoint& point, bool& overImage) {
  const bool infoShown = InfoPanelIsShown();
  // Nobody needs the position, so both outputs are left untouched; callers may read them only
  // after a true answer.
  if (!rulersShown_ && !infoShown) return false;
  overImage = false;
  point = {-1, -1};
  bool answer = false;
  FocusState saved;
  SaveFocusState(saved);
  FailureFrame frame;
  frame.Try([&] {
    POINT screen{};
    GetCursorPos(&screen);
    HWND under = WindowFromPoint(screen);
    HWND own = PortWindow();
    // The pointer counts as over the image only if the topmost window there is this one or its
    // child, so a palette lying above it does not count. The content view must have the focus
    // before the mouse is read in port coordinates.
    if (content_ != nullptr && content_->FocusDrawing() && own != nullptr &&
        (under == own || IsChild(own, under))) {
      overImage = true;
      ShortPoint mouse;
      GetMouseInPort(mouse);
      point = content_->WindowToLocalPoint(mouse.Packed());
    }
    // The marks use the point in content coordinates, so they are set before the Info branch below
    // converts it to image subpixels.
    if (rulersShown_) {
      if (verticalRuler_ != nullptr) verticalRuler_->SetMouseMark(overImage ? point.v : kNoMouseMark);
      if (horizontalRuler_ != nullptr) horizontalRuler_->SetMouseMark(overImage ? point.h : kNoMouseMark);
    }
    if (infoShown && view_ != nullptr && view_->FocusDrawing()) {
      answer = true;
      if (overImage)
        point = view_->ViewToImageSubpixel(view_->SuperToLocalPoint(point));
      else
        point = {-1, -1};
    }
  });
  RestoreFocusState(saved);
  frame.Pop();
  return answer;
}

void TImageWindow::UpdateInfoAtMouse(bool update) {
  LongPoint point;
  bool overImage = false;
  // LocateMouse runs even when update is false, because it is what moves the rulers' marks; the
  // order of the two tests matters.
  if (!LocateMouse(point, overImage) || !update) return;
  const ImageWindowInfoHooks& hooks = GetImageWindowInfoHooks();
  if (hooks.selectedToolUpdate && hooks.selectedToolUpdate(view_, point)) return;
  UpdateInfoFromPoint(view_, point, true, true, true);
}

ImageWindowInfoHooks& GetImageWindowInfoHooks() {
  static ImageWindowInfoHooks hooks;
  return hooks;
}

void TImageWindow::AdjustContent() {
  // Refitting changes frames and can lead back here through SuperviewFrameChanged. The flag stops
  // that recursion and is shared by all image windows. It is cleared before Pop, since a failure
  // leaving it set would block every later adjustment.
  static bool adjusting = false;
  if (adjusting || content_ == nullptr) return;
  adjusting = true;
  FailureFrame frame;
  frame.Try([&] { content_->FitFrameToSizing(); });
  adjusting = false;
  frame.Pop();
}

LongPoint TImageWindow::WantedSize() const {
  LongPoint size = view_ != nullptr ? view_->GetImageExtent() : LongPoint{};
  size.v += kScrollBarRoom;
  size.h += kScrollBarRoom;
  if (rulersShown_) {
    size.v += kRulerThickness;
    size.h += kRulerThickness;
  }
  const RECT free = FreeArea();
  const int32_t freeV = free.bottom - free.top, freeH = free.right - free.left;
  // Traced for height without rulers: an image of 40 gives 55 and is raised to 79; one of 500
  // gives 515, cut to 480 if the free area is 480 high.
  size.v = size.v >= kMinimumImageWindowSide ? std::min(size.v, freeV) : kMinimumImageWindowSide;
  size.h = size.h >= kMinimumImageWindowSide ? std::min(size.h, freeH) : kMinimumImageWindowSide;
  return size;
}

LongRect TImageWindow::IdealFrame() const {
  const LongPoint at = GetLocation(), wanted = WantedSize();
  return KeptInside({at.v, at.h, at.v + wanted.v, at.h + wanted.h}, FreeArea());
}

// Compares sizes only, so a window the user has moved still counts as ideal. Outside screen mode 0
// the answer is true without measuring.
bool TImageWindow::WindowAtIdealSize() const {
  if (screenMode_ != 0) return true;
  const LongRect ideal = IdealFrame();
  return ideal.Size() == GetFrame().Size();
}

// Compares position as well as size, unlike WindowAtIdealSize. True means the frame differs from
// the ideal one, whether or not apply let it change; in a screen mode other than 0 it is true and
// nothing moves.
bool TImageWindow::FitToIdealSize(bool apply) {
  if (screenMode_ != 0) return true;
  const LongRect ideal = IdealFrame();
  if (ideal == GetFrame()) return false;
  if (apply) SetFrame(ideal, true);
  return true;
}

void TImageWindow::GetNeededContentSize(ShortPoint& size) {
  LongPoint free;
  GetFreeImageArea(free);
  if (rulersShown_) {
    free.v -= kRulerThickness;
    free.h -= kRulerThickness;
  }
  const LongRect visible = content_ != nullptr ? content_->GetVisibleRect() : LongRect{};
  // Each side is the larger of what is visible now and what the free area could show after scroll
  // bars and rulers.
  size = {int16_t(std::max(visible.bottom - visible.top, free.v)), int16_t(std::max(visible.right - visible.left, free.h))};
}

// ---------------------------------------------------------------------------
// The content view

void TImageWindowContentView::Init(TView* scroller, LongPoint size, TImageWindow* window, TRasterView* view) {
  InitView(scroller->GetDocument(), scroller, {0, 0}, size, kSizeFixed, kSizeFixed);
  window_ = window;
  view_ = view;
  // Recorded before centring, which compares against it to tell whether the image has moved.
  viewFrame_ = view->GetFrame();
  AddSubview(view);
  view->SetNextHandler(this);
  CentreImageView();
}

void TImageWindowContentView::FrameFromSizing(LongRect& rect) const {
  const TView* scroller = GetSuperview();
  const LongPoint s = scroller != nullptr ? scroller->GetSize() : LongPoint{};
  const LongPoint v = view_ != nullptr ? view_->GetSize() : LongPoint{};
  rect = {0, 0, std::max(s.v, v.v), std::max(s.h, v.h)};
}

void TImageWindowContentView::FitFrameToSizing() {
  LongRect f = GetFrame();
  FrameFromSizing(f);
  if (f != GetFrame()) SetFrame(f, false);
  // Runs even if the content frame stayed the same: an image shrinking from 400 to 300 in a 585
  // high scroller leaves the content at 585 but needs a new position. The rulers come last because
  // they follow the content's size.
  CentreImageView();
  if (window_ != nullptr) window_->RefreshRulers();
}

void TImageWindowContentView::SuperviewFrameChanged(const LongRect&, const LongRect&, bool) {
  // Goes through the window rather than straight to FitFrameToSizing, to pass the re-entry guard
  // in AdjustContent.
  if (window_ != nullptr) window_->AdjustContent();
}

bool TImageWindowContentView::CentreImageView() {
  if (view_ == nullptr || GetSuperview() == nullptr) return false;
  const LongPoint s = GetSuperview()->GetSize(), v = view_->GetSize();
  // Half the spare room goes before the image, and none if it is larger than the scroller. With a
  // scroller of 585 by 785 and a view of 400 by 1000, top is 92 and left is 0.
  const int32_t top = std::max(0, (s.v - v.v) / 2), left = std::max(0, (s.h - v.h) / 2);
  const LongRect f{top, left, top + v.v, left + v.h};
  // The view's real frame is checked too, as it may have been changed elsewhere since the last
  // centring.
  if (f == viewFrame_ && f == view_->GetFrame()) return false;
  viewFrame_ = f;
  view_->SetFrame(f, false);
  ForceRedraw();
  return true;
}

void TImageWindowContentView::Draw(const LongRect& u) {
  if (view_ == nullptr) return;
  const LongRect f = view_->GetFrame();
  const LongPoint offset = GetLongOffset();
  auto port = [&](const LongRect& r) { return r.OffsetBackCopy(offset).ToShortRect(); };
  ResetPortPen();
  const bool black = window_ != nullptr && window_->ScreenMode() == kScreenModeNoMenuBar;
  // Remembered so that AdjustToScreenMode can skip the redraw when the surround already has the
  // right look.
  drawnBlack_ = black;
  Rgb48Color saved;
  GetPortForeRGB(saved);
  auto strip = [&](const LongRect& r) {
    if (r.IsEmpty()) return;
    SetPortForeRGB(kSurroundGrey);
    FillShortRectWithPatternFast(port(r), black ? kBlackPattern : kSurroundPattern);
  };
  auto edge = [&](const LongRect& r) {
    if (r.IsEmpty()) return;
    SetPortForeRGB({0, 0, 0});
    PaintRectWithForeColor(port(r));
  };
  // Strips stop one pixel short of the image and the edge fills that pixel. With the image's left
  // at 100, the strip ends at 99 and the edge covers 99 to 100; an update starting at 99 gives an
  // empty strip but still draws the edge. The side strips take the full update height and the side
  // edges include the corners, so the top and bottom pieces span only the image's width and its
  // frame.
  if (u.left < f.left) {
    strip({u.top, u.left, u.bottom, f.left - 1});
    edge({f.top - 1, f.left - 1, f.bottom + 1, f.left});
  }
  if (f.right < u.right) {
    strip({u.top, f.right + 1, u.bottom, u.right});
    edge({f.top - 1, f.right, f.bottom + 1, f.right + 1});
  }
  if (u.top < f.top) {
    strip({u.top, f.left - 1, f.top - 1, f.right + 1});
    edge({f.top - 1, f.left, f.top, f.right});
  }
  if (f.bottom < u.bottom) {
    strip({f.bottom + 1, f.left - 1, u.bottom, f.right + 1});
    edge({f.bottom, f.left, f.bottom + 1, f.right});
  }
  SetPortForeRGB(saved);
}

// ---------------------------------------------------------------------------
// The image scroller

TImageScroller::TImageScroller() = default;

int32_t TImageScroller::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kKeyDownEventCode && data != nullptr && IsEnabled()) {
    const auto* event = static_cast<const EventRecord*>(data);
    const uint8_t key = event->CharacterCode();
    // Shift with Page Up or Page Down scrolls by the document's nudge step, scaled by the zoom.
    // Other keys, and these without Shift, go to the base class.
    if ((key == kPageUpKey || key == kPageDownKey) && (event->modifiers & kShiftKey) != 0) {
      TRasterView* view = nullptr;
      if (TView* content = SubviewAt(1)) view = IsRasterView(content->SubviewAt(1)) ? static_cast<TRasterView*>(content->SubviewAt(1)) : nullptr;
      const auto* document = view != nullptr ? static_cast<const TImageDocument*>(view->Document()) : nullptr;
      const int32_t step = document != nullptr ? const_cast<TImageDocument*>(document)->NudgeStep().v : 320;
      const int32_t scaled = ImageToViewCoord(step, view != nullptr ? view->Zoom() : int16_t(1), false);
      // Rounds 1/32 pixels to whole ones: 320 gives 10 and 336 gives 11. The sign is applied
      // afterwards so that both keys travel equally far; rounding -336 directly would give -10.
      int32_t amount = (scaled + 16) >> 5;
      if (key == kPageUpKey) amount = -amount;
      SetImageScrollState(0);
      DoScroll({amount, 0}, true);
      UpdateNow();
      return 1;
    }
  }
  return TLeadScroller::DoEvent(code, source, data);
}

void TImageScroller::Redraw(int16_t kind) {
  TLeadScroller::Redraw(kind);
  if (kind == kRedrawUpdateNow) SetImageScrollState(1);
}

void TImageScroller::ScrollBy(LongPoint delta, bool redraw) {
  // Only a 1 is changed, so a 2 set by ScrollToPointOnce stays visible during the base class's
  // scroll.
  if (gScrollState == 1) gScrollState = 0;
  TLeadScroller::ScrollBy(delta, redraw);
  gScrollState = ScrollRedrawFlag() ? 1 : 0;
}

void TImageScroller::ScrollToPointOnce(LongPoint point, bool redraw) {
  if (gScrollState == 1) gScrollState = 2;
  ScrollToPoint(point, redraw);
}

LongPoint TImageScroller::RevealDistance(LongPoint p) const {
  const LongRect e = GetExtent();
  const int32_t mode = [&] {
    const TWindow* w = const_cast<TImageScroller*>(this)->GetWindow();
    return IsImageWindow(w) ? static_cast<const TImageWindow*>(w)->ScreenMode() : 0;
  }();
  const int32_t margin = revealMargin_ != 0 ? revealMargin_ : 16;
  LongPoint distance;
  for (int d = 0; d < 2; ++d) {
    // In screen mode 0 the start side uses the margin as set, possibly 0, and the end side has
    // none. In other modes both sides use the margin, or 16 if none is set, so with an extent
    // ending at 500 a point at 490 already scrolls by 6 before rounding.
    const int32_t startMargin = mode != 0 ? margin : revealMargin_;
    const int32_t endMargin = mode != 0 ? margin : 0;
    const int32_t start = d == 0 ? e.top : e.left, end = d == 0 ? e.bottom : e.right;
    const int32_t at = d == 0 ? p.v : p.h;
    const int32_t unit = d == 0 ? ScrollUnit().v : ScrollUnit().h;
    const int32_t limit = d == 0 ? ScrollLimit().v : ScrollLimit().h;
    int32_t value = 0;
    if (at < start + startMargin)
      value = -RoundToScrollUnit(start + startMargin - at, unit, limit, d);
    else if (at > end - endMargin)
      value = RoundToScrollUnit(at - (end - endMargin), unit, limit, d);
    (d == 0 ? distance.v : distance.h) = value;
  }
  return distance;
}

void TImageScroller::AutoScrollDelta(LongPoint point, LongPoint& delta) {
  delta = RevealDistance(point);
  // Never further than the scroller can go, so that a drag at the edge of
  // the range does not take the pointer for scrolled.
  const LongPoint offset = GetScrollOffset(), limit = ScrollLimit();
  // With an offset of 30 and a limit of 100 the delta stays between -30 and 70. The max with 0
  // keeps the upper bound from falling below the lower one, which std::clamp requires, when the
  // offset lies past the limit.
  delta.v = std::clamp(delta.v, -offset.v, std::max(0, limit.v - offset.v));
  delta.h = std::clamp(delta.h, -offset.h, std::max(0, limit.h - offset.h));
}
