/*
 * Keeps the resize settings in a preferences unit and runs the dialog that edits part of them.
 * RunAutoResolution fills the dialog from the unit, waits for OK, stores the record read back and
 * turns it into a resolution with AutoResolutionFor. While the dialog is open, frequency_ holds
 * the last readable frequency in the base unit, so that a change of unit can show it again.
 */
#include "operations/ResizeSettings.h"

#include <algorithm>

#include "framework/controls/FixedPoint.h"
#include "framework/controls/UnitEditText.h"
#include "framework/dialogs/TemplateWindow.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/document/SizeDialogFields.h"
#include "toolbox/DateAndMeasure.h"
#include "toolbox/DoubleByteText.h"

// With the default 133 lines per inch, quality 0 gives 72, 1 gives 199.5 and 2 gives 266. The
// products are taken in 64 bits, and doubling stops at the largest Fixed.
Fixed AutoResolutionFor(const AutoResolutionRecord& record) {
  switch (record.quality) {
    case 0: return std::min<Fixed>(record.frequency, 0x00480000);
    case 1: return Fixed(int64_t(record.frequency) * 3 / 2);
    default: return Fixed(std::min<int64_t>(int64_t(record.frequency) * 2, 0x7FFFFFFF));
  }
}

// ---------------------------------------------------------------------------
// The 'resz' unit

TResizePrefsUnit::TResizePrefsUnit() : TLinkedPrefsUnit(FourCC("resz"), kVersion, "resz") {}

void TResizePrefsUnit::ReadBlock(TStreamReader* reader) {
  // Without a reader the record's defaults apply, except that the unit becomes centimetres where
  // the measure is metric or the script double-byte.
  if (reader == nullptr) {
    fileSizeLock = true;
    autoResolution = {};
    autoResolution.frequencyUnit = IsMetricMeasure() || IsDoubleByteScript() ? 2 : 1;
    return;
  }
  fileSizeLock = reader->ReadBoolean() != 0;
  // Stored values are clamped to 1 to 999 lines per inch, a known unit and a known quality. The
  // order of reads must match WriteBlock.
  autoResolution.frequency = reader->ReadLongClamped(0x00010000, 999 << 16);
  autoResolution.frequencyUnit = reader->ReadShortClamped(1, 2);
  autoResolution.quality = reader->ReadShortClamped(0, 2);
}

void TResizePrefsUnit::WriteBlock(TStreamWriter& writer) {
  writer.WriteBoolean(fileSizeLock ? 1 : 0);
  writer.WriteLong(autoResolution.frequency);
  writer.WriteShort(autoResolution.frequencyUnit);
  writer.WriteShort(autoResolution.quality);
}

TResizePrefsUnit& ResizePrefsUnit() {
  static TResizePrefsUnit unit;
  return unit;
}

// ---------------------------------------------------------------------------
// Auto Resolution

void TAutoResDialog::SetUpItems() {
  TTGDialog::SetUpItems();
  unit_ = SizeDialogItem<TScreenFreqUnit>(*this, FourCC("scrn"));
  field_ = SizeDialogItem<TFixedPoint>(*this, FourCC("sfrq"));
  quality_ = SizeDialogItem<TRadioCluster>(*this, FourCC("qual"));
  field_->SetActive(true);
}

void TAutoResDialog::Setup(const AutoResolutionRecord& record) {
  frequency_ = double(record.frequency) / 65536;
  unit_->SetUnit(record.frequencyUnit, false);
  unit_->SetValueInBaseUnit(nullptr, frequency_, false);
  unit_->StoreValue();
  quality_->SelectIndex(int16_t(record.quality + 1), false);
}

int32_t TAutoResDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kFieldValueChangedEvent && source == field_) {
    double value = 0;
    if (FieldInBaseUnit(unit_, value)) frequency_ = value;
  } else if (code == kUnitChangedEvent && source == unit_) {
    double value = 0;
    // A typed number is kept and read in the new unit, so 60 becomes 60 per centimetre, or 152.4
    // per inch. An untouched field shows the same frequency converted: 133 per inch becomes about
    // 52.36 per centimetre.
    if (field_->WasEdited() && FieldInBaseUnit(unit_, value)) {
      frequency_ = value;
    } else {
      unit_->SetValueInBaseUnit(nullptr, frequency_, IsVisibleInTree());
      unit_->StoreValue();
    }
  }
  return TTGDialog::DoEvent(code, source, data);
}

AutoResolutionRecord TAutoResDialog::GetRecord() {
  AutoResolutionRecord record;
  record.frequency = unit_->GetFixedValue(nullptr);
  record.frequencyUnit = unit_->GetUnit();
  // Radio buttons count from 1 and qualities from 0. Clamping first makes an index of 0 give
  // quality 0 instead of -1.
  record.quality = int16_t(std::clamp<int16_t>(quality_->GetSelectedIndex(), 1, 3) - 1);
  return record;
}

TDialogPosition& AutoResolutionDialogPosition() {
  static TDialogPosition position(FourCC("arsL"));
  return position;
}

bool RunAutoResolution(Fixed& resolution) {
  FailureFrame frame;
  bool done = false;
  if (frame.Try([&] {
        TTemplateWindow window(kAutoResolutionDialogTemplate);
        auto* dialog = dynamic_cast<TAutoResDialog*>(window.Get());
        if (dialog == nullptr) RaiseFailure(kDialogItemMissingError, 0);
        TResizePrefsUnit& unit = ResizePrefsUnit();
        dialog->Setup(unit.autoResolution);
        AutoResolutionDialogPosition().PoseModalExpectOK(dialog);
        // Reached only after OK, so a cancel leaves both the settings and the caller's resolution
        // as they were.
        unit.autoResolution = dialog->GetRecord();
        resolution = AutoResolutionFor(unit.autoResolution);
        done = true;
      })) {
    frame.Pop();
    return done;
  }
  // A cancel or a failure gives nothing.
  frame.Catch();
  frame.Pop();
  return false;
}
