#pragma once
// A palette panel: one page of a floating palette (Layers, Swatches, Info,
// tool options ...). It knows its title, the palette that holds it, its
// sizes, its popout menu and the menu command that shows or hides it, and it
// writes its placement into its owner's preference record.
#include <cstdint>

#include "framework/views/View.h"
#include "toolbox/CountedString.h"
#include "toolbox/ShortRect.h"

class TFloatPalette;
class TStreamReader;
class TStreamWriter;

constexpr FourCharCode kPalettePanelClassID = FourCC("panl");
// The titles of the panels and the show and hide words of the palette menu.
constexpr int16_t kPanelTitleList = 2670;
constexpr int kPanelTitleLength = 63;

class TPalettePanel;

// A panel made from its 'VIEW' template; none when the template makes
// something else (that is freed).
TPalettePanel* MakePanelFromTemplate(int16_t templateId);
// A point of the screen in a view's coordinates (the view is focused).
LongPoint ScreenToViewPoint(TView* view, ShortPoint screen);
// The placement of the panel, or of a panel in no palette when there is none.
void WritePanelStateOrNone(TPalettePanel* panel, TStreamWriter& writer);

class TPalettePanel : public TView {
 public:
  TPalettePanel();
  ~TPalettePanel() override;

  FourCharCode GetClassID() const override { return kPalettePanelClassID; }
  // Second-stage set-up after the panel's template record: InitPanel.
  void FinishBuild(TBaseDocument* document) override;
  // Paints the button face over the area: the palette's window erases
  // nothing, so whatever lay over the panel (a menu, another window) stays
  // until the panel paints its grey between its controls. The port's
  // foreground colour is kept for the views drawn after it.
  void Draw(const LongRect& update) override;

  // The content size wanted at base zoom.
  virtual void GetBaseSize(ShortPoint& size) { size = baseSize_; }
  // Height of the part shown while the palette is compact; 0: no compact form.
  virtual int16_t GetCompactHeight() { return 0; }
  // Applies pending edits of text fields.
  virtual void ApplyEdits() {}
  // The point lies on something that must react while a modal dialog is up.
  virtual bool IsLivePoint(LongPoint) { return false; }
  // Enables and checks the items of the popout menu.
  virtual void SetupPaletteMenus(bool /*modal*/) {}
  // Performs a command of the popout menu; true when handled.
  virtual bool DoPaletteCommand(int32_t /*command*/) { return false; }
  virtual bool PanelQuery() { return false; }

  void InitPanel();
  TFloatPalette* GetPalette() const { return palette_; }
  TFloatPalette* GetOrCreatePalette();
  void GetTitle(CountedString& title);
  void SetTitle(const CountedString& title, bool invalidateTabs);
  void BringToFront();
  void WriteState(TStreamWriter* stream);
  void ReadState(TStreamReader* stream);
  void UpdateEditFields();
  void EraseNow();

  int16_t TitleIndex() const { return titleIndex_; }
  void SetTitleIndex(int16_t index) { titleIndex_ = index; }
  int16_t PopoutMenu() const { return popoutMenu_; }
  void SetPopoutMenu(int16_t menu) { popoutMenu_ = menu; }
  int32_t ShowCommand() const { return showCommand_; }
  void SetShowCommand(int32_t command) { showCommand_ = command; }
  bool IsResizable() const { return resizable_; }
  void SetResizable(bool on) { resizable_ = on; }
  ShortPoint BaseSizeField() const { return baseSize_; }
  void SetBaseSizeField(ShortPoint size) { baseSize_ = size; }
  ShortPoint UserSize() const { return userSize_; }
  void SetUserSize(ShortPoint size) { userSize_ = size; }
  ShortPoint MinimumSize() const { return minimum_; }
  ShortPoint MaximumSize() const { return maximum_; }
  void SetSizeLimits(ShortPoint minimum, ShortPoint maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
  }

 private:
  friend class TFloatPalette;
  void SetPalette(TFloatPalette* palette) { palette_ = palette; }
  // Item (title index) of the title list, without menu decorations.
  CountedString DefaultTitle() const;

  CountedString title_;
  int16_t titleIndex_ = 0;
  int16_t popoutMenu_ = 0;
  int32_t showCommand_ = 0;
  bool resizable_ = false;
  ShortPoint baseSize_;
  ShortPoint userSize_;
  ShortPoint minimum_;
  ShortPoint maximum_;
  TFloatPalette* palette_ = nullptr;
};
