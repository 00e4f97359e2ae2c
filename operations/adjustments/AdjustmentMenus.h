#pragma once
// The way into the adjustments: the 'adju' unit enables their menu commands
// by the image's mode, depth and target and dispatches them, and keeps the
// automatic-levels parameters; the small menu commands it posts make the
// adjustment for the view, give it its settings and post it.
#include <cstdint>
#include <vector>

#include "framework/commands/Command.h"
#include "framework/dialogs/TGDialog.h"
#include "framework/prefs/PrefsUnit.h"

class TAdjustmentCommand;
class TRasterView;
struct ViewMenuState;

// The commands a view's state enables (some of them name items that this
// program's menus do not carry; they are enabled without effect).
std::vector<CommandNumber> EnabledAdjustmentCommands(const ViewMenuState& state);

class TAdjustPrefsUnit final : public TLinkedPrefsUnit {
 public:
  static constexpr int16_t kVersion = 14;
  TAdjustPrefsUnit();
  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;
  void SetupMenus(PrefsViewContext& context) override;
  // Only commands the view's state enables are performed.
  bool DoMenuCommand(int32_t command, PrefsViewContext& context) override;
};
TAdjustPrefsUnit& AdjustPrefsUnit();

// A non-undoable command that makes the adjustment for its view, runs the
// adjustment's dialog with a live preview on it and, after OK, posts it.
// Cancel and failures take the preview out and free the adjustment.
class TAdjustmentMenuCommand : public TUndoableCommand {
 public:
  void Init(TRasterView* view);
  void DoIt() override;

 protected:
  // The adjustment, initialised for the view (a failure frees it).
  virtual TAdjustmentCommand* NewAdjustment() = 0;
  virtual int16_t DialogTemplate() const = 0;
  virtual TDialogPosition& DialogPosition() const = 0;
  // The dialog's preview box, kept between uses.
  virtual uint8_t& PreviewSetting() const = 0;
  TRasterView* View() const { return view_; }

 private:
  TRasterView* view_ = nullptr;
};

class TBrightnessMenuCommand final : public TAdjustmentMenuCommand {
 protected:
  TAdjustmentCommand* NewAdjustment() override;
  int16_t DialogTemplate() const override;
  TDialogPosition& DialogPosition() const override;
  uint8_t& PreviewSetting() const override;
};

class TLevelsMenuCommand final : public TAdjustmentMenuCommand {
 protected:
  TAdjustmentCommand* NewAdjustment() override;
  int16_t DialogTemplate() const override;
  TDialogPosition& DialogPosition() const override;
  uint8_t& PreviewSetting() const override;
};

class TColorBalanceMenuCommand final : public TAdjustmentMenuCommand {
 protected:
  TAdjustmentCommand* NewAdjustment() override;
  int16_t DialogTemplate() const override;
  TDialogPosition& DialogPosition() const override;
  uint8_t& PreviewSetting() const override;
};

class THueSaturationMenuCommand final : public TAdjustmentMenuCommand {
 protected:
  TAdjustmentCommand* NewAdjustment() override;
  int16_t DialogTemplate() const override;
  TDialogPosition& DialogPosition() const override;
  uint8_t& PreviewSetting() const override;
};

class TThresholdMenuCommand final : public TAdjustmentMenuCommand {
 protected:
  TAdjustmentCommand* NewAdjustment() override;
  int16_t DialogTemplate() const override;
  TDialogPosition& DialogPosition() const override;
  uint8_t& PreviewSetting() const override;
};

class TPosterizeMenuCommand final : public TAdjustmentMenuCommand {
 protected:
  TAdjustmentCommand* NewAdjustment() override;
  int16_t DialogTemplate() const override;
  TDialogPosition& DialogPosition() const override;
  uint8_t& PreviewSetting() const override;
};

// Equalize measures the target before it makes its command: the table
// comes from the selection, and applies to the whole image when there is
// no selection or the whole image was chosen in its small dialog.
class TEqualizeMenuCommand final : public TUndoableCommand {
 public:
  void Init(TRasterView* view);
  void DoIt() override;

 private:
  TRasterView* view_ = nullptr;
};

// Invert: a bitmap document's plane command, or the invert adjustment.
void PostInvertCommand(TRasterView* view);
// Zuvidez Aro: automatic levels, posted at once.
void PostInstantFixCommand(TRasterView* view);

// Makes the adjustments' units and dialog positions and registers their
// dialogs.
void InstallAdjustments();
