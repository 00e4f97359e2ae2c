/*
 * Converts blend settings between the stored record and the engine's state. A foreign signature or
 * unknown key becomes normal mode, and on the way to a state the mode is also limited to the
 * caller's list.
 */
#include "imagedata/BlendRecord.h"

namespace {

// Index of the key in BlendModeKeys, searched up to the four-blank end
// marker; -1 when it is not there.
int KeyIndex(FourCharCode key) {
  for (int i = 0; BlendModeKeys[i] != kNoFourCC; ++i)
    if (BlendModeKeys[i] == key) return i;
  return -1;
}

}  // namespace

int16_t BlendModeFromRecord(const BlendRecord& record) {
  if (record.signature != kBlendRecordSignature) return 0;
  const int index = KeyIndex(record.key);
  return int16_t(index < 0 ? 0 : index);
}

// Tells a stored normal mode from the 0 that BlendModeFromRecord falls back to.
bool IsKnownBlendRecord(const BlendRecord& record) {
  return record.signature == kBlendRecordSignature && KeyIndex(record.key) >= 0;
}

void BlendModeToRecord(BlendMode mode, BlendRecord& record) {
  const int16_t index = int16_t(mode);
  record.signature = kBlendRecordSignature;
  record.key =
      index >= 0 && index < int16_t(BlendModeKeys.size()) ? BlendModeKeys[index] : kNoFourCC;
}

void BlendStateToRecord(const BlendState& state, BlendRecord& record) {
  BlendModeToRecord(state.mode, record);
  record.protectTransparency = state.protectTransparency;
  record.optionFlag = state.optionFlag;
  // 50 percent becomes 128 in the engine, and (128 * 100 + 127) / 255 gives 50 again.
  record.opacity = OpacityEngineToPercent(state.opacity);
}

void BlendRecordToState(const BlendRecord& record, BlendState& state, const BlendMode* list,
                        bool adjust) {
  state.mode = BlendModeInListOrFirst(BlendModeFromRecord(record), list);
  // Uses the mode after the list has limited it, since a replacement mode can have a different
  // protection rule.
  state.protectTransparency = adjust
                                  ? uint8_t(BlendModeFlag(state.mode, record.protectTransparency))
                                  : record.protectTransparency;
  state.optionFlag = record.optionFlag;
  state.opacity = OpacityPercentToEngine(record.opacity);
}

void DefaultBlendRecord(BlendRecord& record) { record = BlendRecord{}; }
