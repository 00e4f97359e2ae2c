#pragma once
// The general preferences dialog (File > Preferences) and the dialog of its
// More button: they show a copy of the preferences record, and the copy is
// applied only when the user clicks OK. The cursor cluster shows the picture
// of the cursor chosen beside each of its two radio clusters.
#include <cstdint>
#include <functional>

#include "framework/controls/Cluster.h"
#include "framework/dialogs/TGDialog.h"
#include "framework/prefs/GeneralPreferences.h"

constexpr int16_t kPreferencesDialogTemplate = 1200;
constexpr int16_t kMorePreferencesDialogTemplate = 1202;
// Asked when "remember palette locations" is turned off: item 1 puts the
// palettes back at their default places.
constexpr int16_t kForgetPaletteLocationsAlert = 1201;

// What the dialogs ask of the tools and the palettes.
struct PreferencesDialogServices {
  std::function<int32_t()> wandTolerance;              // 32 without the tool
  std::function<void(int32_t tolerance)> setWandTolerance;
  std::function<void()> resetPaletteLocations;
};
PreferencesDialogServices& GetPreferencesDialogServices();

class TPreferencesDialog : public TTGDialog {
 public:
  FourCharCode GetClassID() const override { return FourCC("genp"); }
  // Event 3 from the More button runs the second dialog on the same copy.
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;

  void ShowRecord(PreferencesRecord& record);
  void ReadRecord();

 private:
  PreferencesRecord* record_ = nullptr;
};

class TMorePrefsDialog : public TTGDialog {
 public:
  FourCharCode GetClassID() const override { return FourCC("morp"); }
  // Unticking "remember palette locations" asks whether the palettes go
  // back to their default places now.
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;

  void ShowRecord(const PreferencesRecord& record);
  void ReadRecord(PreferencesRecord& record);
};

class TCursorCluster : public TCluster {
 public:
  FourCharCode GetClassID() const override { return FourCC("curs"); }
  void FinishBuild(TBaseDocument* document) override;
  // A radio button of either cluster shows the picture of its cursor.
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void UpdatePictures(bool redraw);
};

// Command 2301: runs the dialog; OK applies the edited copy, Cancel ends with
// the silent failure and changes nothing.
void RunPreferencesDialog();
