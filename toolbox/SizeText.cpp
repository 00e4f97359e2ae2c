/*
 * Rounds a byte count to kilobytes or megabytes and appends the unit text from the application's
 * string list.
 */
#include "toolbox/SizeText.h"

#include <string>

#include "toolbox/CountedStringServices.h"

CountedString FormatByteSize(uint64_t bytes) {
  // Rounds up, so 1025 bytes count as 2 K.
  uint64_t kilobytes = (bytes + 1023) >> 10;
  if (kilobytes < 1024) {
    CountedString text(std::to_string(kilobytes));
    text.Append(ListString(kAppStringList, kKilobyteUnitItem));
    return text;
  }
  uint64_t hundredths = (kilobytes * 100 + 512) >> 10;
  std::string digits;
  std::size_t separatorBeforeLast;
  // At least 100 here, so three digits: 1024 K gives 100, written 1.00.
  if (hundredths < 1000) {
    digits = std::to_string(hundredths);
    separatorBeforeLast = 2;
  } else {
    // 15360 K gives 1500 hundredths, then 150, written 15.0.
    digits = std::to_string((hundredths + 5) / 10);
    separatorBeforeLast = 1;
  }
  digits.insert(digits.size() - separatorBeforeLast, 1, DecimalSeparator());
  CountedString text(digits);
  text.Append(ListString(kAppStringList, kMegabyteUnitItem));
  return text;
}
