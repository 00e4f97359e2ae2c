// The Info palette's Palette Options dialog: whether the position and each
// colour readout are shown, each readout's mode and the ruler unit. Every
// change shows at once; a cancel puts everything back.
#include "imageviews/palettes/InfoOptionsDialog.h"

#include <algorithm>

#include "framework/controls/Button.h"
#include "framework/controls/Popup.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/prefs/GeneralPreferences.h"
#include "imageviews/InfoReadouts.h"

namespace {

constexpr FourCharCode kShowPosition = FourCC("shom"), kUnit = FourCC("unit");
constexpr FourCharCode kShowFirst = FourCC("sho1"), kMode1 = FourCC("mod1");
constexpr FourCharCode kShowSecond = FourCC("sho2"), kMode2 = FourCC("mod2");
constexpr FourCharCode kBoxes[] = {kShowPosition, kShowFirst, kShowSecond};
constexpr FourCharCode kPopups[] = {kUnit, kMode1, kMode2};

TDialogPosition& OptionsPosition() {
  static TDialogPosition position(FourCC("infL"));
  return position;
}

void RedrawAllDocuments() {
  if (const auto& redraw = GetPreferencesApplyServices().invalidateAllDocumentViews) redraw();
}

// A changed unit is stored and every document's views follow.
void ApplyUnit(int16_t unit) {
  // IsRowClickable and CanDropRow are both questions about rows, so the rows are recomputed above
  // before the loop asks them.
  if (unit == CurrentPreferences().rulerUnits) return;
  CurrentPreferences().rulerUnits = unit;
  RedrawAllDocuments();
}

// The options in force shown again.
void CommitOptions() {
  // Starts from a copy of the last state, so what the options do not govern stays as it was. The
  // options are read here, so callers must store them first.
  InfoState s = LastInfoState();
  const InfoOptions& o = CurrentInfoOptions();
  s.showPosition = o.showPosition;
  s.showFirst = o.showFirst;
  s.showSecond = o.showSecond;
  s.unit = CurrentPreferences().rulerUnits;
  s.mode1 = ResolveInfoMode(s, o.mode1);
  s.mode2 = ResolveInfoMode(s, o.mode2);
  CommitInfoState(s, false);
}

}  // namespace

// Each box, its popup and its shown flag have the same index in their arrays, with position paired
// to the unit. The dimming rule runs last because it counts the boxes just set.
void TInfoOptionsDialog::SetUpItems() {
  const InfoOptions& o = CurrentInfoOptions();
  const bool shown[] = {o.showPosition, o.showFirst, o.showSecond};
  // Popup items count from 1 and units from 0, so unit 2 selects item 3; ApplySettings takes the 1
  // off again.
  const int16_t items[] = {int16_t(CurrentPreferences().rulerUnits + 1), InfoModeItem(o.mode1), InfoModeItem(o.mode2)};
  for (int i = 0; i < 3; ++i) {
    DialogItemAs<TCheckBox>(*this, kBoxes[i])->SetChecked(shown[i], false);
    auto* popup = DialogItemAs<TPopup>(*this, kPopups[i]);
    popup->SetCurrentItem(items[i], true);
    popup->SetDimmed(!shown[i], false);
  }
  ApplyDimmingRule();
}

void TInfoOptionsDialog::ApplySettings() {
  InfoOptions& o = CurrentInfoOptions();
  o.showPosition = DialogItemAs<TCheckBox>(*this, kShowPosition)->IsChecked();
  o.showFirst = DialogItemAs<TCheckBox>(*this, kShowFirst)->IsChecked();
  o.showSecond = DialogItemAs<TCheckBox>(*this, kShowSecond)->IsChecked();
  o.mode1 = InfoModeOfItem(DialogItemAs<TPopup>(*this, kMode1)->GetCurrentItem());
  o.mode2 = InfoModeOfItem(DialogItemAs<TPopup>(*this, kMode2)->GetCurrentItem());
  // The clamp keeps the unit within 0 to 4: item 5 gives unit 4, and an item number of 0 gives
  // unit 0.
  const int16_t unit = int16_t(std::clamp<int16_t>(DialogItemAs<TPopup>(*this, kUnit)->GetCurrentItem(), 1, 5) - 1);
  // The unit goes in before CommitOptions, which copies it from the preferences into the state it
  // shows.
  ApplyUnit(unit);
  CommitOptions();
}

void TInfoOptionsDialog::ApplyDimmingRule() {
  int checked = 0;
  TCheckBox* last = nullptr;
  for (FourCharCode key : kBoxes) {
    auto* box = DialogItemAs<TCheckBox>(*this, key);
    if (box->IsChecked()) {
      ++checked;
      last = box;
    }
  }
  // With two or more boxes checked, the box dimmed earlier is enabled again. For example, checking
  // a second box frees the first, and unchecking either one dims whichever remains.
  if (checked == 1) {
    last->SetDimmed(true, true);
    dimmed_ = last;
  } else if (dimmed_ != nullptr) {
    static_cast<TCheckBox*>(dimmed_)->SetDimmed(false, true);
    dimmed_ = nullptr;
  }
}

int32_t TInfoOptionsDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kCheckBoxHitEvent) {
    for (int i = 0; i < 3; ++i) {
      auto* box = dynamic_cast<TCheckBox*>(FindItemOrFail(kBoxes[i]));
      // The event may come from a check box that is not one of these three, so only the matching
      // source changes its popup. The settings are applied in either case.
      if (box == nullptr || source != box) continue;
      DialogItemAs<TPopup>(*this, kPopups[i])->SetDimmed(!box->IsChecked(), true);
    }
    ApplySettings();
    ApplyDimmingRule();
  } else if (code == kPopupChoiceEvent) {
    ApplySettings();
  }
  return TTGDialog::DoEvent(code, source, data);
}

void RunInfoOptionsDialog() {
  TTemplateWindow window(kInfoOptionsTemplate);
  auto* dialog = TemplateDialogAs<TInfoOptionsDialog>(window);
  // Copies, not references: SetUpItems may be followed by many live changes to the options and the
  // unit before the dialog ends, and the failure branch needs the values from before them.
  const InfoOptions savedOptions = CurrentInfoOptions();
  const int16_t savedUnit = CurrentPreferences().rulerUnits;
  int16_t unitToApply = savedUnit;
  FailureFrame frame;
  const bool ok = frame.Try([&] {
    dialog->SetUpItems();
    OptionsPosition().PoseModalExpectOK(dialog);
    // Reads the items once more after OK, so the final values do not depend on an event having
    // come for the last change.
    dialog->ApplySettings();
    unitToApply = CurrentPreferences().rulerUnits;
  });
  if (!ok) {
    // The options go back before CommitOptions runs, since that reads them to rebuild the
    // readouts.
    CurrentInfoOptions() = savedOptions;
    unitToApply = savedUnit;
    // The live changes go: the unit, the views and the readouts as before.
    ApplyUnit(unitToApply);
    CommitOptions();
  } else {
    ApplyUnit(unitToApply);
    CommitOptions();
  }
  // Popped only after the restoring is done, because a failure caught by the frame travels on from
  // here.
  frame.Pop();
}
