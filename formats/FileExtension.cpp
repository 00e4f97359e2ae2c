/*
 * Turns file names and four-character codes into three-character extensions, and maps those
 * extensions to settings types and back. The setters and the string constructor finish with
 * UpperCase, so the table lookups can compare exactly against upper-case entries. The two
 * directions use separate tables, because several extensions may share a type and several types an
 * extension: TGD gives 8BTG, but 8BTG gives back KQD.
 */
#include "formats/FileExtension.h"

namespace {

struct ExtensionType {
  const char* extension;
  FourCharCode type;
};

// Extension to type, for files whose stored type is not a known settings type.
constexpr ExtensionType kExtensionTypes[] = {
    {"VBR", FourCC("8BBR")}, {"VCF", FourCC("8BCK")}, {"VCM", FourCC("8BFK")},
    {"VCO", FourCC("8BCO")}, {"VCT", FourCC("8BCT")}, {"VCV", FourCC("8BSC")},
    {"CRV", FourCC("8BSC")}, {"VDO", FourCC("8BDT")}, {"VHS", FourCC("8BHS")},
    {"VHU", FourCC("8BHA")}, {"HSS", FourCC("8BHA")}, {"VLV", FourCC("8BLS")},
    {"VMP", FourCC("8BLT")}, {"VMS", FourCC("8BMS")}, {"VPI", FourCC("8BIC")},
    {"VSP", FourCC("8BSS")}, {"VSR", FourCC("8BSR")}, {"VST", FourCC("8BST")},
    {"VSV", FourCC("8BSV")}, {"VTF", FourCC("8BTF")}, {"VXT", FourCC("8BXT")},
    {"PAL", FourCC("PAL ")}, {"KQD", FourCC("8BTG")}, {"TGD", FourCC("8BTG")},
};

// The known settings types and their extensions.
constexpr ExtensionType kTypeExtensions[] = {
    {"VBR", FourCC("8BBR")}, {"VCF", FourCC("8BCK")}, {"VCO", FourCC("8BCO")},
    {"VCT", FourCC("8BCT")}, {"VDO", FourCC("8BDT")}, {"VCM", FourCC("8BFK")},
    {"VHU", FourCC("8BHA")}, {"VHS", FourCC("8BHS")}, {"VPI", FourCC("8BIC")},
    {"VLV", FourCC("8BLS")}, {"VMP", FourCC("8BLT")}, {"VMS", FourCC("8BMS")},
    {"VCV", FourCC("8BSC")}, {"VSR", FourCC("8BSR")}, {"VSP", FourCC("8BSS")},
    {"VST", FourCC("8BST")}, {"VSV", FourCC("8BSV")}, {"VTF", FourCC("8BTF")},
    {"VXT", FourCC("8BXT")}, {"KQD", FourCC("8BTG")}, {"KQD", FourCC("8BM1")},
    {"KQD", FourCC("8BM2")},
};

}  // namespace

TFileExtension::TFileExtension(std::string_view three) {
  chars_.fill(' ');
  for (size_t i = 0; i < 3 && i < three.size(); ++i) chars_[i] = three[i];
  UpperCase();
}

void TFileExtension::UpperCase() {
  for (char& c : chars_)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
}

// With code 'ABC ' and the flag set, the shifts 24, 16 and 8 give "ABC". With it clear, the shifts
// 0, 8 and 16 read the same letters from ' CBA'.
void TFileExtension::SetFromCode(FourCharCode code, bool firstCharacters) {
  for (int i = 0; i < 3; ++i)
    chars_[size_t(i)] = firstCharacters ? char(code >> (24 - 8 * i)) : char(code >> (8 * i));
  UpperCase();
}

void TFileExtension::SetFromName(std::string_view name) {
  chars_.fill(' ');
  size_t i = name.size();
  while (i > 0 && name[i - 1] != '.' && name[i - 1] != ' ') --i;
  // The test for i == 0 must come first, since name[i - 1] would otherwise read before the string.
  // "a.tar.gz" leaves i at the "gz" and gives "GZ ", while "a.b c" stops at the blank and stays
  // without an extension.
  if (i == 0 || name[i - 1] == ' ') return;
  for (size_t k = 0; k < 3 && i + k < name.size(); ++k) chars_[k] = name[i + k];
  UpperCase();
}

FourCharCode TFileExtension::ToCode(bool firstCharacters) const {
  // The step through uint8_t keeps a character above 127 from being sign-extended into the higher
  // bytes.
  auto byte = [&](size_t i) { return FourCharCode(uint8_t(chars_[i])); };
  if (firstCharacters) return (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | ' ';
  return (FourCharCode(' ') << 24) | (byte(2) << 16) | (byte(1) << 8) | byte(0);
}

FourCharCode ExtensionToSettingsType(const TFileExtension& extension) {
  for (const ExtensionType& entry : kExtensionTypes)
    if (extension.View() == entry.extension) return entry.type;
  return 0;
}

std::optional<TFileExtension> SettingsTypeToExtension(FourCharCode type) {
  for (const ExtensionType& entry : kTypeExtensions)
    if (entry.type == type) return TFileExtension(entry.extension);
  return std::nullopt;
}
