/*
 * Adds a size to the cluster's title each time the title is asked for, so SetValue only stores the
 * number and, if the cluster is visible, requests a redraw.
 */
#include "framework/controls/SizeCluster.h"

#include "toolbox/SizeText.h"
#include "toolbox/StringList.h"

namespace {

constexpr uint16_t kDialogTitleList = 1011;
constexpr uint16_t kNoSizeItem = 4;

}  // namespace

void TSizeCluster::GetTitle(CountedString& out) const {
  TCluster::GetTitle(out);
  std::string text = out.ToString();
  text += value_ < 0 ? IndexedString(kDialogTitleList, kNoSizeItem) : FormatByteSize(uint64_t(value_)).ToString();
  out = CountedString(text);
}

void TSizeCluster::SetValue(int32_t value, bool redraw) {
  value_ = value;
  if (redraw && IsVisibleInTree()) InvalidateRect(GetExtent());
}
