#include "toolbox/CountedStringServices.h"

namespace {

constexpr int kPlainCharacterWidth = 6;

CountedString PlainListString(uint16_t list, uint16_t item) {
  if (list == kAppStringList) {
    switch (item) {
      case kKilobyteUnitItem: return CountedString("K");
      case kMegabyteUnitItem: return CountedString("M");
      case kTruncationMarkItem: return CountedString("...");
      case kDoubleByteTruncationMarkItem: return CountedString("..");
      case kCopyWordItem: return CountedString("copy");
      default: break;
    }
  }
  if (list == kDocumentStringList && item == kUntitledTemplateItem)
    return CountedString("Untitled-<<<1>>>");
  return CountedString();
}

}  // namespace

CountedStringServices& StringServices() {
  static CountedStringServices services;
  return services;
}

CountedString ListString(uint16_t list, uint16_t item) {
  auto& lookup = StringServices().listString;
  return lookup ? lookup(list, item) : PlainListString(list, item);
}

char DecimalSeparator() {
  auto& separator = StringServices().decimalSeparator;
  return separator ? separator() : '.';
}

bool IsDoubleByteSystem() {
  auto& query = StringServices().isDoubleByteSystem;
  return query ? query() : false;
}

bool IsLeadByteAt(const CountedString& text, int position) {
  auto& query = StringServices().isLeadByteAt;
  return query ? query(text, position) : false;
}

int16_t MeasureStringWidth(const CountedString& text) {
  auto& measure = StringServices().measureString;
  return measure ? measure(text) : int16_t(text.Length() * kPlainCharacterWidth);
}

Fixed MeasureCharacterWidth(uint16_t code) {
  auto& measure = StringServices().measureCharacter;
  return measure ? measure(code) : IntToFixed(kPlainCharacterWidth);
}
