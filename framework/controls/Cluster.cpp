/*
 * Draws etched group frames and keeps the radio buttons inside a cluster exclusive. TCluster::Draw
 * and DrawLinkedClusterFrame decide what stands in the top edge, a text or windows, and leave the
 * drawing to DrawClusterFrame, which paints through the current port's device context. Selection
 * runs on events: a hit from a direct subview, or a call to Select, sends turn events to the
 * subviews and records the identifier in selection_.
 */
#include "framework/controls/Cluster.h"

#include <algorithm>

#include "framework/views/ViewTemplate.h"
#include "framework/views/Window.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Text.h"
#include "platform/user/RectPainting.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/FontServices.h"

namespace {

// An etched line: a shadow line with a highlight beside it, towards the
// inside for the left and top edges and the outside for the others.
void EtchedLine(HDC dc, int x1, int y1, int x2, int y2, int dx, int dy) {
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HPEN highlight = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HGDIOBJ old = SelectObject(dc, shadow);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  SelectObject(dc, highlight);
  MoveToEx(dc, x1 + dx, y1 + dy, nullptr);
  LineTo(dc, x2 + dx, y2 + dy);
  // The old pen goes back in first, since a pen must not be deleted while it is selected into a
  // device context.
  SelectObject(dc, old);
  DeleteObject(shadow);
  DeleteObject(highlight);
}

// A window's left and right edges in the view's extent coordinates.
void WindowSpan(TView* view, HWND window, HWND portWindow, int& left, int& right) {
  // GetWindowRect answers in screen coordinates, so both corners pass through the port window's
  // client area before the view's left edge is taken off.
  RECT r{};
  GetWindowRect(window, &r);
  POINT points[2] = {{r.left, r.top}, {r.right, r.bottom}};
  ScreenToClient(portWindow, &points[0]);
  ScreenToClient(portWindow, &points[1]);
  const ShortRect extent = view->GetExtentInWindow();
  left = points[0].x - extent.left;
  right = points[1].x - extent.left;
}

}  // namespace

void DrawClusterFrame(TView* control, const CountedString& title, HWND first, HWND second, bool gap) {
  TWindow* window = control->GetWindow();
  DrawingPort* port = GetCurrentPort();
  HWND portWindow = window != nullptr ? window->PortWindow() : nullptr;
  if (portWindow == nullptr || port == nullptr || port->pixels == nullptr || port->pixels->dc == nullptr) return;
  HDC dc = port->pixels->dc;
  const ShortRect extent = control->GetExtentInWindow();
  const int ox = extent.left, oy = extent.top;
  const LongPoint size = control->GetSize();
  const int width = size.h, height = size.v;
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(DKGRAY_BRUSH));
  // The font must be selected before the title is measured, as the strip's height and the gap's
  // width come from that measurement.
  HGDIOBJ oldFont = SelectObject(dc, GetUIFont(2));
  const int oldMode = GetBkMode(dc);

  SIZE text{};
  if (first == nullptr) {
    // The title's strip first, so that the top edge stays whole beside it.
    GetTextExtentPoint32(dc, title.Text(), title.Length(), &text);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF oldBack = SetBkColor(dc, face);
    RECT strip{ox + 8, oy, ox + width - 1, oy + text.cy};
    HBRUSH brush = CreateSolidBrush(face);
    FillRect(dc, &strip, brush);
    DeleteObject(brush);
    SetBkColor(dc, oldBack);
  }

  // Left, bottom and right of (1, 8, width - 2, height - 2).
  const int left = 1, top = 8, right = width - 2, bottom = height - 2;
  EtchedLine(dc, ox + left, oy + top, ox + left, oy + bottom, 1, 0);
  EtchedLine(dc, ox + left, oy + bottom - 1, ox + right, oy + bottom - 1, 0, 1);
  EtchedLine(dc, ox + right - 1, oy + top, ox + right - 1, oy + bottom, 1, 0);

  // The top edge, broken where the title stands.
  int gapStart = 8, gapEnd = 0;
  if (first != nullptr) {
    int firstLeft = 0, firstRight = 0, secondLeft = 0, secondRight = 0;
    WindowSpan(control, first, portWindow, firstLeft, firstRight);
    gapStart = gap ? firstLeft - 8 : firstLeft;
    if (second != nullptr) WindowSpan(control, second, portWindow, secondLeft, secondRight);
    gapEnd = (second != nullptr ? secondRight : firstRight) + 8;
  } else {
    // The text starts at 16, so the gap from 8 to cx + 24 leaves 8 pixels on either side: a text
    // 40 wide opens the edge from 8 to 64.
    gapEnd = text.cx + 24;
  }
  auto topPiece = [&](int from, int to) {
    // A title too long for the frame leaves no right-hand piece: with a width of 60, right is 58
    // and a gap ending at 64 draws nothing there.
    if (to <= from) return;
    EtchedLine(dc, ox + from, oy + top, ox + to, oy + top, 0, 1);
  };
  topPiece(left, gapStart);
  topPiece(gapEnd, right);

  if (first == nullptr) {
    SetBkMode(dc, TRANSPARENT);
    RECT clip{ox + 8, oy, ox + text.cx + 24, oy + text.cy + 1};
    const COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    ExtTextOut(dc, ox + 16, oy + 1, ETO_CLIPPED, &clip, title.Text(), UINT(title.Length()), nullptr);
    SetTextColor(dc, oldText);
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldFont);
  SetBkMode(dc, oldMode);
}

TCluster::~TCluster() { delete title_; }

void TCluster::ReadClassFields(TStreamBase* stream) { SetTitle(ReadTemplateString(stream), false); }

void TCluster::GetTitle(CountedString& out) const { out = title_ != nullptr ? *title_ : CountedString(); }

void TCluster::SetTitle(const CountedString& title, bool redraw) {
  // An empty title is kept as a null pointer, for which Draw paints no frame at all; GetTitle
  // still hands out an empty string.
  if (title.IsEmpty()) {
    delete title_;
    title_ = nullptr;
  } else {
    if (title_ == nullptr) title_ = new CountedString;
    *title_ = title;
  }
  if (redraw && FocusDrawing()) Draw(GetDrawRect());
}

void TCluster::Draw(const LongRect&) {
  if (title_ != nullptr && !title_->IsEmpty()) DrawClusterFrame(this, *title_, nullptr, nullptr, false);
}

void DrawLinkedClusterFrame(TCluster* cluster, TView* titleControl, TView* firstLinked, TView* secondLinked) {
  const LongRect all = cluster->GetExtent();
  if (titleControl == nullptr) {
    // The qualified call bypasses virtual dispatch, so an override of Draw can call this function
    // without running into itself again.
    cluster->TCluster::Draw(all);
    return;
  }
  const bool linked = firstLinked != nullptr || secondLinked != nullptr;
  if (linked && !titleControl->IsShown()) return;
  CountedString title;
  cluster->GetTitle(title);
  auto own = [](TView* view) { return static_cast<HWND>(view->GetWindowHandle()); };
  if (!linked) {
    // The gap runs from the label's left edge to the popup's right; without a label the popup's
    // window bounds it on both sides.
    HWND label = static_cast<HWND>(titleControl->LabelWindow());
    HWND popup = own(titleControl);
    DrawClusterFrame(cluster, title, label != nullptr ? label : popup, label != nullptr ? popup : nullptr, false);
  } else if (firstLinked != nullptr) {
    DrawClusterFrame(cluster, title, own(firstLinked), own(titleControl), true);
  } else {
    DrawClusterFrame(cluster, title, nullptr, nullptr, false);
  }
}

void TCluster::Select(FourCharCode identifier) {
  EachSubview([&](TView* sub) {
    // TRadio returns from both turn events without passing them on, so they do not travel further
    // as hits. The identifier is recorded below even when no subview has it.
    sub->HandleEvent(sub->Identifier() == identifier ? kRadioTurnOnEvent : kRadioTurnOffEvent, this, nullptr);
  });
  selection_ = identifier;
}

int32_t TCluster::DoEvent(EventCode code, THandlerNode* source, void* data) {
  auto* view = dynamic_cast<TView*>(source);
  // Only direct subviews count, so a button in a nested view does not disturb this group. The
  // sender is skipped because a TRadio has already turned itself on before it passes the hit
  // along.
  if (code == kRadioHitEvent && view != nullptr && view->GetSuperview() == this) {
    EachSubview([&](TView* sub) {
      if (sub != view) sub->HandleEvent(kRadioTurnOffEvent, this, nullptr);
    });
    // Stored before the event goes on, so that whoever handles it next reads the new selection.
    selection_ = view->Identifier();
  }
  return TControl::DoEvent(code, source, data);
}
