#pragma once
// Levels: each channel mapped through its input black and white points, a
// gamma and its output black and white points, with a master record for the
// colour composite applied on top of the channel records. The only
// adjustment that also maps 16-bit planes. Settings files '8BLS' and the
// remembered records of the 'levl' unit.
#include <array>
#include <cstdint>

#include "framework/prefs/PrefsUnit.h"
#include "operations/adjustments/AdjustmentCommand.h"

class TStreamReader;
class TStreamWriter;

struct TLevelsRecord {
  int16_t inputBlack = 0;
  int16_t inputWhite = 255;
  int16_t outputBlack = 0;
  int16_t outputWhite = 255;
  int16_t gamma = 100;  // hundredths, 10..999
  bool IsNeutral() const { return *this == TLevelsRecord{}; }
  bool operator==(const TLevelsRecord&) const = default;
};
// Record 0 is the master (composite) record, record k belongs to channel
// k - 1.
inline constexpr int kLevelsRecordCount = 29;
using LevelsRecords = std::array<TLevelsRecord, kLevelsRecordCount>;

// A record a file may carry: gamma 10..999, input black 0..253, input white
// at least 2 above it and at most 255, outputs 0..255.
bool LevelsRecordValid(const TLevelsRecord& record);
// Record n, or all of them for -1, back to neutral.
void ResetLevelsRecords(LevelsRecords& records, int n);
// The record's table: output black below input black, a straight or gamma
// ramp between the input points, output white above input white.
void LevelsTable(const TLevelsRecord& record, uint8_t* table);

// '8BLS' files, big-endian. Reading takes version 1 (up to 5 records of 8
// values) or version 2 (as many 10-byte records as the length holds, at
// most 29); other versions and counts raise 40486; missing records are
// neutral. Nothing is validated.
void ReadLevelsFile(TStreamReader& reader, LevelsRecords& records);
void WriteLevelsFile(TStreamWriter& writer, const LevelsRecords& records);
// As the levels dialog loads a file: in a single-channel dialog a file
// whose master record is not neutral gives it to the current record and
// only that one is checked; otherwise every record is checked (39916 on the
// first that is not valid). The dialog's records change only when the
// whole file is good.
void LoadLevelsRecords(TStreamReader& reader, bool singleChannel, int recordIndex, LevelsRecords& records);
// As the levels dialog saves: a single-channel dialog writes its current
// record as the master record and leaves the record's own slot neutral.
void SaveLevelsRecords(TStreamWriter& writer, bool singleChannel, int recordIndex, const LevelsRecords& records);

// The clipping a display-ramp preview shows while an input thumb is held.
enum : int32_t { kNoClipping = 0, kBlackClipping = 1, kWhiteClipping = 2 };

class TLevelsCommand : public TAdjustmentCommand {
 public:
  void Init(CommandNumber number, TView* view, TImageOpCommand* source);
  // Nothing happens when the clipping values and all records are unchanged.
  void SetSettings(const LevelsRecords& records, int32_t clippingDisplay, int16_t clippingRecord);
  const LevelsRecords& Records() const { return records_; }
  const uint8_t* TableOf(int k) const { return tables_[size_t(k)].data(); }

  void BuildTables(bool forDisplayRamp) override;
  void ApplyToPlane(int16_t channel, const uint8_t* source, uint8_t* destination, int16_t rows, int16_t columns,
                    int32_t sourceRowBytes, int32_t destinationRowBytes) override;
  void ApplyToPlane16(int16_t channel, const uint8_t* source, uint8_t* destination, int16_t rows, int16_t columns,
                      int32_t sourceRowBytes, int32_t destinationRowBytes) override;
  void ApplyComposite(const uint8_t* sourceRed, const uint8_t* sourceGreen, const uint8_t* sourceBlue, uint8_t* red,
                      uint8_t* green, uint8_t* blue, int16_t rows, int16_t columns, int32_t sourceRowBytes,
                      int32_t destinationRowBytes) override;
  TImageOpCommand* NewReducedScaleCommand() override;

 protected:
  LevelsRecords& MutableRecords() { return records_; }

 private:
  const uint8_t* ChannelTable(int16_t channel) const;
  bool ClippingTables(bool forDisplayRamp);

  LevelsRecords records_{};
  std::array<std::array<uint8_t, 256>, kLevelsRecordCount> tables_{};
  int32_t clippingDisplay_ = kNoClipping;
  int16_t clippingRecord_ = 0;
};

// 'levl': the 29 records last confirmed and the dialog's preview box. A
// block holding a record no dialog could make gives the defaults.
class TLevelsSettingsUnit final : public TPrefsUnit {
 public:
  static constexpr int16_t kVersion = 3;
  TLevelsSettingsUnit();
  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;

  LevelsRecords lastRecords{};
  uint8_t preview = 1;
};
TLevelsSettingsUnit& LevelsSettingsUnit();
