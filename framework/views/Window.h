#pragma once
// The window: the root view of every document window, dialog and palette.
// It owns (or borrows) a drawing port whose Win32 window the application frame's window
// peer makes and drives; it adds activation, the target view, the title,
// size limits, placement and closing. Its location is the screen position
// of its client area and its size the client size.
#include <cstdint>

#include "framework/views/View.h"
#include "framework/views/WindowServices.h"
#include "toolbox/CountedString.h"

constexpr FourCharCode kWindowClassID = FourCC("wind");
constexpr FourCharCode kFloatWindowClassID = FourCC("fwnd");
constexpr EventCode kBecomeTargetEvent = 26;
constexpr EventCode kDismissEvent = 34;
constexpr EventCode kTargetGainedEvent = 24;
constexpr EventCode kTargetLostEvent = 25;

// Template option n of the option word is bit 15 - n.
constexpr bool WindowOption(uint16_t word, int n) { return (word >> (15 - n)) & 1; }

class TWindow : public TView {
 public:
  TWindow();
  ~TWindow() override;

  FourCharCode GetClassID() const override { return kWindowClassID; }
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  int32_t DoMenuCommand(CommandNumber command) override;
  void DoSetupMenus() override;
  void ReadFromStream(TBaseDocument* document, TView* superview, TStreamBase* stream) override;
  void Redraw(int16_t kind) override { RedrawByKind(kind); }
  bool IsWindowView() const override { return true; }
  void OpenSubviews() override { Open(); }
  void NotifyClosing() override { Close(); }
  void SetFrame(const LongRect& rect, bool redraw) override { SetFrameOnScreen(rect, redraw); }
  DrawingPort* GetDrawingPort() override { return port_; }
  TWindow* GetWindow() override { return this; }
  void SetShown(bool shown, bool redraw) override;
  bool IsInActiveWindow() override { return active_; }

  virtual void CloseWindow();
  virtual void CloseAndFree();
  virtual void EmptyPointHook(LongPoint) {}
  virtual void ResizeWindow(LongPoint size);
  // Zooms to the smaller size for the desktop part or kPartZoomIn, else to
  // the larger one.
  virtual void ZoomToLimit(int16_t part);
  // The zoom box of the window's caption bar: the maximum size.
  virtual void ZoomBoxClicked() { ZoomToLimit(1); }
  // Called after every draw of a window with the size box.
  virtual void SizeBoxHook() {}
  virtual void SetTargetView(TView* view);
  virtual TView* GetTargetView() const { return target_; }
  virtual bool WindowQuery() { return true; }
  virtual void Empty82() {}
  virtual void Empty83() {}
  virtual void Select();
  virtual void SetTitle(const CountedString& title);
  virtual void ShowTitleToolTip(const CountedString& title);
  virtual void GetTitle(CountedString& title) const { title = title_; }
  virtual void ReplaceTitleRange(const CountedString& text);
  virtual void CenterOnScreen(bool horizontally, bool vertically);
  virtual void GetScreenDevicePoint(LongPoint& point);
  virtual void SetSizeLimits(ShortPoint minimum, ShortPoint maximum);
  virtual void DismissModal();
  virtual void SetDefaultButton(FourCharCode identifier);
  virtual int32_t RunModalDialog();
  virtual bool IsInModalLoop();
  virtual void Close();

  // A window made in code rather than from a template.
  void InitWindow(TBaseDocument* document, DrawingPort* port, WindowPeerRef peer, bool hasSizeBox,
                  uint8_t option0, bool ownsPort);
  void Open();
  void RedrawByKind(int16_t kind);
  void SetFrameOnScreen(const LongRect& rect, bool redraw);
  // The frame window was moved on the screen (by the user or the system):
  // the location follows it without placing the frame again.
  void FrameWindowMoved();

  WindowPeerRef Peer() const { return peer_; }
  int PeerKind() const;
  HWND PortWindow() const;
  bool IsActive() const { return active_; }
  bool IsFloating() const { return floating_; }
  const CountedString& Title() const { return title_; }
  void SetTitleRange(int16_t first, int16_t last) {
    titleFirst_ = first;
    titleLast_ = last;
  }
  int16_t TemplateId() const { return templateId_; }
  void SetTemplateId(int16_t id) { templateId_ = id; }
  FourCharCode TargetViewID() const { return targetViewID_; }
  ShortPoint MinimumSize() const { return minimum_; }
  ShortPoint MaximumSize() const { return maximum_; }
  ShortPoint ClientInset() const { return clientInset_; }
  ShortPoint FrameExtra() const { return frameExtra_; }
  // Reads the frame's insets again after its style changed (a caption bar
  // added or taken away).
  void ReadFrameInsets();
  bool FreesOnClose() const { return freeOnClose_; }
  void SetFreeOnClose(bool on) { freeOnClose_ = on; }
  void SetHideOnClose(bool on) { hideOnClose_ = on; }
  bool CloseRequested() const { return closeRequested_; }
  bool KeepsOnCloseCommand() const { return keepOnClose_; }
  void SetKeepOnCloseCommand(bool on) { keepOnClose_ = on; }
  bool TracksCursorWhenInactive() const { return tracksCursorInactive_; }
  // Marked while a tool takes the cursor and clicks over the window although
  // it is not active (a sampling dialog is up).
  bool IsMarkedForCursor() const { return markedForCursor_; }
  void SetMarkedForCursor(bool on) { markedForCursor_ = on; }
  bool CentresHorizontally() const { return centreH_; }
  bool CentresVertically() const { return centreV_; }
  // Forgets the centring the template asked for (the window keeps its place).
  void CancelCentring() { centreH_ = centreV_ = false; }
  void SetPlacementBounds(const ShortRect& bounds) { placement_ = bounds; }
  void MarkNotShown() { SetShownFlag(false); }

 protected:
  void SetFloating(bool on) { floating_ = on; }

 private:
  DrawingPort* port_ = nullptr;
  WindowPeerRef peer_ = nullptr;
  ShortRect placement_;
  ShortPoint minimum_;
  ShortPoint maximum_;
  TView* target_ = nullptr;
  FourCharCode targetViewID_ = kNoFourCC;
  CountedString title_;
  int16_t titleFirst_ = 0;
  int16_t titleLast_ = 0;
  ShortPoint clientInset_;
  ShortPoint frameExtra_;
  int16_t templateId_ = 0;
  bool active_ = false;
  bool hasSizeBox_ = false;
  uint8_t option0_ = 0;
  bool freeOnClose_ = true;
  bool ownsPort_ = false;
  bool keepOnClose_ = false;
  bool closeRequested_ = false;
  bool hideOnClose_ = false;
  bool tracksCursorInactive_ = false;
  bool markedForCursor_ = false;
  bool centreH_ = false;
  bool centreV_ = false;
  bool floating_ = false;
};

// A window that floats above the documents (palettes).
class TFloatWindow : public TWindow {
 public:
  TFloatWindow() { SetFloating(true); }
  FourCharCode GetClassID() const override { return kFloatWindowClassID; }
  virtual int32_t FloatQuery() { return -1; }
  virtual void AbstractFloatOperation();  // raises 0x8001
};

// The title as shown: reduced to its file name, the first " && " with one
// ampersand less.
CountedString TitleShownFor(const CountedString& title);

// The placing flag is set while the program places a frame window itself.
bool IsPlacingWindow();
