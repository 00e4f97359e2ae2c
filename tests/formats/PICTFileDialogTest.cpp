// The PICT options dialog class: a change of the pixel size puts the
// compression choice back on its first button and dims the quality buttons,
// compression having no compressor here; other modes leave them alone.
#include <gtest/gtest.h>

#include "formats/pict/PICTFileDialog.h"
#include "framework/controls/Button.h"
#include "framework/controls/Control.h"
#include "framework/controls/UnitEditText.h"
#include "framework/views/ClassRegistry.h"

namespace {

TRadioCluster* AddCluster(TView* parent, FourCharCode key, int buttons, std::vector<TRadio*>* radios = nullptr) {
  auto* cluster = new TRadioCluster;
  cluster->SetIdentifier(key);
  parent->AddSubview(cluster);
  for (int i = 0; i < buttons; ++i) {
    auto* radio = new TRadio;
    radio->SetIdentifier(FourCharCode(key + uint32_t(i + 1)));
    cluster->AddSubview(radio);
    if (radios != nullptr) radios->push_back(radio);
  }
  return cluster;
}

TEST(PICTFileDialogTest, APixelSizeChangeTurnsCompressionOff) {
  RegisterPICTFileDialog();
  for (ImageMode mode : {kModeRGB, kModeGrayscale, kModeIndexed}) {
    SCOPED_TRACE(mode);
    TBaseObject* made = GetObjectMakerMgr().CreateByName(CountedString("TPICTFileDialog"));
    auto* dialog = dynamic_cast<TPICTFileDialog*>(made);
    ASSERT_NE(dialog, nullptr);
    dialog->SetDocumentMode(mode);
    std::vector<TRadio*> sizes, qualities;
    AddCluster(dialog, kPICTPixelSizeCluster, 3, &sizes);
    AddCluster(dialog, kPICTCompressionCluster, 2);
    AddCluster(dialog, kPICTQualityCluster, 4, &qualities);
    dialog->SelectRadioByKey(kPICTCompressionCluster, 2, false);
    dialog->SelectRadioByKey(kPICTPixelSizeCluster, mode == kModeRGB ? 2 : 3, false);
    dialog->DoEvent(kRadioHitEvent, sizes[mode == kModeRGB ? 1 : 2], nullptr);
    const bool changes = mode != kModeIndexed;
    EXPECT_EQ(dialog->GetRadioIndexByKey(kPICTCompressionCluster), changes ? 1 : 2);
    for (TRadio* radio : qualities) EXPECT_EQ(radio->IsDimmed(), changes);
    made->Free();
  }
}

}  // namespace
