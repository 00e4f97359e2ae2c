#pragma once
// Compositing Change: the undoable change of a floating selection's blend
// settings (mode, opacity, protect transparency, blend-if ranges). The
// Compositing Options dialog edits one with a live preview; controls that
// change the float's blending step by step post one, and a change posted
// while the last one is still the view's last command and done is merged
// into it, so dragging a slider leaves a single command to undo.
#include "imagedata/commands/ImageOpCommand.h"
#include "imagedata/document/FloatImage.h"

inline constexpr CommandNumber kCompositingOptionsCommand = 1020;
inline constexpr CommandNumber kCompositingChangeCommand = 5038;

class TCompositingChangeCommand : public TImageOpCommand {
 public:
  // Old and new settings are the float's. The can-undo flag also decides
  // what performing an unchanged setting does: nothing when set, the silent
  // failure (the command is dropped) when clear.
  void InitCompositingChange(CommandNumber number, TView* view, bool canUndo, TImageOpCommand* source = nullptr);

  // Stores new settings (nothing when they equal the current new ones), so
  // that the next preview or do applies them.
  void SetNewSettings(const FloatBlendSettings& settings);
  // New settings applied at once to a command that is done (the merge of
  // a further change into it).
  void ApplyAgain(const FloatBlendSettings& settings);
  // Takes a preview back out: the old settings again.
  void Revert();

  const FloatBlendSettings& OldSettings() const { return oldSettings_; }
  const FloatBlendSettings& NewSettings() const { return newSettings_; }

  void PrepareTarget() override;
  TImageOpCommand* NewReducedScaleCommand() override;
  bool CanMakeReducedScaleCommand() const override { return true; }

 protected:
  void Apply() override;
  void Unapply() override;
  // A change that fails part way puts the float's settings back.
  void DoImage() override;

 private:
  // The float the command works on (the reduced copy's in a reduced-scale
  // preview; none while such a copy has no image).
  TFloatImage* WorkingFloat() const;
  void Install(TFloatImage& target, const FloatBlendSettings& settings);

  FloatBlendSettings oldSettings_;
  FloatBlendSettings newSettings_;
};

TCompositingChangeCommand* NewCompositingChangeCommand(CommandNumber number, TView* view, bool canUndo);

// Posts a Compositing Change of the view's floating selection to these
// settings, or gives them to the view's last command when that is a
// Compositing Change already done (committing it when canUndo is clear).
// Nothing without a float over the view's target, or when the settings
// equal the float's.
void PostCompositingChange(TView* view, const FloatBlendSettings& settings, bool canUndo);
