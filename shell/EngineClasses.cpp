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
#include "shell/AboutWindow.h"
#include "shell/EditorApplication.h"

namespace {

// Makes one factory function per class. The registry works with names at run time, so the table
// needs a plain function address for each class, and each instantiation, such as Make<TSliderSet>,
// has the same signature and fits ObjectMaker. T must derive from TBaseObject and have a
// constructor that takes no arguments, or its table row does not compile.
template <class T>
TBaseObject* Make() {
  // The new object is default-constructed: nothing from the template being built is passed in, so
  // such data has to be applied afterwards. No pointer is kept here, which leaves the object to
  // whoever called the factory.
  return new T;
}

// One table row, tying the name a template uses to the way of building the class. Rows hold just a
// literal and a function address, so the table is a compile-time constant and is ready before any
// start-up code runs. A class gets its real factory by replacing nullptr with &Make<Class>, with
// its header included above. If another subsystem registers the class itself, the row is dropped
// here instead, as the remarks between the rows record.
struct EngineClass {
  // The text is the lookup key, so it must match the spelling in the templates exactly. The
  // compiler does not compare it with the class given to Make: a row pairing "TBandRamp" with
  // &Make<TBandRamp2> would build and quietly register the wrong class. The names are string
  // literals, so they stay valid for the whole run.
  const char* name;
  // The class's factory; none while the subsystem that owns the class (the
  // number beside it) is not part of the program, and a stand-in view is
  // registered in its place.
  ObjectMaker maker;
};

// In registration order.
constexpr EngineClass kEngineClasses[] = {
    {"TBlackPointSlot", nullptr},                     // 9
    {"TGrayPointSlot", nullptr},                      // 9
    {"TWhitePointSlot", nullptr},                     // 9
    // The adjustment, filter and histogram dialogs and their views (9) are
    // registered by the image operations.
    {"TGradientOptions", nullptr},                    // 8
    {"TBrushListView", nullptr},                      // 8
    {"TBrushesPanel", nullptr},                       // 8
    {"TShapeEditor", nullptr},                        // 8
    {"TBrushPreview", nullptr},                       // 8
    {"TComputedOptionsDialog", nullptr},              // 8
    {"TSampledOptionsDialog", nullptr},               // 8
    {"TCaptionDialog", nullptr},                      // 6
    {"TColorListView", nullptr},                      // 6
    {"TSwatchesPanel", nullptr},                      // 6
    {"TIndexedDialog", nullptr},                      // 10
    {"TCropOptions", nullptr},                        // 7
    {"TEPSDialog", nullptr},                          // 11
    {"TBlendingCluster", nullptr},                    // 8
    {"TFillSourceCluster", nullptr},                  // 8
    // TFloatPalette, TPalettePopout and TPaletteTitle (6) are registered by the image views.
    // TNewImageDialog (5) is registered by the image document engine.
    {"TNoEraseScroller", nullptr},                    // 6
    {"TImageScroller", nullptr},                      // 6
    // TInfoView, TInfoPanel and TInfoOptionsDialog (6) are registered by the image views.
    // TLayersPanel (6) is registered by the image views.
    {"TLineOptions", nullptr},                        // 7
    {"TZoomFactorDialog", nullptr},                   // 7
    {"TBorderWidthUnit", nullptr},                    // 11
    {"TBleedWidthUnit", nullptr},                     // 11
    {"TPaintingOptions", nullptr},                    // 8
    {"TPencilOptions", nullptr},                      // 8
    {"TSmudgeOptions", nullptr},                      // 8
    {"TEraserOptions", nullptr},                      // 8
    {"TPickerPanel", nullptr},                        // 10
    {"TSliderBack", nullptr},                         // 10
    {"TPaletteRamp", nullptr},                        // 10
    {"TGrayscaleRamp", nullptr},                      // 10
    {"TFBSelector", nullptr},                         // 10
    {"TFBSwapper", nullptr},                          // 10
    {"TFBReset", nullptr},                            // 10
    {"TPickerRamp", nullptr},                         // 10
    {"TRampOptionsDialog", nullptr},                  // 10
    // TCubeXSection, TCubeCore, TPickedColor and TCubeDialog (10) are registered by the colour subsystem.
    {"TPICTFileDialog", nullptr},                     // 11
    {"TMorePrefsDialog", &Make<TMorePrefsDialog>},                    // 2
    {"TColumnWidUnit", &Make<TColumnWidUnit>},        // 2
    {"TColumnGutUnit", &Make<TColumnGutUnit>},        // 2
    {"TVolumePopup", &Make<TVolumePopup>},            // 2
    {"TCursorCluster", &Make<TCursorCluster>},                      // 2
    {"TPreferencesDialog", &Make<TPreferencesDialog>},                  // 2
    {"TPatternPreview", &Make<TPatternPreview>},      // 2
    // TCheckerOptionsDialog (2) is registered by the colour subsystem.
    {"TEmbeddedTEView", &Make<TEmbeddedTEView>},      // 2
    {"THotText", &Make<THotText>},                    // 2
    {"TBufferedText", &Make<TBufferedText>},          // 2
    {"TBufferedControl", &Make<TBufferedControl>},    // 2
    {"TDeepBufferedControl", &Make<TDeepBufferedControl>},// 2
    {"TSizeText", &Make<TSizeText>},                  // 2
    {"TFilenameText", &Make<TFilenameText>},          // 2
    {"TFixedPoint", &Make<TFixedPoint>},              // 2
    {"TSliderFixedPoint", &Make<TSliderFixedPoint>},  // 2
    {"TImageResUnit", &Make<TImageResUnit>},          // 2
    {"TPrinterResUnit", &Make<TPrinterResUnit>},      // 2
    {"TScreenFreqUnit", &Make<TScreenFreqUnit>},      // 2
    {"TImageSizeUnit", &Make<TImageSizeUnit>},        // 2
    {"TRadioCluster", &Make<TRadioCluster>},          // 2
    {"TAnglePicker", &Make<TAnglePicker>},            // 2
    {"TNonTrackingPicture", &Make<TNonTrackingPicture>}, // 2
    {"TAutoPicture", &Make<TAutoPicture>},            // 2
    {"TBinaryPicture", &Make<TBinaryPicture>},        // 2
    {"TBandRamp", &Make<TBandRamp>},                  // 2
    {"TBandRamp2", &Make<TBandRamp2>},                // 2
    // TColorPatch (2) is registered by the colour subsystem.
    {"TEditSlider", &Make<TEditSlider>},              // 2
    {"TEditSlider2", &Make<TEditSlider2>},            // 2
    {"TPictureButton", &Make<TPictureButton>},        // 2
    {"TMiniCheckBox", &Make<TMiniCheckBox>},          // 2
    {"TSizeCluster", &Make<TSizeCluster>},            // 2
    {"TPopupCluster", &Make<TPopupCluster>},          // 2
    {"TTGEditText", &Make<TTGEditText>},              // 2
    {"TDashedLine", &Make<TDashedLine>},              // 2
    {"TTGDialog", &Make<TTGDialog>},                  // 2
    // TBlendReadout, TFadeoutReadout and TStylusReadout (2) are registered by the tools subsystem.
    // TLinkIndicator, TImageSizeDialog, TAutoResDialog, TPlacementIndicator
    // and TCanvasSizeDialog (9) are registered by the image operations.
    {"TScratchPanel", nullptr},                       // 6
    {"TScratchBackground", nullptr},                  // 6
    {"TScratchView", nullptr},                        // 6
    {"THalftoneCluster", nullptr},                    // 10
    {"TBitmapScreen", nullptr},                       // 10
    {"TScreenDialogM", nullptr},                      // 10
    {"TScreenDialogC", nullptr},                      // 10
    {"TMarqueeOptions", nullptr},                     // 7
    {"TLassoOptions", nullptr},                       // 7
    {"TWandOptions", nullptr},                        // 7
    // TNewSheetDialog, TBlendRangeCluster, TBandPopup, TDuplicateImageDialog
    // and TDuplicateLayerDialog (5) are registered by the image document
    // engine and its views, TSheetOptionsDialog (5) by the image
    // operations.
    {"TCommandsPanel", nullptr},                      // 6
    {"TCommandsView", nullptr},                       // 6
    {"TCommandsList", nullptr},                       // 6
    {"TSliderSet", &Make<TSliderSet>},                // 2
    {"TSplineCurvePlot", nullptr},                    // 9
    {"TTablePlot", nullptr},                          // 9
    {"TTableDialog", nullptr},                        // 9
    {"TToolSlot", nullptr},                           // 7
    {"TMarqueeSlot", nullptr},                        // 7
    {"TLassoSlot", nullptr},                          // 7
    {"TWandSlot", nullptr},                           // 7
    {"TLayerMoveSlot", nullptr},                      // 7
    {"THandSlot", nullptr},                           // 7
    {"TZoomSlot", nullptr},                           // 7
    {"TEyedropperSlot", nullptr},                     // 7
    {"TCropSlot", nullptr},                           // 7
    {"TBucketSlot", nullptr},                         // 7
    {"TBlendSlot", nullptr},                          // 7
    {"TLineSlot", nullptr},                           // 7
    {"TEraserSlot", nullptr},                         // 7
    {"TPencilSlot", nullptr},                         // 7
    {"TPaintbrushSlot", nullptr},                     // 7
    {"TSmudgeSlot", nullptr},                         // 7
    {"TTypeSlot", nullptr},                           // 7
    {"TModeButton", nullptr},                         // 7
    {"TMaskModeCluster", nullptr},                    // 7
    {"TScreenModeCluster", nullptr},                  // 7
    {"TToolsPalette", nullptr},                       // 7
    {"TOptionsPanel", nullptr},                       // 7
    {"TToolOptions", nullptr},                        // 7
    {"TBlankOptions", nullptr},                       // 7
    {"THandToolOptions", nullptr},                    // 7
    {"TZoomToolOptions", nullptr},                    // 7
    {"TEyedropperOptions", nullptr},                  // 7
    {"TModeSliderOptions", nullptr},                  // 7
    {"TBucketOptions", nullptr},                      // 7
    {"TTypeDialog", nullptr},                         // 7
};

}  // namespace

void RegisterEngineClasses() {
  // The About window's classes are registered by their own unit and come ahead of the table, so
  // they have no rows in it. Moving this call changes the registration order.
  RegisterAboutClasses();
  // Held by reference, because the makers have to reach the shared registry; a copy would lose
  // them when this function returns.
  CObjectMakerMgr& registry = GetObjectMakerMgr();
  // Table order is registration order, so moving a row moves its registration.
  for (const EngineClass& engineClass : kEngineClasses) {
    if (engineClass.maker != nullptr)
      registry.RegisterMaker(engineClass.name, engineClass.maker);
    else
      RegisterPlaceholderClass(engineClass.name);
  }
}
