#pragma once
// The proxy: the small image area inside a live-preview dialog (item 'imag')
// that always shows the operation's result for part of the document,
// whether or not the document window previews it. It is an image view on
// the same document in a scroller without bars inside a framed background,
// zoomed with the 'plus' and 'minu' buttons and reset to 1:1 by a click on
// its zoom readout ' mag'. It draws the result by swapping the command's
// result tiles into the document just for the moment it draws; while the
// hand tool drags it (at reductions down to 1:4) it shows the pixels from
// before the operation.
#include <cstdint>

#include "framework/views/View.h"
#include "imageviews/ImageWindow.h"
#include "imageviews/RasterView.h"

class TButton;
class TImageOpCommand;
class TProxyScroller;
class TProxyView;
class TStaticText;

constexpr EventCode kProxyScrolledEvent = 1008;
constexpr EventCode kProxyReadoutClickedEvent = 13;

// The 'imag' item: the zoom buttons, the readout and the proxy.
class TProxyCluster : public TView {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void SetProxy(TProxyView* proxy) { proxy_ = proxy; }
  TProxyView* Proxy() const { return proxy_; }
  // 'plus' is dimmed at 16:1 and beyond, 'minu' at the smallest zoom.
  void UpdateButtons();

 private:
  TProxyView* proxy_ = nullptr;
};

// The 'bgnd' item: a 1-pixel frame around the proxy, the rest painted.
class TProxyBackground : public TView {
 public:
  void SuperviewFrameChanged(const LongRect& oldFrame, const LongRect& newFrame, bool redraw) override;
  void Draw(const LongRect& rect) override;
  void SetScroller(TProxyScroller* scroller) { scroller_ = scroller; }
  TProxyScroller* Scroller() const { return scroller_; }
  // The size inside the frame.
  LongPoint InnerSize() const;

 private:
  TProxyScroller* scroller_ = nullptr;
};

class TProxyScroller : public TImageScroller {
 public:
  // The proxy's size limited to the background's inside, centred in it.
  void AdjustFrame();
  void ScrollBy(LongPoint delta, bool redraw) override;
  void SetBackground(TProxyBackground* background) { background_ = background; }

 private:
  TProxyBackground* background_ = nullptr;
};

class TProxyView : public TRasterView {
 public:
  ~TProxyView() override;
  void OpenSubviews() override;
  void NotifyClosing() override;
  // The zoom readout.
  void UpdateTitle() override;
  int16_t GetMinZoom() const override;
  int16_t FitZoom() override { return 1; }
  void BeforeDrawImage(const LongRect& imageRect) override;
  void AfterDrawImage(const LongRect& imageRect) override;

  void SetCommand(TImageOpCommand* command) { command_ = command; }
  void SetReadout(TStaticText* readout) { readout_ = readout; }
  TStaticText* Readout() const { return readout_; }
  void SetBackground(TProxyBackground* background) { background_ = background; }
  TProxyScroller* ProxyScroller() const;
  bool Dragging() const { return dragging_; }

  void ZoomIn();
  void ZoomOut();
  // Centres the proxy on a point of a document view.
  void CentreAt(TRasterView* view, LongPoint point);
  void SetDragging(bool on);

 private:
  // With the proxy-drawing flag set: the result swapped in over the image
  // area (the dialog computes what is missing) or swapped back out.
  void ShowResult(const LongRect& imageRect);
  void HideResult(const LongRect& imageRect);

  TImageOpCommand* command_ = nullptr;
  TStaticText* readout_ = nullptr;
  TProxyBackground* background_ = nullptr;
  bool dragging_ = false;
};

// Builds the proxy in the cluster for the command and the document view.
TProxyView* BuildProxy(TView* cluster, TImageOpCommand* command, TRasterView* target);
// The proxy view of the open preview dialog while it is open (none).
TProxyView* OpenProxyView();
// Registers the template classes.
void RegisterProxyClasses();
