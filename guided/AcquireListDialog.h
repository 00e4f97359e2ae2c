#pragma once
// The guided ways to bring a photo in besides the open dialog: a dialog that
// lists the installed acquire sources and starts the chosen one, the source
// the guided texts name, and a named file looked for on every drive.
#include <cstdint>

#include "framework/dialogs/TGDialog.h"
#include "guided/GuidedAlerts.h"

class TPopup;

inline constexpr int16_t kAcquireListDialogView = 10600;
// The photo sources named by the guided texts.
inline constexpr uint16_t kNamedSourceList = 10010;
// The photo files looked for on the drives.
inline constexpr uint16_t kDriveFileList = 10004;

// The dialog of the acquire sources: its pop-up lists them in menu order.
// Its Cancel button also serves as its Done button.
class TVXAcquireListDialog : public TTGDialog {
 public:
  void Close() override;
  void SetUpItems() override;
  TView* FindSubView(FourCharCode identifier) override;
  TPopup* Sources() const { return sources_; }

 private:
  TPopup* sources_ = nullptr;
  void* unused_ = nullptr;
  // The items this dialog added to the pop-up's menu.
  int16_t added_ = 0;
};

// Shows the list; OK with a source chosen acquires from it, anything else
// does nothing.
void RunAcquireListDialog();
// Acquires from the first source (in menu order) whose name is item n of the
// named sources; when none has that name, from the only source installed,
// or from the one the person picks in the list when there are several;
// alert 10037 when there is none.
void AcquireFromNamedSource(uint16_t item);
// Opens the first file, on drives A: to Z: in turn, whose path from the
// drive's root is item n of the drive files; a drive that is missing or not
// ready is passed over. Alert 10021 when no drive holds it.
void OpenFileFromVolumes(uint16_t item);
