// The engine's view and dialog classes that templates name, registered by the
// editor application before anything is built from a template.
#include "framework/controls/AnglePicker.h"
#include "framework/controls/BandRamp.h"
#include "framework/controls/DashedLine.h"
#include "framework/controls/EditSlider.h"
#include "framework/controls/EnginePictures.h"
#include "framework/controls/EngineTextControls.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/MiniCheckBox.h"
#include "framework/controls/PatternPreview.h"
#include "framework/controls/SizeCluster.h"
#include "framework/controls/TriangleSlider.h"
#include "framework/controls/UnitEditText.h"
#include "framework/controls/VolumePopup.h"
#include "framework/dialogs/PreferencesDialogs.h"
#include "framework/dialogs/TGDialog.h"
#include "framework/dialogs/UnitsDialog.h"
#include "framework/views/ClassRegistry.h"
#include "framework/views/PlaceholderView.h"
#include "appframe/AboutWindow.h"
#include "appframe/EditorApplication.h"

namespace {

template <class T>
TBaseObject* Make() {
  return new T;
}

struct EngineClass {
  const char* name;
  // The class's factory; none while the layer that owns the class (the
  // folder beside it) does not build it yet, and a stand-in view is
  // registered in its place.
  ObjectMaker maker;
};

// In registration order.
constexpr EngineClass kEngineClasses[] = {
    // The adjustment, filter and histogram dialogs and their views are
    // registered by operations/.
    {"TGradientOptions", nullptr},                    // tools
    {"TBrushListView", nullptr},                      // painting
    {"TBrushesPanel", nullptr},                       // painting
    {"TShapeEditor", nullptr},                        // painting
    {"TBrushPreview", nullptr},                       // painting
    {"TComputedOptionsDialog", nullptr},              // painting
    {"TSampledOptionsDialog", nullptr},               // painting
    {"TCaptionDialog", nullptr},                      // views
    {"TColorListView", nullptr},                      // views
    {"TSwatchesPanel", nullptr},                      // views
    {"TIndexedDialog", nullptr},                      // operations
    {"TCropOptions", nullptr},                        // tools
    {"TEPSDialog", nullptr},                          // formats
    {"TBlendingCluster", nullptr},                    // painting
    {"TFillSourceCluster", nullptr},                  // painting
    // TFloatPalette, TPalettePopout and TPaletteTitle are registered by the image views.
    // TNewImageDialog is registered by the image document engine.
    {"TNoEraseScroller", nullptr},                    // views
    {"TImageScroller", nullptr},                      // views
    // TInfoView, TInfoPanel and TInfoOptionsDialog are registered by the image views.
    // TLayersPanel is registered by the image views.
    {"TLineOptions", nullptr},                        // tools
    {"TBorderWidthUnit", nullptr},                    // formats
    {"TBleedWidthUnit", nullptr},                     // formats
    {"TPaintingOptions", nullptr},                    // tools
    {"TPencilOptions", nullptr},                      // tools
    {"TSmudgeOptions", nullptr},                      // tools
    {"TEraserOptions", nullptr},                      // tools
    // TPickerPanel is registered by imageviews/; TSliderBack, TPaletteRamp,
    // TGrayscaleRamp, TFBSelector, TFBSwapper, TFBReset, TPickerRamp and
    // TRampOptionsDialog by color/.
    // TCubeXSection, TCubeCore, TPickedColor and TCubeDialog are registered by color/.
    // TPICTFileDialog is registered by the file formats.
    {"TMorePrefsDialog", &Make<TMorePrefsDialog>},                    // framework
    {"TColumnWidUnit", &Make<TColumnWidUnit>},        // framework
    {"TColumnGutUnit", &Make<TColumnGutUnit>},        // framework
    {"TVolumePopup", &Make<TVolumePopup>},            // framework
    {"TCursorCluster", &Make<TCursorCluster>},                      // framework
    {"TPreferencesDialog", &Make<TPreferencesDialog>},                  // framework
    {"TPatternPreview", &Make<TPatternPreview>},      // framework
    // TCheckerOptionsDialog is registered by color/.
    {"TEmbeddedTEView", &Make<TEmbeddedTEView>},      // framework
    {"THotText", &Make<THotText>},                    // framework
    {"TBufferedText", &Make<TBufferedText>},          // framework
    {"TBufferedControl", &Make<TBufferedControl>},    // framework
    {"TDeepBufferedControl", &Make<TDeepBufferedControl>},// framework
    {"TSizeText", &Make<TSizeText>},                  // framework
    {"TFilenameText", &Make<TFilenameText>},          // framework
    {"TFixedPoint", &Make<TFixedPoint>},              // framework
    {"TSliderFixedPoint", &Make<TSliderFixedPoint>},  // framework
    {"TImageResUnit", &Make<TImageResUnit>},          // framework
    {"TPrinterResUnit", &Make<TPrinterResUnit>},      // framework
    {"TScreenFreqUnit", &Make<TScreenFreqUnit>},      // framework
    {"TImageSizeUnit", &Make<TImageSizeUnit>},        // framework
    {"TRadioCluster", &Make<TRadioCluster>},          // framework
    {"TAnglePicker", &Make<TAnglePicker>},            // framework
    {"TNonTrackingPicture", &Make<TNonTrackingPicture>}, // framework
    {"TAutoPicture", &Make<TAutoPicture>},            // framework
    {"TBinaryPicture", &Make<TBinaryPicture>},        // framework
    {"TBandRamp", &Make<TBandRamp>},                  // framework
    {"TBandRamp2", &Make<TBandRamp2>},                // framework
    // TColorPatch is registered by color/.
    {"TEditSlider", &Make<TEditSlider>},              // framework
    {"TEditSlider2", &Make<TEditSlider2>},            // framework
    {"TPictureButton", &Make<TPictureButton>},        // framework
    {"TMiniCheckBox", &Make<TMiniCheckBox>},          // framework
    {"TSizeCluster", &Make<TSizeCluster>},            // framework
    {"TPopupCluster", &Make<TPopupCluster>},          // framework
    {"TTGEditText", &Make<TTGEditText>},              // framework
    {"TDashedLine", &Make<TDashedLine>},              // framework
    {"TTGDialog", &Make<TTGDialog>},                  // framework
    // TBlendReadout, TFadeoutReadout and TStylusReadout are registered by tools/.
    // TLinkIndicator, TImageSizeDialog, TAutoResDialog, TPlacementIndicator
    // and TCanvasSizeDialog are registered by the image operations.
    {"TScratchPanel", nullptr},                       // views
    {"TScratchBackground", nullptr},                  // views
    {"TScratchView", nullptr},                        // views
    // THalftoneCluster, TBitmapScreen, TScreenDialogM and TScreenDialogC are
    // registered by the halftone screen dialogs.
    {"TMarqueeOptions", nullptr},                     // tools
    {"TLassoOptions", nullptr},                       // tools
    {"TWandOptions", nullptr},                        // tools
    // TNewSheetDialog, TBlendRangeCluster, TBandPopup, TDuplicateImageDialog
    // and TDuplicateLayerDialog are registered by the image document
    // engine and its views, TSheetOptionsDialog by the image
    // operations.
    {"TCommandsPanel", nullptr},                      // views
    {"TCommandsView", nullptr},                       // views
    {"TCommandsList", nullptr},                       // views
    {"TSliderSet", &Make<TSliderSet>},                // framework
    {"TSplineCurvePlot", nullptr},                    // operations
    // TTablePlot and TTableDialog are registered by the colour-table editor.
    {"TToolSlot", nullptr},                           // tools
    {"TMarqueeSlot", nullptr},                        // tools
    {"TLassoSlot", nullptr},                          // tools
    {"TWandSlot", nullptr},                           // tools
    {"TLayerMoveSlot", nullptr},                      // tools
    {"THandSlot", nullptr},                           // tools
    {"TZoomSlot", nullptr},                           // tools
    {"TEyedropperSlot", nullptr},                     // tools
    {"TCropSlot", nullptr},                           // tools
    {"TBucketSlot", nullptr},                         // tools
    {"TBlendSlot", nullptr},                          // tools
    {"TLineSlot", nullptr},                           // tools
    {"TEraserSlot", nullptr},                         // tools
    {"TPencilSlot", nullptr},                         // tools
    {"TPaintbrushSlot", nullptr},                     // tools
    {"TSmudgeSlot", nullptr},                         // tools
    {"TTypeSlot", nullptr},                           // tools
    {"TModeButton", nullptr},                         // tools
    {"TMaskModeCluster", nullptr},                    // tools
    {"TScreenModeCluster", nullptr},                  // tools
    {"TToolsPalette", nullptr},                       // tools
    {"TOptionsPanel", nullptr},                       // tools
    {"TToolOptions", nullptr},                        // tools
    {"TBlankOptions", nullptr},                       // tools
    {"THandToolOptions", nullptr},                    // tools
    {"TZoomToolOptions", nullptr},                    // tools
    {"TEyedropperOptions", nullptr},                  // tools
    {"TModeSliderOptions", nullptr},                  // tools
    {"TBucketOptions", nullptr},                      // tools
    {"TTypeDialog", nullptr},                         // tools
};

}  // namespace

void RegisterEngineClasses() {
  RegisterAboutClasses();
  CObjectMakerMgr& registry = GetObjectMakerMgr();
  for (const EngineClass& engineClass : kEngineClasses) {
    if (engineClass.maker != nullptr)
      registry.RegisterMaker(engineClass.name, engineClass.maker);
    else
      RegisterPlaceholderClass(engineClass.name);
  }
}
