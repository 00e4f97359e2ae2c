#pragma once
// The peers of framework windows (document windows, floating palettes,
// dialogs, popups): the Win32 window of the right class and style, its
// content window, its scroll bars, and the window procedures of the application frame's
// classes and of the MDI client.
#include <functional>

#include "appframe/WindowPeer.h"

class TBaseObject;
class TView;
class ContentWindowPeer;

// What a peer asks of the framework view attached to it (the view layer
// registers these; until then they do nothing).
struct PeerViewServices {
  std::function<void(TBaseObject* view, int left, int top)> windowMoved;
  std::function<void(TBaseObject* view)> closeWindow;
  std::function<void(TBaseObject* view, bool activating)> activate;
  std::function<void(TBaseObject* view, int code, int position, HWND bar)> scroll;
};
PeerViewServices& GetPeerViewServices();

// The window-creation record of a framework window.
struct WindowCreationRecord {
  RECT bounds{};
  int windowKind = 0;
  bool closeBox = false;
  bool hasTitle = false;
};

class FrameworkWindowPeer : public WindowPeer {
 public:
  // kind 1: a document window (MDI child); a kind with bit 1 set: a floating window.
  FrameworkWindowPeer(bool horizontalBar, bool verticalBar, bool sizable, int kind, bool captionStyle);
  explicit FrameworkWindowPeer(const WindowCreationRecord& record);
  ~FrameworkWindowPeer() override;

  void Paint() override;
  LRESULT Command(WPARAM wParam, LPARAM lParam) override;
  void Size(WPARAM wParam, LPARAM lParam) override;
  void KeyDown(int virtualKey, LPARAM keyData) override;
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  virtual RECT GetContentRect() const;
  virtual void ShowContent(bool show, bool update);
  virtual void Show(bool show, bool update);
  virtual ContentWindowPeer* GetContent() const { return content_; }
  virtual void Scroll(int code, int position, HWND bar);
  virtual void SetScrollRange(int bar, int minimum, int maximum);
  virtual void SetScrollPos(int bar, int position);
  virtual int GetScrollPos(int bar) const;

  // Attaches the framework view that the peer frees when it is destroyed;
  // the content window shows it.
  void SetView(TBaseObject* view);
  TBaseObject* View() const { return view_; }
  int Kind() const { return kind_; }
  bool HasStandardCaption() const;
  HWND ScrollBarWindow(int bar) const { return bar == 1 ? verticalBar_ : horizontalBar_; }
  void SetTrackingLimits(int minWidth, int minHeight, int maxWidth, int maxHeight);
  // A document window's room for a box at its bottom left beside the
  // horizontal bar (width 0: none): while there is one the bar shows (grey
  // without a range), starts after the box, and the content window reaches
  // `height` rows down into the bar's strip, where the box is drawn.
  void SetBoxRoom(int width, int height);
  // The rows of the bar's strip the content window holds (0 without a box).
  int BoxRoomHeight() const;
  // The caption's tool tip of a document window (Windows 95 look only).
  void SetToolTip(const char* text);
  HWND ToolTipWindow() const { return toolTip_; }
  // The thumbnail a minimised document window shows (null: none), made again
  // at the icon size + 4 square.
  HBITMAP Thumbnail() const { return thumbnail_; }
  virtual void MakeIconThumbnail();

  FrameworkWindowPeer* nextDocumentPeer = nullptr;

 private:
  void MakeBarsAndContent(bool horizontal, bool vertical);
  void MakeCaptionToolTip();
  void LayoutPeer(WPARAM sizeKind, int width, int height);
  // Shows or hides a document window's bar; the window grows or shrinks by
  // it so that the content keeps its size.
  void ShowBar(int bar, bool visible);
  void DialogCommand(int command, HWND control, int notification);
  int Halvings(int bar) const { return bar == 1 ? verticalHalvings_ : horizontalHalvings_; }

  ContentWindowPeer* content_ = nullptr;
  HWND verticalBar_ = nullptr;
  HWND horizontalBar_ = nullptr;
  int contentWidth_ = -1;
  int contentHeight_ = -1;
  int verticalWidth_ = 0;
  int horizontalHeight_ = 0;
  int barThickness_ = 0;
  int verticalHalvings_ = 0;
  int horizontalHalvings_ = 0;
  int boxWidth_ = 0, boxHeight_ = 0;
  int minWidth_ = 0, minHeight_ = 0, maxWidth_ = 0, maxHeight_ = 0;
  int kind_ = 0;
  TBaseObject* view_ = nullptr;
  HWND toolTip_ = nullptr;
  HBITMAP thumbnail_ = nullptr;
};

// Passes a mouse message of a document window (or, with the parent flag, of
// the document window around a content window) to its caption's tool tip.
void RelayToToolTip(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool parent);

// The content window inside a framework window, where the views draw.
class ContentWindowPeer : public WindowPeer {
 public:
  ContentWindowPeer(HWND parent, const RECT& bounds);
  ~ContentWindowPeer() override;

  void Paint() override;
  void MouseDown(int x, int y) override;
  void MouseUp(int x, int y) override;
  void DoubleClick(int x, int y) override;
  LRESULT Command(WPARAM wParam, LPARAM lParam) override;
  void Size(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  void SetView(TView* view) { view_ = view; }
  TView* View() const { return view_; }

 private:
  TView* view_ = nullptr;
};

// The application frame's answers to the framework's window services and the peers'
// view services; the main frame installs them.
void InstallFrameworkWindowPeerServices();

LRESULT FloatingPaletteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DocumentChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT PopupWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ContentWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT MdiClientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void SubclassMdiClient(HWND client);

bool IsDocumentChildWindow(HWND window);
bool IsFloatingWindow(HWND window);
bool IsContentWindow(HWND window);
// A window of a framework peer (document, floating, popup or content window):
// only these keep a peer in their window data.
bool IsFrameworkPeerWindow(HWND window);
int DocumentWindowCount();
void PaintDialogFrame(HWND window);
