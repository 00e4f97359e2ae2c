/*
 * Supplies the reset, naming and comparison rules for a layer's options. Default names are read
 * from a string list, numbered where needed and stored through SetName, which cuts them to the
 * name limit. A full reset includes the blend reset, so a default-named layer also starts with
 * default blending.
 */
#include "imagedata/document/SheetOptions.h"

#include "toolbox/StringList.h"
#include "toolbox/TextCompare.h"
#include "toolbox/UniqueName.h"

namespace {
constexpr uint16_t kGeneralList = 1002;
constexpr uint16_t kBackgroundNameItem = 17;
constexpr uint16_t kLayerNameItem = 18;
}  // namespace

void SheetOptions::SetName(const CountedString& text) { name = CountedString(text.View().substr(0, kLayerNameLimit)); }

void ResetLayerOptions(SheetOptions& options) {
  options.name = CountedString();
  options.opacity = 255;
  ResetBlendRanges(options);
}

// The blend mode goes back to 0 together with the ranges; name and opacity stay.
void ResetBlendRanges(SheetOptions& options) {
  options.blendMode = 0;
  options.ranges.fill(BlendIfRange{});
}

void MakeDefaultLayerName(SheetOptions& options, int16_t index, bool backgroundPlain) {
  ResetLayerOptions(options);
  CountedString name;
  DefaultLayerName(index, backgroundPlain, name);
  options.SetName(name);
}

void DefaultLayerName(int16_t index, bool backgroundPlain, CountedString& name) {
  // Index 0 is the background when backgroundPlain is set, otherwise layer 1; index 3 gives 3 or
  // 4.
  const int32_t n = backgroundPlain ? index : index + 1;
  if (n == 0) {
    name = CountedString(IndexedString(kGeneralList, kBackgroundNameItem));
    return;
  }
  name = CountedString(IndexedString(kGeneralList, kLayerNameItem));
  RenumberName(name, n);
}

void BaseLayerName(CountedString& name) { name = CountedString(IndexedString(kGeneralList, kLayerNameItem)); }

bool SheetOptionsEqual(const SheetOptions& a, const SheetOptions& b) {
  return CompareCountedStrings(a.name, b.name, true) == 0 && a.blendMode == b.blendMode && a.opacity == b.opacity &&
         a.ranges == b.ranges;
}

bool IsBlendModeAllowedWithTransparency(ImageMode imageMode, BlendMode blendMode) {
  return IsBlendModeAllowed(blendMode, imageMode, 1);
}
