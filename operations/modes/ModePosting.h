#pragma once
// The mode changes as the Mode menu and the guided activities ask for them:
// each posting checks the document, asks what has to be asked (alerts, the
// conversion dialogs) and posts the mode-change command. A declined alert or
// a cancelled dialog raises the silent failure and posts nothing.
#include <cstdint>

#include "framework/commands/Command.h"

class TImageDocument;
class TRasterView;

inline constexpr CommandNumber kModeNumberCommand = 5036;

void PostBitmapModeCommand(TRasterView* view);
void PostGrayscaleModeCommand(TRasterView* view);
void PostIndexedModeCommand(TRasterView* view);
void PostRGBModeCommand(TRasterView* view);
void PostSameModeCommand(TRasterView* view);
// Posts the command that converts to the mode when it runs.
void PostModeNumberCommand(TRasterView* view, int16_t mode);

// True for a flat document; false for one layer; otherwise true when some
// layer above the bottom one has a blend mode other than dissolve, which
// `someLayer` also reports.
bool LayersNeedFlattening(const TImageDocument& document, bool& someLayer);

// Converts to a mode given by number when performed: bitmap, greyscale,
// indexed and RGB; the same mode and the other modes do nothing.
class TModeNumberCommand : public TUndoableCommand {
 public:
  void Init(TRasterView* view, int16_t mode);
  void DoIt() override;

 private:
  TRasterView* view_ = nullptr;
  int16_t mode_ = 3;
};
