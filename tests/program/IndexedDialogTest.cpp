// The indexed-colour dialog from the program's resources: an image of more
// than 256 colours cannot be converted exactly (Exact dimmed, 256 colours
// chosen, the remembered palette kept); choosing 128 colours with the system
// palette relabels it as a uniform palette and turns pattern dithering into
// diffusion.
#include <gtest/gtest.h>

#include "tests/appframe/ResourceDialogFixture.h"

#include <string>

#include "framework/controls/Control.h"
#include "framework/controls/UnitEditText.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/views/ViewBuilder.h"
#include "operations/modes/ConversionDialogs.h"
#include "operations/modes/IndexedPalettes.h"
#include "operations/modes/ModeConversionPrefs.h"
#include "toolbox/StringList.h"

namespace {

class IndexedDialogTest : public ResourceDialogFixture {
 protected:
  void SetUp() override {
    // Before the engine's own list names the class without its maker.
    RegisterConversionDialogs();
    ResourceDialogFixture::SetUp();
  }
  TViewBuilder builder_;  // the program's view builder
  static bool Dimmed(TRadioCluster* cluster, int16_t n) {
    auto* control = dynamic_cast<TControl*>(cluster->GetButton(n));
    return control != nullptr && control->IsDimmed();
  }
  static std::string Title(TRadioCluster* cluster, int16_t n) {
    auto* control = dynamic_cast<TValueControl*>(cluster->GetButton(n));
    CountedString title;
    if (control != nullptr) control->GetTitle(title);
    return title.ToString();
  }
};

TEST_F(IndexedDialogTest, ThreeHundredColoursDimExactAndChoose256) {
  TTemplateWindow window(kIndexedDialogTemplate);
  auto* dialog = TemplateDialogAs<TIndexedDialog>(window);
  dialog->Setup(kTooManyColors, kAdaptivePalette, kDiffusionDither, false);
  auto* palettes = DialogItemAs<TRadioCluster>(*dialog, FourCC("pltt"));
  EXPECT_TRUE(Dimmed(palettes, kExactPalette));
  EXPECT_EQ(dialog->ColorCount(), 256);
  EXPECT_EQ(dialog->Palette(), kAdaptivePalette) << "the remembered palette";
  EXPECT_EQ(dialog->Dither(), kDiffusionDither);
}

TEST_F(IndexedDialogTest, OneHundredAndTwentyEightWithSystemIsUniformWithoutPatternDither) {
  TTemplateWindow window(kIndexedDialogTemplate);
  auto* dialog = TemplateDialogAs<TIndexedDialog>(window);
  dialog->Setup(kTooManyColors, kSystemPalette, kPatternDither, false);
  auto* palettes = DialogItemAs<TRadioCluster>(*dialog, FourCC("pltt"));
  auto* dithers = DialogItemAs<TRadioCluster>(*dialog, FourCC("dith"));
  // 256 colours with the system palette: its own label, pattern allowed.
  EXPECT_EQ(Title(palettes, kSystemPalette), IndexedString(1730, 1));
  EXPECT_EQ(dialog->Dither(), kPatternDither);
  EXPECT_FALSE(Dimmed(dithers, kPatternDither));

  DialogItemAs<TRadioCluster>(*dialog, FourCC("res "))->SelectIndex(5, false);
  dialog->UpdateControls();
  EXPECT_EQ(dialog->ColorCount(), 128);
  EXPECT_EQ(Title(palettes, kSystemPalette), IndexedString(1730, 2));
  EXPECT_TRUE(Dimmed(dithers, kPatternDither));
  EXPECT_EQ(dialog->Dither(), kDiffusionDither);
}

}  // namespace
