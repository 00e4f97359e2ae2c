#pragma once
// The options views of the tools: a small view built from the tool's
// template whose controls edit the tool's settings directly, shown in the
// Options panel while the tool is selected. The base draws three grey lines
// between four bands; the views of the tools without options, the painting
// tools (blend mode and strength), the hand, zoom, eyedropper and paint
// bucket are here, those of the selection tools beside them.
#include <cstdint>

#include "framework/views/View.h"
#include "toolbox/FourCharCode.h"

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

  // Attaches the tool and shows its settings (not drawn yet).
  virtual void SetTool(TTool* tool);
  // Shows the tool's settings again.
  virtual void Refresh();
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
  // Puts the tool's settings into the controls, drawn at once with redraw.
  virtual void ShowSettings(bool /*redraw*/) {}
  // Shows the settings with a redraw only while the view is shown.
  bool RedrawsNow() const { return IsVisibleInTree(); }

  // The control of the template with the id, if it is of the class.
  template <class T>
  T* Control(const char (&id)[5]) {
    return dynamic_cast<T*>(FindSubView(FourCC(id)));
  }
  static bool IsFrom(THandlerNode* source, const TView* control) { return control != nullptr && source == control; }
  // Each does nothing without its control.
  static void ShowBox(TMiniCheckBox* box, bool on, bool redraw);
  static void ShowValue(TFixedPoint* field, int32_t value, bool redraw);
  // A field of whole numbers from 0 to the maximum.
  static void SetUpWholeField(TFixedPoint* field, int32_t maximum);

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
  void TargetChanged() override { Refresh(); }
  // The text is part of the view: a click on it is a click on the view.
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;
  void MakeMouseCommand(LongPoint point, void* event, int32_t extra) override;

 protected:
  void ShowSettings(bool redraw) override;

 private:
  TStaticText* text_ = nullptr;
};

// The painting tools: blend mode and strength.
class TModeSliderOptions : public TToolOptions {
 public:
  void FinishBuild(TBaseDocument* document) override;
  void SetTool(TTool* tool) override;
  void TargetChanged() override;

 protected:
  void ShowSettings(bool redraw) override;
  TBlendReadout* Readout() const { return readout_; }

 private:
  TBlendReadout* readout_ = nullptr;
};

// The hand and the zoom tool: their check box and the two zoom buttons.
class THandToolOptions : public TToolOptions {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void FinishBuild(TBaseDocument* document) override;

 protected:
  void ShowSettings(bool redraw) override;

 private:
  TMiniCheckBox* box_ = nullptr;
};

class TZoomToolOptions : public TToolOptions {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void FinishBuild(TBaseDocument* document) override;

 protected:
  void ShowSettings(bool redraw) override;

 private:
  TMiniCheckBox* box_ = nullptr;
};

// The eyedropper: its sample size as popup item size + 1.
class TEyedropperOptions : public TToolOptions {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void FinishBuild(TBaseDocument* document) override;

 protected:
  void ShowSettings(bool redraw) override;

 private:
  TPopup* popup_ = nullptr;
};

// The paint bucket: blend mode and opacity, tolerance, anti-aliasing,
// sampling all layers and what it fills with.
class TBucketOptions : public TModeSliderOptions {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void FinishBuild(TBaseDocument* document) override;
  void TargetChanged() override;

 protected:
  void ShowSettings(bool redraw) override;

 private:
  void UpdateContents(bool redraw);
  TFixedPoint* tolerance_ = nullptr;
  TMiniCheckBox* antiAliased_ = nullptr;
  TMiniCheckBox* sampleMerged_ = nullptr;
  TPopup* contents_ = nullptr;
};

// Registers the option views' classes by name.
void RegisterToolOptionsClasses();
