/*
 * Tells the object maker registry how to create the guided interface's view classes, so that a
 * view template can build them from a class name alone. A single table pairs each name with a
 * maker function, and RegisterGuideClasses walks it once in order. It has to run before a template
 * that names one of these classes is built.
 */
#include "guided/GuidedClasses.h"

#include "framework/views/ClassRegistry.h"
#include "framework/views/PlaceholderView.h"
#include "guided/AcquireListDialog.h"
#include "guided/ClueCards.h"
#include "guided/DropShadowDialog.h"
#include "guided/GradientFeatherDialogs.h"
#include "guided/GuidedBrushGrid.h"
#include "guided/GuidedButton.h"
#include "guided/GuidedLayers.h"
#include "guided/GuidedPalettes.h"
#include "guided/GuidedSwatches.h"
#include "guided/ScreenSaverExport.h"
#include "guided/SelectionPopUp.h"
#include "guided/collections/CollectionPalettes.h"
#include "guided/collections/HoldArea.h"
#include "guided/thumbnails/ThumbPanel.h"

namespace {

// Gives each class a plain function of the same signature, which lets one table hold makers for
// unrelated classes. T needs a default constructor and must derive from TBaseObject.
template <class T>
TBaseObject* Make() {
  return new T;
}

struct GuideClass {
  // The name that view templates use. Renaming the C++ class must leave this string as it is, or
  // templates that hold the old name no longer find their class.
  const char* name;
  // None while the part that owns the class is not built: a stand-in view
  // takes its place. Classes of the framework and the engine (marked) are
  // registered by their own layers and left alone here.
  ObjectMaker maker;
  // Defaults to false, so a row with a maker needs only two values.
  bool ownedElsewhere = false;
};

// In registration order.
const GuideClass kGuideClasses[] = {
    {"TVXButton", &Make<TVXButton>},
    {"TVXToggleButton", &Make<TVXToggleButton>},
    {"TVXOnceButton", &Make<TVXOnceButton>},
    {"TVXColorButton", &Make<TVXColorButton>},
    {"TVXRadioButton", &Make<TVXRadioButton>},
    {"TVXPalette", &Make<TVXPalette>},
    {"TVXDesktopPalette", &Make<TVXDesktopPalette>},
    {"TVXMainButtonPalette", &Make<TVXMainButtonPalette>},
    {"TVXSplashPalette", &Make<TVXSplashPalette>},
    {"TVXPaletteTitle", &Make<TVXPaletteTitle>},
    {"TVXGenericPanel", &Make<TVXGenericPanel>},
    {"TVXLayersView", &Make<TVXLayersView>},
    {"TVXLayerButton", &Make<TVXLayerButton>},
    {"TVXNewLayerButton", &Make<TVXNewLayerButton>},
    {"TVXDeleteLayerButton", &Make<TVXDeleteLayerButton>},
    {"TVXLayerVisibleButton", &Make<TVXLayerVisibleButton>},
    {"TVXSwatchesPanel", &Make<TVXSwatchesPanel>},
    {"TVXColorListView", &Make<TVXColorListView>},
    {"TVXFileThumbListView", &Make<TVXFileThumbListView>},
    {"TVXFileThumbPanel", &Make<TVXFileThumbPanel>},
    {"TVXPaletteModal", &Make<TVXPaletteModal>},
    {"TVXPickerPalette", &Make<TVXPickerPalette>},
    {"TVXHoldImageView", &Make<TVXHoldImageView>},
    {"TVXHoldImagePanel", &Make<TVXHoldImagePanel>},
    {"TVXBackgroundPalette", &Make<TVXBackgroundPalette>},
    {"TVXBackgroundPanel", &Make<TVXBackgroundPanel>},
    {"TVXDecorationPalette", &Make<TVXDecorationPalette>},
    {"TVXDecorationPanel", &Make<TVXDecorationPanel>},
    {"TVXTemplatesPalette", &Make<TVXTemplatesPalette>},
    {"TVXTemplatesPanel", &Make<TVXTemplatesPanel>},
    {"TVXSelectionPopUp", &Make<TVXSelectionPopUp>},
    {"TVXBrushListView", &Make<TVXBrushListView>},
    {"TVXDropShadowDialog", &Make<TVXDropShadowDialog>},
    {"TVXGradientFillDialog", &Make<TVXGradientFillDialog>},
    {"TVXFeatherDialog", &Make<TVXFeatherDialog>},
    {"TVXLayerDeleteDialog", &Make<TVXLayerDeleteDialog>},
    {"TTGAboutDialog", nullptr, true},
    {"TVXScrollText", nullptr, true},
    {"TVXTransparentStaticText", nullptr, true},
    {"TVXPopup", nullptr, true},
    {"TVXScreenSaverDialog", &Make<TVXScreenSaverDialog>},
    {"TVXAcquireListDialog", &Make<TVXAcquireListDialog>},
    {"TVXClueCardWindow", &Make<TVXClueCardWindow>},
    {"TVXBackgroundView", &Make<TVXBackgroundView>},
    {"TVXDecorationView", &Make<TVXDecorationView>},
    {"TVXTemplatesView", &Make<TVXTemplatesView>},
    {"TVXPreferencesColorButton", &Make<TVXPreferencesColorButton>},
    {"TPrintPreviewDialog", nullptr, true},
};

}  // namespace

void RegisterGuideClasses() {
  CObjectMakerMgr& registry = GetObjectMakerMgr();
  for (const GuideClass& c : kGuideClasses) {
    if (c.ownedElsewhere) continue;
    if (c.maker != nullptr)
      registry.RegisterMaker(c.name, c.maker);
    else
      RegisterPlaceholderClass(c.name);
  }
}
