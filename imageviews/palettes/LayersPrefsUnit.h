#pragma once
// The Layers palette's preference unit 'layr': its block holds the Layers
// panel's placement and the thumbnail size; at start-up it builds the panel
// and the thumbnail updater; it enables and performs the layer commands of
// the Layers palette menu for the active image view.
#include <cstdint>

#include "framework/prefs/PrefsUnit.h"

struct ViewMenuState;

enum : int32_t {
  kNewLayerMenuCommand = 1099,
  kDeleteLayerMenuCommand = 1100,
  kLayerOptionsMenuCommand = 1102,
  kDuplicateLayerMenuCommand = 1135,
  kMergeLayersMenuCommand = 1139,
  kFlattenImageMenuCommand = 1141,
  kLayerMaskMenuCommand = 1150,
};

class LayersPrefsUnit final : public TLinkedPrefsUnit {
 public:
  static constexpr int16_t kVersion = 12;
  LayersPrefsUnit();

  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;
  void Init() override;
  void Terminate() override;
  void SetupMenus(PrefsViewContext& context) override;
  bool DoMenuCommand(int32_t command, PrefsViewContext& context) override;

  // The menu set-up and the commands for a view's menu state; alt: Alt was
  // held when the command was chosen.
  static void SetupLayerMenu(const ViewMenuState& state);
  static bool DoLayerMenuCommand(int32_t command, const ViewMenuState& state, bool alt);
};

// The unit, made on first use.
LayersPrefsUnit& GetLayersPrefsUnit();
// Makes the unit and registers the Layers palette's classes and services.
// Called once at program start.
void InstallLayersPalette();
