/*
 * Draws the title strip of a palette with one tab for each panel, and turns a press on a tab into
 * a selection or a drag. LayoutTabs fills widths_ and lefts_ in strip coordinates; drawing, hit
 * testing and the tear-off outline read them, so it has to run before these. Tab numbers count
 * from 1 and the arrays from 0, and tab 0 means none. A press goes from HandleMouseDown through
 * GetTabRect to TrackTab, which waits for a release or a drag and then has the palettes select or
 * move the panel. Without a panel list the strip shows just the window's title.
 */
#include "imageviews/palettes/PaletteTitle.h"

#include <algorithm>
#include <cstdlib>

#include "framework/commands/EventRecord.h"
#include "framework/controls/Control.h"
#include "framework/objects/ObjectDeque.h"
#include "framework/views/WindowServices.h"
#include "platform/user/Input.h"
#include "toolbox/EventPolling.h"
#include "toolbox/Failure.h"
#include "toolbox/FontNumbers.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PortColors.h"
#include "toolbox/PortRegion.h"
#include "toolbox/ScreenDeviceUnderView.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/TextDrawing.h"
#include "toolbox/Ticks.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/PaletteDrag.h"
#include "imageviews/palettes/PaletteModule.h"
#include "imageviews/palettes/PalettePanel.h"

namespace {

constexpr Rgb48Color kBlack{0, 0, 0};
constexpr Rgb48Color kWhite{0xFFFF, 0xFFFF, 0xFFFF};
// The averages of white and the greys D9D9 (the strip) and 9999 (tabs behind).
constexpr Rgb48Color kStripShade{0xECEC, 0xECEC, 0xECEC};
constexpr Rgb48Color kBehindShade{0xCCCC, 0xCCCC, 0xCCCC};
constexpr uint8_t kBoldFace = 1;
constexpr int16_t kTabFontSize = 9;
// The pointer has to be more than 10 pixels from the press, across or down, to start a drag at
// once: 11 does, 10 does not.
constexpr int16_t kTearOffSquare = 10;
// Measured with GetTicks from the press. A tab behind must be held four times as long as the front
// one, which leaves time for a plain click to select it.
constexpr uint32_t kBehindTabDelay = 60;
constexpr uint32_t kFrontTabDelay = 15;
// How much of each tab a crowded strip keeps in sight.
constexpr int32_t kLeastTabShown = 12;

void UseTabFont(uint8_t face) { ApplyTextStyle({999, face, kTabFontSize, {}}); }

TPalettePanel* PanelAt(TObjectDeque* panels, int16_t index) {
  return static_cast<TPalettePanel*>(panels->At(index));
}

bool ModalDialogUp() {
  const WindowServices& services = GetWindowServices();
  // Without the service the level counts as 0; a level of 1 does not yet count as a dialog.
  return (services.modalLevel ? services.modalLevel() : 0) > 1;
}

// Frees its region when the scope ends, whichever way the work in between went. TrackTab declares
// its guards outside the guarded body, so they also cover a failure in there.
struct RegionGuard {
  PortRegion* region = nullptr;
  ~RegionGuard() {
    if (region != nullptr) DisposePortRegion(region);
  }
};

}  // namespace

void TPaletteTitle::FinishBuild(TBaseDocument* document) {
  TDeepBufferedControl::FinishBuild(document);
  UpdateTitle();
}

void TPaletteTitle::UpdateTitle() {
  if (TWindow* window = GetWindow()) {
    CountedString title;
    window->GetTitle(title);
    if (title.Length() > kPanelTitleLength) title.SetLength(kPanelTitleLength);
    text_ = title;
  }
  pressedTab_ = 0;
}

TObjectDeque* TPaletteTitle::GetPanelList(int16_t& frontIndex) const {
  // Set first, so that a window that is no floating palette gives front tab 0 along with the null
  // list.
  frontIndex = 0;
  TFloatPalette* palette = AsFloatPalette(const_cast<TPaletteTitle*>(this)->GetWindow());
  return palette != nullptr ? palette->GetPanelList(frontIndex) : nullptr;
}

void TPaletteTitle::LayoutTabs(bool focus) {
  int16_t front = 0;
  TObjectDeque* panels = GetPanelList(front);
  if (panels == nullptr) return;
  if (focus) FocusDrawing();
  // Widths are measured in bold, the face of the front tab, so that a tab keeps its width when it
  // comes to the front or goes behind.
  UseTabFont(kBoldFace);
  const int16_t count = int16_t(std::min<int32_t>(panels->GetSize(), int32_t(widths_.size())));
  for (int16_t i = 0; i < count; ++i) {
    CountedString title;
    PanelAt(panels, int16_t(i + 1))->GetTitle(title);
    widths_[size_t(i)] = int16_t(MeasureCountedString(title) + 1);
    // A tab starts 14 pixels after the end of the previous title: with widths 40, 40 and 40 the
    // lefts are 4, 58 and 112.
    lefts_[size_t(i)] = i == 0 ? int16_t(4) : int16_t(lefts_[size_t(i - 1)] + widths_[size_t(i - 1)] + 14);
  }
  const int16_t n = int16_t(count - 1);
  // A single tab, or none, has no neighbour to be pulled towards, and n is the divisor below.
  if (n < 1) return;
  const int32_t stripWidth = GetSize().h;
  const int32_t needed = lefts_[size_t(n)] + widths_[size_t(n)] + 22;
  if (stripWidth >= needed) return;
  // The overlap for each tab is rounded up so that the last one surely fits. Widths of 40, 40 and
  // 40 need 112 + 40 + 22 = 174; in a strip of 150, k is (24 + 1) / 2 = 12, the lefts become 4, 46
  // and 88, and the end falls on 150.
  const int32_t k = (needed - stripWidth + n - 1) / n;
  for (int16_t i = 1; i <= n; ++i) lefts_[size_t(i)] = int16_t(lefts_[size_t(i)] - i * k);
  // Evenly pulled together, a short title after a long one can vanish
  // under its neighbour; then the tabs are laid out around the front tab.
  const int16_t frontTab = std::clamp<int16_t>(front, 1, count);
  if (!EveryTabInSight(frontTab, count)) LayOutAroundFront(frontTab, count, stripWidth);
}

// Assumes the stacking that Draw uses, with tabs nearer the front one lying on top. A tab fails
// when less than 12 pixels of it stay uncovered or when it sticks out on the far side of the front
// tab.
bool TPaletteTitle::EveryTabInSight(int16_t front, int16_t count) const {
  auto left = [&](int16_t tab) { return int32_t(lefts_[size_t(tab - 1)]); };
  auto right = [&](int16_t tab) { return left(tab) + widths_[size_t(tab - 1)] + 7; };
  // Left of the front tab each tab shows its left part up to the next one's
  // edge; right of it, its right part beyond the previous one's. None may
  // reach past the front tab into the other side.
  for (int16_t i = 1; i < front; ++i)
    if (left(i + 1) - left(i) < kLeastTabShown || right(i) > right(front)) return false;
  for (int16_t i = int16_t(front + 1); i <= count; ++i)
    if (right(i) - right(i - 1) < kLeastTabShown || left(i) < left(front)) return false;
  return true;
}

void TPaletteTitle::LayOutAroundFront(int16_t front, int16_t count, int32_t stripWidth) {
  // Every tab but the front one shows a slice of the same width (its whole
  // tab when that is narrower); the front tab shows whole. The widest slice
  // that fits the strip is taken.
  std::array<int32_t, 20> lefts{};
  // Lays the tabs out for one slice width and tells whether they fit. With three widths of 40, tab
  // 2 in front and a slice of 20, the lefts are first -20, 0 and 20, then 4, 24 and 44 after the
  // shift, and the strip needs 44 + 40 + 22 = 106.
  auto place = [&](int32_t slice) {
    auto width = [&](int16_t tab) { return int32_t(widths_[size_t(tab - 1)]); };
    // The front tab is the origin. To its left, the second bound of the minimum keeps a long tab
    // from reaching past the front tab's right edge.
    lefts[size_t(front - 1)] = 0;
    for (int16_t i = int16_t(front - 1); i >= 1; --i)
      lefts[size_t(i - 1)] = std::min(lefts[size_t(i)] - std::min(slice, width(i) + 14), width(front) - width(i));
    int32_t previousRight = width(front) + 7;
    for (int16_t i = int16_t(front + 1); i <= count; ++i) {
      // The second bound keeps the left edge of a long tab from coming out to the left of the
      // front tab.
      const int32_t right = std::max(previousRight + std::min(slice, width(i) + 14), width(i) + 7);
      lefts[size_t(i - 1)] = right - width(i) - 7;
      previousRight = right;
    }
    const int32_t shift = 4 - lefts[0];
    for (int16_t i = 0; i < count; ++i) lefts[size_t(i)] += shift;
    return lefts[size_t(count - 1)] + width(count) + 22 <= stripWidth;
  };
  int32_t low = 1, high = 1;
  // A wider slice changes nothing, as each one is capped at its tab's width plus 14.
  for (int16_t i = 0; i < count; ++i) high = std::max<int32_t>(high, widths_[size_t(i)] + 14);
  while (low < high) {
    // Rounded up: with low 1 and high 2 it tries 2, whereas rounding down would try 1 again and
    // never end.
    const int32_t slice = (low + high + 1) / 2;
    if (place(slice)) low = slice; else high = slice - 1;
  }
  // The last trial may have been one that did not fit, so the chosen slice is laid out again.
  // Slice 1 is used even if it is too wide, since there is nothing narrower.
  place(low);
  for (int16_t i = 0; i < count; ++i) lefts_[size_t(i)] = int16_t(lefts[size_t(i)]);
}

ShortRect TPaletteTitle::GetTabBounds(int16_t index) const {
  const int16_t left = lefts_[size_t(index - 1)];
  return {1, left, int16_t(GetSize().v - 1), int16_t(left + widths_[size_t(index - 1)] + 7)};
}

// Besides the rectangle, the slanted right side counts: each row further down reaches one pixel
// further. With the top at 1 and the right edge at 51, row 6 takes points up to 56.
bool TPaletteTitle::TabHit(ShortPoint p, const ShortRect& r) {
  if (r.ContainsPoint(p)) return true;
  return r.top <= p.v && p.v <= r.bottom && p.h >= r.right && p.h - r.right <= p.v - r.top;
}

// Answers the tab under the point, or 0. Where tabs overlap the topmost has to win, so the front
// tab is tried first and then the tabs on the point's side, from the front one outwards, the
// reverse of the drawing order.
int16_t TPaletteTitle::GetTabRect(ShortPoint point, int16_t front, int16_t count, ShortRect& rect) const {
  if (count <= 0) return 0;
  const int16_t stripRight = int16_t(GetSize().h);
  auto bounds = [&](int16_t i) {
    ShortRect r = GetTabBounds(i);
    // The first tab also takes the gap before it and the last one the rest of the strip, so clicks
    // there still reach a tab.
    if (i == 1) r.left = 0;
    if (i == count) r.right = stripRight;
    return r;
  };
  if (front >= 1 && front <= count) {
    rect = bounds(front);
    if (TabHit(point, rect)) return front;
  }
  const int16_t frontLeft = front >= 1 && front <= count ? GetTabBounds(front).left : 0;
  if (front >= 1 && point.h < frontLeft) {
    for (int16_t i = int16_t(front - 1); i >= 1; --i) {
      rect = bounds(i);
      if (TabHit(point, rect)) return i;
    }
  } else {
    for (int16_t i = int16_t(front + 1); i <= count; ++i) {
      rect = bounds(i);
      if (TabHit(point, rect)) return i;
    }
  }
  return 0;
}

void TPaletteTitle::Draw(const LongRect&) {
  const LongPoint offset = GetLongOffset();
  const ShortRect strip = GetExtent().OffsetBackCopy(offset).ToShortRect();
  const bool deep = GetViewScreenDepth(this) >= 8;
  Rgb48Color savedFore, savedBack;
  GetPortForeRGB(savedFore);
  GetPortBackRGB(savedBack);
  PenState pen;
  SavePortPenState(pen);
  ResetPortPen();
  SetPortForeRGB(deep ? kStripShade : kWhite);
  PaintRectWithForeColor(strip);
  int16_t front = 0;
  TObjectDeque* panels = GetPanelList(front);
  if (panels == nullptr) {
    UseTabFont(0);
    SetPortForeRGB(kBlack);
    SetPortBackRGB(deep ? kStripShade : kWhite);
    DrawTextInShortRect(text_.Text(), text_.Length(), strip, 1);
  } else {
    // Laid out again at each drawing, because titles, the front panel or the strip's width may
    // have changed since.
    LayoutTabs(false);
    const int16_t count = int16_t(std::min<int32_t>(panels->GetSize(), int32_t(widths_.size())));
    auto draw = [&](int16_t i, bool isFront) {
      const int16_t left = int16_t(strip.left + lefts_[size_t(i - 1)]);
      const int16_t width = widths_[size_t(i - 1)];
      const ShortRect outer{int16_t(strip.top + 1), left, int16_t(strip.bottom - 1), int16_t(left + width + 7)};
      const ShortRect text{int16_t(outer.top + 2), int16_t(left + 6), int16_t(outer.bottom - 2),
                           int16_t(left + width + 6)};
      CountedString title;
      PanelAt(panels, i)->GetTitle(title);
      UseTabFont(isFront ? kBoldFace : 0);
      DrawTab(isFront, pressedTab_ == i, outer, text, title);
    };
    // Both sides are drawn from the ends towards the front tab, which comes last and covers its
    // neighbours. With front 0 this loop draws all of them.
    for (int16_t i = count; i > front; --i)
      if (i != front) draw(i, false);
    for (int16_t i = 1; i < front && i <= count; ++i) draw(i, false);
    if (front >= 1 && front <= count) draw(front, true);
  }
  SetPortForeRGB(kBlack);
  PaintRectWithForeColor({int16_t(strip.bottom - 1), strip.left, strip.bottom, strip.right});
  RestorePortPenState(pen);
  SetPortForeRGB(savedFore);
  SetPortBackRGB(savedBack);
}

void TPaletteTitle::DrawTab(bool front, bool pressed, const ShortRect& rect, const ShortRect& textRect,
                            const CountedString& title) {
  const bool deep = GetViewScreenDepth(this) >= 8;
  const Rgb48Color behind = deep ? kBehindShade : kWhite;
  const Rgb48Color normal = front ? kWhite : behind;
  const Rgb48Color fill = pressed ? kBlack : normal;
  SetPortForeRGB(fill);
  PaintRectWithForeColor(rect);
  const int16_t height = int16_t(rect.bottom - rect.top);
  // The slanted right part: row i reaches i - 2 pixels past the right edge.
  for (int16_t i = 2; i <= height - 2; ++i)
    PaintRectWithForeColor({int16_t(rect.top + i), rect.right, int16_t(rect.top + i + 1), int16_t(rect.right + i - 2)});
  PortFontMetrics metrics;
  GetPortFontMetrics(metrics);
  SetPortForeRGB(pressed ? (deep ? normal : kWhite) : kBlack);
  // The text area has the bold width, so a plain title is narrower and gets centred: 41 pixels for
  // a title of 34 leave 7, and it starts 3 further in.
  const int16_t spare = int16_t((textRect.right - textRect.left) - MeasureCountedString(title));
  MovePenTo(int16_t(textRect.left + spare / 2), int16_t(textRect.top + metrics.ascent + metrics.leading));
  DrawCountedStringAtPen(title);
  SetPortForeRGB(kBlack);
  MovePenTo(rect.left, int16_t(rect.bottom - 1));
  DrawLineTo(rect.left, rect.top);
  DrawLineTo(int16_t(rect.right - 1), rect.top);
  // Equal steps across and down give the 45 degree edge that TabHit tests against.
  DrawLineTo(int16_t(rect.right - 1 + height - 1), int16_t(rect.top + height - 1));
}

bool TPaletteTitle::HandleMouseDown(LongPoint local, void* event, int32_t) {
  ApplyOptionsPanelEdits(this);
  const auto* record = static_cast<const EventRecord*>(event);
  // Without an event record the press counts as a single click, which never collapses the palette.
  const int16_t clicks = record != nullptr ? record->clicks : 1;
  int16_t front = 0;
  TObjectDeque* panels = GetPanelList(front);
  if (panels == nullptr) {
    if (clicks == 2) HandleEvent(kCollapsePaletteEvent, this, nullptr);
    return true;
  }
  // The hit test below reads the tab positions, so they must match the current titles and front
  // panel.
  LayoutTabs(false);
  const ShortPoint point{int16_t(local.v), int16_t(local.h)};
  ShortRect rect;
  const int16_t i = GetTabRect(point, front, int16_t(panels->GetSize()), rect);
  // Tested before the plain press, so that a double click on the front tab collapses the palette
  // instead of starting to track.
  if (i == front && clicks == 2) {
    HandleEvent(kCollapsePaletteEvent, this, nullptr);
    return true;
  }
  if (i == 0) return true;
  TrackTab(point, event, i);
  return true;
}

void TPaletteTitle::TrackTab(ShortPoint point, void* event, int16_t index) {
  TFloatPalette* palette = AsFloatPalette(GetWindow());
  if (palette == nullptr) return;
  int16_t front = 0;
  GetPanelList(front);
  const auto* record = static_cast<const EventRecord*>(event);
  const uint32_t pressTicks = record != nullptr ? record->ticks : GetTicks();
  // A tab behind turns dark at once to answer the press; the front tab does so only when a drag
  // begins.
  if (index != front) {
    pressedTab_ = index;
    ForceRedraw();
    UpdateNow();
  }
  // The press in screen coordinates.
  const LongPoint rootPoint = LocalToRootPoint({point.v, point.h});
  const LongPoint at = palette->GetLocation();
  // Kept in screen coordinates, because GetCursorPos in the loop reports the pointer that way.
  const ShortPoint start{int16_t(rootPoint.v + at.v), int16_t(rootPoint.h + at.h)};
  const uint32_t delay = index == front ? kFrontTabDelay : kBehindTabDelay;
  bool drag = false;
  while (true) {
    RunPaletteDragStep();
    InputEvent up;
    // The release is looked for before the drag conditions, so a press that has ended stays a
    // click however long it took.
    if (TakeMouseButtonEvent(kMouseUpMask, up) || !IsMouseStillDown()) break;
    POINT p{};
    GetCursorPos(&p);
    const bool left = std::abs(p.y - start.v) > kTearOffSquare || std::abs(p.x - start.h) > kTearOffSquare;
    // While a modal dialog is up no drag starts, and the loop runs until the button is released.
    if (!ModalDialogUp() && (left || GetTicks() - pressTicks > delay)) {
      drag = true;
      break;
    }
  }
  // Fetched before anything moves, since the index no longer leads to the panel once it has been
  // removed.
  TPalettePanel* panel = static_cast<TPalettePanel*>(palette->GetPanel(index));
  bool closed = false;
  FailureFrame frame;
  RegionGuard tearOff, window;
  if (!frame.Try([&] {
        if (!drag) {
          pressedTab_ = 0;
          palette->SelectPanelAt(index, true);
          return;
        }
        pressedTab_ = index;
        ForceRedraw();
        UpdateNow();
        tearOff.region = MakeTearOffRegion(index);
        window.region = NewWindowOutlineRegion(palette);
        FitWindowOutline(window.region, tearOff.region);
        const int16_t count = palette->PanelCount();
        const DragResult result = DragOutline(palette, start, window.region, tearOff.region, true, count > 1, true);
        if (result.offset == kNoOffset || panel == nullptr) return;
        // Read after the drag has ended, so the key's state at the drop is what counts.
        const bool alt = QueryAltKeyState();
        if (result.target == palette) {
          palette->SelectPanelAt(index, true);
        } else if (result.target != nullptr) {
          palette->RemovePanel(panel, count > 1);
          // The last panel has left, so this palette has to close; that waits until the guarded
          // work is over.
          closed = count == 1;
          result.target->AddPanel(panel, !alt, true);
        } else {
          const LongRect moved = palette->GetFrame().OffsetCopy({result.offset.v, result.offset.h});
          // A palette with a single panel moves as a whole; otherwise the panel gets a palette of
          // its own, with this one's frame shifted by the drag.
          if (count == 1) {
            palette->SetFrame(moved, true);
            palette->CancelCentring();
          } else {
            palette->RemovePanel(panel, false);
            TFloatPalette* torn = NewPanelPalette();
            torn->SetFrame(moved, true);
            torn->CancelCentring();
            torn->AddPanel(panel, true, false);
            torn->OpenAndSelect();
            palette->ForceRedraw();
            palette->UpdateNow();
          }
        }
      })) {
    pressedTab_ = 0;
    if (!closed) {
      ForceRedraw();
    }
  }
  frame.Pop();
  pressedTab_ = 0;
  if (closed) {
    // This strip is part of the palette being closed and freed, so the method returns without
    // touching its members again.
    palette->SetFreeOnClose(true);
    palette->CloseWindow();
    return;
  }
  ForceRedraw();
}

// Makes the outline of the tab joined to the panel's body below it, in screen coordinates; the
// caller has to dispose of it. With L 4, w 40 and s 16, the tab's top runs from 4 to 51 and its
// slant ends at 67, one row below the strip.
PortRegion* TPaletteTitle::MakeTearOffRegion(int16_t index) {
  TFloatPalette* palette = AsFloatPalette(GetWindow());
  TPalettePanel* panel = palette != nullptr ? palette->GetPanel(index) : nullptr;
  const LongPoint panelSize = panel != nullptr ? panel->GetSize() : LongPoint{};
  const int16_t L = lefts_[size_t(index - 1)], w = widths_[size_t(index - 1)];
  const int16_t s = int16_t(GetSize().v);
  // The body is as wide as the strip or the panel, whichever is wider.
  const int16_t W = int16_t(std::max<int32_t>(GetSize().h, panelSize.h) - 1);
  const int16_t H = int16_t(panelSize.v - 2);
  PortRegion* region = NewPortRegionOrFail();
  StartPolygonRecording();
  MovePenTo(1, int16_t(s + 1));
  DrawLineTo(L, int16_t(s + 1));
  DrawLineTo(L, 1);
  DrawLineTo(int16_t(L + w + 7), 1);
  DrawLineTo(int16_t(L + w + s + 7), int16_t(s + 1));
  DrawLineTo(W, int16_t(s + 1));
  DrawLineTo(W, int16_t(s + H + 1));
  DrawLineTo(1, int16_t(s + H + 1));
  DrawLineTo(1, int16_t(s + 1));
  ClosePolygonRegion(region);
  // From strip coordinates to the screen.
  const LongPoint root = LocalToRootPoint({0, 0});
  const LongPoint at = palette != nullptr ? palette->GetLocation() : LongPoint{};
  OffsetPortRegion(region, int16_t(root.h + at.h), int16_t(root.v + at.v));
  return region;
}

// Changes the window outline in place so that its box ends 2 pixels past the tear-off outline at
// the bottom and right. With bottoms at 300 and 320, a band from 300 to 322 is added; a window
// that reaches further has the surplus cut off.
void TPaletteTitle::FitWindowOutline(PortRegion* window, const PortRegion* tearOff) {
  const ShortRect w = window->box, r = tearOff->box;
  PortRegion* band = NewPortRegionOrFail();
  const int16_t bottom = int16_t(r.bottom + 2), right = int16_t(r.right + 2);
  if (bottom > w.bottom) {
    SetPortRegionToRect(band, {w.bottom, w.left, bottom, std::max(w.right, right)});
    UnitePortRegions(window, band, window);
  } else if (bottom < w.bottom) {
    SetPortRegionToRect(band, {bottom, w.left, w.bottom, w.right});
    SubtractPortRegions(window, band, window);
  }
  // Read again, because the first step may have moved the bottom and the side band has to span the
  // new height.
  const ShortRect now = window->box;
  if (right > now.right) {
    SetPortRegionToRect(band, {now.top, now.right, now.bottom, right});
    UnitePortRegions(window, band, window);
  } else if (right < now.right) {
    SetPortRegionToRect(band, {now.top, right, now.bottom, now.right});
    SubtractPortRegions(window, band, window);
  }
  DisposePortRegion(band);
}
