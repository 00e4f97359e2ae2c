/*
 * Decides whether a filter can run on what a view shows. SupportsDocument finds the view's image
 * document, has ComputeFilterCase sort its target channels into a case, and passes that to
 * ChooseCase, which looks in the filter's table for that case or a substitute. ChooseCase is
 * virtual, so an override also changes the enabling.
 */
#include "operations/filters/FilterParams.h"

#include "framework/views/View.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"

void TFilterParams::GetCategory(CountedString& out) { out = CountedString(); }
void TFilterParams::GetName(CountedString& out) { out = CountedString(); }

bool TFilterParams::IsEnabledFor(TView* view) { return SupportsDocument(view); }

int16_t TFilterParams::ChooseCase(int16_t filterCase) { return ChooseFilterCase(cases_, filterCase); }

bool TFilterParams::SupportsDocument(TView* view) {
  auto* document = view != nullptr ? dynamic_cast<TImageDocument*>(view->GetDocument()) : nullptr;
  if (document == nullptr) return false;
  return ChooseCase(ComputeFilterCase(*document, ViewTargetMask(view, document))) > 0;
}

int16_t ComputeFilterCase(const TImageDocument& document, ChannelMaskBits target) {
  // This test comes first because a float holding the targets decides the case whatever the
  // selection or layer transparency.
  if (document.FloatHasChannels(target)) return 3;
  const int16_t selection = document.HasSelection() ? 1 : 0;
  const TLayeredImage* image = document.GetLayeredImage();
  if (document.IsFlat() || image == nullptr || !image->GetChannelRef(kTransparencySlot)) return 1 + selection;
  const ChannelMaskBits layerChannels = FirstChannelsMask(image->LayerChannelCount()) | ChannelMask(kTransparencySlot);
  if ((target & ~layerChannels) != 0) return 1 + selection;
  // A locked layer with a selection gives 6 + 1 = 7.
  return (image->CurrentLayerTransparencyLocked() ? 6 : 4) + selection;
}

bool FilterCaseSupported(const FilterCaseTable& cases, int16_t filterCase) {
  if (filterCase < 1 || filterCase > 7) return false;
  const FilterCaseEntry& entry = cases[size_t(filterCase - 1)];
  return entry.input != kHandlingUnsupported && entry.output != kHandlingUnsupported;
}

int16_t ChooseFilterCase(const FilterCaseTable& cases, int16_t filterCase) {
  if (FilterCaseSupported(cases, filterCase)) return filterCase;
  // With 3 and 6 supported, case 4 becomes 6; with 3 alone it becomes 3, while case 5 gives -1.
  if (filterCase == 4 && FilterCaseSupported(cases, 6)) return 6;
  if (filterCase == 5 && FilterCaseSupported(cases, 7)) return 7;
  if ((filterCase == 4 || filterCase == 6) && FilterCaseSupported(cases, 3)) return 3;
  return -1;
}
