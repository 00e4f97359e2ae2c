#pragma once
// What the eighteen built-in filters share: their entry in the filter list
// (category and item texts, the case table, whether the target suits them),
// the undoable command that runs a filter over the target channels through
// the band filter engine, and the small command that opens a filter's
// dialog.
#include <cstdint>

#include "framework/commands/Command.h"
#include "operations/filters/FilterChannel.h"
#include "operations/filters/FilterCommand.h"
#include "operations/filters/FilterList.h"
#include "toolbox/ShortRect.h"

class TBuiltInFilterCommand;
class TBuiltInFilterParams;

// The texts of the filter categories and items.
constexpr uint16_t kFilterNamesList = 4000;

class TBuiltInFilterParams : public TFilterParams {
 public:
  // Makes the filter's command for the view and gives it its settings.
  using CommandMaker = TBuiltInFilterCommand* (*)(TView* view, TBuiltInFilterParams& descriptor);
  // Runs the filter's dialog over its command (none: the filter has none).
  using DialogRunner = void (*)(TView* view, TBuiltInFilterParams& descriptor);

  // The case word: cases 1 and 2 take handling word 1, cases 3, 6 and 7
  // its high half, cases 4 and 5 its low half.
  TBuiltInFilterParams(uint16_t category, uint16_t item, uint32_t caseWord, uint8_t labFlag, DialogRunner dialog,
                       CommandMaker maker, int32_t kind = 0, int16_t radius = 0);

  void GetCategory(CountedString& out) override;
  // Also makes the item the current filter item.
  void GetName(CountedString& out) override;
  bool IsEnabledFor(TView* view) override { return CanRun(view); }
  void Perform(TView* view, bool showDialog) override { MakeCommand(view, showDialog); }

  // False without an 8-bit document, for bitmaps and for the index channel
  // of an indexed image; otherwise the filter's case must be supported.
  virtual bool CanRun(TView* view);
  // With a dialog asked for (and the filter having one): posts the command
  // that opens it; otherwise posts the filter's command.
  virtual void MakeCommand(TView* view, bool withDialog);
  // The filter's dialog; after OK its command is posted.
  virtual void RunDialog(TView* view);
  // The table of a table filter.
  virtual void FillTable(uint8_t table[256]) const { (void)table; }

  // The filter's command for the view with its current settings (posted by
  // nobody yet).
  TBuiltInFilterCommand* NewCommand(TView* view);

  uint16_t CategoryItem() const { return category_; }
  uint16_t NameItem() const { return item_; }
  bool HasDialog() const { return dialog_ != nullptr; }
  int32_t Kind() const { return kind_; }
  int16_t Radius() const { return radius_; }

 private:
  uint16_t category_;
  uint16_t item_;
  DialogRunner dialog_;
  CommandMaker maker_;
  int32_t kind_;
  int16_t radius_;
};

// The per-case table of a case word.
FilterCaseTable FilterCasesFromWord(uint32_t caseWord);
// The item of list 4000 whose name was asked for last (0: none).
uint16_t CurrentFilterItem();

class TBuiltInFilterCommand : public TFilterCommand {
 public:
  // The descriptor's Lab flag, then the filter command's initialisation.
  void Initialize(TView* view, TBuiltInFilterParams& descriptor);

  const ShortRect& Neighbourhood() const { return neighbourhood_; }
  void PrepareTarget() override;
  void AdjustComputeArea(LongRect& area) override;
  void ComputeRect(const LongRect& area) override;

  // Filters one channel from the source plane (empty when the channel has
  // none) into the destination over the area.
  virtual void FilterOneChannel(const PlaneRef& source, const PlaneRef& destination, const LongRect& area,
                                const PlaneRef& selectionMask, int16_t channel) = 0;

 protected:
  // After every channel of the rectangle was filtered, before the results
  // are put back.
  virtual void FinishChannels(const LongRect& area) { (void)area; }
  void SetNeighbourhood(const ShortRect& n) { neighbourhood_ = n; }
  void SetSquareNeighbourhood(int16_t radius) {
    neighbourhood_ = ShortRect{int16_t(-radius), int16_t(-radius), radius, radius};
  }
  // The source and destination channels as the built-in filters read them:
  // edge pixels repeat, no mattes.
  static ::FilterChannel Source(const PlaneRef& plane) { return {plane, nullptr, kRepeatEdgePixels}; }
  static ::FilterChannel Destination(const PlaneRef& plane) { return {plane, nullptr, kRepeatEdgePixels}; }

 private:
  ShortRect neighbourhood_;
  uint8_t labFlag_ = 1;
};

// Opens a filter's dialog when performed; no undo, no change.
class TFilterDialogCommand final : public TUndoableCommand {
 public:
  TFilterDialogCommand(TBuiltInFilterParams* descriptor, TView* view);
  void DoIt() override;

 private:
  TBuiltInFilterParams* descriptor_;
  TView* view_;
};

// Appends the eighteen built-in filters to the list.
void RegisterBuiltInFilters(TFilterList& list);

// The settings unit and the convolution cells, made at start-up.
void InstallBuiltInFilters();
