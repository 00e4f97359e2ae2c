#pragma once
// The guided layers panel: a column of at most six large layer buttons
// (layer 0 at the foot), each with the layer's name, a small thumbnail and
// an eye, and buttons that add and delete a layer. A click chooses a layer,
// a drag moves it, the eye shows or hides it, a double click opens its
// options (or makes a flat photo's background a layer).
#include <cstdint>
#include <span>

#include "framework/commands/HandlerChain.h"
#include "framework/controls/PictureControls.h"
#include "framework/dialogs/TGDialog.h"
#include "guided/GuidedButton.h"
#include "guided/GuidedAlerts.h"

class TRasterView;
class TRenderCache;

constexpr int16_t kGuidedLayerButtons = 6;
constexpr int16_t kLayerDeleteDialogView = 10203;
constexpr EventCode kLayerDropEvent = 777;
constexpr int16_t kLayerClueCard = 15;
constexpr int16_t kEyeClueCard = 16;

// What the next refresh redraws: kind 0 all, 1 the current layer changed
// (states only), 2 a layer was deleted (first), 3 one was added (first),
// 4 one was moved (first to second).
struct LayerRefreshRequest {
  int16_t kind = 0;
  int16_t first = -1;
  int16_t second = -1;
};
LayerRefreshRequest& GuidedLayerRefresh();

// Where a dragged layer button would drop: the bottoms of the visible
// buttons from button 0 (the lowest) up, the dragged outline's bottom and
// the dragged button's index. The first button whose bottom is at or above
// the outline's gives the index (none: the count); -1 when the button just
// below or just above that line is the dragged one.
int16_t LayerDropIndex(std::span<const int32_t> buttonBottoms, int32_t outlineBottom, int16_t dragged);
// The layer order a drop asks for: a target above the source is lowered by
// one, as the source leaves its place.
int16_t LayerDropTarget(int16_t source, int16_t target);

class TVXLayerButton;
class TVXNewLayerButton;
class TVXDeleteLayerButton;

class TVXLayersView : public TPicture {
 public:
  ~TVXLayersView() override;
  void FinishBuild(TBaseDocument* document) override;
  // While an activity runs the panel answers with alert 10016 only.
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;

  TVXLayerButton* Button(int16_t index) const { return index >= 0 && index < kGuidedLayerButtons ? buttons_[index] : nullptr; }
  TRasterView* AttachedView() const { return view_; }
  void AttachView(TRasterView* view) { view_ = view; }
  bool FloatMatches() const { return floatMatches_; }
  void SetFloatMatches(bool matches) { floatMatches_ = matches; }
  TVXNewLayerButton* NewButton() const { return new_; }
  TVXDeleteLayerButton* DeleteButton() const { return delete_; }

 private:
  TVXLayerButton* buttons_[kGuidedLayerButtons] = {};
  TVXNewLayerButton* new_ = nullptr;
  TVXDeleteLayerButton* delete_ = nullptr;
  TRasterView* view_ = nullptr;
  bool floatMatches_ = false;
};

// The panel built from the templates (none before).
TVXLayersView* GuidedLayersView();

class TVXLayerVisibleButton : public TVXToggleButton {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
};

class TVXLayerButton : public TVXButton {
 public:
  void FinishBuild(TBaseDocument* document) override;
  void Draw(const LongRect& rect) override;
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;

  int16_t LayerIndex() const { return index_; }
  void SetLayerIndex(int16_t index) { index_ = index; }
  // The eye shown while the layer is current (0) and otherwise (1).
  TVXLayerVisibleButton* Eye(int which) const { return eyes_[which]; }

 private:
  void TrackDrag(LongPoint start);
  void DoubleClick();
  int16_t index_ = 0;
  TVXLayerVisibleButton* eyes_[2] = {};
};

class TVXNewLayerButton : public TVXButton {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
};

class TVXDeleteLayerButton : public TVXButton {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
};

// The dialog that asks whether to delete the current layer ("ldsl") or merge
// the layers ("lmvl").
class TVXLayerDeleteDialog final : public TTGDialog {};

// The delete dialog's position and its last choice (1 merge, 2 delete; 2
// when the preferences hold none), kept in the preferences ("vxld").
class TLayerDeleteChoice final : public TDialogPosition {
 public:
  TLayerDeleteChoice() : TDialogPosition(FourCC("vxld")) {}
  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;
  int16_t choice = 2;
};
TLayerDeleteChoice& LayerDeleteChoice();

// Rebuilds one stale layer thumbnail of the front photo at each idle pass
// while the panel shows ("VXLB").
class TVXLayerThumbnailBehavior : public TAttachedHandler {
 public:
  TVXLayerThumbnailBehavior();
  ~TVXLayerThumbnailBehavior() override;
  bool DoIdle(int phase) override;
  // At the next idle pass (a layer button's rendering went stale).
  void RunSoon();
};

// The rendering the button of a layer of the panel's photo shows, at the
// buttons' size; null when the panel has none for it.
const TRenderCache* GuidedLayerThumbnail(int16_t layer);

// The panel follows the active photo: hidden without one.
void SyncGuidedLayersPalette();
void RefreshLayerButtons();
void ShowLayerButtons(int16_t from, int16_t to);
void UpdateLayerButtonStates();
// The photo's layer count (a flat photo counts one), at most six; the
// panel's floating-match flag follows the photo's floating selection.
int16_t GuidedLayerCount(TRasterView* view);
// A new layer above the current one, or alert 10001 when none may be added.
void AddGuidedLayer(TRasterView* view);

// Registers the delete choice (the panel, once built, hands the engine its
// refresh).
void InstallGuidedLayers();
