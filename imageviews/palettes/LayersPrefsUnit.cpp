/*
 * Stores the Layers panel's placement and the thumbnail size, and turns a view's state into the
 * layer menu and its commands. ReadBlock and WriteBlock share one layout, the panel state followed
 * by the thumbnail size as a short, so a change to one needs the same change in the other.
 * SetupLayerMenu and DoLayerMenuCommand both work from a ViewMenuState: the first picks texts and
 * enabled items, the second posts the matching command. InstallLayersPalette brings the unit into
 * being and connects the digit keys for the opacity.
 */
#include "imageviews/palettes/LayersPrefsUnit.h"

#include "framework/application/Application.h"
#include "framework/prefs/PreferencesFile.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/commands/LayerOptionsCommand.h"
#include "imagedata/commands/LayerStructureCommands.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "appframe/CommandEntry.h"
#include "appframe/EditorApplication.h"
#include "appframe/MenuManager.h"
#include "imageviews/RasterView.h"
#include "imageviews/ViewMenuState.h"
#include "imageviews/palettes/LayerThumbnails.h"
#include "imageviews/palettes/LayersPanel.h"
#include "toolbox/Failure.h"
#include "imageviews/palettes/ThumbnailSize.h"

namespace {

constexpr uint16_t kMenuTextList = 1004;
constexpr uint16_t kAddLayerMaskText = 28;
constexpr uint16_t kRemoveLayerMaskText = 29;
constexpr uint16_t kNewLayerText = 34;
constexpr uint16_t kLayerViaCopyText = 35;
constexpr uint16_t kDeleteLayerText = 36;
constexpr uint16_t kDeleteFloatText = 37;
constexpr int16_t kDefaultThumbnailSize = 1;
constexpr int16_t kLargestThumbnailSize = 3;

// The service slot may be unset; the sync is then skipped.
void SyncGuidedLayersPalette() {
  if (GetImageViewServices().syncLayersPalette) GetImageViewServices().syncLayersPalette();
}

}  // namespace

LayersPrefsUnit::LayersPrefsUnit() : TLinkedPrefsUnit(FourCC("layr"), kVersion, "layr") {}

// A null reader means there is no block to read: the panel is left alone and the thumbnail size
// goes back to 1. The sync runs again at the end, after the size has been set.
void LayersPrefsUnit::ReadBlock(TStreamReader* reader) {
  SyncGuidedLayersPalette();
  if (reader != nullptr) {
    if (TLayersPanel* panel = GetLayersPanel()) {
      panel->ReadState(reader);
    } else {
      // Without the panel only the state of one in no palette can be passed over.
      if (reader->ReadByte() != 0) RaiseFailure(kDamagedSettingsError, 0);
      // The zero byte and these six shorts are the whole record that WriteBlock writes without a
      // panel. They have to be consumed so that the next short read is the thumbnail size.
      for (int i = 0; i < 6; ++i) reader->ReadShort();
    }
  }
  SetLayerThumbnailSize(reader != nullptr ? reader->ReadShortClamped(0, kLargestThumbnailSize)
                                          : kDefaultThumbnailSize);
  SyncGuidedLayersPalette();
}

void LayersPrefsUnit::WriteBlock(TStreamWriter& writer) {
  if (TLayersPanel* panel = GetLayersPanel()) {
    panel->WriteState(&writer);
  } else {
    // The panel went with the end of the run: the state of one in no palette.
    writer.WriteByte(0);
    // Byte and short count must match the branch without a panel in ReadBlock, or the thumbnail
    // size would be read from the wrong place.
    for (int i = 0; i < 6; ++i) writer.WriteShort(0);
  }
  writer.WriteShort(LayerThumbnailSize());
}

void LayersPrefsUnit::Init() {
  // A panel that already exists is kept, so a second one is not built over it.
  if (GetLayersPanel() == nullptr) MakeLayersPanel();
  StartLayerThumbnailUpdater();
}

void LayersPrefsUnit::Terminate() {
  // The unit owns the panel; its palette goes with the palette module.
  if (TLayersPanel* panel = GetLayersPanel()) panel->Free();
}

void LayersPrefsUnit::SetupMenus(PrefsViewContext& context) {
  // While the application is modal the items keep the state they had.
  if (gApplication != nullptr && gApplication->IsModal()) return;
  if (const ViewMenuState* state = AsViewMenuState(context)) SetupLayerMenu(*state);
}

bool LayersPrefsUnit::DoMenuCommand(int32_t command, PrefsViewContext& context) {
  const ViewMenuState* state = AsViewMenuState(context);
  // A context that is no view menu state gives false, which leaves the command untaken. The Alt
  // state is asked for only once there is a state to act on.
  return state != nullptr && DoLayerMenuCommand(command, *state, AltDownAtCommand());
}

void LayersPrefsUnit::SetupLayerMenu(const ViewMenuState& state) {
  const bool canAdd = CanAddLayer(state.rasterView, false);
  const bool floating = state.floatMatches;
  const bool layers = !state.noLayerList;
  const bool layersNoFloat = layers && !floating;

  SetCommandEnabled(kNewLayerMenuCommand, canAdd);
  // With a float and the composite targeted, the command makes a layer from the float, hence the
  // other text. DoLayerMenuCommand tests the same two flags to choose what it posts.
  SetCommandTextFromList(kNewLayerMenuCommand, kMenuTextList,
                         canAdd && floating && state.targetsComposite ? kLayerViaCopyText : kNewLayerText);

  // With a layer list a float blocks duplicating; without one the item depends on whether a layer
  // could be added.
  SetCommandEnabled(kDuplicateLayerMenuCommand, layers ? !floating : canAdd);

  // With a layer count of 1 the item is enabled only for a float, which its text then names.
  SetCommandEnabled(kDeleteLayerMenuCommand, floating || (layers && state.layerCount > 1));
  SetCommandTextFromList(kDeleteLayerMenuCommand, kMenuTextList, floating ? kDeleteFloatText : kDeleteLayerText);

  const bool notPlain = layersNoFloat && !state.currentLayerPlain;
  SetCommandEnabled(kLayerOptionsMenuCommand, notPlain);
  SetCommandEnabled(kLayerMaskMenuCommand, notPlain);
  SetCommandTextFromList(kLayerMaskMenuCommand, kMenuTextList,
                         state.hasLayerMask ? kRemoveLayerMaskText : kAddLayerMaskText);

  SetCommandEnabled(kMergeLayersMenuCommand, layersNoFloat && state.targetsLayerChannels &&
                                                  state.targetsEditable && state.visibleLayers >= 2);
  SetCommandEnabled(kFlattenImageMenuCommand, layersNoFloat);
}

// Answers whether the command is a layer command, not whether anything was done: deleting with one
// layer and no float posts nothing and still gives true. Alt turns off the ask flag of the
// new-layer commands, but merging receives it as it is.
bool LayersPrefsUnit::DoLayerMenuCommand(int32_t command, const ViewMenuState& state, bool alt) {
  TRasterView* view = state.rasterView;
  const bool ask = !alt;
  switch (command) {
    case kNewLayerMenuCommand:
      if (state.targetsComposite && state.floatMatches)
        PostLayerFromFloatCommand(view, ask);
      else
        PostNewLayerAboveCurrent(view, ask);
      return true;
    case kDeleteLayerMenuCommand:
      // The float goes first, as in the item's text. The layer count is tested again, so the last
      // layer stays even if the command arrives while its item is disabled.
      if (state.floatMatches)
        DoDelete(view);
      else if (!state.noLayerList && state.layerCount > 1)
        PostDeleteLayerCommand(view, state.currentLayer);
      return true;
    case kLayerOptionsMenuCommand:
      if (!state.noLayerList) DoLayerOptions(view, state.currentLayer);
      return true;
    case kDuplicateLayerMenuCommand:
      DoDuplicate(view, -1);
      return true;
    case kMergeLayersMenuCommand:
      PostMergeLayersCommand(view, alt);
      return true;
    case kFlattenImageMenuCommand:
      DoFlattenImage(view);
      return true;
    case kLayerMaskMenuCommand:
      ToggleLayerMask(state.imageDocument, -1);
      return true;
    default:
      return false;
  }
}

LayersPrefsUnit& GetLayersPrefsUnit() {
  static LayersPrefsUnit unit;
  return unit;
}

void InstallLayersPalette() {
  // Called for its effect: the first call constructs the static unit.
  GetLayersPrefsUnit();
  InstallThumbnailSizeDialog();
  InstallLayerThumbnails();
  InstallLayersPanel();
  GetEditorViewHooks().layerOpacityKey = SetLayerOpacityFromDigitKey;
}
