#pragma once
// Filter modules: each loaded module of the filter kind is an entry of the
// filter list and an item of its category submenu of the Effects menu.
// Choosing it posts an undoable filter command that hands the module the
// target (image, selection, floating selection or layer) through the
// filter record and the advance-state procedure, tile by tile.
#include <cstdint>

#include "operations/filters/FilterCommand.h"
#include "operations/filters/FilterList.h"
#include "plugins/modules/PlugInModule.h"

// The module of the filter kind: its parameters handle is its own and
// lasts from run to run.
class TFilterModule final : public PlugInModule {
 public:
  // Bitmap and indexed are refused; CMYK needs version 3.1 and the modes
  // above it 4.0; then the base test.
  bool SupportsMode(int16_t mode, int16_t depth) const override;
  // An unsupported mode becomes the code of the run's image mode.
  int16_t MapResult(int16_t result) const override;
  intptr_t& SavedParameters() { return parameters_; }
  // The image mode of the run in progress (for MapResult).
  void SetRunMode(int16_t mode) { runMode_ = mode; }

 private:
  intptr_t parameters_ = 0;
  int16_t runMode_ = 0;
};

// The filter-list entry of a filter module.
class TPlugInFilterParams final : public TFilterParams {
 public:
  explicit TPlugInFilterParams(TFilterModule* module);
  void GetCategory(CountedString& out) override;
  void GetName(CountedString& out) override;
  bool IsEnabledFor(TView* view) override;
  void Perform(TView* view, bool showDialog) override;
  TFilterModule* Module() const { return module_; }

 private:
  TFilterModule* module_;
};

// The filter command the entry posts (a failure while the target is
// resolved passes on).
TFilterCommand* NewPlugInFilterCommand(TView* view, TPlugInFilterParams* entry, bool showDialog);

// The case table of the module's 'fici' (at most seven 4-byte entries),
// or the default one without it.
FilterCaseTable ReadFilterCaseInfo(const PlugInModule& module);
// The mode the module is handed the view's document as; -1 when refused.
int16_t ChoosePlugInImageMode(const TFilterModule& module, TView* view);
bool PlugInFilterSupportsView(const TFilterModule& module, TView* view);
// Appends an entry for every loaded filter module, in module-list order.
void RegisterPlugInFilters(TFilterList& list);
// Makes the modules of the filter kind filter modules.
void InstallFilterKind();
