#pragma once
// The floating palette: a floating window that holds palette panels and shows
// one of them, the front panel, under a tab strip ('titl') with a popout
// button ('popo'). It drags with snapping, zooms between a full, a compact
// and a collapsed height, keeps itself on the screen and saves its grouping
// and placement as part of its front panel's state.
#include <cstdint>

#include "framework/views/Window.h"
#include "toolbox/ShortRect.h"

class TObjectDeque;
class TPalettePanel;
class TStreamReader;
class TStreamWriter;

constexpr FourCharCode kFloatPaletteClassID = FourCC("flot");
constexpr FourCharCode kPaletteTitleID = FourCC("titl");
constexpr FourCharCode kPalettePopoutID = FourCC("popo");
// A double click on the tab strip: the palette collapses (or comes back).
constexpr EventCode kCollapsePaletteEvent = 30001;
// The palette that holds a torn-off or newly grouped panel.
constexpr int16_t kPanelPaletteTemplate = 2670;
constexpr int16_t kMaximumPanelsPerPalette = 20;

// Zoom kinds and states.
enum : int16_t {
  kZoomCollapsed = 0,
  kZoomCompact = 1,
  kZoomFull = 2,
  kZoomUserSize = 3,
  kZoomBaseSize = 4,
};

class TFloatPalette : public TFloatWindow {
 public:
  TFloatPalette();
  ~TFloatPalette() override;

  FourCharCode GetClassID() const override { return kFloatPaletteClassID; }
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  int32_t DoMenuCommand(CommandNumber command) override;
  void DoSetupMenus() override;
  THandlerNode* GetCommandContext() override;
  // Second-stage set-up after the template: InitPalette.
  void FinishBuild(TBaseDocument* document) override;
  void Redraw(int16_t kind) override;
  void Close() override;
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;
  void CloseAndFree() override;
  void ResizeWindow(LongPoint size) override;
  void Select() override;

  // A press in the caption (screen point): the outline drag with snapping.
  virtual void DragWindow(ShortPoint point);
  // The caption's zoom box: Ctrl gives the base size, Alt collapses, else full.
  void ZoomBoxClicked() override;
  virtual bool HasSizeBox() const { return hasSizeBox_; }
  // The point (window coordinates) must react while a modal dialog is up.
  virtual bool IsLivePoint(LongPoint point);
  virtual bool CanAcceptPanel() const;
  virtual void GetFullContentSize(ShortPoint& size);
  virtual int16_t GetCollapsedHeight();
  virtual int16_t GetCompactHeight();

  void InitPalette();
  // Panels by 1-based index; 0 means none.
  void AddPanel(TPalettePanel* panel, bool select, bool redraw);
  void RemovePanel(TPalettePanel* panel, bool redraw);
  // The replacement takes the panel's place (its tab) and the panel leaves
  // the palette; nothing when the panel is not in it.
  void ReplacePanel(TPalettePanel* panel, TPalettePanel* replacement, bool redraw);
  int16_t IndexOfPanel(const TPalettePanel* panel) const;
  void SelectPanelAt(int16_t index, bool redraw);
  void ShowPanel(TPalettePanel* panel, bool redraw);
  TPalettePanel* GetPanel(int16_t index) const;
  TObjectDeque* GetPanelList(int16_t& frontIndex) const {
    frontIndex = frontIndex_;
    return panels_;
  }
  int16_t PanelCount() const;
  TPalettePanel* GetFrontPanel() const { return front_; }
  void PlaceAtPanelOrigin(TView* view);
  void EnablePopout(bool enabled);
  void InvalidateTitle();
  void FitToFrontPanel(bool redraw);
  void Resize(int16_t kind) { Zoom(kind, false); }
  void Zoom(int16_t kind, bool toggle);
  int16_t GetZoomState();
  bool IsCollapsed() { return GetZoomState() <= kZoomCompact; }
  void ToggleShown();
  void OpenAndSelect();
  void KeepOnScreen();
  void WriteState(TStreamWriter* stream);
  void ReadState(TStreamReader* stream);
  void RealizeStandardPalette();
  bool ScreenChanged();

  // The content frame (screen) at full height.
  LongRect GetFullFrame();
  // A wanted content frame held to the screen the palette is on.
  LongRect FitFrameToScreen(const LongRect& current, const LongRect& wanted);

  bool IsMeantShown() const { return shown_; }
  bool IsPlaced() const { return placed_; }
  void MarkPlaced() { placed_ = true; }
  ShortPoint PanelOrigin() const { return panelOrigin_; }
  ShortPoint BaseSize() const { return baseSize_; }
  TView* TitleView() const { return title_; }
  TView* PopoutView() const { return popout_; }
  // The outer rectangle (screen): the content frame with the window frame.
  LongRect OuterFrame() const;

 private:
  void SetHasSizeBox(bool on);
  LongRect OuterOf(const LongRect& contentFrame) const;
  // The usable bounds of the screen with the largest part of the palette
  // whose content would have the frame.
  ShortRect ScreenArea(const LongRect& contentFrame) const;

  bool shown_ = false;
  ShortRect screenBounds_;
  const void* screenDevice_ = nullptr;
  int16_t screenDepth_ = 0;
  bool screenFlag_ = false;
  TView* title_ = nullptr;
  TView* popout_ = nullptr;
  ShortPoint baseSize_;
  bool placed_ = false;
  TObjectDeque* panels_ = nullptr;
  int16_t frontIndex_ = 0;
  TPalettePanel* front_ = nullptr;
  ShortPoint panelOrigin_;
  bool hasSizeBox_ = false;
  bool zooming_ = false;
  bool listed_ = false;
};

// The view is a floating palette ('flot').
TFloatPalette* AsFloatPalette(TView* view);
