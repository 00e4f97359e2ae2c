#pragma once
// What the dialog tests share: colours that go to the screen unchanged
// while a test runs, and a dialog's window compared with its golden picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "color/ColorTables.h"
#include "framework/dialogs/TGDialog.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/user/WindowPaint.h"
#include "tests/support/GoldenImage.h"

// Identity monitor tables while it lives, as before the monitor set-up of a
// program run (an earlier test may have left its tables in place); the
// tables that were there come back after.
class IdentityMonitorTables {
 public:
  IdentityMonitorTables()
      : monitor_(MonitorTables()),
        inverse_(InverseMonitorTables()),
        notIdentity_(MonitorTablesNotIdentity()),
        channelsDiffer_(MonitorChannelsDiffer()) {
    for (MonitorTableSet* set : {&MonitorTables(), &InverseMonitorTables()})
      for (auto& channel : set->channel)
        for (int i = 0; i < 256; ++i) channel[i] = uint8_t(i);
    MonitorTablesNotIdentity() = false;
    MonitorChannelsDiffer() = false;
  }
  ~IdentityMonitorTables() {
    MonitorTables() = monitor_;
    InverseMonitorTables() = inverse_;
    MonitorTablesNotIdentity() = notIdentity_;
    MonitorChannelsDiffer() = channelsDiffer_;
  }
  IdentityMonitorTables(const IdentityMonitorTables&) = delete;
  IdentityMonitorTables& operator=(const IdentityMonitorTables&) = delete;

 private:
  MonitorTableSet monitor_, inverse_;
  bool notIdentity_, channelsDiffer_;
};

// The dialog's frame window as the screen shows it, against the golden
// picture of that name in tests/program/golden/.
inline void ExpectDialogMatchesGolden(TTGDialog* dialog, const std::string& name) {
  PaintAllWindows();
  RECT r{};
  GetWindowRect(GetParent(dialog->PortWindow()), &r);
  const Bitmap& screen = VirtualScreen::Surface();
  ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= screen.Width() && r.bottom <= screen.Height());
  Bitmap picture(r.right - r.left, r.bottom - r.top, 32);
  for (int y = 0; y < picture.Height(); ++y)
    std::copy_n(screen.Row(r.top + y) + r.left, picture.Width(), picture.Row(y));
  ExpectBitmapMatchesGolden(picture, "tests/program/golden/" + name, name);
}
