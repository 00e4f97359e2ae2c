/*
 * Gives a drawable node its place in the tree, its geometry, its drawing and its event hooks.
 * Subclasses override the virtual operations, and plain helpers lead into them: ForceRedraw,
 * UpdateNow, ActivateSubviews and DrawFocusFrame are Redraw with different kinds. A view is filled
 * by InitView or ReadFromStream, and FinishBuildTree follows once its whole tree exists. Drawing
 * also depends on state outside the objects, namely the focus view, the printing flag and the
 * current port, which the free functions at the end work on.
 */
#pragma once
// The view: a rectangle in a tree of views that draws through the current
// drawing port. A view keeps 32-bit coordinates of its own; the port sees
// 16-bit ones, reached through the view's port origin and long offset.
//
// Coordinate systems: local (the view's own; its extent is (0, 0, size)
// moved by the scroll offset), superview (local + location - scroll offset),
// root (the window's), port (local - long offset, 16 bits) and window
// client (port - port origin).
#include <cstdint>

#include "framework/commands/CommandHandler.h"
#include "framework/objects/ObjectDeque.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/LongRect.h"
#include "toolbox/ShortRect.h"

class TAdorner;
class TAdornerList;
class TBaseDocument;
class TPrintBehaviour;
class TScroller;
class TStreamBase;
class TWindow;
struct DrawingPort;
struct PortRegion;

constexpr FourCharCode kViewClassID = FourCC("view");

// Redraw kinds.
enum : int16_t {
  kRedrawActivate = 1,
  kRedrawDeactivate = 2,
  kRedrawUpdateNow = 3,
  kRedrawInvalidate = 4,
  kRedrawFocusFrame = 6,
};

// Sizing codes: how an extent follows the superview.
enum : int32_t {
  // ReadViewRecordHeader keeps the low three bits of a sizing field, so a code from a template
  // lies between 0 and 7; these four are the ones with names.
  kSizeFromSuperview = 0,
  kSizeGrowsWithSuperview = 1,
  kSizeFixed = 4,
  kSizeFromSizeField = 5,
};

// Change codes the view sends to its dependents.
constexpr int32_t kViewClosingChange = 28;

// Base of the nodes in a view tree. Freeing a subview has to take it out of its superview's list:
// TWindow's destructor frees SubviewAt(1) again and again until that returns null.
class TView : public TCommandHandler {
 public:
  TView();
  ~TView() override;

  FourCharCode GetClassID() const override { return kViewClassID; }
  // Views are not copied: raises 0x8001 (a copy follows only when no frame
  // catches it).
  TBaseObject* Clone() const override;
  THandlerNode* GetCommandContext() override;

  // ---- The view's own operations ----
  virtual void ReadFromStream(TBaseDocument* document, TView* superview, TStreamBase* stream);
  // Hook for work that needs the finished tree, such as looking up a sibling by identifier. While
  // ReadFromStream runs, the views of later records do not exist yet.
  virtual void FinishBuild(TBaseDocument*) {}
  // Common entry for the redraw kinds. An override should hand kinds it does not treat to the
  // base, as TWindow::RedrawByKind does in its default case.
  virtual void Redraw(int16_t kind);
  // The view builder asks this of the first view it makes. When the answer is true and no parent
  // was given, that view becomes the superview for later records with a blank superview
  // identifier.
  virtual bool IsWindowView() const { return false; }
  virtual void SetScrollOffset(LongPoint point, bool redraw);
  virtual void AddSubview(TView* view);
  virtual void RemoveSubview(TView* view);
  virtual TView* FindSubView(FourCharCode identifier);
  virtual void OpenSubviews();
  virtual void NotifyClosing();
  virtual void StoreSizeInto(TScroller* scroller);
  virtual void AttachPort(DrawingPort* port);
  virtual void AdjustAndRedrawTree();
  virtual void SetFrame(const LongRect& rect, bool redraw);
  virtual void SetLocation(LongPoint point, bool redraw);
  virtual void FitFrameToSizing();
  // Overridable form of GetFrame. A caller that uses GetFrame directly gets the stored frame and
  // bypasses any override.
  virtual void GetFrameVirtual(LongRect& rect) const { rect = GetFrame(); }
  virtual void FrameFromSizing(LongRect& rect) const;
  virtual void SuperviewFrameChanged(const LongRect& oldFrame, const LongRect& newFrame, bool redraw);
  virtual void SubviewFrameChanged(TView*, const LongRect&, const LongRect&, bool) {}
  virtual bool FocusDrawing();
  virtual bool FocusOnSuperview();
  virtual void RecomputeCoordinates() { UpdateCoordinates(); }
  virtual void ShowHighlight(int16_t, int16_t) {}
  virtual void Draw(const LongRect&) {}
  virtual bool NeedsUpdate();
  virtual void ScrollRectIntoView(const LongRect& rect, LongPoint minimumVisible, bool redraw);
  virtual bool IsPointInside(LongPoint point);
  virtual bool HandleMouseDown(LongPoint point, void* event, int32_t extra);
  virtual bool DispatchHook(intptr_t first, intptr_t second, intptr_t third);
  virtual void MakeMouseCommand(LongPoint point, void* event, int32_t extra);
  virtual void HookAction(intptr_t, intptr_t, intptr_t) {}
  virtual void TrackCursorAt(LongPoint point, PortRegion* region);
  virtual void ApplyCursor(LongPoint point, PortRegion* region);
  virtual void GetCursorRegion(LongPoint point, PortRegion* region);
  virtual DrawingPort* GetDrawingPort();
  virtual TScroller* GetScroller(bool directOnly);
  virtual TWindow* GetWindow();
  virtual int16_t GetStateCode(int32_t) { return 0; }
  virtual void SetShown(bool shown, bool redraw);
  virtual bool IsVisibleInTree() const;
  virtual bool IsInActiveWindow();
  virtual int GetValidationError() { return 0; }
  // TWindow::DoEvent calls this before it dismisses a dialog; false keeps the dialog open, unless
  // the cancel item sent the event.
  virtual bool ValidateTree();
  virtual int ReportValidationError(int) { return 0; }
  virtual void AbstractFirst();   // raises 0x8001
  virtual void AbstractSecond();  // raises 0x8001
  virtual int32_t PrintLimit(int direction, int32_t coordinate, bool* flag);
  virtual void GetPrintSize(LongPoint& size);
  virtual void SetPrintOrigin(LongPoint point);
  virtual void GetExtentVirtual(LongRect& rect) const { rect = GetExtent(); }
  virtual void ConstrainTrack(int, LongPoint&, LongPoint&, LongPoint&, bool) {}
  virtual void ShowTrackFeedback(int, LongPoint&, LongPoint&, LongPoint&, bool, bool) {}
  virtual void TrackStep(int, LongPoint&, LongPoint&, LongPoint&, bool) {}

  // ---- Initialisation ----
  void InitView(TBaseDocument* document, TView* superview, LongPoint location, LongPoint size,
                int32_t horizontalSizing, int32_t verticalSizing);
  // Runs FinishBuild over a new tree, subviews first.
  void FinishBuildTree(TBaseDocument* document);
  void UpdateCoordinates();

  // ---- Tree ----
  TView* GetSuperview() const { return superview_; }
  TObjectDeque* GetSubviews() const { return subviews_; }
  // The list may be null, which counts as no subviews.
  int32_t CountSubviews() const { return subviews_ != nullptr ? subviews_->GetSize() : 0; }
  // TWindow's destructor takes index 1 as the first subview and relies on null when none is left.
  TView* SubviewAt(int32_t index) const;
  TBaseDocument* GetDocument() const { return document_; }
  // The static_cast is unchecked, so the list must hold nothing but TView objects. A null list
  // makes this a no-op.
  template <class Procedure>
  void EachSubview(Procedure&& procedure) const {
    if (subviews_ != nullptr) subviews_->Each([&](TBaseObject* o) { procedure(static_cast<TView*>(o)); });
  }
  TView* FindSubViewByWindow(WindowHandle window);

  // ---- Geometry ----
  LongPoint GetLocation() const { return location_; }
  LongPoint GetSize() const { return size_; }
  LongPoint GetScrollOffset() const { return scrollOffset_; }
  ShortPoint GetPortOrigin() const { return portOrigin_; }
  LongPoint GetLongOffset() const { return longOffset_; }
  const LongRect& GetVisibleRectField() const { return visibleRect_; }
  // Direction 0 is vertical and every other value is horizontal.
  int32_t GetSizing(int direction) const { return direction == 0 ? verticalSizing_ : horizontalSizing_; }
  // Takes horizontal before vertical, as InitView does, whereas points, the fields below and
  // template records put vertical first. Both arguments are int32_t, so the compiler will not
  // notice a swap.
  void SetSizing(int32_t horizontal, int32_t vertical);
  LongRect GetFrame() const;
  LongRect GetExtent() const;
  void ResizeTo(LongPoint size, bool redraw);
  void SetSizeDirect(LongPoint size, bool redraw);
  LongRect GetVisibleRect();
  bool HasVisibleArea();

  LongPoint LocalToSuperPoint(LongPoint point) const;
  LongRect LocalToSuperRect(const LongRect& rect) const;
  LongPoint SuperToLocalPoint(LongPoint point) const;
  LongRect SuperToLocalRect(const LongRect& rect) const;
  LongPoint LocalToRootPoint(LongPoint point) const;
  LongPoint RootToLocalPoint(LongPoint point) const;
  LongPoint WindowToLocalPoint(uint32_t packedPoint) const;
  ShortPoint LocalToWindowPoint(LongPoint point) const;
  LongRect ShortRectToLocal(const ShortRect& rect) const;
  ShortRect RectToWindowShortRect(const LongRect& rect) const;
  // Converts the stored visible rectangle as it stands and recomputes nothing, so it is as current
  // as the last coordinate update.
  ShortRect VisibleRectInWindow() const { return RectToWindowShortRect(visibleRect_); }
  ShortRect GetExtentInWindow() const { return RectToWindowShortRect(GetExtent()); }

  // ---- Invalidation and drawing ----
  void InvalidateRect(const LongRect& rect);
  // Takes 16-bit port coordinates, unlike InvalidateRect, which takes the view's own 32-bit ones.
  void InvalidateShortRect(const ShortRect& portRect);
  void ValidateShortRect(const ShortRect& portRect);
  void InvalidateRegion(const PortRegion* portRegion);
  void ForceRedraw() { Redraw(kRedrawInvalidate); }
  void UpdateNow() { Redraw(kRedrawUpdateNow); }
  // Sends kind 1 or 2 through the virtual Redraw, so an override decides what activation means for
  // the view itself as well as for its subviews.
  void ActivateSubviews(bool active) { Redraw(active ? kRedrawActivate : kRedrawDeactivate); }
  void DrawFocusFrame() { Redraw(kRedrawFocusFrame); }
  void DrawContents(const LongRect& rect);
  // Draws the whole extent at once, whether or not any part of it was invalidated.
  void DrawExtentNow() { DrawContents(GetExtent()); }
  void SetRegionToVisibleRect(PortRegion* region) const;

  // ---- Enabling and showing ----
  void SetEnabledAndRedraw(bool enabled, bool redraw);
  void EnableControlWindow(bool enabled);
  bool IsEnabled() const { return IsHandlerEnabled(); }
  bool TakeFocus();
  // Reports this view's own flag and ignores its superviews; a shown view inside a hidden one
  // still answers true. IsVisibleInTree is the separate question for the tree.
  bool IsShown() const { return shown_; }
  void ShowChildWindows(bool flag);
  void PlaceChildWindows();
  // Width of a label window in front of the control's own window (popups).
  virtual int32_t LabelWidth() const { return 0; }
  virtual WindowHandle LabelWindow() const { return nullptr; }
  virtual int16_t LabelStyle() const { return 0; }

  // ---- Stand-alone views, help, cursor ----
  void FreeWithDocument();
  int32_t GetHelpContext() const;
  void SetHelpContext(int32_t id) { helpContext_ = id; }
  int16_t GetCursorId() const { return cursorId_; }
  void SetCursorId(int16_t id) { cursorId_ = id; }
  bool TargetOnActivation() const { return targetOnActivation_; }
  void SetTargetOnActivation(bool on) { targetOnActivation_ = on; }
  uint8_t GetHighlightState() const { return highlightState_; }
  void SetHighlightState(uint8_t state) { highlightState_ = state; }
  void SetCommandContext(THandlerNode* context) { commandContext_ = context; }

  // ---- Adorners ----
  TAdornerList* GetAdornerList();
  // Can return null, so test the result before use.
  TAdornerList* AdornerListIfAny() const { return adorners_; }
  void AddAdorner(TAdorner* adorner, int8_t priority, bool invalidate);
  void RemoveAdorner(TAdorner* adorner, bool invalidate);
  void RemoveAdorners(FourCharCode key, bool invalidate);
  TAdorner* FindAdorner(FourCharCode key) const;

  // ---- Print behaviour ----
  TPrintBehaviour* FindPrintHandler() const;
  void AttachPrintHandler(TPrintBehaviour* handler);
  void RecomputePrintPages();
  void PrintRangeHook();
  void PrintViewSizeChanged();
  void PrintSetupHook();

 protected:
  // The root of SetFrame, without any override (TView.SetSizeDirect).
  void SetFrameDirect(const LongRect& rect, bool redraw) { TView::SetFrame(rect, redraw); }
  void SetSuperview(TView* view);
  // Sets the flag and nothing else. TWindow::InitWindow uses it to mark a new window as hidden
  // without going through SetShown, which would act on the Win32 window.
  void SetShownFlag(bool shown) { shown_ = shown; }
  void StoreScrollOffset(LongPoint offset);
  void StoreLocationAndSize(LongPoint location, LongPoint size);
  void ReleaseAdornerList();

 private:
  TView* superview_ = nullptr;
  TObjectDeque* subviews_ = nullptr;
  TBaseDocument* document_ = nullptr;
  LongPoint location_;
  LongPoint size_;
  LongPoint scrollOffset_;
  // Both directions start fixed, so a view that gets no sizing codes does not follow its
  // superview.
  int32_t verticalSizing_ = kSizeFixed;
  int32_t horizontalSizing_ = kSizeFixed;
  uint8_t highlightState_ = 0;
  uint8_t secondHighlight_ = 0;
  int16_t cursorId_ = 0;
  int32_t helpContext_ = 0;
  bool shown_ = false;
  // Read by TWindow when it is activated: if false, the application's target is left alone.
  bool targetOnActivation_ = true;
  // Together with longOffset_ this links client to local coordinates: local = client + portOrigin_
  // + longOffset_. With a port origin of 5 and a long offset of 40000, client row 10 is local row
  // 40015. TWindow applies this sum to the update rectangle before drawing.
  ShortPoint portOrigin_;
  // Keeps port coordinates within 16 bits while local ones may be far larger: local row 40015 less
  // an offset of 40000 is port row 15.
  LongPoint longOffset_;
  LongRect visibleRect_;
  TAdornerList* adorners_ = nullptr;
  THandlerNode* commandContext_ = nullptr;
};

// ---- The focus view: the view last focused for drawing ----
void ClearFocusView();
// Compares against a plain global pointer, which is why a window calls ClearFocusView before it
// frees its subviews.
bool IsCurrentFocusView(const TView* view);
TView* CurrentFocusView();
// A snapshot of the printing flag and the focus view, taken with SaveFocusState and put back with
// RestoreFocusState around code that changes either. The view pointer is not owned, so the view
// has to live until the state is restored.
struct FocusState {
  bool printing = false;
  TView* view = nullptr;
};
void SaveFocusState(FocusState& state);
void RestoreFocusState(const FocusState& state);
// The flag of a print job drawing views.
bool IsPrintingViews();
// Changes program-wide state; pair it with a saved FocusState so that the former value comes back.
void SetPrintingViews(bool printing);

// ---- Tests on the current drawing port ----
bool IsPointInActiveWindowContent(ShortPoint point);
// The answer depends on which port is current, so set the port before asking. The rectangle is in
// 16-bit coordinates.
bool IsRectInPortVisRegion(const ShortRect& rect);
bool IsRectInPortClip(const ShortRect& rect);
