/*
 * Runs the two modal conversion dialogs and turns the state of their controls into answers that a
 * mode change can use. The indexed run counts the image's colours first, lets the user choose, and
 * then builds the 768-byte table from the choice; the exact table depends on the list which that
 * count leaves behind. While the indexed dialog is up, its events pass through UpdateControls,
 * which keeps colour count, palette and dither consistent with one another. The remembered
 * settings are written last, so a cancel or a failure before that point leaves them as they were.
 */
#include "operations/modes/ConversionDialogs.h"

#include <algorithm>

#include "framework/controls/Button.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/NumberText.h"
#include "framework/controls/StaticText.h"
#include "framework/controls/UnitEditText.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/dialogs/TemplateWindow.h"
#include "framework/views/ClassRegistry.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/colortable/ColorTableDialog.h"
#include "operations/modes/IndexedPalettes.h"
#include "operations/modes/ModeConversionSettings.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "toolbox/StringList.h"

namespace {

constexpr uint16_t kSystemLabels = 1730;

// A null view, or one that is not a control, is passed over, so the result of a button lookup can
// be handed in directly.
void Dim(TView* view, bool dimmed) {
  if (auto* control = dynamic_cast<TControl*>(view)) control->SetDimmed(dimmed, true);
}

// The position is built on the first call and lives until the program ends;
// RegisterConversionDialogs calls each of these accessors once so that they exist from
// registration on.
TDialogPosition& BitmapPosition() {
  static TDialogPosition position(FourCC("bitL"));
  return position;
}
TDialogPosition& IndexedPosition() {
  static TDialogPosition position(FourCC("indL"));
  return position;
}
TDialogPosition& GrayPosition() {
  static TDialogPosition position(FourCC("gryL"));
  return position;
}
}  // namespace

// ---------------------------------------------------------------------------
// Bitmap

BitmapDialogAnswer RunBitmapDialog(Fixed resolution, int16_t unit, Fixed documentResolution, int16_t documentUnit,
                                   int16_t method) {
  TTemplateWindow window(kBitmapDialogTemplate);
  auto* dialog = dynamic_cast<TTGDialog*>(window.Get());
  if (dialog == nullptr) RaiseFailure(kDialogItemMissingError, 0);
  CountedString text;
  FormatFixedForDisplay(text, documentResolution, documentUnit, 0);
  DialogItemAs<TStaticText>(*dialog, FourCC("ires"))->SetText(text, false);
  auto* output = DialogItemAs<TPrinterResUnit>(*dialog, FourCC("outp"));
  // Any unit other than 2 is shown as unit 1.
  output->SetUnit(unit == 2 ? 2 : 1, false);
  output->SetFixedValue(nullptr, resolution, false);
  output->GetNumberField()->SetActive(true);
  auto* methods = DialogItemAs<TRadioCluster>(*dialog, FourCC("meth"));
  // Methods 1 to 4 are shown as given and everything else as 3: 4 stays 4, while 0, 5 and 9 become
  // 3. The answer is held to the same range after OK.
  methods->SelectIndex(method == 5 || method < 1 || method > 5 ? 3 : method, false);
  Dim(dialog->FindItemOrFail(FourCC("cust")), true);
  BitmapPosition().PoseModalExpectOK(dialog);
  BitmapDialogAnswer answer;
  answer.resolution = output->GetFixedValue(nullptr);
  answer.unit = output->GetUnit();
  answer.method = methods->GetSelectedIndex();
  if (answer.method < 1 || answer.method > 4) answer.method = 3;
  return answer;
}

// ---------------------------------------------------------------------------
// Indexed colour

void TIndexedDialog::SetUpItems() {
  TTGDialog::SetUpItems();
  resolution_ = DialogItemAs<TRadioCluster>(*this, FourCC("res "));
  count_ = DialogItemAs<TFixedPoint>(*this, FourCC("coun"));
  label_ = FindItemOrFail(FourCC("labe"));
  palette_ = DialogItemAs<TRadioCluster>(*this, FourCC("pltt"));
  dither_ = DialogItemAs<TRadioCluster>(*this, FourCC("dith"));
  count_->SetRange(2, 256);
  count_->SetDecimals(0);
}

// With too many colours for an exact table, radio 6 (256 colours) and the given palette are chosen
// and the number field is emptied. Otherwise radio 7 with the exact count and the exact palette
// win over the given palette. The dither is only stored here; UpdateControls selects it when the
// dither cluster shows no choice.
void TIndexedDialog::Setup(uint16_t exactCount, int16_t palette, int16_t dither, bool previousExists) {
  exact_ = exactCount;
  rememberedDither_ = dither;
  previous_ = previousExists;
  if (exact_ == kTooManyColors) {
    resolution_->SelectIndex(6, false);
    count_->SetActive(false);
    count_->Clear(false);
    palette_->SelectIndex(palette, false);
  } else {
    resolution_->SelectIndex(7, false);
    count_->SetValue(exact_, false);
    count_->SetActive(true);
    palette_->SelectIndex(kExactPalette, false);
  }
  // This must precede the call below, since UpdateControls returns at once until the flag is set.
  ready_ = true;
  UpdateControls();
}

// Radios 1 to 6 stand for 8 to 256 and radio 7 for the typed number: 0 gives 256, 1 gives 2 and
// 300 gives 256. A blank or unreadable field, or no radio at all, also gives 256.
int16_t TIndexedDialog::ColorCount() {
  static constexpr int16_t kCounts[] = {8, 16, 32, 64, 128, 256};
  const int16_t r = resolution_->GetSelectedIndex();
  if (r >= 1 && r <= 6) return kCounts[r - 1];
  if (r == 7 && count_->ParseText() && !count_->IsBlank()) {
    const int32_t n = count_->ParsedValue();
    return int16_t(n == 0 ? 256 : std::clamp(n, 2, 256));
  }
  return 256;
}

int16_t TIndexedDialog::Palette() { return palette_->GetSelectedIndex(); }
int16_t TIndexedDialog::Dither() { return dither_->GetSelectedIndex(); }

void TIndexedDialog::UpdateControls() {
  if (!ready_) return;
  const int16_t p = palette_->GetSelectedIndex();
  // The custom and previous palettes bring a complete table, so a colour count has no effect on
  // them.
  const bool editable = p != kCustomPalette && p != kPreviousPalette;
  // Only a change between the two kinds of palette resets the count. Doing this on each event
  // would overwrite the number the user has just picked.
  if (editable != editable_) {
    editable_ = editable;
    for (int16_t n = 1; n <= 7; ++n) Dim(resolution_->GetButton(n), !editable);
    Dim(label_, !editable);
    if (editable) {
      count_->SetDimmed(false, true);
      if (p == kExactPalette && exact_ != kTooManyColors) {
        resolution_->SelectIndex(7, true);
        count_->SetValue(exact_, true);
        count_->SetActive(true);
      } else {
        resolution_->SelectIndex(6, true);
      }
    } else {
      // With index 0 none of the seven radios applies, and ColorCount then reports 256.
      resolution_->SelectIndex(0, true);
      count_->Clear(true);
      count_->SetActive(false);
      count_->SetDimmed(true, true);
    }
  }
  const int16_t n = ColorCount();
  // The title follows what RunIndexedDialog builds for this palette: the system table at 256
  // colours, a uniform cube below that. systemText_ starts at 0, so the first pass sets the title.
  const int16_t text = n == 256 ? 1 : 2;
  if (text != systemText_) {
    systemText_ = text;
    if (auto* system = dynamic_cast<TValueControl*>(palette_->GetButton(kSystemPalette))) {
      system->SetTitle(CountedString(IndexedString(kSystemLabels, uint16_t(text))), true);
    }
  }
  // The count must hold all the image's colours. An image of 40 colours allows the exact palette
  // at 64 but not at 32, where a selected exact palette gives way to adaptive.
  const bool exactPossible = exact_ != kTooManyColors && n >= exact_;
  Dim(palette_->GetButton(kExactPalette), !exactPossible);
  if (!exactPossible && palette_->GetSelectedIndex() == kExactPalette) palette_->SelectIndex(kAdaptivePalette, true);
  Dim(palette_->GetButton(kPreviousPalette), !previous_);
  // Read again, because the step above may have moved the selection.
  const int16_t selected = palette_->GetSelectedIndex();
  const bool patternPossible = n == 256 && selected == kSystemPalette;
  if (selected == kExactPalette) {
    // An exact palette needs no dither, so the cluster is cleared. Index 0 also marks that the
    // remembered dither has to come back when another palette is chosen.
    dither_->SelectIndex(0, true);
  } else if (dither_->GetSelectedIndex() == 0) {
    int16_t d = rememberedDither_;
    if (d == kPatternDither && !patternPossible) d = kDiffusionDither;
    dither_->SelectIndex(d, true);
  }
  if (dither_->GetSelectedIndex() == kPatternDither && !patternPossible) dither_->SelectIndex(kDiffusionDither, true);
  Dim(dither_->GetButton(kNoDither), selected == kExactPalette);
  Dim(dither_->GetButton(kDiffusionDither), selected == kExactPalette);
  Dim(dither_->GetButton(kPatternDither), !patternPossible);
  // The cleared state is not remembered, so passing through the exact palette keeps the earlier
  // dither.
  if (const int16_t d = dither_->GetSelectedIndex(); d >= 1 && d <= 3) rememberedDither_ = d;
}

int32_t TIndexedDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  // The base class goes first, so the code below reads the controls after its handling. Events
  // that arrive before Setup stop after it, when the control pointers may still be null.
  const int32_t result = TTGDialog::DoEvent(code, source, data);
  if (!ready_) return result;
  if (code == kFieldValueChangedEvent && source == count_) {
    if (count_->ParseText() && !count_->IsBlank()) {
      resolution_->SelectIndex(7, true);
      count_->SetActive(true);
    }
  } else if (code == kRadioHitEvent) {
    const bool other = resolution_->GetSelectedIndex() == 7;
    if (!other && !count_->IsBlank()) {
      count_->SetActive(false);
      count_->Clear(true);
    }
    // Choosing radio 7 starts from 256 with the text selected, ready to be typed over.
    if (source == resolution_->GetButton(7)) {
      count_->SetValue(256, true);
      count_->SetActive(true);
      count_->SelectAll();
    }
  }
  UpdateControls();
  return result;
}

IndexedDialogAnswer RunIndexedDialog(TImageDocument& document) {
  ModeConversionSettings& settings = RememberedModeConversion();
  // This must stay ahead of the exact case below, which reads the colours listed by this count.
  const uint16_t exact = CountDocumentColors(document);
  int16_t n = 256, p = kAdaptivePalette, d = kDiffusionDither;
  {
    TTemplateWindow window(kIndexedDialogTemplate);
    auto* dialog = dynamic_cast<TIndexedDialog*>(window.Get());
    if (dialog == nullptr) RaiseFailure(kDialogItemMissingError, 0);
    dialog->Setup(exact, settings.indexedPalette, settings.indexedDither, settings.previousPaletteValid);
    IndexedPosition().PoseModalExpectOK(dialog);
    // The choices are copied out while the window still exists; it goes at the end of this block,
    // before a colour table dialog may open.
    n = dialog->ColorCount();
    p = dialog->Palette();
    d = dialog->Dither();
  }
  if (p < kExactPalette || p > kPreviousPalette) p = kAdaptivePalette;
  if (d < kNoDither || d > kDiffusionDither) d = kDiffusionDither;
  IndexedDialogAnswer answer;
  answer.exact = p == kExactPalette;
  answer.dither = answer.exact ? int16_t(kNoDither) : d;
  switch (p) {
    case kExactPalette:
      ExactColorTable(answer.table);
      break;
    case kSystemPalette:
      if (n == 256)
        LoadPLUTResource(answer.table);
      else
        BuildUniformPalette(answer.table, n);
      break;
    case kCustomPalette:
      if (settings.previousPaletteValid)
        answer.table = settings.previousPalette;
      else
        LoadPLUTResource(answer.table);
      // Cancelling the colour table leaves by a failure without an error code, before any setting
      // is changed.
      if (!RunColorTableDialog(answer.table)) RaiseFailure(kNoErr, 0);
      break;
    case kPreviousPalette:
      if (settings.previousPaletteValid) {
        answer.table = settings.previousPalette;
        break;
      }
      [[fallthrough]];
    default:
      BuildAdaptivePalette(answer.table, n, document);
      break;
  }
  // An exact conversion leaves the remembered palette and dither alone. A custom palette is
  // remembered as previous only if an earlier table existed, so the flag has to be read before it
  // is set below.
  if (!answer.exact) {
    settings.indexedPalette =
        p == kCustomPalette ? int16_t(settings.previousPaletteValid ? kPreviousPalette : kAdaptivePalette) : p;
    settings.indexedDither = d;
  }
  settings.previousPalette = answer.table;
  settings.previousPaletteValid = true;
  return answer;
}

void RegisterConversionDialogs() {
  RegisterObjectClass<TIndexedDialog>("TIndexedDialog");
  BitmapPosition();
  IndexedPosition();
  GrayPosition();
}
