#pragma once
// The Select menu's modify commands: Border (a soft band along the
// selection's edge), Feather, Smooth, Expand and Contract. Each asks for one
// value, remembers it in the 'sele' unit and posts an undoable selection
// command that computes the new mask from the old one through the area
// filters.
#include <cstdint>

#include "framework/prefs/PrefsUnit.h"
#include "operations/filters/GaussianConvolution.h"
#include "editing/SelectionCommands.h"

inline constexpr CommandNumber kBorderCommand = 1035;
inline constexpr CommandNumber kFeatherCommand = 1036;
inline constexpr CommandNumber kDefringeCommand = 1037;
inline constexpr CommandNumber kSmoothCommand = 1108;
inline constexpr CommandNumber kExpandCommand = 1109;
inline constexpr CommandNumber kContractCommand = 1110;

inline constexpr int16_t kBorderDialogTemplate = 1820;
inline constexpr int16_t kFeatherDialogTemplate = 1830;
inline constexpr int16_t kSmoothDialogTemplate = 2530;
inline constexpr int16_t kExpandDialogTemplate = 2550;
inline constexpr int16_t kContractDialogTemplate = 2560;
inline constexpr int16_t kDefringeDialogTemplate = 2420;

class TBorderCommand final : public TSelectionCommand {
 public:
  void SetWidth(int16_t width) { width_ = width; }

 protected:
  void Prepare() override;

 private:
  int16_t width_ = 4;
};

class TModifySelectionCommand : public TSelectionCommand {
 public:
  // How far beyond the old selection the result can reach.
  virtual int16_t KernelMargin() = 0;
  // Writes the new mask over the rectangle; the edge flag is -1 when the
  // selection reaches an edge of the image (what lies beyond repeats the
  // nearest pixel), else 0.
  virtual void FilterMask(const PlaneRef& source, const PlaneRef& destination, const LongRect& rect,
                          int16_t edge) = 0;

 protected:
  void Prepare() override;
};

class TFeatherCommand final : public TModifySelectionCommand {
 public:
  void SetRadius(Deviation radius) { radius_ = radius; }
  int16_t KernelMargin() override;
  void FilterMask(const PlaneRef& source, const PlaneRef& destination, const LongRect& rect, int16_t edge) override;

 private:
  Deviation radius_ = 0;
};

class TSmoothCommand final : public TModifySelectionCommand {
 public:
  void SetRadius(int16_t radius) { radius_ = radius; }
  int16_t KernelMargin() override { return 0; }
  void FilterMask(const PlaneRef& source, const PlaneRef& destination, const LongRect& rect, int16_t edge) override;

 private:
  int16_t radius_ = 1;
};

class TExpandCommand final : public TModifySelectionCommand {
 public:
  void SetAmount(int16_t amount) { amount_ = amount; }
  int16_t KernelMargin() override { return amount_; }
  void FilterMask(const PlaneRef& source, const PlaneRef& destination, const LongRect& rect, int16_t edge) override;

 private:
  int16_t amount_ = 1;
};

class TContractCommand final : public TModifySelectionCommand {
 public:
  void SetAmount(int16_t amount) { amount_ = amount; }
  int16_t KernelMargin() override { return 0; }
  void FilterMask(const PlaneRef& source, const PlaneRef& destination, const LongRect& rect, int16_t edge) override;

 private:
  int16_t amount_ = 1;
};

TBorderCommand* NewBorderCommand(TView* view, int16_t width);
// The radius in whole pixels (also for the guided activities).
TFeatherCommand* NewFeatherCommand(TView* view, int16_t radius);
TSmoothCommand* NewSmoothCommand(TView* view, int16_t radius);
TExpandCommand* NewExpandCommand(TView* view, int16_t amount);
TContractCommand* NewContractCommand(TView* view, int16_t amount);

// The remembered values ('sele', version 8) and the menu behaviour of the
// modify commands.
class SelectModifyBehaviour final : public TLinkedPrefsUnit {
 public:
  SelectModifyBehaviour();
  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;
  void SetupMenus(PrefsViewContext& context) override;
  bool DoMenuCommand(int32_t command, PrefsViewContext& context) override;

  int16_t defringeWidth = 1;
  int16_t borderWidth = 4;
  int16_t featherRadius = 5;
  int16_t smoothRadius = 1;
  int16_t expandAmount = 1;
  int16_t contractAmount = 1;
};
SelectModifyBehaviour& GetSelectModifyBehaviour();

// A one-value dialog: the template's 'fixp' item with no decimals, the range
// and the value, posed at the remembered position; anything but OK raises
// the silent failure. The value typed is read back into `value`.
void RunValueDialog(int16_t templateId, FourCharCode positionKey, FourCharCode itemKey, int16_t& value,
                    int16_t minimum, int16_t maximum);

// Makes the 'sele' unit and the feather pass the selection tools' feathered
// shapes use (once, at program start).
void InstallSelectionModify();
