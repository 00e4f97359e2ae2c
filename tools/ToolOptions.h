#pragma once
// The options views of the tools: a small view built from the tool's
// template whose controls edit the tool's settings directly, shown in the
// Options panel while the tool is selected. The base draws three grey lines
// between four bands; the views of the tools without options, the painting
// tools (blend mode and strength), the hand, zoom, eyedropper and paint
// bucket are here, those of the selection tools beside them.
#include <cstdint>

#include "framework/views/View.h"

class TBlendReadout;
class TFixedPoint;
class TMiniCheckBox;
class TPopup;
class TStaticText;
class TTool;

enum : int32_t {
  // The view was clicked to become the active one.
  kOptionsClickedEvent = 2650,
  // A field asks to pass the focus on.
  kPassFocusOnEvent = 1000,
  kPopupChosenEvent = 11,
  kCheckBoxClickedEvent = 4,
  kFieldEditedEvent = 1001,
};

class TToolOptions : public TView {
 public:
  TToolOptions() = default;
  ~TToolOptions() override;

  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void FinishBuild(TBaseDocument* document) override;
  void Redraw(int16_t kind) override;
  void Draw(const LongRect& area) override;
  void MakeMouseCommand(LongPoint point, void* event, int32_t extra) override;

  virtual void SetTool(TTool* tool) { tool_ = tool; }
  // Shows the tool's settings again.
  virtual void Refresh() {}
  // The active image view or its targets changed.
  virtual void TargetChanged() {}
  // Takes the pending edits of the fields (the target, the active image view
  // or the application, is left as it is).
  virtual void ShowFor(THandlerNode* target);
  virtual TView* GetPanelView() { return this; }

  TTool* Tool() const { return tool_; }
  int16_t NameItem() const { return nameItem_; }
  void SetNameItem(int16_t item) { nameItem_ = item; }
  int16_t BandHeight() const { return bandHeight_; }

 protected:
  // Shows the settings with a redraw only while the view is shown.
  bool RedrawsNow() const { return IsVisibleInTree(); }

 private:
  int16_t nameItem_ = 1;
  TTool* tool_ = nullptr;
  int16_t bandHeight_ = 0;
};

// The Options panel forgets a view that goes (its tool frees it at the end).
void ForgetOptionsView(TToolOptions* view);

// The target of ShowFor: the active image view, or the application.
THandlerNode* OptionsTarget();

// For the tools that set nothing: the selected tool's name, or a hint.
class TBlankOptions : public TToolOptions {
 public:
  void FinishBuild(TBaseDocument* document) override;
  void SetTool(TTool* tool) override;
  void Refresh() override;
  void TargetChanged() override { Refresh(); }
  void MakeMouseCommand(LongPoint point, void* event, int32_t extra) override;

 private:
  TStaticText* text_ = nullptr;
};

// The painting tools: blend mode and strength.
class TModeSliderOptions : public TToolOptions {
 public:
  void FinishBuild(TBaseDocument* document) override;
  void SetTool(TTool* tool) override;
  void Refresh() override;
  void TargetChanged() override;

 protected:
  TBlendReadout* Readout() const { return readout_; }

 private:
  TBlendReadout* readout_ = nullptr;
};

// The hand and the zoom tool: their check box and the two zoom buttons.
class THandToolOptions : public TToolOptions {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void FinishBuild(TBaseDocument* document) override;
  void SetTool(TTool* tool) override;
  void Refresh() override;

 private:
  TMiniCheckBox* box_ = nullptr;
};

class TZoomToolOptions : public TToolOptions {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void FinishBuild(TBaseDocument* document) override;
  void SetTool(TTool* tool) override;
  void Refresh() override;

 private:
  TMiniCheckBox* box_ = nullptr;
};

// The eyedropper: its sample size as popup item size + 1.
class TEyedropperOptions : public TToolOptions {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void FinishBuild(TBaseDocument* document) override;
  void SetTool(TTool* tool) override;
  void Refresh() override;

 private:
  TPopup* popup_ = nullptr;
};

// The paint bucket: blend mode and opacity, tolerance, anti-aliasing,
// sampling all layers and what it fills with.
class TBucketOptions : public TModeSliderOptions {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void FinishBuild(TBaseDocument* document) override;
  void SetTool(TTool* tool) override;
  void Refresh() override;
  void TargetChanged() override;

 private:
  void ShowSettings(bool redraw);
  void UpdateContents(bool redraw);
  TFixedPoint* tolerance_ = nullptr;
  TMiniCheckBox* antiAliased_ = nullptr;
  TMiniCheckBox* sampleMerged_ = nullptr;
  TPopup* contents_ = nullptr;
};

// Registers the option views' classes by name.
void RegisterToolOptionsClasses();
