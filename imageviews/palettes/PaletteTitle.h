#pragma once
// The tab strip across the top of a floating palette ('titl'): one tab per
// panel; a click brings a panel to the front, a drag tears it off into a
// palette of its own or docks it in another palette.
#include <array>
#include <cstdint>

#include "framework/controls/EngineTextControls.h"
#include "toolbox/CountedString.h"

class TObjectDeque;
struct PortRegion;

class TPaletteTitle : public TDeepBufferedControl {
 public:
  TPaletteTitle() = default;

  // Second-stage set-up: UpdateTitle.
  void FinishBuild(TBaseDocument* document) override;
  void Draw(const LongRect& area) override;
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;
  virtual void LayoutTabs(bool focus);

  void UpdateTitle();
  // The panel list and front index of the window when it is a floating
  // palette; null otherwise.
  TObjectDeque* GetPanelList(int16_t& frontIndex) const;
  // Index is 1-based.
  ShortRect GetTabBounds(int16_t index) const;
  static bool TabHit(ShortPoint point, const ShortRect& rect);
  int16_t GetTabRect(ShortPoint point, int16_t frontIndex, int16_t count, ShortRect& rect) const;
  // The tab (1-based) with a box the size of the panel below it, in screen
  // coordinates; -108 without memory.
  PortRegion* MakeTearOffRegion(int16_t index);
  static void FitWindowOutline(PortRegion* window, const PortRegion* tearOff);

  const CountedString& Text() const { return text_; }
  int16_t PressedTab() const { return pressedTab_; }
  int16_t TabLeft(int16_t index) const { return lefts_[size_t(index - 1)]; }
  int16_t TabWidth(int16_t index) const { return widths_[size_t(index - 1)]; }

 private:
  // With the front tab given (1-based): whether each tab keeps a slice in
  // sight, and the layout around the front tab that makes it so.
  bool EveryTabInSight(int16_t front, int16_t count) const;
  void LayOutAroundFront(int16_t front, int16_t count, int32_t stripWidth);
  void DrawTab(bool front, bool pressed, const ShortRect& rect, const ShortRect& textRect,
               const CountedString& title);
  void TrackTab(ShortPoint point, void* event, int16_t index);

  CountedString text_;
  int16_t pressedTab_ = 0;
  std::array<int16_t, 20> widths_{};
  std::array<int16_t, 20> lefts_{};
};
