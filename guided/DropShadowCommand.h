#pragma once
// Drop Shadow (10028): gives the selection, or else the current layer's
// content, a shadow on a new layer "Drop Shadow" right above the current
// layer. The shadow is the copied shape filled with the foreground colour,
// moved by the offset, with the copied pixels pasted back over it where
// they were. The steps are ordinary engine commands performed in order;
// undo takes them back in reverse order (the layer goes and the selection
// comes back), redo performs them again.
#include <vector>

#include "imagedata/BlendRecord.h"
#include "imagedata/commands/ImageCommand.h"
#include "toolbox/LongRect.h"

class TView;

inline constexpr CommandNumber kDropShadowCommand = 10028;
inline constexpr const char* kDropShadowLayerName = "Drop Shadow";

class TDropShadowCommand final : public TImageCommand {
 public:
  ~TDropShadowCommand() override;
  void InitDropShadow(TView* view, LongPoint offset, const BlendState& state);

 protected:
  void DoImage() override;
  void UndoImage() override;
  void RedoImage() override;
  void CommitImage() override;

 private:
  // Makes one step (after the earlier ones have been performed), performs
  // it and keeps it.
  template <class Make>
  void Perform(Make make);
  void UndoSteps();
  // The steps after the copy: the layer, the fill, the move, the paste
  // and the deselect.
  void BuildShadow();

  TView* view_ = nullptr;
  LongPoint offset_;
  BlendState state_;
  std::vector<TImageCommand*> steps_;
};

// Makes the command for the view and posts it to the application.
void PostDropShadowCommand(TView* view, LongPoint offset, const BlendState& state);
