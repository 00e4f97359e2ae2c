#pragma once
// The way into the adjustments: the 'adju' unit enables their menu commands
// by the image's mode, depth and target and dispatches them, and keeps the
// automatic-levels parameters; the small menu commands it posts make the
// adjustment for the view, give it its settings and post it.
#include <cstdint>
#include <vector>

#include "framework/commands/Command.h"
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

// A non-undoable command that makes the adjustment for its view, settles
// its settings and posts it. Until the adjustment dialogs exist, the
// settings are the last confirmed ones.
class TAdjustmentMenuCommand : public TUndoableCommand {
 public:
  void Init(TRasterView* view);
  void DoIt() override;

 protected:
  // The adjustment, initialised for the view (a failure frees it).
  virtual TAdjustmentCommand* NewAdjustment() = 0;
  // Gives the adjustment its settings; false when they change nothing and
  // nothing is to be posted.
  virtual bool SettleSettings(TAdjustmentCommand* command) = 0;
  TRasterView* View() const { return view_; }

 private:
  TRasterView* view_ = nullptr;
};

class TBrightnessMenuCommand final : public TAdjustmentMenuCommand {
 protected:
  TAdjustmentCommand* NewAdjustment() override;
  bool SettleSettings(TAdjustmentCommand* command) override;
};

class TLevelsMenuCommand final : public TAdjustmentMenuCommand {
 protected:
  TAdjustmentCommand* NewAdjustment() override;
  bool SettleSettings(TAdjustmentCommand* command) override;
};

class TColorBalanceMenuCommand final : public TAdjustmentMenuCommand {
 protected:
  TAdjustmentCommand* NewAdjustment() override;
  bool SettleSettings(TAdjustmentCommand* command) override;
};

class THueSaturationMenuCommand final : public TAdjustmentMenuCommand {
 protected:
  TAdjustmentCommand* NewAdjustment() override;
  bool SettleSettings(TAdjustmentCommand* command) override;
};

class TThresholdMenuCommand final : public TAdjustmentMenuCommand {
 protected:
  TAdjustmentCommand* NewAdjustment() override;
  bool SettleSettings(TAdjustmentCommand* command) override;
};

class TPosterizeMenuCommand final : public TAdjustmentMenuCommand {
 protected:
  TAdjustmentCommand* NewAdjustment() override;
  bool SettleSettings(TAdjustmentCommand* command) override;
};

// Equalize measures the target before it makes its command: the table
// comes from the selection, and applies to the whole image when there is
// no selection or the whole image was chosen.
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

// Makes the adjustments' units.
void InstallAdjustments();
