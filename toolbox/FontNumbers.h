#pragma once
// Fonts of the current port: the font built from the port's font number,
// style and size; the installed-font list; metrics, width tables and
// kerning; and the scripts of double-byte character sets.
//
// Font numbers: 0, 3, 21 "Helvetica" (on a double-byte system 0 is the
// system character set); 1, 998, 999 user-interface fonts; 4 "Modern";
// 16401, 16402 the system character set; 5000 + n installed font n.
// Text style bits: 1 bold, 2 italic, 4 underline, 8 outline, 0x10
// strike-out, 0x40 condensed.
#include <cstdint>
#include <string>
#include <vector>

#include "toolbox/CountedString.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/Fixed.h"
#include "toolbox/Memory.h"

constexpr uint8_t kTextBold = 1;
constexpr uint8_t kTextItalic = 2;
constexpr uint8_t kTextUnderline = 4;
constexpr uint8_t kTextOutline = 8;
constexpr uint8_t kTextStrikeOut = 0x10;
constexpr uint8_t kTextCondensed = 0x40;
constexpr int16_t kInstalledFontBase = 5000;
constexpr int16_t kVerticalTextRotation = 2700;

struct PortFontMetrics {
  int16_t ascent = 0;  // less the internal leading (none for double-byte sets)
  int16_t descent = 0;
  int16_t widMax = 0;
  int16_t leading = 0;
  uint8_t charset = 0;
};

struct FontWidthTable {
  Fixed widths[256]{};
  int32_t zeros[9]{};
  uint8_t zeroBytes[2]{};
  int16_t ratios[4]{1, 1, 1, 1};  // two scaling ratios, both 1:1
  int16_t zeroWord = 0;
  int16_t count = 256;
  uint8_t spare[2]{};
};

struct FixedFontMetrics {
  Fixed ascent = 0;
  Fixed descent = 0;
  Fixed leading = 0;
  Fixed widMax = 0;
  FontWidthTable* widthTable = nullptr;  // the shared table
};

struct KerningPairEntry {
  uint8_t first = 0;
  uint8_t second = 0;
  int16_t amount = 0;
};

// Each stores the value, resets rotation and escapement and marks the font stale.
void SetPortFontNumber(int16_t number);
void SetPortTextStyle(uint8_t style);
void SetPortTextMode(int16_t mode);
void SetPortTextSize(int16_t size);
void SetTextRotationName(int16_t rotation);
void SetTextEscapement(int16_t escapement);
int16_t TextRotation();
int16_t TextEscapement();
void BuildPortFont(DrawingPort* port);
// Builds the current port's font when it is stale.
void EnsurePortFont();

uint8_t GetSystemFontCharset();
// Sets what the system font's character set reads as (tests; a system set
// up for another script).
void OverrideSystemFontCharset(uint8_t charset);

void BuildInstalledFontList();
const std::vector<std::string>& InstalledFontNames();
uint8_t InstalledFontCharset(int index);
int16_t FindFontNumberByName(const CountedString& name);
// Type 'FONT' only; others raise 0x8001.
void AppendFontNamesToMenu(void* menu, uint32_t type);

void GetPortFontMetrics(PortFontMetrics& metrics);
// The metrics of the font built most recently.
const PortFontMetrics& LastBuiltFontMetrics();
void BuildFontWidthTable(FixedFontMetrics& metrics);
const std::vector<KerningPairEntry>& CurrentKerningPairs();
Fixed GetScriptCharEntry(const FontWidthTable* table, int16_t script);
MemoryHandle NewKernTableHandle(int16_t fontNumber);

uint8_t CharsetOfScript(int16_t script);
int16_t ScriptOfCharset(uint8_t charset);
int16_t ScriptOfSystemFont();
int16_t GetSystemScriptCode();
int16_t ScriptCodeFromCodePage();
int16_t ScriptCodeOfFont(int16_t fontNumber);
bool IsSystemFontShiftJis();
// Selectors 4 and 6 (Japanese vertical forms), 12 (script of the system
// font); others raise 0x8001.
bool QueryFontScriptSetting(int16_t script, int16_t selector);
// Lead bytes of a double-byte character set.
bool IsLeadByteOfCharset(uint8_t byte, uint8_t charset);

// Stubs that keep the interface.
inline void EmptyTextHookOneArg(void*) {}
inline void EmptyFontHook() {}
inline void EmptyMenuHook() {}
inline bool AlwaysTrueTwoArgs(void*, void*) { return true; }
inline bool IsNotSingleItemFlag(int16_t item, bool flag) { return !(item == 1 && flag); }
