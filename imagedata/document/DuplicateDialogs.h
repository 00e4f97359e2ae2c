#pragma once
// The Duplicate Image dialog (template 2730: the document's name, the new
// document's name and the merge check box) and the Duplicate Layer dialog
// (template 2740: the layer's name, the new layer's name, the destination
// document among the open ones or a new document, and the new document's
// name while New is chosen).
#include <cstdint>
#include <functional>
#include <vector>

#include "framework/dialogs/TGDialog.h"
#include "toolbox/CountedString.h"

class TCheckBox;
class TEditText;
class TPopup;
class TStaticText;

constexpr int16_t kDuplicateImageDialogTemplate = 2730;
constexpr int16_t kDuplicateLayerDialogTemplate = 2740;
// Item 1: the destination entry that stands for a new document.
constexpr uint16_t kDuplicateLayerStringList = 2720;

class TDuplicateImageDialog : public TTGDialog {
 public:
  void SetUpItems() override;
  // The merge box is dimmed when there is nothing to merge.
  void Fill(const CountedString& sourceName, const CountedString& proposedName, bool canMerge);
  void Read(CountedString& name, bool& merge);

 private:
  TStaticText* source_ = nullptr;
  TEditText* name_ = nullptr;
  TCheckBox* merge_ = nullptr;
};

// What the Duplicate Layer dialog proposes for a destination (1-based; the
// last is a new document): the layer name, and whether it may be edited.
using DuplicateNameSuggestion = std::function<void(int16_t destination, CountedString& name, bool& editable)>;

class TDuplicateLayerDialog : public TTGDialog {
 public:
  void SetUpItems() override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;

  // The destinations' names, the New entry going after them; the one
  // selected (1-based), and the new document's default name.
  void Fill(const CountedString& sourceName, const std::vector<CountedString>& destinations, int16_t selected,
            const CountedString& documentName, DuplicateNameSuggestion suggest);
  // 1-based; one past the destinations: a new document.
  int16_t Destination();
  bool NewDocumentChosen() { return Destination() > destinationCount_; }
  void GetLayerName(CountedString& name);
  void GetDocumentName(CountedString& name);

 private:
  void UpdateDocumentName(bool redraw);
  void SuggestName(bool select, bool redraw);

  TStaticText* source_ = nullptr;
  TEditText* name_ = nullptr;
  TPopup* destination_ = nullptr;
  TStaticText* documentLabel_ = nullptr;
  TEditText* documentName_ = nullptr;
  int16_t destinationCount_ = 0;
  // The name stays as the user typed it while the destination changes.
  bool nameEdited_ = false;
  CountedString suggested_;
  // Kept while the new document's name is not asked for.
  CountedString documentDefault_;
  DuplicateNameSuggestion suggest_;
};

// Where the dialogs were last ('dpiL', 'dplL').
TDialogPosition& DuplicateImageDialogPosition();
TDialogPosition& DuplicateLayerDialogPosition();

// Duplicate Image: the name asked for and the merge choice. Anything but OK
// raises the silent failure.
void RunDuplicateImageDialog(const CountedString& sourceName, CountedString& name, bool canMerge, bool& merge);

struct DuplicateLayerChoice {
  int16_t destination = 0;  // 1-based among the destinations; past them: New
  CountedString layerName;
  CountedString documentName;
};
// Duplicate Layer: the choice made. Anything but OK raises the silent
// failure.
DuplicateLayerChoice RunDuplicateLayerDialog(const CountedString& sourceName,
                                             const std::vector<CountedString>& destinations, int16_t selected,
                                             const CountedString& documentName, const DuplicateNameSuggestion& suggest);

// Registers the dialog classes.
void InstallDuplicateDialogs();
