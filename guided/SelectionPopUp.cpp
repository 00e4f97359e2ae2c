/*
 * Carries a choice in a pop-up over to the guided selection mode, which is set together with the
 * variant already in force. A pop-up applies its own change in DoChoice, while a choice event
 * reaching its DoEvent makes UpdateToolPaletteTool read the mode from the selection cluster's
 * pop-up. The drop-shadow settings are loaded and stored here too, as one preference block.
 */
#include "guided/SelectionPopUp.h"

#include "color/PaintColors.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "guided/ClueCards.h"
#include "guided/GuidedSelectionModes.h"

namespace {

constexpr FourCharCode kToolViewID = FourCC("Tool");
constexpr int16_t kPolygonClueCard = 3;

}  // namespace

void TVXSelectionPopUp::DoChoice(void* event) {
  // The base class makes the choice, so the item is read before and after it; picking the current
  // item again sets no mode and shows no card.
  const int16_t before = GetCurrentItem();
  TVXPopup::DoChoice(event);
  const int16_t now = GetCurrentItem();
  if (now == before) return;
  SetGuidedSelectionMode(now, GetGuidedSelectionVariant());
  if (now == 1) ShowClueCard(kPolygonClueCard);
}

int32_t TVXSelectionPopUp::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kPopupChoiceEvent) {
    UpdateToolPaletteTool();
    return 1;
  }
  return TVXPopup::DoEvent(code, source, data);
}

void UpdateToolPaletteTool() {
  TView* cluster = SelectionCluster();
  // Without a cluster, or without a pop-up under this ID, the mode stays as it is.
  auto* popup = cluster != nullptr ? dynamic_cast<TPopup*>(cluster->FindSubView(kToolViewID)) : nullptr;
  if (popup != nullptr) SetGuidedSelectionMode(popup->GetCurrentItem(), GetGuidedSelectionVariant());
}

TDropShadowSettings::TDropShadowSettings() : TPrefsUnit(FourCC("vxds"), 1) {}

// A null reader gives the defaults. Otherwise the fields come in the order WriteBlock puts them,
// so the two must change together.
void TDropShadowSettings::ReadBlock(TStreamReader* reader) {
  if (reader == nullptr) {
    distance = 1;
    direction = 1;
    amount = 50;
    colour = GetPaintColor(true);
    return;
  }
  // The dialog takes any distance and direction (an unknown one is its
  // last button); the opacity field holds 0 to 100.
  distance = reader->ReadShort();
  direction = reader->ReadShort();
  amount = reader->ReadShortClamped(0, 100);
  colour.Read(*reader);
}

void TDropShadowSettings::WriteBlock(TStreamWriter& writer) {
  writer.WriteShort(distance);
  writer.WriteShort(direction);
  writer.WriteShort(amount);
  colour.Write(writer);
}

TDropShadowSettings& DropShadowSettings() {
  static TDropShadowSettings unit;
  return unit;
}
