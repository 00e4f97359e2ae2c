#pragma once
// Byte-level questions about text in double-byte character sets: lead
// bytes by script (1 Japanese, 2 traditional Chinese, 3 Korean, 25
// simplified Chinese, -1 the system's), character sizes and kinds, and
// character widths and font metrics in 16.16.
#include <cstdint>

#include "toolbox/CountedString.h"
#include "toolbox/Fixed.h"
#include "toolbox/FontNumbers.h"

bool IsLeadByteOfScript(uint8_t byte, int16_t script);
int16_t CharByteCount(uint8_t byte, int16_t script);
bool IsLeadByteAtPosition(const CountedString& text, int position, int16_t script);
// -1 a lead byte, 0 a single-byte character, 1 the second byte of a pair,
// under the system script.
int16_t CharByteKindAt(const uint8_t* text, int32_t offset);
bool IsDoubleByteScript();
int16_t SystemDoubleByteScript();
// Set at application start from the system font (Japanese set or not).
void SetSystemScriptIsJapanese(bool japanese);
Fixed MeasureCharacter(uint16_t code, int16_t script);
void GetScaledFontMetrics(FixedFontMetrics& metrics);
void GetCurrentFontInfoRounded(int16_t ignored, int16_t out[4]);
inline void EmptyTextHook(void*, void*, void*) {}
inline int32_t ZeroTextMetric(void*) { return 0; }

// Installs double-byte tests and text measurement in the counted-string services.
void InstallTextStringServices();
