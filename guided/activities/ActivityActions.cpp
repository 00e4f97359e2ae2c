/*
 * Carries out the single actions that make up an activity's guide commands. RunActivityAction
 * switches on a step's action and calls a helper, posts an image command or sends a menu command.
 * Posted commands run later from a queue, so code that depends on an earlier result waits for the
 * queue before it goes on. Layers are found again by their names, taken from the guide strings,
 * which lets separate actions work on the same layer. Actions that need an open photo do nothing
 * without one.
 */
#include "guided/activities/ActivityActions.h"

#include <algorithm>
#include <cstdio>

#include "color/ColorValue.h"
#include "color/PaintColors.h"
#include "framework/application/ResourceGetters.h"
#include "guided/GuideCommandNumbers.h"
#include "guided/ActivityPanelHandler.h"
#include "guided/DropShadowDialog.h"
#include "guided/GradientFeatherDialogs.h"
#include "imagedata/document/SheetOptions.h"
#include "guided/ClueCards.h"
#include "guided/GuideBehaviours.h"
#include "guided/GuideCompoundCommands.h"
#include "guided/GuideEngine.h"
#include "guided/GuideStrings.h"
#include "guided/GuidedBrushGrid.h"
#include "guided/GuidedSelectionModes.h"
#include "guided/PicturePlacing.h"
#include "guided/PostedCommands.h"
#include "guided/ToolHints.h"
#include "guided/collections/CollectionPalettes.h"
#include "guided/GuidedAlerts.h"
#include "imagedata/BlendRecord.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/commands/LayerStructureCommands.h"
#include "imagedata/commands/DeselectAndDelete.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "tools/TransformTools.h"
#include "operations/adjustments/ColorBalance.h"
#include "operations/adjustments/HueSaturation.h"
#include "operations/filters/NoiseFilters.h"
#include "tools/CropTool.h"
#include "operations/GeometryCommand.h"
#include "operations/ImageSizeDialog.h"
#include "tools/BrushTools.h"
#include "painting/FillCommand.h"
#include "appframe/Alerts.h"
#include "tools/HandZoomTools.h"
#include "tools/MoveTool.h"
#include "tools/SelectionTools.h"
#include "editing/Tool.h"
#include "editing/ToolServices.h"
#include "tools/WandTool.h"
#include "imageviews/ImageWindow.h"
#include "imageviews/RasterView.h"

namespace {

constexpr int16_t kTextLayerItem = 47;
constexpr int16_t kSignWordsItem = 88;
// The resize that brings a photo to the screen's resolution ("Reducing
// Resolution" on the Undo item).
constexpr int32_t kReducingResolutionCommand = 20007;
constexpr int16_t kAddNoiseItem = 22;
constexpr int16_t kResampledClueCard = 34;
constexpr int32_t kDeselect = 1016;
constexpr int32_t kFreeRotate = 2105;
constexpr int32_t kFreeResize = 2201;
constexpr int32_t kPerspective = 2203;
constexpr int32_t kNewDocument = 10;
constexpr int32_t kSelectionFill = 1042;
constexpr BlendMode kColourMode = 5;

TImageDocument* ViewDocument() {
  TRasterView* view = ActivityView();
  return view != nullptr ? view->Document() : nullptr;
}

// Answers the index of the first layer, counting up from 0, whose whole name matches, so of two
// layers with the same name the lower index wins. No document, no layers and no match all give -1.
int16_t LayerNamed(TImageDocument* document, const std::string& name) {
  const TLayeredImage* image = document != nullptr ? document->GetLayeredImage() : nullptr;
  if (image == nullptr || image->HasNoLayers()) return -1;
  for (int16_t i = 0; i < image->CountLayers(); ++i) {
    CountedString layer;
    image->GetLayerName(i, layer);
    if (layer.View() == name) return i;
  }
  return -1;
}

// A new layer of that name above the current one.
void AddNamedLayer(TRasterView* view, std::string name) {
  SheetOptions options;
  ResetLayerOptions(options);
  if (name.size() > 31) name.resize(31);
  options.SetName(CountedString(name));
  const TLayeredImage* image = view->Document()->GetLayeredImage();
  // The new layer goes one index above the current one: with layer 2 current it is inserted at 3.
  // An image without layers takes it at 1.
  const int16_t insert = int16_t(image == nullptr || image->HasNoLayers() ? 1 : image->GetCurrentLayerIndex() + 1);
  PostImageCommand(NewAddLayerCommand(view, &options, 0, insert, false, false));
  // Waiting here lets the caller look the new layer up by name straight away, as GuideLayerNamed
  // does when it is asked to select it.
  WaitForPostedCommands(view);
}

// A painting tool with its hint window titled by the guide string.
void PaintingToolAction(TTool* tool, int16_t hint) {
  if (ActivityView() == nullptr) return;
  TGuideLayerBehavior::CloseHintPanel();
  // The answer is ignored on purpose of order, not success: when the application is too busy for a
  // hint window, the tool is still selected below.
  OpenToolHint(hint);
  if (tool != nullptr) SelectTool(tool);
}

}  // namespace

void MarqueeAction() {
  if (ActivityView() == nullptr) return;
  // Without a marquee tool only its reset and selection are skipped; the deselect command is still
  // sent.
  if (TMarqueeTool* marquee = GetMarqueeTool()) {
    marquee->Reset(false);
    SelectTool(marquee);
  }
  DispatchWithView(kDeselect);
}

void MoveToolAction() {
  if (ActivityView() != nullptr) SelectTool(GetLayerMoveTool());
}

namespace {

// The midtones of a colour balance follow the foreground colour.
void ColourBalanceFromForeground() {
  TRasterView* view = ActivityView();
  if (view == nullptr) return;
  const auto rgb = GetPaintColor(true).GetRGB8();
  auto* command = new TColorBalanceCommand;
  command->Initialize(view, true, nullptr);
  command->SetSettings(MidtonesFromColour(rgb.r, rgb.g, rgb.b), true);
  PostImageCommand(command);
}

// The two photo-opening commands count as a step only while tab 3 is in front. Any other command
// counts whichever tab is in front.
void NoteStepAtTab3(TActivityPanelHandler& handler, int32_t command) {
  if ((command != kOpenPhotoGuideCommand && command != kSamplePhotoGuideCommand) || handler.FrontTab() == 3)
    handler.NoteStepDone();
}

}  // namespace

// Scales each channel from 0..255 to 0..99, rounding down: 255 gives 25500 / 256 = 99, 128 gives
// 50 and 0 stays 0. Only ranges[1], the midtones, is filled; the other ranges keep their initial
// values.
ColorBalanceValues MidtonesFromColour(uint8_t red, uint8_t green, uint8_t blue) {
  ColorBalanceValues values;
  values.ranges[1][0] = int16_t(red * 100 / 256);
  values.ranges[1][1] = int16_t(green * 100 / 256);
  values.ranges[1][2] = int16_t(blue * 100 / 256);
  return values;
}

TRasterView* ActivityView() { return GuideView(); }

void DispatchWithView(int32_t command) {
  if (ActivityView() != nullptr) SendMenuCommand(command);
}

void WaitWithView() {
  if (TRasterView* view = ActivityView()) WaitForPostedCommands(view);
}

bool HasGuideLayerNamed(int16_t item) { return LayerNamed(ViewDocument(), GetGuideString(item)) >= 0; }

void SelectGuideLayerNamed(int16_t item) {
  if (TImageDocument* document = ViewDocument()) SelectLayerNamed(document, CountedString(GetGuideString(item)));
}

// Makes sure the layer exists, so a second call with the same item adds nothing. When a new layer
// is needed but cannot be added, the alert is shown and the current selection of layers stays as
// it was, even if select is true.
void GuideLayerNamed(int16_t item, bool select) {
  TRasterView* view = ActivityView();
  if (view == nullptr) return;
  if (!HasGuideLayerNamed(item)) {
    if (!CanAddLayer(view, false)) {
      ShowAlert(kTooManyLayersAlert);
      return;
    }
    AddNamedLayer(view, GetGuideString(item));
  }
  if (select) SelectGuideLayerNamed(item);
}

void TextAtPoint(TRasterView* view, LongPoint point) {
  if (view == nullptr || view->Document() == nullptr) return;
  // Room for another layer matters only when the text layer is not there yet; an existing one is
  // accepted even in a document that can take no more layers.
  if (!HasGuideLayerNamed(kTextLayerItem) && !CanAddLayer(view, false)) {
    ShowAlert(kNoRoomForTextAlert);
    return;
  }
  PostImageCommand(NewDeselectCommandNumbered(view->Document(), false, kDeselect));
  // The deselect is only posted above, so it has to be waited for, or the text could be placed
  // while the old selection is still there.
  WaitForPostedCommands(view);
  // The placing function may not be set. Then no text is placed, but the clue card and the move
  // tool still follow.
  if (const auto& place = GetToolServices().placeTypeAtPoint) place(view, point, {0, 0, 0, 255});
  ShowClueCardLater(kTextClueCard);
  SelectTool(GetLayerMoveTool());
}

void TextAtView() {
  TRasterView* view = ActivityView();
  if (view == nullptr) return;
  const LongRect visible = view->GetVisibleRect();
  // The point is given vertical first. With the visible area starting at top 200 and left 100, the
  // text goes to 280 down and 140 across, so it lands in view however far the photo is scrolled.
  TextAtPoint(view, {visible.top + 80, visible.left + 40});
}

void FreeRotateAction() {
  TRasterView* view = ActivityView();
  if (view == nullptr) return;
  SelectTool(GetLayerMoveTool());
  // Image commands still in the queue finish before the rotation starts, so that it begins on the
  // photo as they leave it. FreeResizeAction keeps the same order.
  WaitForPostedCommands(view);
  SendMenuCommand(kFreeRotate);
  ShowClueCard(kFreeRotateClueCard);
}

void FreeResizeAction() {
  TRasterView* view = ActivityView();
  if (view == nullptr) return;
  SelectTool(GetLayerMoveTool());
  WaitForPostedCommands(view);
  SendMenuCommand(kFreeResize);
  ShowClueCard(kFreeResizeClueCard);
}

// The list string holds left, top, right, bottom, while LongRect is filled top, left, bottom,
// right: "10 20 110 220" becomes {20, 10, 220, 110}. A missing string, or one that does not start
// with four numbers, gives the default rectangle.
LongRect ReadListRectangle(int16_t list, int16_t item) {
  std::string text;
  LoadListString(text, uint16_t(list), uint16_t(item));
  int left = 0, top = 0, right = 0, bottom = 0;
  if (text.empty() || std::sscanf(text.c_str(), "%d %d %d %d", &left, &top, &right, &bottom) != 4) return {};
  return {top, left, bottom, right};
}

bool RunActivityAction(TActivityPanelHandler& handler, CatalogueActivityState& state, int32_t command,
                       const ActionStep& step) {
  // Looked up once for the whole step and null when no photo is open. Cases that need a view test
  // it themselves and still answer true, so true means the action was dealt with, not that
  // something changed.
  TRasterView* view = ActivityView();
  switch (step.action) {
    // Naming the base class makes this a direct call. A virtual call would go to the handler's own
    // override, which could lead back to this switch.
    case Action::kCommon: return handler.TActivityPanelHandler::DoGuideCommand(command);
    case Action::kNoteStepDone: handler.NoteStepDone(); return true;
    case Action::kOpenAtStep3: NoteStepAtTab3(handler, command); return true;
    case Action::kBrush: PaintingToolAction(GetPaintbrushTool(), kBrushHint); return true;
    case Action::kSmudge: PaintingToolAction(GetSmudgeTool(), kSmudgeHint); return true;
    case Action::kEraser: PaintingToolAction(GetEraserTool(), kEraserHint); return true;
    case Action::kMarquee: MarqueeAction(); return true;
    case Action::kFreeRotate: FreeRotateAction(); return true;
    case Action::kFreeResize: FreeResizeAction(); return true;
    case Action::kMoveTool: MoveToolAction(); return true;
    case Action::kCropTool:
      if (view != nullptr) SelectTool(GetCropTool());
      return true;
    case Action::kDispatch: DispatchWithView(step.argument); return true;
    case Action::kWait: WaitWithView(); return true;
    case Action::kClueCard: ShowClueCard(int16_t(step.argument)); return true;
    case Action::kClueCardLater: ShowClueCardLater(int16_t(step.argument)); return true;
    case Action::kCloseHintPanel: TGuideLayerBehavior::CloseHintPanel(); return true;
    case Action::kDefaultTool: MakeDefaultToolCurrent(); return true;
    case Action::kHueSaturation:
      if (view != nullptr) PostHueSaturationCommand(view);
      return true;
    case Action::kFilterItem:
      if (view != nullptr) RunFilterByListItem(int16_t(step.argument));
      return true;
    case Action::kFilterString:
      if (view != nullptr) RunFilterByGuideString(int16_t(step.argument));
      return true;
    case Action::kGuideLayer: GuideLayerNamed(int16_t(step.argument), false); return true;
    case Action::kSelectGuideLayer:
      if (view != nullptr) SelectGuideLayerNamed(int16_t(step.argument));
      return true;
    case Action::kTextAtView: TextAtView(); return true;
    case Action::kPerspective:
      // Nothing is sent while the perspective tool is already the selected one, so repeating the
      // action does not start it again.
      if (view != nullptr && SelectedTool() != GetPerspectiveTool()) SendMenuCommand(kPerspective);
      return true;
    case Action::kFirstGuideBrush: SelectFirstGuideBrush(); return true;
    case Action::kToolModeNone:
      // Other kinds of tool fail the cast and are left alone.
      if (auto* tool = dynamic_cast<TPaintModeTool*>(SelectedTool())) tool->SetMode(kBlendNormal);
      return true;
    case Action::kPaintbrush:
      if (TTool* brush = GetPaintbrushTool()) SelectTool(brush);
      return true;
    case Action::kZoomTool:
      if (view != nullptr)
        if (TZoomTool* zoom = GetZoomTool()) {
          zoom->SetResizeOption(1);
          SelectTool(zoom);
        }
      return true;
    case Action::kMagicWand:
      if (view != nullptr) {
        SetGuidedSelectionMode(7, 1);
        // The tolerance is set to 25 each time, whatever the wand had before.
        if (TWandTool* wand = GetWandTool()) wand->SetTolerance(25);
      }
      return true;
    case Action::kRedEyeFill:
      if (view != nullptr)
        PostImageCommand(NewFillCommandNoMask(kSelectionFill, view, BlendState{kColourMode, 0, 0, 255}, 1));
      return true;
    case Action::kAddNoiseMonochrome: {
      std::string name;
      // The text itself is not used; it only shows whether the list has this filter. Without it,
      // neither the monochrome setting nor the image is touched.
      LoadListString(name, 4000, kAddNoiseItem);
      if (view != nullptr && !name.empty()) {
        SetAddNoiseMonochrome(true);
        RunFilterByListItem(kAddNoiseItem);
      }
      return true;
    }
    case Action::kColourBalanceFromForeground: ColourBalanceFromForeground(); return true;
    case Action::kDeleteBackground:
      if (view != nullptr) {
        TGuideLayerBehavior::CloseHintPanel();
        TSelectAllCompound* built = nullptr;
        if (EnsureSelection(false, built)) PostImageCommand(NewDeleteBackgroundCommand(view));
      }
      return true;
    case Action::kSetResizeFlag: GuidedResizeFlag() = true; return true;
    case Action::kSetHoldFlag: state.holdPhotoUsed = true; return true;
    // The hold-photo button is the main palette's own: the guided shell
    // answers it.
    case Action::kHoldButton: return false;
    case Action::kRaiseTopLayer: {
      TImageDocument* document = ViewDocument();
      const TLayeredImage* image = document != nullptr ? document->GetLayeredImage() : nullptr;
      // Indexes run from 0 at the bottom, so with four layers the command gets 2 and 3. At least
      // two layers are needed, or the first index would be negative. A document here also means
      // that view is not null, as both come from the same lookup.
      if (image != nullptr && !image->HasNoLayers() && image->CountLayers() > 1)
        PostImageCommand(NewLayerOrderCommand(view, int16_t(image->CountLayers() - 2),
                                              int16_t(image->CountLayers() - 1)));
      return true;
    }
    case Action::kBackgroundPaletteUnlessStep3:
      // On tab 3 the base handler does all the work and its answer is passed on. On other tabs the
      // step is noted here and the palette is opened.
      if (handler.FrontTab() == 3) return handler.TActivityPanelHandler::DoGuideCommand(command);
      handler.NoteStepDone();
      RunBackgroundPalette(false);
      return true;
    case Action::kPlaceBackground: {
      if (view == nullptr) return true;
      GuideLayerNamed(int16_t(step.argument), false);
      // The layer may only just have been posted, so it must be in the document before the photo
      // is placed.
      WaitWithView();
      FileSpec file;
      // An answer of 0 means that no picture is chosen. The palette stays open after the alert, so
      // the person can choose one and try again.
      if (SelectedFile(FrontBackgroundPanel(), file) == 0) {
        ShowAlert(kNothingChosenAlert);
        return true;
      }
      PlacePhotoFile(file, nullptr, false);
      CloseBackgroundPalette();
      return true;
    }
    case Action::kDeleteSelection:
      if (view != nullptr && GuideHasSelection()) SendMenuCommand(106);
      return true;
    case Action::kTypeText:
      if (view == nullptr || view->Document() == nullptr) return true;
      // TextAtPoint makes the same test, but by then the paint colour and the type settings would
      // have changed. Testing here leaves both as they were when there is no room.
      if (!HasGuideLayerNamed(kTextLayerItem) && !CanAddLayer(view, false)) {
        ShowAlert(kNoRoomForTextAlert);
        return true;
      }
      SetPaintColorFromPicker(TColorValue::RGB8(255, 0, 0), false, true);
      // The words and settings go in before TextAtView, because that call places the text.
      ApplySignWords(state.typeSettings);
      TextAtView();
      return true;
    case Action::kTypeDropShadow:
      if (view != nullptr) {
        DispatchWithView(kDeselect);
        // The deselect must be done before the preparation command is posted and the dialog opens,
        // so that both meet a document without the old selection.
        WaitWithView();
        PostPreparationCommand(view);
        RunDropShadowDialog(true);
      }
      return true;
    case Action::kTypeGradient:
      if (view == nullptr) return true;
      // On the finishing tab the gradient fills the bottom layer in a circle
      // from the middle; on the words' tabs it fills the words, red to blue
      // from the top.
      if (handler.FrontTab() == 8) {
        // Layer 0 is the bottom one. An image without layers has nothing to choose, so the fill
        // goes ahead without this step.
        if (TImageDocument* document = view->Document())
          if (document->GetLayeredImage() != nullptr && !document->GetLayeredImage()->HasNoLayers())
            PostSelectLayerCommand(view, 0, false);
        SendMenuCommand(1017);
        RunGradientFillDialog(kGradientCircleFromCentre);
      } else {
        DispatchWithView(kDeselect);
        WaitWithView();
        PostPreparationCommand(view);
        // The preparation is waited for as well, so the gradient dialog opens on its result.
        WaitWithView();
        RunGradientFillDialog(kGradientTopToBottom);
      }
      return true;
    case Action::kNewPhotoUnlessOpen:
      if (view != nullptr)
        ShowAlert(kCloseDocumentFirstAlert);
      else
        SendMenuCommand(kNewDocument);
      return true;
    case Action::kResampleForScreen:
      if (view != nullptr && view->Document() != nullptr) {
        state.transformCommand = kReducingResolutionCommand;
        ResampleForScreen(view);
        // The resize is only posted, so zooming before it has run would still work with the old
        // pixel size.
        WaitForPostedCommands(view);
        ZoomIn(view);
        ShowClueCard(kResampledClueCard);
      }
      return true;
    case Action::kShowRulers:
    case Action::kHideRulers:
      if (view != nullptr)
        if (TImageWindow* window = dynamic_cast<TImageWindow*>(view->GetWindow()))
          window->ShowRulers(step.action == Action::kShowRulers);
      return true;
  }
  // An action without a case above is reported as not handled.
  return false;
}

// Works on a copy, so the caller's settings keep their own text. Everything but the words is
// applied as given.
void ApplySignWords(const TypeSettingsRecord& settings) {
  TypeSettingsRecord record = settings;
  record.text = GetGuideString(kSignWordsItem);
  record.hasText = true;
  GetTypeSettings().Apply(record);
}

// One flag for the whole program, false at the start. It is handed out by reference, so a caller
// can both read and change it.
bool& GuidedResizeFlag() {
  static bool flag = false;
  return flag;
}

// Changes the pixel count so that the photo keeps its real size at the new resolution: 3000 pixels
// at 300 become 3000 * 72 / 300 = 720. The resize is posted, so a caller that needs the result has
// to wait for it.
void ResampleForScreen(TRasterView* view) {
  TImageDocument* document = view != nullptr ? view->Document() : nullptr;
  if (document == nullptr) return;
  // Fixed point, with the whole number in the upper 16 bits. The document's resolution is compared
  // with it and divided into it below, so both must be in this form.
  constexpr int32_t kScreenResolution = 72 << 16;
  const int64_t resolution = document->Resolution();
  const LongRect bounds = document->BoundsRef();
  // A resolution of zero would divide by zero below, and a photo already at 72 needs no resize.
  if (resolution <= 0 || resolution == kScreenResolution) return;
  // The product needs 64 bits: 3000 pixels times 72 << 16 is about 14 billion, far beyond a 32-bit
  // integer.
  const int64_t width = int64_t(bounds.right - bounds.left) * kScreenResolution / resolution;
  const int64_t height = int64_t(bounds.bottom - bounds.top) * kScreenResolution / resolution;
  ImageSizeRequest request;
  // Division can round a very small photo down to 0, so at least 1 pixel is kept. The upper limit
  // of 30000 also keeps the value within int16_t, which ends at 32767.
  request.width = int16_t(std::clamp<int64_t>(width, 1, 30000));
  request.height = int16_t(std::clamp<int64_t>(height, 1, 30000));
  request.resolution = kScreenResolution;
  request.resolutionUnit = document->ResolutionUnit();
  DoResizeImage(view, request);
}
