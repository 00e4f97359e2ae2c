#pragma once
// The Layers panel: the palette panel around the Layers list, with the
// blend-mode popups of the current layer and of a floating selection, the
// opacity slider with its percentage field, the protect-transparency check
// box, the list and its icon bar. It always describes the active image
// view; the digit keys set the current layer's opacity.
#include <cstdint>

#include "imageviews/palettes/PalettePanel.h"

class TCheckBox;
class TImageDocument;
class TLabelValueSlider;
class TLayerIconView;
class TLayerListView;
class TPopup;
class TStaticText;
struct EventRecord;

constexpr int16_t kLayersPanelTemplate = 2490;
constexpr int32_t kLayersPaletteOptionsCommand = 1132;

class TLayersPanel : public TPalettePanel {
 public:
  ~TLayersPanel() override;

  void FinishBuild(TBaseDocument* document) override;
  void GetBaseSize(ShortPoint& size) override;
  int16_t GetCompactHeight() override;
  void Redraw(int16_t kind) override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void SetupPaletteMenus(bool alreadyHandled) override;
  bool DoPaletteCommand(int32_t command) override;

  // Brings every control in line with the active view; true when the
  // floating selection's blend mode had to be corrected.
  bool UpdateControls(bool postFix);

  TLayerListView* List() const { return list_; }
  TLayerIconView* IconBar() const { return iconBar_; }
  TPopup* LayerModePopup() const { return layerMode_; }
  TPopup* FloatModePopup() const { return floatMode_; }
  TLabelValueSlider* OpacitySlider() const { return opacity_; }
  TCheckBox* ProtectBox() const { return protect_; }
  TStaticText* OpacityLabel() const { return opacityLabel_; }

 private:
  void SetUpLayersPanel();
  void ProtectClicked();

  TPopup* layerMode_ = nullptr;
  TPopup* floatMode_ = nullptr;
  TStaticText* opacityLabel_ = nullptr;
  TLabelValueSlider* opacity_ = nullptr;
  TCheckBox* protect_ = nullptr;
  TLayerListView* list_ = nullptr;
  TLayerIconView* iconBar_ = nullptr;
  ShortPoint setUpExtent_;
};

// The panel (null before the 'layr' unit built it) and whether it is shown.
TLayersPanel* GetLayersPanel();
bool IsLayersPanelShown();
// When the view is the active one and the panel is shown, its list scrolls
// to the layer's row.
void ShowLayerRowForView(TView* view, int16_t layer);
// The panel, when shown, lists the layers of the active view's document
// again and brings its controls in line (document: only when the active
// view shows that one; null: whichever it shows).
void RefreshLayersPanel(TImageDocument* document);
// Keys '0' to '9' set the opacity of the active view's current layer (10 %
// to 100 %, '0' for 100 %); answers whether the key was taken.
bool SetLayerOpacityFromDigitKey(const EventRecord& event);
// Builds the panel from its template (-108 when it cannot be made).
TLayersPanel* MakeLayersPanel();
// Registers the panel class and the answers the other parts ask of it.
void InstallLayersPanel();
