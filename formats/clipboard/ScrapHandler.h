#pragma once
// The program's clipboard behaviour: the current clip goes to other programs
// when they ask for it (rendered then, within the size limit), and what
// other programs put on the clipboard becomes a clip when the program is
// activated: a picture (PICT) or a bitmap (DIB) read into a clip document.
#include <cstdint>

#include "framework/commands/ClipboardHandler.h"
#include "imagedata/ImageMode.h"
#include "toolbox/LongRect.h"

class TClipboardExportView;

class TScrapHandler : public TClipboardHandler {
 public:
  // The last clip's mask goes with the handler.
  ~TScrapHandler() override;
  // Renders the clipboard view for the rendering under way. Without force
  // only an export left pending runs; while a progress display runs the
  // export is left pending.
  void Export(bool force) override;
  // With the flag (the program was activated) the import is posted as a
  // command; without it, it runs now.
  bool ImportClipboard(bool flag) override;
  bool ExportPending() const { return exportPending_; }

 private:
  bool exportPending_ = false;
};

// The application's scrap handler (none before it is installed).
TScrapHandler* GetScrapHandler();
// Frees any earlier scrap handler and makes the new one the application's
// clipboard behaviour.
void InstallScrapHandler();
// A clipboard view for what another program put on the clipboard: a PICT
// clip when there is a picture, else a DIB clip; none when the clipboard
// holds the program's own data or nothing to import. A failure without a
// message of its own gets (1001, 75).
TBaseObject* ImportForeignClipboard();
// The clip's resolution, mode and size when the clipboard view is the
// program's own clip; false otherwise.
bool GetClipInfoIfInternal(int32_t& resolution, ImageMode& mode, int32_t& reserved, LongPoint& size);
// Whether the clipboard view can be pasted into a document of the depth.
bool ScrapHoldsPasteKind(int16_t kind);

// The scrap handler, the views' and the application frame's calls into it, and the
// pictures of the desktop's clipboard (TIFF and JPEG through the program's
// own readers and writers).
void InstallClipboardExchange();
