/*
 * Joins Win32 windows to the framework's views: document windows (kind 1) and floating or popup
 * windows (kind 2), each with optional scroll bars and one content child. The window procedures
 * attach a peer on WM_CREATE, deal with what their class needs first, then pass the message to the
 * peer's WindowProc. The content window sends painting and mouse clicks to the view, while moving,
 * scrolling, closing and activation go out through the callbacks in PeerViewServices. Size changes
 * reach LayoutPeer, which works from the bar and content sizes that MakeBarsAndContent sets up.
 */
#include "appframe/FrameworkWindowPeer.h"

#include <algorithm>

#include "framework/application/Application.h"
#include "framework/objects/RootObject.h"
#include "framework/views/View.h"
#include "framework/views/Window.h"
#include "framework/views/WindowRoutines.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/user/ButtonClass.h"
#include "platform/user/ComboBox.h"
#include "platform/user/Input.h"
#include "platform/user/Mdi.h"
#include "platform/user/Message.h"
#include "platform/user/RectPainting.h"
#include "platform/user/ScrollBar.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowPaint.h"
#include "platform/user/WindowToolTip.h"
#include "appframe/CommandEntry.h"
#include "appframe/DialogControlEvents.h"
#include "appframe/EventFailures.h"
#include "appframe/InputPlumbing.h"
#include "appframe/MainFrame.h"
#include "appframe/MessageLoop.h"
#include "appframe/ModalDialog.h"
#include "appframe/OwnerDrawnItems.h"
#include "appframe/PaletteCaption.h"
#include "appframe/ProgramEntry.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/AppFrameServices.h"
#include "appframe/StatusText.h"
#include "appframe/WindowAndDialogServices.h"
#include "toolbox/CursorState.h"
#include "toolbox/PaletteRecord.h"
#include "toolbox/WindowParts.h"

namespace {

// Goes up when a document peer is constructed and down in its destructor; floating and popup
// windows are not counted.
int gDocumentWindows = 0;
// The MDI client's procedure from before SubclassMdiClient. Messages that MdiClientProc does not
// answer itself must still reach it, since it does the MDI work.
WNDPROC gReplacedMdiClientProc = nullptr;
// Set while SetScrollRange resizes a window: the content window stays put.
bool gResizingForScrollRange = false;
// The low 16 bits of a window style belong to the window's class. This one marks windows with an
// ordinary caption; for floating windows without it, PaletteCaptionProc sees each message first.
constexpr DWORD kStandardCaptionBit = 0x20;
constexpr DWORD kSizableBit = 0x100;
constexpr LONG_PTR kMenuBoxBits = 0x11;

// Ends the program, so the constructors need no path for a peer without a window.
[[noreturn]] void WindowCannotBeMade() {
  std::fprintf(stderr, "Lumicrafter: a window cannot be made.\n");
  std::exit(1);
}

// Null for a window without a peer and also for a peer of another class, such as that of a content
// window.
FrameworkWindowPeer* FrameworkPeerOf(HWND window) {
  return dynamic_cast<FrameworkWindowPeer*>(PeerOfWindow(window));
}

// A window is recognised by its current procedure, so one of these windows would no longer be
// recognised once something else subclassed it.
bool ProcedureIs(HWND window, WNDPROC procedure) {
  return window != nullptr && window != GetDesktopWindow() && IsWindow(window) &&
         reinterpret_cast<WNDPROC>(GetWindowLongPtr(window, GWL_WNDPROC)) == procedure;
}

void UnlinkDocumentPeer(FrameworkWindowPeer* peer);

// A minimised document window shows its thumbnail at 0, 0 with a black frame
// around the client area.
void PaintThumbnail(HWND window, HBITMAP thumbnail) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  BITMAP info{};
  GetObject(thumbnail, sizeof info, &info);
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, thumbnail);
  BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
  // The thumbnail must be out of the device context before that is deleted: a bitmap still
  // selected cannot be freed later by MakeIconThumbnail or the destructor.
  SelectObject(source, old);
  DeleteDC(source);
  RECT client{};
  GetClientRect(window, &client);
  FrameRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EndPaint(window, &ps);
}

}  // namespace

// The callbacks start empty, so each caller tests the one it needs; until they are set, a window
// can be shown but does not answer scrolling or closing.
PeerViewServices& GetPeerViewServices() {
  static PeerViewServices services;
  return services;
}

int DocumentWindowCount() { return gDocumentWindows; }

bool IsDocumentChildWindow(HWND window) { return ProcedureIs(window, DocumentChildProc); }
bool IsFloatingWindow(HWND window) { return ProcedureIs(window, FloatingPaletteProc); }
bool IsContentWindow(HWND window) { return ProcedureIs(window, ContentWindowProc); }
bool IsFrameworkPeerWindow(HWND window) {
  return IsContentWindow(window) || IsFloatingWindow(window) || IsDocumentChildWindow(window) ||
         ProcedureIs(window, PopupWindowProc);
}

void PaintDialogFrame(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  HDC dc = GetDC(window);
  HBRUSH brush = GetSysColorBrush(COLOR_ACTIVECAPTION);
  // Strips 4 pixels wide on three sides; the caption already closes the top. In a client area of
  // 200 x 100 the right strip covers x 196 to 200 and the bottom one y 96 to 100.
  RECT left{0, 0, 4, client.bottom}, right{client.right - 4, 0, client.right, client.bottom},
      bottom{0, client.bottom - 4, client.right, client.bottom};
  FillRect(dc, &left, brush);
  FillRect(dc, &right, brush);
  FillRect(dc, &bottom, brush);
  ReleaseDC(window, dc);
}

// ---- The peer ----

FrameworkWindowPeer::FrameworkWindowPeer(bool horizontalBar, bool verticalBar, bool sizable, int kind,
                                         bool captionStyle)
    : kind_(kind) {
  if (kind == 1) {
    const std::string className = LibraryText(10061, 32, "LumicrafterDocument");
    // The peer travels in the structure's lParam, where HandleDocumentChildMessage picks it up on
    // WM_CREATE. That happens before the call returns, which is why window_ can be used below
    // without being assigned here.
    MDICREATESTRUCT mcs{className.c_str(), "", GetProgramInstance(), 5000, 5000, 10000, 10000, 0,
                        reinterpret_cast<LPARAM>(this)};
    HWND child = reinterpret_cast<HWND>(
        SendMessage(GetMdiClientWindow(), WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    if (child == nullptr) WindowCannotBeMade();
    // The count and the list entry are undone together at the end of the destructor.
    ++gDocumentWindows;
    AddDocumentPeer(this);
    MakeCaptionToolTip();
  } else if (kind & 2) {
    const std::string className = LibraryText(10066, 32, "LumicrafterPalette");
    DWORD style = captionStyle ? (WS_POPUP | WS_CAPTION | kStandardCaptionBit)
                               : (WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_BORDER);
    if (sizable) style |= kSizableBit;
    HWND window = CreateWindowEx(0, className.c_str(), "", style, 5000, 5000, 50, 50, GetFrameWindow(),
                                 nullptr, GetProgramInstance(), this);
    if (window == nullptr) WindowCannotBeMade();
  } else {
    WindowCannotBeMade();
  }
  // Both bars get the same thickness, the smaller of the two system sizes.
  barThickness_ = std::min(GetSystemMetrics(SM_CYHSCROLL), GetSystemMetrics(SM_CYVSCROLL));
  MakeBarsAndContent(horizontalBar, verticalBar);
  if (kind == 1) {
    // Posted rather than sent: the handler treats it as an activation but needs a view, and
    // SetView cannot run before this constructor returns.
    PostMessage(window_, WM_USER, 1, 0);
    ShowWindow(window_, SW_HIDE);
  }
}

FrameworkWindowPeer::FrameworkWindowPeer(const WindowCreationRecord& record) : kind_(2) {
  // The low four bits choose the variant, and 4096 to 4111 choose the popup class. So 2 is a
  // captioned palette window, while 4098 has the same low bits but becomes a popup with a dialog
  // frame, and 4096 a child of the frame.
  const int k = record.windowKind;
  const int s = k & 0xF;
  DWORD style = 0;
  std::string className;
  if (k < 4096 || k > 4111) {
    className = LibraryText(10066, 32, "LumicrafterPalette");
    if (s == 2) {
      style = WS_POPUP | WS_CAPTION | kStandardCaptionBit;
    } else if (s == 3) {
      style = WS_POPUP | WS_BORDER | WS_CAPTION | kStandardCaptionBit;
    } else if (record.closeBox) {
      style = record.hasTitle ? (WS_POPUPWINDOW | WS_DLGFRAME | 0x120)
                              : (WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_BORDER | 0x111);
    } else {
      style = record.hasTitle ? (WS_POPUPWINDOW | WS_DLGFRAME | 0x20)
                              : (WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_BORDER | kMenuBoxBits);
    }
  } else {
    className = LibraryText(10080, 32, "LumicrafterPopup");
    if (s == 0)
      style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    else if (s == 2)
      style = WS_POPUP | WS_DLGFRAME;
    else
      style = WS_POPUP | WS_DLGFRAME | WS_THICKFRAME;
  }
  const RECT& b = record.bounds;
  DWORD exStyle = 0;
  if (s == 3 && IsWindows95() && (k < 4096 || k > 4111)) exStyle |= WS_EX_DLGMODALFRAME;
  if (s == 2 && IsWindows95() && k >= 4096 && k <= 4111) exStyle |= WS_EX_TOOLWINDOW;
  // The record's bounds are used as the outer rectangle: borders and caption come out of them, so
  // the client area may be smaller than asked for.
  HWND window = CreateWindowEx(exStyle, className.c_str(), "", style, b.left, b.top, b.right - b.left,
                               b.bottom - b.top, GetFrameWindow(), nullptr, GetProgramInstance(), this);
  if (window == nullptr) WindowCannotBeMade();
  barThickness_ = std::min(GetSystemMetrics(SM_CYHSCROLL), GetSystemMetrics(SM_CYVSCROLL));
  MakeBarsAndContent(false, false);
}

void FrameworkWindowPeer::MakeBarsAndContent(bool horizontal, bool vertical) {
  RECT client{};
  GetClientRect(window_, &client);
  const bool document = kind_ == 1;
  // A document's bars are made hidden and take no room until ShowBar shows them; in other windows
  // they are visible from the start. With a client of 200 x 100, a thickness of 16 and a vertical
  // bar, a palette's content is 184 wide, a document's 200.
  verticalWidth_ = vertical && !document ? barThickness_ : 0;
  horizontalHeight_ = horizontal && !document ? barThickness_ : 0;
  contentWidth_ = client.right - verticalWidth_;
  contentHeight_ = client.bottom - horizontalHeight_;
  if (horizontal) {
    horizontalBar_ = CreateWindowEx(0, "SCROLLBAR", nullptr, WS_CHILD | SBS_HORZ | (document ? 0 : WS_VISIBLE),
                                    0, contentHeight_, contentWidth_, barThickness_, window_,
                                    reinterpret_cast<HMENU>(uintptr_t(2)), GetProgramInstance(), nullptr);
  }
  if (vertical) {
    verticalBar_ = CreateWindowEx(0, "SCROLLBAR", nullptr, WS_CHILD | SBS_VERT | (document ? 0 : WS_VISIBLE),
                                  contentWidth_, 0, barThickness_, contentHeight_, window_,
                                  reinterpret_cast<HMENU>(uintptr_t(1)), GetProgramInstance(), nullptr);
  }
  RECT bounds{0, 0, contentWidth_, contentHeight_};
  if (document) {
    bounds.right += vertical ? barThickness_ : 0;
    bounds.bottom += horizontal ? barThickness_ : 0;
  }
  content_ = new ContentWindowPeer(window_, bounds);
}

void FrameworkWindowPeer::MakeCaptionToolTip() {
  toolTip_ = CreateWindowEx(WS_EX_TOPMOST, kToolTipClassName, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                            window_, nullptr, GetProgramInstance(), nullptr);
  // A missing tool tip is not fatal: the other users of toolTip_ test it for null.
  if (toolTip_ == nullptr) return;
  // The tool covers the caption: from the top of the frame down to the
  // client area, over the client's width.
  RECT outer{}, client{};
  GetWindowRect(window_, &outer);
  GetClientRect(window_, &client);
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  TOOLINFO tool;
  // The window and the id 1 together name the tool. SetToolTip and the destructor must use the
  // same pair to find it again.
  tool.hwnd = window_;
  tool.uId = 1;
  tool.rect = {0, outer.top - origin.y, client.right, 0};
  tool.hinst = GetProgramInstance();
  tool.lpszText = const_cast<char*>("");
  SendMessage(toolTip_, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&tool));
  // The tip stays up for 60000 milliseconds, one minute, unless the mouse leaves earlier.
  SendMessage(toolTip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, 60000);
}

// Replaces the text of the tool registered by MakeCaptionToolTip; null is turned into an empty
// text, as the control needs a string.
void FrameworkWindowPeer::SetToolTip(const char* text) {
  if (!IsWindows95() || toolTip_ == nullptr) return;
  TOOLINFO tool;
  tool.hwnd = window_;
  tool.uId = 1;
  tool.hinst = GetProgramInstance();
  tool.lpszText = const_cast<char*>(text != nullptr ? text : "");
  SendMessage(toolTip_, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&tool));
}

void RelayToToolTip(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool parent) {
  if (!IsWindows95()) return;
  // Content windows pass true for parent, because the tool tip belongs to the document window
  // around them. The relayed message still names the window it came from.
  HWND owner = parent ? GetParent(window) : window;
  auto* peer = FrameworkPeerOf(owner);
  if (peer == nullptr || peer->Kind() != 1 || peer->ToolTipWindow() == nullptr) return;
  MSG relayed{window, message, wParam, lParam, DWORD(GetMessageTime()), {0, 0}};
  GetCursorPos(&relayed.pt);
  SendMessage(peer->ToolTipWindow(), TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

void FrameworkWindowPeer::MakeIconThumbnail() {
  // The peer owns the bitmap, so the previous one is freed before a new one is made; minimising
  // repeatedly would otherwise use up GDI objects.
  if (thumbnail_ != nullptr) DeleteObject(thumbnail_);
  const int size = GetSystemMetrics(SM_CXICON) + 4;
  thumbnail_ = MakeDocumentThumbnail(dynamic_cast<TWindow*>(view_), size, size);
}

// The content window gets the view just when it is a TView; with any other object it gets null and
// paints as a plain window.
void FrameworkWindowPeer::SetView(TBaseObject* view) {
  view_ = view;
  if (content_ != nullptr) content_->SetView(dynamic_cast<TView*>(view));
}

FrameworkWindowPeer::~FrameworkWindowPeer() {
  // A document peer owns its view and deletes it. A kind 2 peer leaves the view alive, so
  // something else has to delete that.
  if (kind_ != 2 && view_ != nullptr) delete view_;
  view_ = nullptr;
  // The content window must let go of the view before its own window is destroyed, as messages
  // during that could otherwise use a view that no longer exists.
  if (content_ != nullptr) content_->SetView(nullptr);
  delete content_;
  content_ = nullptr;
  if (verticalBar_ != nullptr) DestroyWindow(verticalBar_);
  if (horizontalBar_ != nullptr) DestroyWindow(horizontalBar_);
  HWND window = window_;
  if (kind_ == 2) {
    if (window != nullptr && IsWindow(window)) {
      // Detaching comes before destroying, so that the messages sent during destruction are not
      // led back into a half-destroyed peer. The handle was copied to a local because it is still
      // needed afterwards.
      Detach();
      DestroyWindow(window);
    }
    return;
  }
  if (toolTip_ != nullptr && IsWindow(toolTip_)) {
    if (IsWindows95()) {
      TOOLINFO tool;
      tool.hwnd = window;
      tool.uId = 1;
      SendMessage(toolTip_, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&tool));
    }
    DestroyWindow(toolTip_);
  }
  toolTip_ = nullptr;
  if (thumbnail_ != nullptr) DeleteObject(thumbnail_);
  thumbnail_ = nullptr;
  if (window != nullptr && IsWindow(window)) {
    Detach();
    // A document is closed through the MDI client, not by DestroyWindow, so that the client can
    // keep its active child and window list right.
    SendMessage(GetMdiClientWindow(), WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0);
  }
  --gDocumentWindows;
  UnlinkDocumentPeer(this);
}

bool FrameworkWindowPeer::HasStandardCaption() const {
  return (GetWindowLongPtr(window_, GWL_STYLE) & kStandardCaptionBit) != 0;
}

// The limits are just noted here and take effect at the next WM_GETMINMAXINFO. A maximum of 0
// means no limit in that direction; the minimum pair counts as soon as one of the two is not 0.
void FrameworkWindowPeer::SetTrackingLimits(int minWidth, int minHeight, int maxWidth, int maxHeight) {
  minWidth_ = minWidth;
  minHeight_ = minHeight;
  maxWidth_ = maxWidth;
  maxHeight_ = maxHeight;
}

RECT FrameworkWindowPeer::GetContentRect() const { return {0, 0, contentWidth_, contentHeight_}; }

void FrameworkWindowPeer::ShowContent(bool show, bool update) {
  if (content_ == nullptr) return;
  // Shown without activation, so the focus stays where it is; Show, in contrast, uses
  // SW_SHOWNORMAL, which activates the window.
  ShowWindow(content_->Window(), show ? SW_SHOWNA : SW_HIDE);
  if (update) UpdateWindow(content_->Window());
}

void FrameworkWindowPeer::Show(bool show, bool update) {
  ShowWindow(window_, show ? SW_SHOWNORMAL : SW_HIDE);
  if (update) UpdateWindow(window_);
}

void FrameworkWindowPeer::Paint() { WindowPeer::Paint(); }

LRESULT FrameworkWindowPeer::Command(WPARAM wParam, LPARAM lParam) {
  if (kind_ == 1) return DefMDIChildProc(window_, WM_COMMAND, wParam, lParam);
  DialogCommand(LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
  return 0;
}

void FrameworkWindowPeer::Size(WPARAM wParam, LPARAM lParam) {
  // The thumbnail is made as the window is minimised and painted from then on by
  // HandleDocumentChildMessage; LayoutPeer ignores this size, so the content keeps its measures
  // for the restore.
  if (kind_ == 1 && wParam == SIZE_MINIMIZED) MakeIconThumbnail();
  LayoutPeer(wParam, LOWORD(lParam), HIWORD(lParam));
}

// Adds nothing of its own: WindowProc has already offered a key press to the main frame.
void FrameworkWindowPeer::KeyDown(int, LPARAM) {}

void FrameworkWindowPeer::Scroll(int code, int position, HWND bar) {
  if (code == SB_ENDSCROLL) return;
  PeerViewServices& services = GetPeerViewServices();
  // The position is passed on as the bar reported it, thus in the halved units that SetScrollRange
  // may have chosen.
  if (services.scroll && view_ != nullptr) services.scroll(view_, code, position, bar);
}

void FrameworkWindowPeer::LayoutPeer(WPARAM sizeKind, int width, int height) {
  // The client area of a minimised window says nothing about the content. A negative content width
  // stops the layout as well.
  if (contentWidth_ < 0 || sizeKind == SIZE_MINIMIZED || IsIconic(window_)) return;
  if (kind_ != 1 && width == 0 && height == 0) return;
  RECT client{};
  GetClientRect(window_, &client);
  // A window smaller than its bar would give a negative size: 10 pixels with a bar of 16 is held
  // at 0.
  contentWidth_ = std::max(0, int(client.right) - verticalWidth_);
  contentHeight_ = std::max(0, int(client.bottom) - horizontalHeight_);
  HDWP positions = BeginDeferWindowPos(3);
  if (kind_ == 1) {
    if (verticalBar_ != nullptr) {
      RECT r{};
      GetWindowRect(verticalBar_, &r);
      // The bar's top is kept and its height makes up the difference, so room left above it
      // survives: a top of 20 in a content height of 300 gives a bar 280 high.
      POINT top{r.left, r.top};
      ScreenToClient(window_, &top);
      positions = DeferWindowPos(positions, verticalBar_, nullptr, contentWidth_, top.y, barThickness_,
                                 contentHeight_ - top.y, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (horizontalBar_ != nullptr) {
      // After the box at the bottom left, if there is one.
      const int left = std::min(boxWidth_, contentWidth_);
      positions = DeferWindowPos(positions, horizontalBar_, nullptr, left, contentHeight_, contentWidth_ - left,
                                 barThickness_, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  // When ShowBar resizes the window, the content already has the right size: a client of 300 grows
  // to 316 for a bar of 16, and 316 - 16 is 300 again.
  if (content_ != nullptr && !gResizingForScrollRange)
    positions = DeferWindowPos(positions, content_->Window(), nullptr, 0, 0, contentWidth_,
                               contentHeight_ + BoxRoomHeight(), SWP_NOZORDER | SWP_NOACTIVATE);
  EndDeferWindowPos(positions);
  if (verticalBar_ != nullptr) InvalidateRect(verticalBar_, nullptr, TRUE);
  if (horizontalBar_ != nullptr) InvalidateRect(horizontalBar_, nullptr, TRUE);
  // The content window lies behind the bars while it holds a box's room:
  // where a bar was, it is drawn again.
  if (BoxRoomHeight() > 0 && content_ != nullptr) InvalidateRect(content_->Window(), nullptr, FALSE);
}

void FrameworkWindowPeer::SetScrollRange(int bar, int minimum, int maximum) {
  HWND barWindow = ScrollBarWindow(bar);
  if (barWindow == nullptr) return;
  // The bars work in 16-bit positions, so a large maximum is halved until it fits and the number
  // of halvings is kept for the position calls. A maximum of 100000 becomes 50000, then 25000,
  // with 2 halvings.
  int halvings = 0;
  while (maximum > 32767) {
    maximum /= 2;
    ++halvings;
  }
  (bar == 1 ? verticalHalvings_ : horizontalHalvings_) = halvings;
  ::SetScrollRange(barWindow, SB_CTL, minimum, maximum, TRUE);
  // An empty range greys the bar, and in a document it also hides it unless a box needs it.
  // SetScrollPos ignores a bar disabled here, so the range has to be set before the position.
  const bool enabled = minimum < maximum;
  EnableWindow(barWindow, enabled ? TRUE : FALSE);
  EnableScrollBar(barWindow, SB_CTL, enabled ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
  if (kind_ != 1) return;
  // The horizontal bar stays beside a box, grey when it has nothing to scroll.
  ShowBar(bar, enabled || (bar != 1 && boxWidth_ > 0));
}

void FrameworkWindowPeer::ShowBar(int bar, bool visible) {
  HWND barWindow = ScrollBarWindow(bar);
  if (barWindow == nullptr) return;
  // IsWindowVisible is false for a bar inside a hidden document window, so the bar's own style bit
  // is asked too. Without it, a bar in a hidden window would be counted as new twice and its
  // thickness added again.
  const bool wasVisible = IsWindowVisible(barWindow) || (GetWindowLongPtr(barWindow, GWL_STYLE) & WS_VISIBLE);
  if (wasVisible == visible) return;
  ShowWindow(barWindow, visible ? SW_SHOWNA : SW_HIDE);
  int& thickness = bar == 1 ? verticalWidth_ : horizontalHeight_;
  thickness = visible ? barThickness_ : 0;
  // A maximised window cannot grow by the bar, so here the content gives up or gains the room
  // instead.
  if (IsZoomed(window_)) {
    RECT client{};
    GetClientRect(window_, &client);
    LayoutPeer(SIZE_MAXIMIZED, client.right, client.bottom);
    return;
  }
  // The window grows or shrinks by the bar so that the content keeps its size.
  RECT r{};
  GetWindowRect(window_, &r);
  // With a thickness of 16, showing the vertical bar makes a window 400 wide 416 wide, and hiding
  // it brings back 400; the horizontal bar does the same to the height.
  const int delta = visible ? barThickness_ : -barThickness_;
  gResizingForScrollRange = true;
  SetWindowPos(window_, nullptr, 0, 0, (r.right - r.left) + (bar == 1 ? delta : 0),
               (r.bottom - r.top) + (bar == 1 ? 0 : delta), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  gResizingForScrollRange = false;
}

void FrameworkWindowPeer::SetBoxRoom(int width, int height) {
  if (kind_ != 1 || horizontalBar_ == nullptr) return;
  width = std::max(width, 0);
  // A box without width has no height either, and its height is limited to the strip beside the
  // bar. With a thickness of 16, a request of 120 x 20 becomes 120 x 16, and 0 x 20 becomes 0 x 0.
  height = width > 0 ? std::clamp(height, 0, barThickness_) : 0;
  if (width == boxWidth_ && height == boxHeight_) return;
  boxWidth_ = width;
  boxHeight_ = height;
  // The content window reaches under the bar's strip: the bars stay in
  // front of it.
  if (content_ != nullptr)
    SetWindowPos(content_->Window(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // The range is read back from the bar itself, so when the box goes the bar stays if there is
  // something to scroll and is hidden if not.
  int minimum = 0, maximum = 0;
  GetScrollRange(horizontalBar_, SB_CTL, &minimum, &maximum);
  ShowBar(0, minimum < maximum || boxWidth_ > 0);
  RECT client{};
  GetClientRect(window_, &client);
  // Laid out here in any case: ShowBar does nothing when the bar's visibility stays the same, and
  // when it does resize the window it leaves the content window alone.
  LayoutPeer(IsZoomed(window_) ? SIZE_MAXIMIZED : SIZE_RESTORED, client.right, client.bottom);
  if (content_ != nullptr) InvalidateRect(content_->Window(), nullptr, TRUE);
}

// The extra height counts while both the box and the horizontal bar are there; with the bar hidden
// the content has no strip to reach into.
int FrameworkWindowPeer::BoxRoomHeight() const { return boxWidth_ > 0 && horizontalHeight_ > 0 ? boxHeight_ : 0; }

// Positions are given in the caller's units and shifted to the bar's. With 2 halvings 60001 is
// stored as 15000, and GetScrollPos returns 60000: the lowest bits are lost.
void FrameworkWindowPeer::SetScrollPos(int bar, int position) {
  HWND barWindow = ScrollBarWindow(bar);
  if (barWindow == nullptr || !IsWindowEnabled(barWindow)) return;
  ::SetScrollPos(barWindow, SB_CTL, position >> Halvings(bar), TRUE);
}

int FrameworkWindowPeer::GetScrollPos(int bar) const {
  HWND barWindow = ScrollBarWindow(bar);
  if (barWindow == nullptr) return 0;
  return ::GetScrollPos(barWindow, SB_CTL) << Halvings(bar);
}

// Handles the opening of a combo box first, then the fixed command numbers. The rest is tried as
// an event of the control, and what gives no event goes on to the frame as a menu command.
void FrameworkWindowPeer::DialogCommand(int command, HWND control, int notification) {
  if (content_ == nullptr) return;
  auto* window = dynamic_cast<TWindow*>(view_);
  if (notification == CBN_DROPDOWN && control != nullptr && IsComboBox(control)) {
    // The list shows every item and one more, at most 15.
    const int count = std::min(int(SendMessage(control, CB_GETCOUNT, 0, 0)) + 1, 15);
    const int item = int(SendMessage(control, CB_GETITEMHEIGHT, 0, 0));
    RECT r{};
    GetWindowRect(control, &r);
    // A combo box's height includes its list. With items and field 16 and 24 high, 5 entries give
    // 6 * 16 + 24 = 120, and 40 entries stop at 15 * 16 + 24 = 264.
    SetWindowPos(control, nullptr, 0, 0, r.right - r.left, count * item + (r.bottom - r.top),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  switch (command) {
    case 1:  // OK: the default item is hit, or a window that agrees to close ends the loop
      if (window != nullptr && window->PortWindow() != nullptr) {
        HWND button = FindDefaultButtonWindow(window);
        if (button != nullptr) {
          // With a default button, OK acts as a click on it and the loop is not ended here; that
          // is left to whatever the click sets off.
          DispatchControlEvent(window, 3, MAKEWPARAM(1, BN_CLICKED), button);
          return;
        }
      }
      // A window that refuses the query stays open, and the modal loop goes on.
      if (window != nullptr && !window->WindowQuery()) return;
      EndModalLoop(kResultOK);
      return;
    case 2:  // Cancel
      EndModalLoop(kResultCancel);
      return;
    case 2001:  // the zoom box of the caption bar
      ZoomDialogWindow(window_);
      return;
    case 9999:
      ShowDialogHelp(window_, 1 /* HELP_CONTEXT */, window);
      return;
    case 10512:  // the palette panel of the peer's view comes to the front
      ++gMenuSetupPending;
      return;
    default: {
      // Code 0 stands for no event: there was no control, the view is no TWindow, or the
      // notification has no matching event.
      const uint16_t code = control != nullptr && window != nullptr
                                ? ControlNotificationToEvent(window, control, MAKEWPARAM(command, notification))
                                : 0;
      if (code != 0)
        DispatchControlEvent(window, code, MAKEWPARAM(command, notification), control);
      else
        PostMessage(GetFrameWindow(), WM_COMMAND, WPARAM(LOWORD(command)), 0);
      return;
    }
  }
}

// Reached after the class's own procedure has let the message through. A case that returns without
// the fallback keeps Windows from doing its default work, so adding or dropping the fallback
// changes behaviour.
LRESULT FrameworkWindowPeer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const bool document = kind_ == 1;
  PeerViewServices& services = GetPeerViewServices();
  // MDI children need DefMDIChildProc instead of DefWindowProc, also for messages handled here
  // such as WM_MOVE and WM_SIZE, or maximising and activation go wrong.
  auto fallback = [&] {
    return document ? DefMDIChildProc(window, message, wParam, lParam)
                    : DefWindowProc(window, message, wParam, lParam);
  };
  switch (message) {
    case WM_DESTROY:
      Detach();
      UpdateStatusHelpText();
      return fallback();
    case WM_MOVE:
      if (content_ != nullptr && view_ != nullptr && services.windowMoved) {
        RECT r{};
        GetWindowRect(window, &r);
        services.windowMoved(view_, r.left, r.top);
      }
      return fallback();
    case WM_SIZE:
      Size(wParam, lParam);
      return fallback();
    case WM_PAINT:
      if (HasStandardCaption()) {
        // Begin and end painting so that the frame is done with too.
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        PaintDialogFrame(window);
      } else {
        Paint();
      }
      return 0;
    case WM_CLOSE:
      // The default handling would destroy the window at once. Returning without it leaves the
      // decision to the callback, so without a callback the window stays open.
      if (content_ != nullptr && view_ != nullptr && services.closeWindow) services.closeWindow(view_);
      return 1;
    case WM_ERASEBKGND: {
      RECT r{};
      GetClientRect(window, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r,
               GetSysColorBrush(HasStandardCaption() ? COLOR_BTNFACE : COLOR_WINDOW));
      return 0;
    }
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      if (minWidth_ != 0 || minHeight_ != 0) info->ptMinTrackSize = {minWidth_, minHeight_};
      if (maxWidth_ != 0) info->ptMaxTrackSize.x = maxWidth_;
      if (maxHeight_ != 0) info->ptMaxTrackSize.y = maxHeight_;
      // Replaces the limits set above for documents. Windows would otherwise hold a window to
      // about the screen's size, but full screen needs the active document larger, and this height
      // is the one LayoutFrameForScreenMode asks for with code 22.
      if (document) {
        const int frame = GetSystemMetrics(SM_CXFRAME), thumb = GetSystemMetrics(SM_CYVTHUMB);
        info->ptMaxTrackSize = {VirtualScreen::Width() + 2 * frame + thumb,
                                VirtualScreen::Height() + 2 * frame + GetSystemMetrics(SM_CYCAPTION) + thumb};
      }
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == WPARAM(VK_F1)) {
        DialogCommand(9999, nullptr, 0);
        return 0;
      }
      // The qualified name calls the base class version directly, even if the frame's class
      // overrides KeyDown.
      if (MainFrame* frame = GetMainFrame()) frame->WindowPeer::KeyDown(int(wParam), lParam);
      KeyDown(int(wParam), lParam);
      return 0;
    case WM_KEYUP:
      KeyDown(int(wParam), lParam);
      return 0;
    case WM_COMMAND:
    case 1258:
      if (document) return 0;
      DialogCommand(LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
      return 0;
    case WM_SYSCOMMAND:
      if (HasStandardCaption()) {
        // The low four bits of a system command are used by Windows itself, so they are masked off
        // before comparing.
        const WPARAM command = wParam & 0xFFF0;
        // No window of this kind is minimised or maximised by its caption.
        if (command == SC_MINIMIZE || command == SC_MAXIMIZE) return 0;
        if (command == SC_CLOSE && !document) {
          // The close button counts as Cancel: the loop ends and the window is not destroyed here.
          EndModalLoop(kResultCancel);
          return 0;
        }
      }
      return fallback();
    case WM_HSCROLL:
    case WM_VSCROLL:
      Scroll(LOWORD(wParam), int16_t(HIWORD(wParam)), reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_INITMENU:
      if (InContextHelpMode()) RefreshBusyCursor();
      SetupMenusIfNeeded();
      return fallback();
    case WM_INITMENUPOPUP:
      SetupMenusIfNeeded();
      return fallback();
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      // The brush returned paints the control's background, and transparent text lets it show
      // behind the letters. Windows does not free this brush.
      SetBkMode(dc, TRANSPARENT);
      if (HasStandardCaption()) {
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(ButtonFaceBrush());
      }
      if (AppPalette() != nullptr) SelectPalette(dc, AppPalette(), TRUE);
      SetBkColor(dc, LightGreyColor());
      return reinterpret_cast<LRESULT>(GreyBackgroundBrush());
    }
    case WM_MENUSELECT:
      TrackMouseButtonMessage(message, wParam);
      return fallback();
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
      if (AnswerOwnerDrawMessage(message, lParam)) return 1;
      return fallback();
    case WM_RBUTTONDOWN:
      if (document) return fallback();
      {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Mouse messages carry client coordinates, but the menu is placed on the screen.
        ClientToScreen(window, &p);
        ShowCommandsContextMenu(nullptr, p);
      }
      return 0;
    case WM_NCMOUSEMOVE:
      RefreshInfoPalette();
      RelayToToolTip(window, message, wParam, lParam, false);
      // Over a frame or caption the cursor is set as well (the point is a
      // screen point): a tool's outline left on a view goes.
      ViewMouseMoved(nullptr, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return fallback();
    case WM_MOUSEMOVE:
      RelayToToolTip(window, message, wParam, lParam, false);
      MouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONDOWN:
      MouseDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONUP:
      MouseUp(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONDBLCLK:
      DoubleClick(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    default:
      return fallback();
  }
}

// ---- The content window ----

ContentWindowPeer::ContentWindowPeer(HWND parent, const RECT& bounds) {
  const std::string className = LibraryText(10062, 24, "LumicrafterContent");
  HWND window = CreateWindowEx(0, className.c_str(), nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                               bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                               parent, nullptr, GetProgramInstance(), this);
  if (window == nullptr) WindowCannotBeMade();
}

ContentWindowPeer::~ContentWindowPeer() {
  HWND window = window_;
  // The window may already be gone, destroyed along with its parent, so the handle is checked
  // first.
  if (window != nullptr && IsWindow(window)) {
    Detach();
    DestroyWindow(window);
  }
}

void ContentWindowPeer::Paint() {
  if (view_ != nullptr)
    PaintViewWindow(view_);
  else
    WindowPeer::Paint();
}

void ContentWindowPeer::MouseDown(int x, int y) { ViewMouseDown(view_, x, y, 1); }
void ContentWindowPeer::MouseUp(int x, int y) { ViewMouseUp(window_, x, y); }

// The last argument is the click count. The capture is released straight away, so a double click
// does not begin a drag.
void ContentWindowPeer::DoubleClick(int x, int y) {
  ViewMouseDown(view_, x, y, 2);
  ReleaseCapture();
}

LRESULT ContentWindowPeer::Command(WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window_, WM_COMMAND, wParam, lParam);
}

void ContentWindowPeer::Size(WPARAM, LPARAM) {
  if (view_ != nullptr) SyncPeerPort(view_);
}

LRESULT ContentWindowPeer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The background is not erased, which avoids a flash before the view paints over the same area.
  if (message == WM_ERASEBKGND) return 0;
  if (message == WM_MOUSEMOVE) RelayToToolTip(window, message, wParam, lParam, true);
  return WindowPeer::WindowProc(window, message, wParam, lParam);
}

// ---- Window procedures ----

static LRESULT HandleContentWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages that arrive before WM_CREATE find no peer and take the default path at the end.
  if (message == WM_CREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
    AttachPeer(window, static_cast<WindowPeer*>(cs->lpCreateParams));
    return 0;
  }
  // Opening the menu does not finish the message: it still goes on to the peer afterwards.
  if (message == WM_RBUTTONDOWN) {
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(window, &p);
    ShowCommandsContextMenu(nullptr, p);
  }
  if (WindowPeer* peer = PeerOfWindow(window)) return peer->WindowProc(window, message, wParam, lParam);
  return DefWindowProc(window, message, wParam, lParam);
}

LRESULT ContentWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return HandleWindowMessage(HandleContentWindowMessage, window, message, wParam, lParam);
}

// The frame looks active while one of its floating windows is active. The
// frame is not told when such a window hands the activation on, so the
// window tells it: a dialog or an alert taking over takes the frame's look,
// and a floating window taking the activation back gives it back.
static void FrameFollowsFloatingWindow(HWND window, bool activating, HWND other) {
  HWND frame = GetFrameWindow();
  const AppFrameServices& services = GetAppFrameServices();
  if (frame == nullptr || !IsWindow(frame) || other == frame || !services.isFloatingWindowHandle ||
      !services.isFloatingWindowHandle(window))
    return;
  // When the other window is null nothing is sent on deactivation, and between two floating
  // windows the frame keeps its active look.
  if (activating)
    SendMessage(frame, WM_NCACTIVATE, TRUE, 0);
  else if (other != nullptr && !services.isFloatingWindowHandle(other))
    SendMessage(frame, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(other));
}

static LRESULT HandleFloatingPaletteMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // While the frame is ending, messages get just the default handling, so peers and services that
  // may be going away are not touched. The document and MDI client procedures start the same way.
  if (FrameIsEnding()) return DefWindowProc(window, message, wParam, lParam);
  FrameworkWindowPeer* peer = FrameworkPeerOf(window);
  // Read from the window and not through the peer, as messages before WM_CREATE have no peer yet.
  const bool standard = (GetWindowLongPtr(window, GWL_STYLE) & kStandardCaptionBit) != 0;
  if (!standard)
    if (std::optional<LRESULT> answer = PaletteCaptionProc(window, message, wParam, lParam)) return *answer;
  switch (message) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      AttachPeer(window, static_cast<WindowPeer*>(cs->lpCreateParams));
      return 0;
    }
    case WM_DESTROY:
      // Window properties have to be removed before the window is gone; the message then goes on
      // to the peer.
      RemoveProp(window, "LAST");
      break;
    case WM_SETFOCUS:
      if (standard) {
        if (HWND first = GetWindow(window, GW_CHILD)) SetFocus(first);
        return 0;
      }
      break;
    case WM_MOUSEACTIVATE:
      // A click brings the window to the front by hand, because refusing the activation also means
      // that Windows will not raise it. During a modal state the order is left alone.
      if (!InModalState()) SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      return MA_NOACTIVATE;
    case WM_WINDOWPOSCHANGING: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      if (!(pos->flags & SWP_NOMOVE)) {
        RECT r{};
        GetWindowRect(window, &r);
        // With SWP_NOSIZE the size in the structure is not valid, so the present one is taken.
        const int width = (pos->flags & SWP_NOSIZE) ? r.right - r.left : pos->cx;
        const int height = (pos->flags & SWP_NOSIZE) ? r.bottom - r.top : pos->cy;
        // At least 18 pixels stay on the screen at each side, so the window can be caught again.
        // One of 200 x 100 on a 1024 x 768 screen is held to x from -182 to 1006 and y from -82 to
        // 750.
        pos->x = std::clamp(pos->x, 18 - width, VirtualScreen::Width() - 18);
        pos->y = std::clamp(pos->y, 18 - height, VirtualScreen::Height() - 18);
      }
      return 0;
    }
    case WM_NCACTIVATE:
      // The callback hears of activation but not of deactivation here; a document's callback gets
      // both.
      if (wParam != 0 && standard && peer != nullptr && peer->View() != nullptr &&
          GetPeerViewServices().activate)
        GetPeerViewServices().activate(peer->View(), true);
      FrameFollowsFloatingWindow(window, wParam != 0, reinterpret_cast<HWND>(lParam));
      break;
    default:
      break;
  }
  if (WindowPeer* p = PeerOfWindow(window)) return p->WindowProc(window, message, wParam, lParam);
  return DefWindowProc(window, message, wParam, lParam);
}

LRESULT FloatingPaletteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return HandleWindowMessage(HandleFloatingPaletteMessage, window, message, wParam, lParam);
}

static LRESULT HandleDocumentChildMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (FrameIsEnding()) return DefWindowProc(window, message, wParam, lParam);
  FrameworkWindowPeer* peer = FrameworkPeerOf(window);
  PeerViewServices& services = GetPeerViewServices();
  switch (message) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      auto* mcs = static_cast<MDICREATESTRUCT*>(cs->lpCreateParams);
      // For an MDI child the creation parameter is the MDICREATESTRUCT, so the peer is one step
      // further, in its lParam.
      if (mcs != nullptr) AttachPeer(window, reinterpret_cast<WindowPeer*>(mcs->lParam));
      return 0;
    }
    case WM_PAINT:
      if (IsIconic(window) && peer != nullptr && peer->Thumbnail() != nullptr) {
        PaintThumbnail(window, peer->Thumbnail());
        return 0;
      }
      break;
    case WM_MOUSEACTIVATE:
      // Nor while the application holds a view in a modal mode (a free
      // transform): a click on another document refuses itself.
      return InModalState() || ApplicationIsModal() ? MA_NOACTIVATE : MA_ACTIVATE;
    case WM_NCHITTEST:
      if (InModalState()) return HTERROR;
      break;
    case WM_NCACTIVATE:
    case WM_USER:
      // WM_USER is the activation posted by the constructor and ends here. WM_NCACTIVATE goes on,
      // since the default handling has to redraw the caption.
      if (!InModalState() && peer != nullptr && peer->GetContent() != nullptr && peer->View() != nullptr) {
        const bool activating = wParam != 0;
        if (services.activate) services.activate(peer->View(), activating);
        // The active document's port heads the port list.
        auto* window = dynamic_cast<TWindow*>(peer->View());
        if (activating && peer->Kind() == 1 && window != nullptr && window->GetDrawingPort() != nullptr)
          BringWindowPortToFront(window->GetDrawingPort());
      }
      if (message == WM_USER) return 0;
      break;
    case WM_SYSCOMMAND: {
      const WPARAM command = wParam & 0xFFF0;
      // Sizing, moving, maximising and restoring leave a free transform running; other system
      // commands, closing among them, end it first.
      if (command != SC_SIZE && command != SC_MOVE && command != SC_MAXIMIZE && command != SC_RESTORE &&
          GetAppFrameServices().endFreeTransformMode)
        GetAppFrameServices().endFreeTransformMode();
      if (command == SC_CLOSE) {
        // Closing is asked of the frame by a posted command, so this message is finished before
        // the document can go away.
        PostMessage(GetFrameWindow(), WM_COMMAND, 8193, 0);
        return 0;
      }
      break;
    }
    case WM_MDIACTIVATE:
      if (GetAppFrameServices().endFreeTransformMode) GetAppFrameServices().endFreeTransformMode();
      // The lParam is the document being activated. This one takes the focus when it is meant;
      // when there is none left, the MDI client takes it.
      if (reinterpret_cast<HWND>(lParam) == window)
        SetFocus(window);
      else if (lParam == 0)
        SetFocus(GetMdiClientWindow());
      break;
    default:
      break;
  }
  if (WindowPeer* p = PeerOfWindow(window)) return p->WindowProc(window, message, wParam, lParam);
  return DefMDIChildProc(window, message, wParam, lParam);
}

LRESULT DocumentChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return HandleWindowMessage(HandleDocumentChildMessage, window, message, wParam, lParam);
}

static LRESULT HandlePopupWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      AttachPeer(window, static_cast<WindowPeer*>(cs->lpCreateParams));
      return 0;
    }
    case WM_DESTROY:
      RemoveProp(window, "LAST");
      break;
    case WM_NCACTIVATE:
      // The caption keeps its active look when the activation moves elsewhere while the
      // application itself is still active.
      if (wParam == 0 && ApplicationIsActiveFlag()) wParam = 1;
      break;
    default:
      break;
  }
  if (WindowPeer* p = PeerOfWindow(window)) return p->WindowProc(window, message, wParam, lParam);
  return DefWindowProc(window, message, wParam, lParam);
}

LRESULT PopupWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return HandleWindowMessage(HandlePopupWindowMessage, window, message, wParam, lParam);
}

static LRESULT HandleMdiClientMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (FrameIsEnding()) return CallWindowProc(gReplacedMdiClientProc, window, message, wParam, lParam);
  // False means that the event handling has used up the message, and the MDI client does not see
  // it.
  if (!HandleMessageAsEvent(window, message, wParam, lParam)) return 0;
  switch (message) {
    case WM_MOUSEMOVE: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(window, &p);
      ViewMouseMoved(nullptr, p.x, p.y);
      break;
    }
    case WM_LBUTTONDOWN:
      if (InModalState()) return 3;
      break;
    case WM_RBUTTONDOWN: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(window, &p);
      ShowCommandsContextMenu(nullptr, p);
      break;
    }
    case WM_PARENTNOTIFY:
      // The low word tells what happened in the child. During a modal state a click on a document
      // is held back here, as is a click on the empty area above.
      if (LOWORD(wParam) == WM_LBUTTONDOWN && InModalState()) return 0;
      break;
    default:
      break;
  }
  return CallWindowProc(gReplacedMdiClientProc, window, message, wParam, lParam);
}

LRESULT MdiClientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return HandleWindowMessage(HandleMdiClientMessage, window, message, wParam, lParam);
}

// To be called once: a second call would store MdiClientProc as the replaced procedure, and the
// messages it passes on would come back to it without end.
void SubclassMdiClient(HWND client) {
  gReplacedMdiClientProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtr(client, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(MdiClientProc)));
}

namespace {
void UnlinkDocumentPeer(FrameworkWindowPeer* peer) {
  // The list keeps no peer that is gone; unlinking does not delete it.
  DetachDocumentPeer(peer);
}
}  // namespace
