#pragma once
// Acquire modules: scanners and cameras that bring an image into a new
// document. The current kind ('8BAM', files ".8BA") runs a start /
// continue / finish sequence over the acquire record (AcquireRecord.h),
// handing its pixels over a rectangle and a plane range at a time; the two
// older single-call kinds ('G8im' grey scanners, 'BWim' bitmap scanners)
// hand back one pixel block. All three are items of the Acquire submenu
// (menu 66 under the File menu's command 1500); choosing one posts an
// acquire command that runs the module.
#include <cstdint>

#include "framework/commands/HandlerChain.h"
#include "framework/prefs/PrefsUnit.h"
#include "plugins/modules/PlugInModule.h"

class PlugInList;
class PlugInMenu;
class TImageDocument;

constexpr CommandNumber kAcquireCommand = 1500;
constexpr int16_t kAcquireMenuId = 66;
constexpr FourCharCode kAcquireBehaviourID = FourCC("acqu");
// Modes acquire modules may hand over: bitmap, greyscale, indexed, RGB and
// the 16-bit modes 10 and 11.
constexpr int16_t kAcquireHostModes = 3087;
// The 16-bit greyscale and RGB modes of the record: their documents are
// greyscale and RGB.
constexpr int16_t kAcquireGrey16Mode = 10;
constexpr int16_t kAcquireRGB48Mode = 11;

// An acquire module of any of the three kinds.
class TAcquireModule : public PlugInModule {
 public:
  // Runs the module into a new document.
  virtual void Acquire() = 0;
};

// The runs of the three kinds.
void RunAcquirePlugIn(TAcquireModule& module);
void RunGreyScannerAcquire(TAcquireModule& module);
void RunBitmapScannerAcquire(TAcquireModule& module);

// The space procedure of the record: the bytes the image described by the
// current acquire record needs as tiled planes; -1 when it describes none.
int32_t AcquireSpaceProcedure();

// Tells the open documents and windows, cleans up the VM and posts the
// acquire command for the module.
void PostAcquireCommand(PlugInModule* module);

// The last document an acquire made (none after a failed one).
TImageDocument* LastAcquiredDocument();
// Whether an acquire is filling a new document that has no name of the
// module's yet.
bool AcquiringDocument();

// The behaviour on the application: it enables the Acquire items while no
// image view is current and the guided window flag is clear, and runs the
// module of the item chosen.
class TAcquireBehaviour final : public TAttachedHandler {
 public:
  TAcquireBehaviour() { SetIdentifier(kAcquireBehaviourID); }
  void HandleSetupMenus() override;
  int32_t HandleMenuCommand(CommandNumber command) override;
};

// The unit that builds the acquire modules' menu list and the Acquire
// submenu and attaches the behaviour when the preference units start.
class AcquireUnit final : public TInitTermPrefsUnit {
 public:
  AcquireUnit();
  void Init() override;
  void Terminate() override;
  // The menu list of the acquire modules of a module list, built into the
  // Acquire submenu.
  void BuildMenuList(const PlugInList& list);
  // The modules of the three acquire kinds, in menu order.
  const PlugInMenu& MenuList() const;
};
AcquireUnit& TheAcquireUnit();
// The acquire unit's menu list (the acquire list dialog lists it).
const PlugInMenu& AcquireMenuList();

// The guided interface's window flag: while it answers true the Acquire
// items are left as they are.
using GuidedWindowFlagQuery = bool (*)();
void SetGuidedWindowFlagQuery(GuidedWindowFlagQuery query);

// Makes the three acquire kinds' modules and installs the unit.
void InstallAcquireKinds();
