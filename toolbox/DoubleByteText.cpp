/*
 * Classifies bytes of double-byte text and measures characters and fonts. Lead-byte ranges per
 * script are the base: the position tests and the character measurement build on them. Script -1
 * depends on a flag that SetSystemScriptIsJapanese stores, while CharByteKindAt and
 * SystemDoubleByteScript ask the font services instead. InstallTextStringServices hands these
 * functions to the counted-string code.
 */
#include "toolbox/DoubleByteText.h"

#include "toolbox/CountedStringServices.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/TextDrawing.h"

namespace {

bool& SystemJapanese() {
  static bool japanese = false;
  return japanese;
}

// The gap from 0xA0 to 0xDF is left out because Shift-JIS keeps its single-byte katakana there.
bool IsJapaneseLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace

void SetSystemScriptIsJapanese(bool japanese) { SystemJapanese() = japanese; }

bool IsLeadByteOfScript(uint8_t b, int16_t script) {
  switch (script) {
    case 1: return IsJapaneseLead(b);
    case 2:
    case 25: return b >= 0xA1 && b <= 0xFC;
    case 3: return b >= 0xA1 && b <= 0xFE;
    case -1: return SystemJapanese() && IsJapaneseLead(b);
    default: return false;
  }
}

int16_t CharByteCount(uint8_t byte, int16_t script) { return IsLeadByteOfScript(byte, script) ? 2 : 1; }

// Positions count from 1. The loop steps back over the unbroken run of lead-range bytes before p;
// the byte where it stops ends a character, so pairs start right after it and an odd distance
// means a lead byte. In 41 81 81 40 (hex), position 2 has distance 1 and is a lead; position 3 has
// distance 2 and is a second byte.
bool IsLeadByteAtPosition(const CountedString& text, int p, int16_t script) {
  if (p < 1 || p > text.Length() || !IsLeadByteOfScript(text.At(p), script)) return false;
  int d = p - 1;
  while (d > 0 && IsLeadByteOfScript(text.At(d), script)) --d;
  return (p - d) % 2 == 1;
}

int16_t CharByteKindAt(const uint8_t* text, int32_t offset) {
  const int16_t script = ScriptOfSystemFont();
  auto lead = [&](uint8_t b) {
    return script == 1 ? IsJapaneseLead(b) : b >= 0xA1 && b <= 0xFE;
  };
  if (script != 1 && script != 2 && script != 3 && script != 25) return 0;
  // The walk must begin on a character boundary, so text has to point at one. Stepping past offset
  // means that offset is the second half of a pair.
  int32_t i = 0;
  while (i < offset) i += lead(text[i]) ? 2 : 1;
  if (i == offset) return lead(text[offset]) ? -1 : 0;
  return 1;
}

int16_t SystemDoubleByteScript() {
  // The order decides which script wins when several are enabled.
  for (int16_t script : {int16_t(1), int16_t(25), int16_t(2), int16_t(3)})
    if (QueryFontScriptSetting(script, 4)) return script;
  return 0;
}

bool IsDoubleByteScript() {
  const int16_t script = SystemDoubleByteScript();
  return script == 1 || script == 2 || script == 3 || script == 25;
}

// The lead byte is expected in the low byte of code. The other byte is not looked at for a pair,
// so all double-byte characters of a script get one width.
Fixed MeasureCharacter(uint16_t code, int16_t script) {
  const uint8_t low = uint8_t(code & 0xFF);
  if (!IsLeadByteOfScript(low, script)) return IntToFixed(MeasureChar(low));
  FixedFontMetrics metrics;
  BuildFontWidthTable(metrics);
  const FontWidthTable* table = metrics.widthTable;
  const Fixed ratio = FixedDivide(table->ratios[0], table->ratios[1]);
  return FixedMultiply(GetScriptCharEntry(table, script), ratio);
}

// Measures at size 1000 and scales down, which keeps fractions a small size could lose: at size 12
// an ascent of 750 becomes about 9. Other fields that BuildFontWidthTable fills still describe
// size 1000. Needs a current port.
void GetScaledFontMetrics(FixedFontMetrics& out) {
  DrawingPort* port = GetCurrentPort();
  const int16_t size = port->textSize;
  const Fixed ratio = FixedDivide(size, 1000);
  SetPortTextSize(1000);
  BuildFontWidthTable(out);
  out.ascent = FixedMultiply(out.ascent, ratio);
  out.descent = FixedMultiply(out.descent, ratio);
  out.widMax = FixedMultiply(out.widMax, ratio);
  out.leading = FixedMultiply(out.leading, ratio);
  SetPortTextSize(size);
}

void GetCurrentFontInfoRounded(int16_t, int16_t out[4]) {
  FixedFontMetrics metrics;
  GetScaledFontMetrics(metrics);
  out[0] = int16_t(FixedRoundToInt(metrics.ascent));
  out[1] = int16_t(FixedRoundToInt(metrics.descent));
  out[2] = int16_t(FixedRoundToInt(metrics.widMax));
  out[3] = int16_t(FixedRoundToInt(metrics.leading));
}

// The flag behind script -1 is read at each call, so it may be set before or after this.
void InstallTextStringServices() {
  CountedStringServices& services = StringServices();
  services.isDoubleByteSystem = [] { return IsDoubleByteScript(); };
  services.isLeadByteAt = [](const CountedString& text, int position) {
    return IsLeadByteAtPosition(text, position, -1);
  };
  services.measureString = [](const CountedString& text) { return MeasureCountedString(text); };
  services.measureCharacter = [](uint16_t code) { return MeasureCharacter(code, -1); };
}
