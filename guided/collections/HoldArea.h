#pragma once
// The hold-photo area: a small floating window beside the main buttons that
// keeps the photos set aside, each a file of the hold folder (data item 2)
// shown as a thumbnail. Holding a photo saves it there through Save As and
// closes it; double-clicking a held thumbnail, or dragging it onto a photo's
// window, brings it back. Main button 10060 shows the area.
#include <cstdint>
#include <string>

#include "guided/thumbnails/ThumbPanel.h"
#include "guided/GuidedAlerts.h"

class TBaseDocument;
class TVXPalette;

class TVXHoldImageView : public TVXFileThumbListView {
 public:
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;
  // The grab hand over a thumbnail unless a modal window runs.
  void ApplyCursor(LongPoint point, PortRegion* region) override;
};

class TVXHoldImagePanel : public TVXFileThumbPanel {
 public:
  // A pick brings the photo back (10097).
  bool DoGridEvent(EventCode code) override;
  // Closing the area gives main button 10060 back.
  void NotifyClosing() override;
};

enum : int32_t {
  kHoldButtonCommand = 10060,
  kHoldPhotoCommand = 10099,
  kBringBackHeldCommand = 10097,
  kDeleteHeldCommand = 10098,
};
enum : int16_t {
  kHoldWindowView = 10005,
  kHoldPanelView = 10025,
  kHoldTitle = 1,
  kHoldClueCard = 8,
  kHoldAreaClueCard = 9,
};

// Builds the area (hidden) and answers its window. The hold folder is made
// where it is missing; a folder that cannot be made leaves the area empty.
TVXPalette* CreateHoldArea();
// The area built at start-up, its panel (none before), and whether the
// panel lists a photo.
TVXPalette* HoldArea();
TVXHoldImagePanel* HoldAreaPanel();
bool HoldAreaListsPhotos();
bool HoldAreaShown();
void ShowHoldArea(bool shown);
// Forgets the area (the window list frees it at the end of the run).
void ForgetHoldArea();
// The hold folder: data item 2, in the settings folder when it is nowhere.
FileSpec HoldFolder();

// Saves the document into the hold folder through Save As (the dialog
// opens there) and closes it. A cancelled dialog passes its silent failure
// on and leaves the document open; the process's current folder is never
// changed.
void HoldDocument(TBaseDocument* document);

// Whether the path names a file right inside the folder (both as the
// program writes paths).
bool HoldFolderHolds(const std::string& folder, const std::string& path);
// Deletes a held photo from the disk after asking once (alert 10044);
// a file outside the hold folder is never deleted. True when deleted.
bool DeleteHeldPhoto(const FileSpec& file);

// The hold area's guide commands for the guided shell: 10060, 10097, 10098
// and 10099. True when answered.
bool DoHoldCommand(int32_t command);
// Main button 10060 shows pressed exactly when a photo is held.
void UpdateHoldButton();
// The area lists the folder again and the button follows.
void AfterPhotoHeld();
