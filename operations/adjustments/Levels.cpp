/*
 * Turns levels records into 256-entry lookup tables, maps image planes through them, and reads and
 * writes the records in settings files and in the preferences block. SetSettings stores the
 * records and drops what was computed from the old ones; BuildTables then fills tables_, which the
 * Apply methods read through ChannelTable, so the tables have to be built before a plane is
 * mapped. While a clipping display is on, ClippingTables puts black and white tables in place of
 * the usual ones. The loading functions work on a local copy, so a failure partway leaves the
 * caller's records as they were.
 */
#include "operations/adjustments/Levels.h"

#include <algorithm>

#include "color/ColorErrors.h"
#include "color/LookupTableBuilders.h"
#include "framework/prefs/PreferencesFile.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/document/ImageDocument.h"
#include "pixels/MemorySuite.h"

namespace {

constexpr int16_t kFirstVersion = 1;
constexpr int16_t kSecondVersion = 2;
constexpr int16_t kMostFirstVersionRecords = 5;

// These five shorts, 10 bytes, are the layout of a record both in version 2 files and in the
// 'levl' block, so WriteRecord has to keep the same order.
TLevelsRecord ReadRecord(TStreamReader& reader) {
  TLevelsRecord r;
  r.inputBlack = reader.ReadShort();
  r.inputWhite = reader.ReadShort();
  r.outputBlack = reader.ReadShort();
  r.outputWhite = reader.ReadShort();
  r.gamma = reader.ReadShort();
  return r;
}

void WriteRecord(TStreamWriter& writer, const TLevelsRecord& r) {
  writer.WriteShort(r.inputBlack);
  writer.WriteShort(r.inputWhite);
  writer.WriteShort(r.outputBlack);
  writer.WriteShort(r.outputWhite);
  writer.WriteShort(r.gamma);
}

bool Level(int16_t v) { return v >= 0 && v <= 255; }

}  // namespace

bool LevelsRecordValid(const TLevelsRecord& r) {
  // The input points stay two levels apart so that a level is left between them: 100 and 102 pass,
  // 100 and 101 do not.
  return r.gamma > 9 && r.gamma < 1000 && r.inputBlack >= 0 && r.inputBlack <= 253 && r.inputWhite > 1 &&
         r.inputWhite < 256 && r.inputWhite >= r.inputBlack + 2 && Level(r.outputBlack) && Level(r.outputWhite);
}

void ResetLevelsRecords(LevelsRecords& records, int n) {
  // An n outside -1..28 changes nothing.
  if (n == -1)
    records.fill(TLevelsRecord{});
  else if (n >= 0 && n < kLevelsRecordCount)
    records[size_t(n)] = TLevelsRecord{};
}

void LevelsTable(const TLevelsRecord& r, uint8_t* table) {
  // With input black 10 and input white 200, levels 0..9 take output black, 10..200 the ramp and
  // 201..255 output white. At input black 0 the first range is 0..-1 and at input white 255 the
  // last is 256..255; both have to count as empty.
  FillTableRange(table, 0, r.inputBlack - 1, r.outputBlack);
  if (r.gamma == 100)
    FillTableLinearRamp(table, r.inputBlack, r.inputWhite, r.outputBlack, r.outputWhite);
  else
    FillTableGammaRamp(table, r.inputBlack, r.inputWhite, r.outputBlack, r.outputWhite, r.gamma * 0.01);
  FillTableRange(table, r.inputWhite + 1, 255, r.outputWhite);
}

// ---- Settings files ----

void ReadLevelsFile(TStreamReader& reader, LevelsRecords& records) {
  LevelsRecords read{};
  const int16_t version = reader.ReadShort();
  if (version == kFirstVersion) {
    const int16_t count = reader.ReadShort();
    if (count < 1 || count > kMostFirstVersionRecords) RaiseFailure(kDamagedSettingsError);
    for (int16_t k = 0; k < count; ++k) {
      int16_t v[8];
      reader.ReadShortArray(8, v);
      // Of the eight shorts in a version 1 record, the second and the last two are read and
      // dropped; the others already stand in the order of the fields.
      read[size_t(k)] = {v[0], v[2], v[3], v[4], v[5]};
    }
  } else if (version == kSecondVersion) {
    // The 2 bytes of the version come off first: a length of 292 gives 290 / 10 = 29 records. The
    // division also drops an incomplete record at the end.
    const int32_t count = std::min<int32_t>((reader.GetLength() - 2) / 10, kLevelsRecordCount);
    for (int32_t k = 0; k < count; ++k) read[size_t(k)] = ReadRecord(reader);
  } else {
    RaiseFailure(kDamagedSettingsError);
  }
  records = read;
}

void WriteLevelsFile(TStreamWriter& writer, const LevelsRecords& records) {
  writer.WriteShort(kSecondVersion);
  for (const TLevelsRecord& r : records) WriteRecord(writer, r);
}

void LoadLevelsRecords(TStreamReader& reader, bool singleChannel, int recordIndex, LevelsRecords& records) {
  LevelsRecords file;
  ReadLevelsFile(reader, file);
  // The master record moves to the current slot, and slot 0 goes back to neutral so that the same
  // change is not applied a second time on top. With recordIndex 0 it is already in place.
  if (singleChannel && !file[0].IsNeutral()) {
    file[size_t(recordIndex)] = file[0];
    if (recordIndex != 0) file[0] = TLevelsRecord{};
    if (!LevelsRecordValid(file[size_t(recordIndex)])) RaiseFailure(kSettingOutOfRangeError);
  } else {
    for (const TLevelsRecord& r : file)
      if (!LevelsRecordValid(r)) RaiseFailure(kSettingOutOfRangeError);
  }
  records = file;
}

void SaveLevelsRecords(TStreamWriter& writer, bool singleChannel, int recordIndex, const LevelsRecords& records) {
  LevelsRecords written = records;
  // The counterpart of loading: record 3 goes to slot 0 and slot 3 becomes neutral, so
  // LoadLevelsRecords can give the setting to whichever channel is current then.
  if (singleChannel && recordIndex != 0) {
    written[0] = records[size_t(recordIndex)];
    written[size_t(recordIndex)] = TLevelsRecord{};
  }
  WriteLevelsFile(writer, written);
}

// ---- The command ----

void TLevelsCommand::Init(CommandNumber number, TView* view, TImageOpCommand* source) {
  TAdjustmentCommand::Init(number, view, source);
  clippingDisplay_ = kNoClipping;
  clippingRecord_ = 0;
}

void TLevelsCommand::SetSettings(const LevelsRecords& records, int32_t clippingDisplay, int16_t clippingRecord) {
  // Returning before ClearComputed keeps the results already computed for the same settings.
  if (clippingDisplay == clippingDisplay_ && clippingRecord == clippingRecord_ && records == records_) return;
  ClearComputed();
  records_ = records;
  clippingDisplay_ = clippingDisplay;
  clippingRecord_ = clippingRecord;
}

// Returns true when the clipping display applies, and BuildTables then leaves out the master step.
// The tables must already be filled from the records, since those not replaced here stay in use.
bool TLevelsCommand::ClippingTables(bool forDisplayRamp) {
  if (!forDisplayRamp || (clippingDisplay_ != kBlackClipping && clippingDisplay_ != kWhiteClipping)) return false;
  const int r = clippingRecord_;
  if (r < 0 || r >= kLevelsRecordCount) return false;
  // Which pixels the black or white point clips, in the channel edited.
  std::array<uint8_t, 256> u;
  const TLevelsRecord& record = records_[size_t(r)];
  // With input black 20, levels 0..20 become 0 and the rest 255. With input white 230, levels
  // 0..229 become 0 and 230..255 become 255.
  for (int i = 0; i < 256; ++i)
    u[size_t(i)] = clippingDisplay_ == kBlackClipping ? (i <= record.inputBlack ? 0 : 255)
                                                      : (i < record.inputWhite ? 0 : 255);
  if (r > 0) tables_[size_t(r)] = u;
  if (DisplayChannelKind() == kDisplayColor && r <= 3) {
    if (r == 0) {
      // The master's points apply to levels the channel record has already mapped, so each level
      // goes through the channel's table first and its result through u.
      for (int k = 1; k <= 3; ++k) {
        std::array<uint8_t, 256> raw;
        LevelsTable(records_[size_t(k)], raw.data());
        for (int i = 0; i < 256; ++i) tables_[size_t(k)][size_t(i)] = u[raw[size_t(i)]];
        KeepTableContrast(tables_[size_t(k)].data());
      }
    } else {
      // The other two colour channels go black, so that the display shows the edited channel
      // alone.
      for (int k = 1; k <= 3; ++k)
        if (k != r) tables_[size_t(k)].fill(0);
    }
  }
  return true;
}

void TLevelsCommand::BuildTables(bool forDisplayRamp) {
  for (int k = 0; k < kLevelsRecordCount; ++k) LevelsTable(records_[size_t(k)], tables_[size_t(k)].data());
  if (ClippingTables(forDisplayRamp)) return;
  const ImageMode mode = Document()->Mode();
  const int n = IsIndexed() ? 3 : ModeColorChannels(mode);
  const TLevelsRecord& master = records_[0];
  TLevelsRecord compared = master;
  // Outside indexed, RGB and CMYK modes, a master that differs from neutral in nothing but its
  // input black counts as neutral, and the channel tables stay as built.
  if (mode != kModeIndexed && mode != kModeRGB && mode != kModeCMYK) compared.inputBlack = 0;
  if (!compared.IsNeutral()) {
    // One table can do the work of both steps when the master's input points and the channels'
    // output points are the full 0..255 and the joined gamma stays within 10..999.
    bool oneStep = master.inputBlack == 0 && master.inputWhite == 255;
    bool channelsChanged = false;
    for (int k = 1; k <= n; ++k) {
      const TLevelsRecord& r = records_[size_t(k)];
      // Gammas are in hundredths, so their product is divided by 100: 150 and 200 give 300.
      const int32_t e = int32_t(master.gamma) * r.gamma / 100;
      oneStep = oneStep && r.outputBlack == 0 && r.outputWhite == 255 && e >= 10 && e <= 999;
      // If no channel changes its input points or gamma, there is nothing to combine, and the
      // plain lookup below gives the master's table itself.
      channelsChanged = channelsChanged || r.inputBlack != 0 || r.gamma != 100 || r.inputWhite != 255;
    }
    const std::array<uint8_t, 256> masterTable = tables_[0];
    for (int k = 1; k <= n; ++k) {
      const TLevelsRecord& r = records_[size_t(k)];
      uint8_t* t = tables_[size_t(k)].data();
      if (oneStep && channelsChanged) {
        // Built in one step, so that nothing is rounded twice.
        TLevelsRecord combined = r;
        combined.outputBlack = master.outputBlack;
        combined.outputWhite = master.outputWhite;
        combined.gamma = int16_t(int32_t(master.gamma) * r.gamma / 100);
        LevelsTable(combined, t);
      } else {
        // The channel's table comes first and the master's second: a level the channel maps from
        // 40 to 60 ends as masterTable[60].
        for (int i = 0; i < 256; ++i) t[i] = masterTable[t[i]];
      }
    }
  }
  if (forDisplayRamp)
    for (int k = 1; k < kLevelsRecordCount; ++k) KeepTableContrast(tables_[size_t(k)].data());
}

const uint8_t* TLevelsCommand::ChannelTable(int16_t channel) const {
  // Record k belongs to channel k - 1. In an indexed document channels -2, -1 and 0 are the colour
  // table's red, green and blue, so -2 + 3 gives record 1. The clamp keeps the index off the
  // master record and inside the array.
  const int k = channel + (IsIndexed() ? 3 : 1);
  return tables_[size_t(std::clamp(k, 1, kLevelsRecordCount - 1))].data();
}

void TLevelsCommand::ApplyToPlane(int16_t channel, const uint8_t* source, uint8_t* destination, int16_t rows,
                                  int16_t columns, int32_t sourceRowBytes, int32_t destinationRowBytes) {
  MapPlaneThroughTable(ChannelTable(channel), source, destination, rows, columns, sourceRowBytes, destinationRowBytes);
}

void TLevelsCommand::ApplyToPlane16(int16_t channel, const uint8_t* source, uint8_t* destination, int16_t rows,
                                    int16_t columns, int32_t sourceRowBytes, int32_t destinationRowBytes) {
  // MapArea16 is given no table and works with the one set here, so the two calls have to stay
  // together in this order.
  memo::SetLookupTable::Call(ChannelTable(channel));
  memo::MapArea16::Call(source, destination, rows, columns, sourceRowBytes, destinationRowBytes);
}

void TLevelsCommand::ApplyComposite(const uint8_t* sourceRed, const uint8_t* sourceGreen, const uint8_t* sourceBlue,
                                    uint8_t* red, uint8_t* green, uint8_t* blue, int16_t rows, int16_t columns,
                                    int32_t sourceRowBytes, int32_t destinationRowBytes) {
  if (!IsIndexed()) {
    TAdjustmentCommand::ApplyComposite(sourceRed, sourceGreen, sourceBlue, red, green, blue, rows, columns,
                                       sourceRowBytes, destinationRowBytes);
    return;
  }
  // The colour table's rows take the tables of records 1, 2 and 3.
  ApplyToPlane(-2, sourceRed, red, rows, columns, sourceRowBytes, destinationRowBytes);
  ApplyToPlane(-1, sourceGreen, green, rows, columns, sourceRowBytes, destinationRowBytes);
  ApplyToPlane(0, sourceBlue, blue, rows, columns, sourceRowBytes, destinationRowBytes);
}

TImageOpCommand* TLevelsCommand::NewReducedScaleCommand() {
  auto* clone = new TLevelsCommand;
  // Init passes this command on as the source and starts the clone without a clipping display.
  clone->Init(GetCommandNumber(), View(), this);
  return clone;
}

// ---- 'levl' ----

TLevelsSettingsUnit::TLevelsSettingsUnit() : TPrefsUnit(FourCC("levl"), kVersion) {}

void TLevelsSettingsUnit::ReadBlock(TStreamReader* reader) {
  // The defaults go in first, so a null reader or an invalid record leaves neutral records and the
  // preview on.
  ResetLevelsRecords(lastRecords, -1);
  preview = 1;
  if (reader == nullptr) return;
  LevelsRecords read;
  bool valid = true;
  for (TLevelsRecord& r : read) {
    r = ReadRecord(*reader);
    valid = valid && LevelsRecordValid(r);
  }
  // The flag is read before the check, so the whole block is consumed either way, but it takes
  // effect only together with valid records.
  const uint8_t previewOn = reader->ReadBoolean();
  if (!valid) return;
  lastRecords = read;
  preview = previewOn != 0;
}

void TLevelsSettingsUnit::WriteBlock(TStreamWriter& writer) {
  // All 29 records come before the flag, the order ReadBlock expects.
  for (const TLevelsRecord& r : lastRecords) WriteRecord(writer, r);
  writer.WriteBoolean(preview);
}

TLevelsSettingsUnit& LevelsSettingsUnit() {
  // Created at the first call and shared from then on, so the records the dialog stores at the end
  // are the ones LoadLastSettings finds.
  static TLevelsSettingsUnit unit;
  return unit;
}
