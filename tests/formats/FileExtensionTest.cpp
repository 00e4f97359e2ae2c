// Extensions taken from names and codes, and the tables between settings
// types and extensions.
#include <gtest/gtest.h>

#include "formats/FileExtension.h"

namespace {

TEST(FileExtensionTest, ExtensionOfAName) {
  struct Case {
    const char* name;
    // The extension is three characters in upper case with blanks filling the rest, so a name
    // without a usable one expects three blanks, not an empty string.
    const char* extension;
  } cases[] = {
      {"brushes.vbr", "VBR"},
      {"C:\\a.b\\photo.Kqd", "KQD"},
      {"letters.abcdefg", "ABC"},  // the first three of a longer one
      {"ends with a stop.", "   "},
      {"no extension", "   "},
      {"a.b c", "   "},  // a blank after the last full stop
      {"x.j", "J  "},
      {"caf\xe9.\xe9t\xe9", "\xe9T\xe9"},  // only a to z change case
  };
  for (const Case& c : cases) {
    TFileExtension extension;
    // The last full stop decides: the one in the folder a.b of the path case is passed over.
    extension.SetFromName(c.name);
    EXPECT_EQ(extension.View(), c.extension) << c.name;
  }
}

TEST(FileExtensionTest, CodesInBothLayouts) {
  TFileExtension first;
  // True puts the first character in the highest byte. The blank in the fourth place is not part
  // of the extension.
  first.SetFromCode(FourCC("tgd "), true);
  EXPECT_EQ(first.View(), "TGD");
  // Lower case was folded when the code was set, so the round trip gives "TGD " and not the "tgd "
  // that went in.
  EXPECT_EQ(first.ToCode(true), FourCC("TGD "));
  TFileExtension low;
  low.SetFromCode(FourCC(" gpj"), false);  // lowest byte first
  EXPECT_EQ(low.View(), "JPG");
  EXPECT_EQ(low.ToCode(false), FourCC(" GPJ"));
  EXPECT_TRUE(TFileExtension().IsBlank());
  EXPECT_TRUE(TFileExtension("kqd").Equals(TFileExtension("KQD")));
  EXPECT_TRUE(TFileExtension("KQD").NotEquals(TFileExtension("TGD")));
}

TEST(FileExtensionTest, SettingsTypesAndExtensions) {
  EXPECT_EQ(ExtensionToSettingsType(TFileExtension("VBR")), FourCC("8BBR"));
  EXPECT_EQ(ExtensionToSettingsType(TFileExtension("CRV")), FourCC("8BSC"));
  EXPECT_EQ(ExtensionToSettingsType(TFileExtension("HSS")), FourCC("8BHA"));
  EXPECT_EQ(ExtensionToSettingsType(TFileExtension("PAL")), FourCC("PAL "));
  EXPECT_EQ(ExtensionToSettingsType(TFileExtension("TGD")), FourCC("8BTG"));
  EXPECT_EQ(ExtensionToSettingsType(TFileExtension("JPG")), 0u);
  // The two tables are not inverses: CRV gives 8BSC, but 8BSC gives VCV, and HSS likewise comes
  // back as VHU.
  EXPECT_EQ(SettingsTypeToExtension(FourCC("8BSC"))->View(), "VCV");
  EXPECT_EQ(SettingsTypeToExtension(FourCC("8BM2"))->View(), "KQD");
  EXPECT_EQ(SettingsTypeToExtension(FourCC("8BHA"))->View(), "VHU");
  // PAL has a settings type but no way back, so this direction needs an optional, while the other
  // reports an unknown extension as 0.
  EXPECT_FALSE(SettingsTypeToExtension(FourCC("PAL ")).has_value());
  EXPECT_FALSE(SettingsTypeToExtension(FourCC("JPEG")).has_value());
}

}  // namespace
