/*
 * Lets the user choose the size and two colours of a checkerboard background, and can show the
 * choice in open documents while the dialog is still up. SetUp copies the current background into
 * a working copy and a saved copy, and must run before the dialog is posed. DoEvent changes the
 * working copy, refreshes the controls that depend on it and, while preview is on, applies it at
 * once. When the modal run ends normally the working copy is applied; when it fails, the saved one
 * is put back if anything had been applied.
 */
#include "color/CheckerOptionsDialog.h"

#include <algorithm>
#include <iterator>

#include "color/ColorPatch.h"
#include "framework/controls/Button.h"
#include "framework/controls/PatternPreview.h"
#include "framework/controls/Popup.h"
#include "framework/dialogs/CheckerOptionsCommand.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/views/ClassRegistry.h"
#include "toolbox/ColorTable.h"
#include "toolbox/Failure.h"

namespace {

constexpr FourCharCode kSizeCluster = FourCC("size");
constexpr FourCharCode kFirstPatch = FourCC("col1");
constexpr FourCharCode kSecondPatch = FourCC("col2");
constexpr FourCharCode kPairPopup = FourCC("cpop");
constexpr FourCharCode kPatternPreview = FourCC("patp");
constexpr FourCharCode kPreviewBox = FourCC("prev");

// Grid sizes of the size buttons 1 to 4.
constexpr int16_t kGridSizes[] = {0, 4, 8, 16};
// The popup items of the colour pairs 0 to 7 (items 2 and 6 are lines).
constexpr int16_t kPairItems[] = {3, 4, 5, 7, 8, 9, 10, 11};

TDialogPosition& CheckerPosition() {
  static TDialogPosition position(FourCC("chkL"));
  return position;
}

// Colours are four bytes with red, green and blue in bytes 1 to 3; byte 0 is not read here and is
// stored as 0.
TColorValue ColourOf(const uint8_t (&colour)[4]) { return TColorValue::RGB8(colour[1], colour[2], colour[3]); }

void StoreColour(const TColorValue& value, uint8_t (&colour)[4]) {
  const Levels8 levels = value.GetRGB8();
  colour[0] = 0;
  colour[1] = levels.r;
  colour[2] = levels.g;
  colour[3] = levels.b;
}

// Keeps the high byte of each 16-bit component, so 0x80FF becomes 0x80. EntryIs cuts the same way,
// so a stored pair is found again by PairItem.
void StoreEntry(const ColorSpec& entry, uint8_t (&colour)[4]) {
  colour[0] = 0;
  colour[1] = uint8_t(entry.red >> 8);
  colour[2] = uint8_t(entry.green >> 8);
  colour[3] = uint8_t(entry.blue >> 8);
}

bool EntryIs(const ColorSpec& entry, const uint8_t (&colour)[4]) {
  return (entry.red >> 8) == colour[1] && (entry.green >> 8) == colour[2] && (entry.blue >> 8) == colour[3];
}

// An unset service counts as no document showing the background.
bool AnyDocumentShowsBackground() {
  const auto& shows = GetBackgroundServices().anyDocumentShowsBackground;
  return shows && shows();
}

}  // namespace

TCheckerOptionsDialog::~TCheckerOptionsDialog() { DisposeColorTableHandle(pairs_); }

void TCheckerOptionsDialog::SetUp() {
  if (pairs_ == nullptr) pairs_ = LoadStandardColorTable(kCheckerColourPairsTable);
  settings_ = CurrentBackground();
  // From here on size 0 alone means no grid, which is what the first button stands for.
  if (!settings_.gridOn) settings_.gridSize = 0;
  saved_ = settings_;
  const auto* size = std::find(std::begin(kGridSizes), std::end(kGridSizes), settings_.gridSize);
  // Size 8 is at index 2 and selects button 3. A size not in the table also selects button 3, but
  // settings_ keeps that size until a button is hit.
  SelectRadioByKey(kSizeCluster, int16_t(size == std::end(kGridSizes) ? 3 : size - kGridSizes + 1), false);
  ShowColours(false);
  SetColoursEnabled(settings_.gridSize != 0);
  UpdatePreview(false);
  auto* preview = DialogItemAs<TCheckBox>(*this, kPreviewBox);
  const bool shows = AnyDocumentShowsBackground();
  preview->SetChecked(shows && settings_.preview != 0, false);
  preview->SetDimmed(!shows, false);
}

void TCheckerOptionsDialog::ShowColours(bool redraw) {
  for (auto [key, colour] : {std::pair{kFirstPatch, &settings_.first}, std::pair{kSecondPatch, &settings_.second}}) {
    auto* patch = DialogItemAs<TColorPatch>(*this, key);
    patch->SetColor(ColourOf(*colour));
    if (redraw) patch->InvalidateRect(patch->GetExtent());
  }
  DialogItemAs<TPopup>(*this, kPairPopup)->SetCurrentItem(PairItem(), redraw);
}

// Pair k occupies table entries 2k and 2k + 1: pair 3 is entries 6 and 7 and gives item 7. Item 1
// stands for colours that match no pair, or for a missing table; a short table ends the search
// early.
int16_t TCheckerOptionsDialog::PairItem() const {
  if (pairs_ == nullptr) return 1;
  for (size_t k = 0; k < std::size(kPairItems); ++k) {
    if (2 * k + 1 >= pairs_->entries.size()) break;
    if (EntryIs(pairs_->entries[2 * k], settings_.first) && EntryIs(pairs_->entries[2 * k + 1], settings_.second))
      return kPairItems[k];
  }
  return 1;
}

void TCheckerOptionsDialog::UpdatePreview(bool redraw) {
  DialogItemAs<TPatternPreview>(*this, kPatternPreview)
      ->SetPattern(NewCheckerPattern(settings_.gridSize, settings_.first, settings_.second), redraw);
}

void TCheckerOptionsDialog::SetColoursEnabled(bool enabled) {
  for (FourCharCode key : {kFirstPatch, kSecondPatch}) DialogItemAs<TColorPatch>(*this, key)->SetDimmed(!enabled, true);
}

void TCheckerOptionsDialog::Apply() {
  ApplyBackground(settings_);
  applied_ = true;
}

void TCheckerOptionsDialog::RevertIfApplied() {
  if (applied_) ApplyBackground(saved_);
}

int32_t TCheckerOptionsDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  bool changed = false;
  if (code == kColorPatchChangedEvent && source != nullptr) {
    auto* patch = dynamic_cast<TColorPatch*>(source);
    if (patch != nullptr && (patch == FindSubView(kFirstPatch) || patch == FindSubView(kSecondPatch))) {
      TColorValue colour;
      patch->GetColor(colour);
      StoreColour(colour, patch == FindSubView(kFirstPatch) ? settings_.first : settings_.second);
      // A colour set by hand moves the popup to item 1 without searching the pairs, even if the
      // result equals one of them.
      DialogItemAs<TPopup>(*this, kPairPopup)->SetCurrentItem(1, true);
      UpdatePreview(true);
      changed = true;
    }
  } else if (code == kPopupChoiceEvent && source == FindSubView(kPairPopup)) {
    const int16_t item = DialogItemAs<TPopup>(*this, kPairPopup)->GetCurrentItem();
    const auto* pair = std::find(std::begin(kPairItems), std::end(kPairItems), item);
    const size_t k = size_t(pair - kPairItems);
    // Item 1 is not in kPairItems, so choosing it leaves the colours as they are.
    if (pair != std::end(kPairItems) && pairs_ != nullptr && 2 * k + 1 < pairs_->entries.size()) {
      StoreEntry(pairs_->entries[2 * k], settings_.first);
      StoreEntry(pairs_->entries[2 * k + 1], settings_.second);
      ShowColours(true);
      UpdatePreview(true);
      changed = true;
    }
  } else if (code == kRadioHitEvent) {
    const int16_t n = GetRadioIndexByKey(kSizeCluster);
    const int16_t size = n >= 1 && n <= 4 ? kGridSizes[n - 1] : settings_.gridSize;
    if (size != settings_.gridSize) {
      const bool wasOn = settings_.gridSize != 0;
      settings_.gridSize = size;
      // The patches change state only when the grid goes on or off: 8 to 16 leaves them alone, 8
      // to 0 dims them.
      if (wasOn != (size != 0)) SetColoursEnabled(size != 0);
      UpdatePreview(true);
      changed = true;
    }
  } else if (code == kCheckBoxHitEvent && source == FindSubView(kPreviewBox)) {
    settings_.preview = DialogItemAs<TCheckBox>(*this, kPreviewBox)->IsChecked() ? 1 : 0;
    if (settings_.preview) {
      Apply();
    } else if (applied_) {
      // Documents get the saved background back with preview off. The edits stay in settings_, so
      // checking the box again shows them, and applied_ stays true, so a cancel still restores
      // saved_ with its own preview flag.
      BackgroundSettings before = saved_;
      before.preview = 0;
      ApplyBackground(before);
    }
  }
  if (changed && settings_.preview) Apply();
  return TTGDialog::DoEvent(code, source, data);
}

void RunCheckerOptionsDialog(TView*) {
  TTemplateWindow window(kCheckerOptionsTemplate);
  auto* dialog = TemplateDialogAs<TCheckerOptionsDialog>(window);
  dialog->SetUp();
  FailureFrame frame;
  // A failure raised while the dialog is posed makes Try return false and leads to the revert.
  if (frame.Try([&] { CheckerPosition().PoseModalExpectOK(dialog); }))
    dialog->Apply();
  else
    dialog->RevertIfApplied();
  frame.Pop();
}

void InstallCheckerOptionsDialog() {
  RegisterObjectClass<TColorPatch>("TColorPatch");
  RegisterObjectClass<TCheckerOptionsDialog>("TCheckerOptionsDialog");
  // Constructs the shared position object now instead of at the first run of the dialog.
  CheckerPosition();
  GetCheckerOptionsServices().runDialog = RunCheckerOptionsDialog;
}
