// The eighteen built-in filters as they are appended to the filter list,
// each with the command that runs it and takes its remembered settings.
#include "operations/filters/BandFilter.h"
#include "operations/filters/BlurFilters.h"
#include "operations/filters/BuiltInFilter.h"
#include "operations/filters/FilterDialogs.h"
#include "operations/filters/FilterSettings.h"
#include "operations/filters/KernelFilters.h"
#include "operations/filters/MotionBlur.h"
#include "operations/filters/NoiseFilters.h"
#include "pixels/MathRoutines.h"

namespace {

// The high number fills the upper 16 bits and the low one the lower 16, so Cases(3, 21) is 3 *
// 65536 + 21 = 196629. The low number must stay below 65536, or its upper bits would mix into the
// high one.
constexpr uint32_t Cases(uint32_t high, uint32_t low) { return high << 16 | low; }

// Returns the concrete type, so that a maker can call the command's own setters before handing it
// on as the base class. Initialize runs first, so those setters work on an initialised command.
// The raw pointer is the caller's to look after.
template <class Command>
Command* New(TView* view, TBuiltInFilterParams& descriptor) {
  auto* command = new Command;
  command->Initialize(view, descriptor);
  return command;
}

// One maker serves five entries of the list; what tells them apart is the kind and radius stored
// in each entry's descriptor, not a remembered setting.
TBuiltInFilterCommand* MakeKindFilter(TView* view, TBuiltInFilterParams& d) {
  auto* command = New<TKindFilterCommand>(view, d);
  command->SetKind(d.Kind(), d.Radius());
  return command;
}

TBuiltInFilterCommand* MakeTableFilter(TView* view, TBuiltInFilterParams& d) {
  auto* command = New<TTableFilterCommand>(view, d);
  command->SetKind(d.Kind(), d.Radius());
  // A virtual call: the entry's TTableFilterParams runs its filler, which writes straight into the
  // command's own table.
  d.FillTable(command->Table());
  return command;
}

TBuiltInFilterCommand* MakeGaussianBlur(TView* view, TBuiltInFilterParams& d) {
  auto* command = New<TGaussianBlurCommand>(view, d);
  command->SetDeviation(kFixedOne);
  command->SetDeviation(DeviationFromTenths(CurrentFilterSettings().gaussianRadius));
  command->SetRecomputeThreshold(EngineRecomputeThreshold(FourCC("gbLi")));
  return command;
}

TBuiltInFilterCommand* MakeUnsharpMask(TView* view, TBuiltInFilterParams& d) {
  const FilterSettings& s = CurrentFilterSettings();
  auto* command = New<TUnsharpMaskCommand>(view, d);
  command->SetUnsharp(DeviationFromTenths(s.unsharpRadius), s.unsharpAmount, s.unsharpThreshold);
  command->SetRecomputeThreshold(EngineRecomputeThreshold(FourCC("umLi")));
  return command;
}

TBuiltInFilterCommand* MakeFourPointAverage(TView* view, TBuiltInFilterParams& d) {
  auto* command = New<TKernelListFilterCommand>(view, d);
  command->SetKernelList(FourPointAverageList());
  return command;
}

TBuiltInFilterCommand* MakeEmboss(TView* view, TBuiltInFilterParams& d) {
  const FilterSettings& s = CurrentFilterSettings();
  auto* command = New<TEmbossFilterCommand>(view, d);
  command->SetEmboss(s.embossAngle, s.embossHeight, s.embossAmount);
  return command;
}

TBuiltInFilterCommand* MakeTraceContour(TView* view, TBuiltInFilterParams& d) {
  const FilterSettings& s = CurrentFilterSettings();
  auto* command = New<TContourFilterCommand>(view, d);
  command->SetContour(s.contourLevel, s.contourUpper != 0);
  return command;
}

TBuiltInFilterCommand* MakeMosaic(TView* view, TBuiltInFilterParams& d) {
  auto* command = New<TMosaicFilterCommand>(view, d);
  command->SetCellSize(CurrentFilterSettings().mosaicCell);
  return command;
}

TBuiltInFilterCommand* MakeAddNoise(TView* view, TBuiltInFilterParams& d) {
  const FilterSettings& s = CurrentFilterSettings();
  auto* command = new TAddNoiseCommand;
  // InitTables includes the command's initialisation, so New is not used here. Elements take 2
  // bytes. The request of 4096 gives a length of 4096: the smallest power of two above it is 8192,
  // and half of that is taken. The last argument asks for a start table per target channel.
  command->InitTables(view, d, 2, 4096, 32, true);
  // The row table is filled only when a channel is prepared, so these settings are in place before
  // the first values are drawn.
  command->SetNoise(s.noiseAmount, s.noiseDistribution, s.noiseMonochromatic != 0);
  return command;
}

TBuiltInFilterCommand* MakeDiffuse(TView* view, TBuiltInFilterParams& d) {
  auto* command = new TDiffuseCommand;
  // The channels share one start table, so on a given row they all begin at the same place in the
  // row table.
  command->InitTables(view, d, 2, 2048, 32, false);
  command->SetMode(CurrentFilterSettings().diffuseMode);
  return command;
}

TBuiltInFilterCommand* MakeMotionBlur(TView* view, TBuiltInFilterParams& d) {
  const FilterSettings& s = CurrentFilterSettings();
  auto* command = New<TMotionBlurCommand>(view, d);
  command->SetMotion(s.motionAngle, s.motionDistance);
  return command;
}

TBuiltInFilterCommand* MakeDustAndScratches(TView* view, TBuiltInFilterParams& d) {
  const FilterSettings& s = CurrentFilterSettings();
  auto* command = New<TDeDustCommand>(view, d);
  command->SetDust(s.dustRadius, s.dustThreshold);
  return command;
}

// The three filters that map edge strengths through a table.
class TTableFilterParams final : public TBuiltInFilterParams {
 public:
  using Filler = void (*)(uint8_t table[256]);
  // Fixes what the table filters share: no dialog, a radius of 1, and MakeTableFilter as the
  // maker, which relies on FillTable.
  TTableFilterParams(uint16_t category, uint16_t item, uint32_t caseWord, uint8_t labFlag, int32_t kind,
                     Filler filler)
      : TBuiltInFilterParams(category, item, caseWord, labFlag, nullptr, &MakeTableFilter, kind, 1), filler_(filler) {}
  void FillTable(uint8_t table[256]) const override { filler_(table); }

 private:
  Filler filler_;
};

}  // namespace

// Each call creates a fresh set of descriptors, so a second call on the same list would append
// every filter again.
void RegisterBuiltInFilters(TFilterList& list) {
  using P = TBuiltInFilterParams;
  // The arguments are category, item, case word, Lab flag, dialog, maker, kind and radius. A null
  // dialog goes with a maker that reads no remembered settings.
  list.Append(new P(1, 2, Cases(3, 21), 1, nullptr, &MakeKindFilter, kPlusBlurKind, 1));
  list.Append(new P(1, 3, Cases(3, 21), 1, nullptr, &MakeKindFilter, kWeightedBlurKind, 1));
  // Kind and radius are left to the constructor's defaults; MakeGaussianBlur takes its radius from
  // the remembered settings instead.
  list.Append(new P(1, 18, Cases(3, 21), 1, &RunGaussianBlurDialog, &MakeGaussianBlur));
  list.Append(new P(31, 26, Cases(3, 21), 1, nullptr, &MakeFourPointAverage));
  list.Append(new P(7, 20, Cases(3, 3), 1, &RunUnsharpMaskDialog, &MakeUnsharpMask));
  list.Append(new P(7, 8, Cases(3, 3), 1, nullptr, &MakeKindFilter, kSharpenKind, 1));
  list.Append(new P(7, 10, Cases(3, 3), 1, nullptr, &MakeKindFilter, kSharpenMoreKind, 1));
  // The one entry with a radius of 2, which MakeKindFilter passes on to SetKind.
  list.Append(new P(31, 12, Cases(3, 3), 1, nullptr, &MakeKindFilter, kLeastVarianceKind, 2));
  list.Append(new TTableFilterParams(7, 9, Cases(3, 3), 1, kSharpenEdgesKind, &FillSharpenEdgesTable));
  list.Append(new TTableFilterParams(4, 5, Cases(3, 3), 1, kBlurExceptEdgesKind, &FillBlurExceptEdgesTable));
  list.Append(new TTableFilterParams(11, 13, Cases(61, 0), 0, kEdgeTableKind, &FillInversionTable));
  list.Append(new P(11, 21, Cases(41, 0), 0, &RunEmbossDialog, &MakeEmboss));
  list.Append(new P(11, 28, Cases(3, 0), 0, &RunTraceContourDialog, &MakeTraceContour, kContourKind, 1));
  list.Append(new P(31, 25, Cases(3, 21), 1, &RunMosaicDialog, &MakeMosaic, kMosaicKind));
  list.Append(new P(4, 22, Cases(1, 0), 1, &RunAddNoiseDialog, &MakeAddNoise, kAddNoiseKind));
  list.Append(new P(11, 23, Cases(3, 3), 1, &RunDiffuseDialog, &MakeDiffuse, kDiffuseKind));
  list.Append(new P(1, 29, Cases(3, 21), 1, &RunMotionBlurDialog, &MakeMotionBlur, kBoxRowsKind));
  list.Append(new P(4, 30, Cases(3, 0), 1, &RunDustAndScratchesDialog, &MakeDustAndScratches, kMedian3x3Kind));
}
