#pragma once
// The quick mask: entering it turns the selection into an extra channel
// painted over the image (and removes the selection); leaving it turns the
// channel back into a selection. Each command's undo performs the other's
// steps. A quick-mask record whose kind is 1 marks selected areas with 255;
// any other kind marks masked areas.
#include <cstdint>

#include "framework/prefs/PrefsUnit.h"
#include "imagedata/TiledPlane.h"
#include "imagedata/commands/ImageCommand.h"
#include "imagedata/document/ChannelInfo.h"
#include "editing/SelectionCommands.h"

class TRasterView;

inline constexpr CommandNumber kEnterQuickMaskCommand = 5034;
inline constexpr CommandNumber kExitQuickMaskCommand = 5035;
inline constexpr CommandNumber kChannelToSelectionCommand = 1200;

// What entering and leaving share: the channel's plane, its record and
// whether the quick mask was entered without a selection.
class TQuickMaskCommand : public TImageCommand {
 public:
  ~TQuickMaskCommand() override;

 protected:
  // The channel joins the document, every view keeps its targets, and the
  // active view targets and shows the channel.
  void EnterSteps();
  // Every view goes back to its targets without the channel, which leaves.
  void ExitSteps();

  PlaneRef plane_;
  ChannelInfo record_;
  uint8_t noSelection_ = 0;
};

class TEnterQuickMaskCommand final : public TQuickMaskCommand {
 protected:
  void Prepare() override;
  void DoImage() override { EnterSteps(); }
  void UndoImage() override { ExitSteps(); }
};

class TExitQuickMaskCommand final : public TQuickMaskCommand {
 protected:
  // Attaches the channel-to-selection command.
  void Prepare() override;
  void DoImage() override { ExitSteps(); }
  void UndoImage() override { EnterSteps(); }
};

// A channel becomes the selection (nothing selected when the channel marks
// nothing; everything, without a plane, when it marks all of the image and
// no plane is asked for).
class TChannelToSelectionCommand final : public TSelectionCommand {
 public:
  void SetChannel(int16_t channel, bool makePlaneAlways);

 protected:
  void Prepare() override;

 private:
  int16_t channel_ = 0;
  bool makePlaneAlways_ = false;
};

TChannelToSelectionCommand* NewChannelToSelectionCommand(TView* view, int16_t channel, bool makePlaneAlways,
                                                         bool warnIfEmpty);
TEnterQuickMaskCommand* NewEnterQuickMaskCommand(TView* view);
TExitQuickMaskCommand* NewExitQuickMaskCommand(TView* view);
// Nothing while the quick mask is on; failures of the target checks carry
// the quick mask's message.
void PostEnterQuickMask(TRasterView* view);
void PostExitQuickMask(TRasterView* view);

// Enter Quick Mask and Exit Quick Mask as menu items of the active image
// view (each enabled while it can act).
class QuickMaskMenuBehaviour final : public TLinkedPrefsUnit {
 public:
  QuickMaskMenuBehaviour();
  void SetupMenus(PrefsViewContext& context) override;
  bool DoMenuCommand(int32_t command, PrefsViewContext& context) override;
};

// Makes the menu behaviour (once, at program start).
void InstallQuickMaskCommands();
