#pragma once
// The readouts of the painting tools' option panels: blend mode, strength
// and the two blend check boxes; the stroke's fade-out (a check box, a
// distance and a popup saying whether the stroke fades to transparent or to
// the background); what the tablet's pressure varies. Each edits the tool it
// is attached to directly.
#include <cstdint>

#include "framework/views/View.h"

class TBrushTool;
class TControl;
class TFixedPoint;
class TLabelValueSlider;
class TMiniCheckBox;
class TPaintModeTool;
class TPopup;
class TStaticText;

enum : int32_t {
  kFadeDisabledEvent = 2650,
};

// The document's side of the blend choices, read from the active image view.
struct BlendDocumentState {
  int16_t targetMode = 3;            // the mode the targeted channels are edited in
  bool transparencyTargeted = true;
  bool layerTransparency = false;    // the targeted layer has a transparency plane
  bool clearAndBehindUsable = false; // and no floating selection holds the targets
  bool operator==(const BlendDocumentState&) const = default;
};
BlendDocumentState ReadBlendDocumentState();

class TBlendReadout : public TView {
 public:
  void FinishBuild(TBaseDocument* document) override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void Redraw(int16_t kind) override;

  // Attaches the tool: its mode list, options and strength are shown.
  void SetOptions(TPaintModeTool* tool);
  // Shows the tool's mode and strength again.
  void Update();
  // The active image view or its targets changed.
  void Reset();
  TPaintModeTool* Tool() const { return tool_; }
  TLabelValueSlider* Slider() const { return slider_; }

 private:
  void UpdatePopup(bool force);
  void UpdateCheckBoxes(bool redraw);
  TPaintModeTool* tool_ = nullptr;
  TLabelValueSlider* slider_ = nullptr;
  int16_t shownTitle_ = -1;
};

class TFadeoutReadout : public TView {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void Redraw(int16_t kind) override;
  // Attaches the tool and shows its fade-out.
  void SetSettings(TBrushTool* tool);
  void Refresh();
  // 0 when the box is clear; else the distance, negative for popup item 2.
  int32_t GetFade();
  void SetFade(int32_t value, bool redraw);
  void SetFadeEnabled(bool enable, bool redraw);
  void Commit();

 private:
  TMiniCheckBox* Box();
  TFixedPoint* Distance();
  TPopup* Popup();
  TStaticText* Text();
  void EnableDistance(bool enable, bool select);
  TBrushTool* tool_ = nullptr;
  int32_t remembered_ = 0;
  bool rememberedOn_ = false;
};

class TStylusReadout : public TView {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void Attach(TBrushTool* tool);
  void SetEnabled(bool enabled, bool redraw);
  // Enabled only with its own flag set and a pressure tablet present.
  bool IsReadoutEnabled();
  void Update(bool redraw);

 private:
  TBrushTool* tool_ = nullptr;
  bool enabled_ = true;
};

// Registers the readouts' class names.
void RegisterToolReadouts();
