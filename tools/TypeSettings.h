#pragma once
// The type tool's settings (preference unit 'type'): the text, its font,
// size, style, alignment, line pitch and letter spacing, with a saved copy
// that the guided activities set aside and bring back.
#include <cstdint>
#include <string>

#include "framework/prefs/PrefsUnit.h"
#include "toolbox/CountedString.h"

// Style bits of the text.
inline constexpr uint16_t kTypeBold = 1;
inline constexpr uint16_t kTypeItalic = 2;
inline constexpr uint16_t kTypeUnderline = 4;
inline constexpr uint16_t kTypeOutline = 8;
inline constexpr uint16_t kTypeShadow = 16;

// Alignments: horizontal lines 0 left, 1 centre, -1 right; vertical lines
// 3 top, 4 middle, 5 bottom.
inline constexpr int16_t kAlignLeft = 0;
inline constexpr int16_t kAlignCentre = 1;
inline constexpr int16_t kAlignRight = -1;
inline constexpr int16_t kAlignTop = 3;
inline constexpr int16_t kAlignMiddle = 4;
inline constexpr int16_t kAlignBottom = 5;
inline bool IsVerticalAlignment(int16_t alignment) { return alignment >= 3 && alignment <= 5; }

struct TypeSettingsRecord {
  std::string text;  // bytes of the system code page, lines separated by 13
  bool hasText = true;
  int16_t size = 24;  // points or pixels by unitsArePoints
  uint16_t style = 0;
  int16_t alignment = kAlignLeft;
  int16_t leading = 0;  // 0: the font's own line height
  int16_t spacing = 0;  // tenths of the unit, -999..9999
  uint8_t unitsArePoints = 1;
  uint8_t antiAlias = 1;
  CountedString fontName;
  int16_t fontItem = 0;  // 1-based item of the font menu; 0: to be looked up
  uint8_t verticalUnderline = 0;
  uint8_t showSize = 0;
  uint8_t showFont = 1;
};

class TTypeSettings final : public TPrefsUnit {
 public:
  TTypeSettings();

  // Size, style, alignment, leading, spacing (16-bit each), unitsArePoints,
  // antiAlias, verticalUnderline, showSize, showFont (a byte each), then
  // the font name. No block: the defaults (the font name kept).
  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;

  void SaveState() { saved_ = current; }
  void RestoreState() { current = saved_; }
  // Copies the record into the current settings (the text only when the
  // record has one).
  void Apply(const TypeSettingsRecord& record);

  TypeSettingsRecord current;
  uint8_t fontMenuBuilt = 0;

 private:
  TypeSettingsRecord saved_;
};

TTypeSettings& GetTypeSettings();
// The installed fonts changed: the font menu is built again when the dialog
// next opens.
void ResetTypeSettings();
