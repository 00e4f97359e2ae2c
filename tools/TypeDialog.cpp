/*
 * Runs the type dialog on the stored type settings and paints the entered text into the layer
 * through a posted command. PlaceTypeAtPoint works out the pixels per point, has RunTypeDialog
 * show the dialog, then builds a mask source from the settings and hands it to a layer command.
 * Inside the dialog, SetUp fills the items, DoEvent keeps the underline box and the preview in
 * step with them, and ReadBack collects the result. The dialog works on a copy of the settings,
 * which replaces them only after OK. RegisterTypeDialog must run first, as it registers the dialog
 * class and connects the type tool's click.
 */
#include "tools/TypeDialog.h"

#include <algorithm>
#include <cmath>

#include "framework/application/Application.h"
#include "framework/controls/Button.h"
#include "framework/controls/ControlServices.h"
#include "framework/controls/EditText.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/Popup.h"
#include "framework/controls/UnitEditText.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/views/ClassRegistry.h"
#include "imagedata/commands/FloatCommands.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/document/ImageDocument.h"
#include "appframe/ModifierKeys.h"
#include "appframe/Win32Services.h"
#include "toolbox/FontNumbers.h"
#include "toolbox/IniFlags.h"
#include "tools/TextMaskSource.h"
#include "editing/ToolServices.h"
#include "imageviews/RasterView.h"

namespace {

// The keys by which the dialog's items are looked up, so they have to agree with those in the
// template.
constexpr FourCharCode kText = FourCC("text");
constexpr FourCharCode kFont = FourCC("font");
constexpr FourCharCode kSize = FourCC("size");
constexpr FourCharCode kSizeUnit = FourCC("sizU");
constexpr FourCharCode kLeading = FourCC("lead");
constexpr FourCharCode kSpacing = FourCC("spac");
constexpr FourCharCode kBold = FourCC("bold");
constexpr FourCharCode kItalic = FourCC("ital");
constexpr FourCharCode kUnderline = FourCC("undr");
constexpr FourCharCode kOutline = FourCC("outl");
constexpr FourCharCode kShadow = FourCC("shad");
constexpr FourCharCode kAntiAlias = FourCC("anti");
constexpr FourCharCode kAlignment = FourCC("algn");
constexpr FourCharCode kShowSize = FourCC("ssiz");
constexpr FourCharCode kShowFont = FourCC("sfon");
constexpr int32_t kLargestSize = 9999;

bool RealVerticalText() { return GetIniFlag(kIniFlagRealVerticalText) != 0; }

// Rounds halves away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
int32_t RoundAway(double value) { return int32_t(value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5)); }

TCheckBox* Box(TTGDialog& dialog, FourCharCode key) { return DialogItemAs<TCheckBox>(dialog, key); }

bool Checked(TTGDialog& dialog, FourCharCode key) { return Box(dialog, key)->IsChecked(); }

void SetChecked(TTGDialog& dialog, FourCharCode key, bool on) { Box(dialog, key)->SetChecked(on, false); }

// Items count from 1. A number outside the menu, such as the 0 of a font not yet looked up, gives
// an empty name.
CountedString FontItemText(TPopup* popup, int16_t item) {
  CountedString text;
  if (item >= 1 && item <= popup->CountItems()) popup->GetItemText(item, text);
  return text;
}

// Fills the font menu with the installed fonts' names.
void RebuildFontMenu(TTypeSettings& settings) {
  const ControlServices& services = GetControlServices();
  PopupMenuRef menu = services.menuById ? services.menuById(kFontMenuId) : nullptr;
  if (menu != nullptr && services.menuItemCount && services.removeMenuItem && services.appendMenuItem) {
    // Removed from the last item down, so the numbers of those still to be removed do not shift.
    for (int n = services.menuItemCount(menu); n > 0; --n) services.removeMenuItem(menu, n);
    BuildInstalledFontList();
    for (const std::string& name : InstalledFontNames()) services.appendMenuItem(menu, CountedString(name));
  }
  // Marked as built even when the menu services are absent. The item is reset to 0 because an old
  // number may now stand for another font, and 0 makes SetUp search for the font again.
  settings.fontMenuBuilt = 1;
  settings.current.fontItem = 0;
}

TDialogPosition& TypeDialogPosition() {
  static TDialogPosition position(FourCC("typL"));
  return position;
}

}  // namespace

// Buttons 1 to 3 are the horizontal alignments and 4 to 6 the vertical ones. VerticalChosen relies
// on that split, and an unknown alignment falls back to left.
int16_t AlignmentButton(int16_t alignment) {
  switch (alignment) {
    case kAlignCentre: return 2;
    case kAlignRight: return 3;
    case kAlignTop: return 4;
    case kAlignMiddle: return 5;
    case kAlignBottom: return 6;
    default: return 1;
  }
}

int16_t ButtonAlignment(int16_t button) {
  constexpr int16_t kAlignments[] = {kAlignLeft, kAlignCentre, kAlignRight, kAlignTop, kAlignMiddle, kAlignBottom};
  // The inverse of AlignmentButton, so button 5 gives kAlignMiddle and back. A number outside 1 to
  // 6 reads as left.
  return button >= 1 && button <= 6 ? kAlignments[button - 1] : kAlignLeft;
}

// ---------------------------------------------------------------------------
// The dialog

void TTypeDialog::SetUpItems() {
  TTGDialog::SetUpItems();
  underline_ = Box(*this, kUnderline);
  font_ = DialogItemAs<TPopup>(*this, kFont);
  // Read once for the dialog's lifetime, so UpdateUnderline and ReadBack go by the same answer.
  realVertical_ = RealVerticalText();
}

bool TTypeDialog::VerticalChosen() { return GetRadioIndexByKey(kAlignment) >= 4; }

void TTypeDialog::UpdateUnderline() {
  const bool vertical = VerticalChosen();
  // Here the box is cleared and dimmed, but the two remembered choices stay untouched. Going back
  // to a horizontal alignment therefore brings its underline back.
  if (vertical && realVertical_) {
    underline_->SetChecked(false, true);
    underline_->SetDimmed(true, true);
    return;
  }
  underline_->SetDimmed(false, true);
  underline_->SetChecked((vertical ? verticalUnderline_ : horizontalUnderline_) != 0, true);
}

void TTypeDialog::UpdatePreview() {
  auto* text = DialogItemAs<TEditText>(*this, kText);
  ControlTextStyle style = text->TextStyle();
  // With the font choice off, the preview uses the default style's font number, and with the size
  // choice off it stays at 12.
  style.fontNumber = Checked(*this, kShowFont) ? FindFontNumberByName(FontItemText(font_, font_->GetCurrentItem()))
                                               : ControlTextStyle{}.fontNumber;
  style.size = 12;
  if (Checked(*this, kShowSize)) {
    const int32_t size = GetFixedPointValue(kSize);
    // The field's number is used as it stands, whichever unit is chosen, and held to 1 to 400 for
    // the preview alone. The size that ReadBack stores is not affected.
    style.size = int16_t(std::clamp(size, 1, 400));
  }
  style.face = uint8_t((Checked(*this, kBold) ? kTypeBold : 0) | (Checked(*this, kItalic) ? kTypeItalic : 0) |
                       (underline_->IsChecked() ? kTypeUnderline : 0) | (Checked(*this, kOutline) ? kTypeOutline : 0));
  text->SetTextStyle(style);
  text->ForceRedraw();
}

int32_t TTypeDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  // The base class handles the event first and its result is returned unchanged. What follows only
  // updates the dialog's own state.
  const int32_t result = TTGDialog::DoEvent(code, source, data);
  if (source == font_ && code == kPopupChoiceEvent) {
    script_ = ScriptCodeOfFont(FindFontNumberByName(FontItemText(font_, font_->GetCurrentItem())));
    // This branch must stand before the general check box case below, or a click on the underline
    // box would redraw the preview without being remembered for the chosen orientation.
    UpdatePreview();
  } else if (source == underline_ && code == kCheckBoxHitEvent) {
    uint8_t& remembered = VerticalChosen() ? verticalUnderline_ : horizontalUnderline_;
    remembered = underline_->IsChecked() ? 1 : 0;
    UpdatePreview();
  } else if (code == kRadioHitEvent) {
    // The underline box comes first, because the preview reads its state from there.
    UpdateUnderline();
    UpdatePreview();
  } else if (code == kCheckBoxHitEvent || (code == kFieldValueChangedEvent && source == FindItemOrFail(kSize))) {
    // Of the number fields only the size shows in the preview, so changes to leading or spacing
    // are passed over.
    UpdatePreview();
  }
  return result;
}

void TTypeDialog::SetUp(TypeSettingsRecord& s, double g, bool antiAliasAllowed, bool shiftDown) {
  antiAliasAllowed_ = antiAliasAllowed;
  const int16_t number = FindFontNumberByName(s.fontName);
  // Zero means the menu item is not known yet. The font is found by comparing font numbers rather
  // than names, and item 1 stands in when none matches.
  if (s.fontItem == 0) {
    s.fontItem = 1;
    for (int16_t item = 1; item <= font_->CountItems(); ++item)
      if (FindFontNumberByName(FontItemText(font_, item)) == number) {
        s.fontItem = item;
        break;
      }
  }
  script_ = ScriptCodeOfFont(number);
  auto* text = DialogItemAs<TEditText>(*this, kText);
  // An edit field takes a counted string, so stored text beyond its greatest length is cut off
  // here.
  text->SetTextAndSelect(CountedString(std::string_view(s.text).substr(0, CountedString::kMaxLength)));
  if (s.fontItem <= font_->CountItems()) font_->SetCurrentItem(s.fontItem, false);

  // The size limits are meant in pixels and turned into points by g. At 300 pixels per inch g is
  // about 4.17, so the largest size is 1000 / g = 240, or 768 when Shift was held. Below one pixel
  // per point the smallest size rises: g = 0.5 gives 4 / 0.5 = 8.
  const int32_t limit = shiftDown ? 3200 : 1000;
  const int32_t minimum = g < 1 && g > 0 ? RoundAway(4 / g) : 4;
  int32_t maximum = kLargestSize;
  if (g > 0.1) {
    maximum = RoundAway(limit / g);
    if (maximum > kLargestSize - 1) maximum = kLargestSize;
  }
  SetFixedPointDecimals(kSize, 0);
  SetFixedPointRange(kSize, minimum, maximum);
  SetFixedPointActive(kSize, true);
  // A size stored for a document of another resolution may lie outside the new range, so it is
  // clamped before it is shown.
  SetFixedPointValue(kSize, std::clamp<int32_t>(s.size, minimum, maximum), false);
  DialogItemAs<TPopup>(*this, kSizeUnit)->SetCurrentItem(s.unitsArePoints != 0 ? 1 : 2, false);
  SetFixedPointDecimals(kLeading, 0);
  SetFixedPointRange(kLeading, 0, std::max(limit, maximum));
  SetFixedPointActive(kLeading, false);  // empty: the font's own pitch
  // Zero stands for a blank field, both here and in ReadBack, so the field is filled only from a
  // nonzero leading.
  if (s.leading != 0) SetFixedPointValue(kLeading, std::clamp<int32_t>(s.leading, 0, std::max(limit, maximum)), false);
  SetFixedPointDecimals(kSpacing, 1);
  // With one decimal the field counts in tenths, so this range runs from -99.9 to 999.9.
  SetFixedPointRange(kSpacing, -999, 9999);
  SetFixedPointActive(kSpacing, false);  // empty: no spacing
  if (s.spacing != 0) SetFixedPointValue(kSpacing, s.spacing, false);

  SetChecked(*this, kBold, (s.style & kTypeBold) != 0);
  SetChecked(*this, kItalic, (s.style & kTypeItalic) != 0);
  SetChecked(*this, kOutline, (s.style & kTypeOutline) != 0);
  SetChecked(*this, kShadow, (s.style & kTypeShadow) != 0);
  const bool vertical = IsVerticalAlignment(s.alignment);
  // The style holds one underline bit, which belongs to the stored alignment's orientation. A
  // vertical alignment starts the horizontal choice at off, while a horizontal one takes the
  // vertical choice from its own field.
  horizontalUnderline_ = (s.style & kTypeUnderline) != 0 && !vertical ? 1 : 0;
  verticalUnderline_ = vertical ? ((s.style & kTypeUnderline) != 0 ? 1 : 0) : s.verticalUnderline;
  SetChecked(*this, kAntiAlias, antiAliasAllowed && s.antiAlias != 0);
  Box(*this, kAntiAlias)->SetDimmed(!antiAliasAllowed, false);
  // The alignment button must be selected before UpdateUnderline, which asks it for the
  // orientation and then shows the matching remembered choice.
  SelectRadioByKey(kAlignment, AlignmentButton(s.alignment), false);
  UpdateUnderline();
  SetChecked(*this, kShowSize, s.showSize != 0);
  SetChecked(*this, kShowFont, s.showFont != 0);
  // No shadow choice is offered; the size preview stays as it is.
  ShowAndEnableItem(FindItemOrFail(kShadow), false);
  // Last, since the preview is built from the items set above.
  UpdatePreview();
}

void TTypeDialog::ReadBack(TypeSettingsRecord& s) {
  CountedString text;
  DialogItemAs<TEditText>(*this, kText)->GetText(text);
  s.text = text.ToString();
  s.fontItem = font_->GetCurrentItem();
  s.fontName = FontItemText(font_, s.fontItem);
  s.size = int16_t(GetFixedPointValue(kSize));
  s.unitsArePoints = DialogItemAs<TPopup>(*this, kSizeUnit)->GetCurrentItem() == 1 ? 1 : 0;
  auto* leading = DialogItemAs<TFixedPoint>(*this, kLeading);
  // A blank field is stored as 0, which SetUp turns back into a blank one.
  s.leading = leading->IsBlank() ? 0 : int16_t(GetFixedPointValue(kLeading));
  auto* spacing = DialogItemAs<TFixedPoint>(*this, kSpacing);
  s.spacing = spacing->IsBlank() ? 0 : int16_t(GetFixedPointValue(kSpacing));
  s.alignment = ButtonAlignment(GetRadioIndexByKey(kAlignment));
  const bool vertical = IsVerticalAlignment(s.alignment);
  s.style = uint16_t((Checked(*this, kBold) ? kTypeBold : 0) | (Checked(*this, kItalic) ? kTypeItalic : 0) |
                     (Checked(*this, kOutline) ? kTypeOutline : 0) | (Checked(*this, kShadow) ? kTypeShadow : 0));
  // With real vertical text the underline is left out of the style. The user's vertical choice
  // still survives in verticalUnderline.
  if (underline_->IsChecked() && (!vertical || !realVertical_)) s.style |= kTypeUnderline;
  // When anti-aliasing is not allowed the box was forced off, so it is not read. The stored choice
  // is kept for the next document that allows it.
  if (antiAliasAllowed_) s.antiAlias = Checked(*this, kAntiAlias) ? 1 : 0;
  s.verticalUnderline = verticalUnderline_;
  s.showSize = Checked(*this, kShowSize) ? 1 : 0;
  s.showFont = Checked(*this, kShowFont) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Running and placing

void RunTypeDialog(TTypeSettings& settings, double pixelsPerPoint, bool antiAliasAllowed) {
  TDialogPosition& position = TypeDialogPosition();
  ModifierState keys;
  ReadModifierKeys(keys);
  // Option held as the dialog opens forces a new font menu, otherwise it is built only once.
  // Shift, read at the same moment, raises the size limit in SetUp.
  if (keys.option != 0 || settings.fontMenuBuilt == 0) RebuildFontMenu(settings);
  TTemplateWindow window(kTypeDialogTemplate);
  auto* dialog = TemplateDialogAs<TTypeDialog>(window);
  TypeSettingsRecord record = settings.current;
  dialog->SetUp(record, pixelsPerPoint, antiAliasAllowed, keys.shift != 0);
  // Any close other than OK raises a failure here, so ReadBack and the store below are skipped and
  // the current settings keep their values.
  position.PoseModalExpectOK(dialog);
  dialog->ReadBack(record);
  settings.current = record;
}

void PlaceTypeAtPoint(TRasterView* view, LongPoint point, const BlendState& fill) {
  TImageDocument* document = view->Document();
  // The resolution is a 16.16 fixed-point number of pixels per inch, and a point is 1/72 inch. For
  // 300 this is 19660800 / 65536 / 72, about 4.17 pixels per point.
  const double g = document->Resolution() / 65536.0 / 72.0;
  const bool antiAliasAllowed = document->Mode() != kModeBitmap && document->Mode() != kModeIndexed;
  TTypeSettings& settings = GetTypeSettings();
  RunTypeDialog(settings, g, antiAliasAllowed);
  const TypeSettingsRecord& s = settings.current;
  // Empty text ends the action silently with no command posted, though the other settings from the
  // dialog have already been stored.
  if (s.text.empty()) RaiseFailure(kNoErr, 0);
  const TextSizes sizes = TextSizesInPixels(s, g);
  const LongPoint origin = view->ViewToImageSubpixel(point);
  const TextMaskSourceRef source =
      NewTextMaskSource(*document, s.text, s.fontName, sizes.size, sizes.leading, sizes.spacing, s.style, s.alignment,
                        origin, s.antiAlias != 0 && antiAliasAllowed);
  // The mask source above tests antiAliasAllowed again, because the stored anti-alias choice can
  // still be on for a bitmap or indexed document.
  PostImageCommand(NewSourcedLayerCommand(kTypeCommand, view, MaskSourceRef(source.Get()), fill));
}

void RegisterTypeDialog() {
  RegisterObjectClass<TTypeDialog>("TTypeDialog");
  // Called only so that the position and the settings exist from start-up on.
  TypeDialogPosition();
  GetTypeSettings();
  // The type tool's click (with no selection) comes here.
  GetToolServices().placeTypeAtPoint = [](TRasterView* view, LongPoint point, const uint8_t (&fill)[4]) {
    // The tool hands the fill over as four bytes, the blend mode first, and they go into the
    // BlendState in the same order.
    PlaceTypeAtPoint(view, point, BlendState{BlendMode(fill[0]), fill[1], fill[2], fill[3]});
  };
}
