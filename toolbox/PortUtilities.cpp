/*
 * Holds small helpers that are independent of one another. Font lookup, the beep and random
 * numbers consult the installed port services and have a plain answer when a service is empty. The
 * rest convert, copy or compare counted strings, whose characters are numbered from 1, or fill
 * memory.
 */
#include "toolbox/PortUtilities.h"

#include <cstring>
#include <string>

#include "toolbox/PortServices.h"

void FontNumberFromName(const CountedString& name, int16_t& fontNumber) {
  fontNumber = 0;
  if (name == "Geneva") fontNumber = 3;
  else if (name == "Monaco") fontNumber = 4;
  else if (name == "Helvetica") fontNumber = 21;
  if (fontNumber != 0) return;
  auto& services = DrawingPortServices();
  // Reached only for names outside the table; on a single-byte system they keep 0.
  if (services.isDoubleByteSystem && services.isDoubleByteSystem())
    fontNumber = services.installedFontNumber ? services.installedFontNumber(name.Text()) : 1;
}

void AlertBeep() {
  auto& services = DrawingPortServices();
  if (!services.messageBeep) return;
  for (int i = 0; i < 4; ++i) services.messageBeep();
}

int32_t NextRandomNumber() {
  auto& services = DrawingPortServices();
  if (services.nextRandom) return services.nextRandom();
  // Minimal standard generator until the routine table registers its own.
  static int64_t seed = 1;
  // The product needs 64 bits before the remainder is taken. The seed never reaches 0, and each
  // run gives the same sequence: 16807, then 282475249.
  seed = (seed * 16807) % 2147483647;
  return int32_t(seed);
}

MemoryHandle NewCountedStringHandle(const CountedString& text) {
  MemoryHandle handle = NewMemoryHandle(256);
  if (handle == nullptr) return nullptr;
  std::memset(handle->data, 0, 256);
  // The extra byte is the length byte in front of the text; 255 characters and that byte just fill
  // the handle.
  std::memcpy(handle->data, text.Bytes(), size_t(text.Length()) + 1);
  return handle;
}

void IntToCountedString(int32_t value, CountedString& text) {
  text = CountedString(std::to_string(value));
}

void CountedStringToInt(const CountedString& text, int32_t& value) {
  int i = 1;
  const int n = text.Length();
  while (i <= n && (text.At(i) == ' ' || text.At(i) == '\t' || text.At(i) == '\r' ||
                    text.At(i) == '\n'))
    ++i;
  bool negative = false;
  if (i <= n && (text.At(i) == '-' || text.At(i) == '+')) negative = text.At(i++) == '-';
  uint32_t magnitude = 0;  // wraps like 32-bit arithmetic
  for (; i <= n && text.At(i) >= '0' && text.At(i) <= '9'; ++i) magnitude = magnitude * 10 + (text.At(i) - '0');
  // Negating in unsigned arithmetic avoids signed overflow; text without digits gives 0, and
  // 4294967297 wraps to 1.
  value = int32_t(negative ? 0u - magnitude : magnitude);
}

int HexDigitValue(char c) {
  const int code = static_cast<unsigned char>(c);
  return code >= 'A' && code <= 'Z' ? code - 55 : code - 48;
}

void DecodeHexCountedString(uint8_t* out, const CountedString& text) {
  // "4F" becomes 0x4F. An odd last character is dropped, so out needs room for half the length,
  // rounded down.
  for (int i = 1; i + 1 <= text.Length(); i += 2)
    *out++ = uint8_t((HexDigitValue(char(text.At(i))) << 4) | HexDigitValue(char(text.At(i + 1))));
}

bool EqualCountedStringsByFlags(const CountedString& a, const CountedString& b, bool caseSensitive) {
  if (caseSensitive) return a == b;
  CountedString x = a, y = b;
  x.Uppercase();
  y.Uppercase();
  return x == y;
}

void FillMemoryBytes(void* address, int32_t count, uint8_t value) {
  // A negative count must stop here, as size_t would turn it into a huge size.
  if (address != nullptr && count > 0) std::memset(address, value, size_t(count));
}
