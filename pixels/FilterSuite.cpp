// The state of the filter suite, what it tells the band engine
// about each filter kind, and the installation of its defaults.
#include "pixels/FilterSuite.h"

#include "pixels/FilterRoutines.h"
#include "pixels/FilterState.h"

// The one instance is created on the first call and shared by all kernels, so whatever a setter
// stores stays in force until it is set again. Static storage also keeps the weight array, about
// 256 KB, off the stack.
FilterSuiteState& Filter() {
  static FilterSuiteState settings;
  return settings;
}

// Replaces all three values at once, so nothing carries over from the previous run. Pointers
// passed as parameters are kept as plain integers and their data is not copied, so the tables and
// bounds must outlive the run.
void SetFilterParams(int32_t, FilterParam p1, FilterParam p2, FilterParam p3) {
  FilterSuiteState& f = Filter();
  f.params.p1 = p1;
  f.params.p2 = p2;
  f.params.p3 = p3;
}

// Flag A is in/out: it keeps the caller's value unless a case clears it, so the caller must set it
// beforehand. The other outputs are always written.
void GetKindAttributes(uint8_t kind, uint8_t* flagA, uint8_t* flagB, uint8_t* flagC,
                       int16_t* contextRows) {
  *flagB = *flagC = 0;
  *contextRows = 0;
  auto both = [&] { *flagB = *flagC = 1; };
  switch (kind) {
    case 12:
      both();
      *contextRows = 1;
      break;
    case 10:
    case 11:
      *contextRows = 1;
      break;
    case 13:
      // This answer depends on P3, so slot 0 must be called first for this kind. Radius 1 asks for
      // 1 context row and any larger radius for 2; a radius of 0 or less leaves flag A alone and
      // the rest at 0.
      if (const int16_t radius = Param16(Filter().params.p3); radius > 0) {
        *flagA = 0;
        both();
        *contextRows = radius == 1 ? 1 : 2;
      }
      break;
    case 17: case 18: case 19: case 20: case 21: case 22:
      *flagA = 0;
      both();
      *contextRows = 1;
      break;
    // Only flag A changes here. FilterSlotForKind answers -1 for these three kinds.
    case 23: case 24: case 25:
      *flagA = 0;
      break;
    case 30:
      both();
      break;
    case 8: case 33: case 34:
      *flagB = 1;
      break;
    default:
      break;
  }
}

void GetKindExtraSizes(int32_t, int32_t, int32_t* first, int32_t* second) {
  *first = 0;
  *second = 0;
}

// Does nothing, but gives slot 3 a routine to call.
void KindBandHook() {}

// Stores the pointer without taking ownership, so the buffer must stay alive while kernels use it.
// An index other than 0 or 1 is ignored.
void SetScratchBuffer(int32_t, int16_t index, uint8_t* buffer) {
  if (index == 0 || index == 1) Filter().scratch[size_t(index)] = buffer;
}

void SetBandOrigin(int32_t row, int32_t column) {
  Filter().originRow = row;
  Filter().originColumn = column;
}

// The kind is compared at full width, so 257 is not mistaken for 1.
int16_t FilterSlotForKind(int32_t kind) {
  struct KindSlot {
    int8_t kind, slot;
  };
  // Kinds and slots do not run in parallel: kind 10 selects slot 17 and kind 11 slot 16. Both
  // fields are signed bytes, enough for the highest slot, 62.
  static constexpr KindSlot kKinds[] = {
      {1, 5},   {2, 6},   {3, 7},   {4, 8},   {5, 9},   {6, 10},  {7, 23},  {8, 22},
      {9, 11},  {10, 17}, {11, 16}, {12, 18}, {13, 21}, {17, 29}, {18, 38}, {19, 41},
      {20, 32}, {21, 39}, {22, 42}, {26, 57}, {27, 58}, {30, 56}, {31, 59}, {32, 60},
      {33, 61}, {34, 62},
  };
  for (const KindSlot& k : kKinds)
    if (k.kind == kind) return k.slot;
  return -1;
}

// Fills all 63 cells, so it must run before anything is called through them. Each name exists
// twice, as a slot alias in filt and as a global function. Before the scope operator only the
// alias is considered, while the leading :: in the argument picks the function; without it the
// name would be ambiguous.
void InstallFilterRoutines() {
  using namespace filt;
  SetFilterParams::Install(&::SetFilterParams);
  GetKindAttributes::Install(&::GetKindAttributes);
  GetKindExtraSizes::Install(&::GetKindExtraSizes);
  KindBandHook::Install(&::KindBandHook);
  SetScratchBuffer::Install(&::SetScratchBuffer);
  Blur3x3::Install(&::Blur3x3);
  BlurMore3x3::Install(&::BlurMore3x3);
  Sharpen3x3::Install(&::Sharpen3x3);
  SharpenMore3x3::Install(&::SharpenMore3x3);
  SobelMagnitudeMapped::Install(&::SobelMagnitudeMapped);
  TraceContour::Install(&::TraceContour);
  ConvolveCustom::Install(&::ConvolveCustom);
  LocalDeviation3x3::Install(&::LocalDeviation3x3);
  MinimumDirection3x3::Install(&::MinimumDirection3x3);
  BoxMean3x3::Install(&::BoxMean3x3);
  FetchByDirection::Install(&::FetchByDirection);
  SharpenEdgesOnly::Install(&::SharpenEdgesOnly);
  BlurMoreOffEdges::Install(&::BlurMoreOffEdges);
  FacetSmooth::Install(&::FacetSmooth);
  MinOrMaxOfThree::Install(&::MinOrMaxOfThree);
  MinOrMax3x3::Install(&::MinOrMax3x3);
  MinOrMaxRadius::Install(&::MinOrMaxRadius);
  MedianRadius::Install(&::MedianRadius);
  Median3x3::Install(&::Median3x3);
  GetKernelLimits::Install(&::GetKernelLimits);
  SetConvolutionKernel::Install(&::SetConvolutionKernel);
  GetKernelBudget::Install(&::GetKernelBudget);
  ConvolveRows::Install(&::ConvolveRows);
  ConvolveColumns::Install(&::ConvolveColumns);
  ConvolveSeparable::Install(&::ConvolveSeparable);
  PlanBoxSequence::Install(&::PlanBoxSequence);
  BoxMeanRadius::Install(&::BoxMeanRadius);
  BoxSequenceBlur::Install(&::BoxSequenceBlur);
  BoxMeanRows::Install(&::BoxMeanRows);
  BoxMeanColumns::Install(&::BoxMeanColumns);
  BoxSequenceRows::Install(&::BoxSequenceRows);
  BoxSequenceColumns::Install(&::BoxSequenceColumns);
  HighPassDifference::Install(&::HighPassDifference);
  HighPassSmall::Install(&::HighPassSmall);
  HighPassLarge::Install(&::HighPassLarge);
  UnsharpCore::Install(&::UnsharpCore);
  UnsharpSmall::Install(&::UnsharpSmall);
  UnsharpLarge::Install(&::UnsharpLarge);
  RandomDirections::Install(&::RandomDirections);
  RandomSpacedValues::Install(&::RandomSpacedValues);
  CopyRowsFromOffsets::Install(&::CopyRowsFromOffsets);
  MinWithDirection::Install(&::MinWithDirection);
  MaxWithDirection::Install(&::MaxWithDirection);
  RandomOffsets::Install(&::RandomOffsets);
  GaussianNoise::Install(&::GaussianNoise);
  AddNoiseRows::Install(&::AddNoiseRows);
  CellMeans::Install(&::CellMeans);
  MosaicUnaligned::Install(&::MosaicUnaligned);
  WindowMinMaxCombine::Install(&::WindowMinMaxCombine);
  DifferenceWithOffset::Install(&::DifferenceWithOffset);
  SetBandOrigin::Install(&::SetBandOrigin);
  MosaicAligned::Install(&::MosaicAligned);
  // The band kernels reach AddNoiseRows, CopyRowsFromOffsets and the direction kernels through
  // their cells, so those cells must be filled too before a band runs.
  AddNoiseBand::Install(&::AddNoiseBand);
  DiffuseNormal::Install(&::DiffuseNormal);
  DiffuseDarken::Install(&::DiffuseDarken);
  DiffuseLighten::Install(&::DiffuseLighten);
  MotionBlurRows::Install(&::MotionBlurRows);
  MotionBlurColumns::Install(&::MotionBlurColumns);
}
