// Every service hook the program declares (listed from the headers by
// devtools/list-service-hooks) is filled once the program has started as
// its entry starts it: a hook nobody fills is a feature that silently does
// nothing. The hooks below may still be empty, each for the reason beside
// it; a listed hook that is filled fails too, so that the list only shrinks.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ServiceHooksList.h"
#include "program/ProgramServices.h"
#include "tests/guided/GuidedScript.h"

namespace {

constexpr const char* kClipboard = "filled by the clipboard exchange with other programs";
constexpr const char* kObjectServer = "filled by the object server";
constexpr const char* kPrinting = "filled by printing";
constexpr const char* kPlugIns = "filled by the plug-in host";
constexpr const char* kActivities = "filled by the guided activities";
constexpr const char* kFreeTransformEnd = "filled by the end of a free transform when the program or a window closes";
constexpr const char* kPerSaveDialog = "filled by each save dialog's set-up, not at start-up";
constexpr const char* kNotWiredYet = "not wired yet";

const std::map<std::string, const char*>& AllowedEmpty() {
  static const std::map<std::string, const char*> allowed = {
      {"ApplicationServices::clipboardSetupMenus", kClipboard},
      {"ApplicationServices::handOverClipboardAtExit", kClipboard},
      {"ApplicationServices::claimClipboardForPrivateData", kClipboard},
      {"ClipboardServices::putOnDataObject", kClipboard},
      {"ClipboardServices::oleClipboardIsForeign", kClipboard},
      {"ClipboardServices::hasImportableData", kClipboard},
      {"ImageViewHooks::scrapHoldsPasteKind", kClipboard},
      {"ImageViewHooks::postCut", kClipboard},
      {"ImageViewHooks::postCopy", kClipboard},
      {"ImageViewHooks::postPaste", kClipboard},
      {"ImageViewHooks::postPasteInto", kClipboard},
      {"ImageViewHooks::postPasteAsLayer", kClipboard},
      {"ShellServices::registerDropTarget", kClipboard},
      {"ShellServices::renderClipboardFormat", kClipboard},
      {"ShellServices::setOleClipboard", kClipboard},
      {"WindowServices::makeClipboardView", kClipboard},
      {"ApplicationServices::updateEmbeddedDocumentTitle", kObjectServer},
      {"ImageViewServices::notifyEmbeddedDocumentSaved", kObjectServer},
      {"ShellServices::oleInitialize", kObjectServer},
      {"ShellServices::oleUninitialize", kObjectServer},
      {"ShellServices::registerClassFactory", kObjectServer},
      {"ShellServices::revokeClassFactory", kObjectServer},
      {"ApplicationServices::printOpenDocument", kPrinting},
      {"DocumentServices::makePrintMenuHandler", kPrinting},
      {"IdleTickServices::printJobOpen", kPrinting},
      {"PagePreviewHooks::pageLayout", kPrinting},
      {"PixelTransferServices::printAborted", kPrinting},
      {"PortServices::isPrintJobOpen", kPrinting},
      {"PortServices::postScriptEscape", kPrinting},
      {"PortServices::printerDC", kPrinting},
      {"PrintAbortServices::printJobOpen", kPrinting},
      {"PrintAbortServices::printCancelled", kPrinting},
      {"WindowServices::printingView", kPrinting},
      {"WindowServices::focusPrintJob", kPrinting},
      {"PixelRoutineServices::queryHostProperty", kPlugIns},
      {"ProgressServices::plugInActivityTitle", kPlugIns},
      {"TGDialogServices::invalidateFilterMenus", kPlugIns},
      {"TGDialogServices::disablePlugInFilterMenus", kPlugIns},
      {"ContextHelpServices::dropFilterMenuState", kPlugIns},
      {"GuideSourceNames::plugInNamed", kPlugIns},
      {"GuideSourceNames::formatNamed", kPlugIns},
      {"DocumentServices::conformOpenedDocument", kActivities},
      {"DocumentServices::guidedSaveRunning", kActivities},
      {"DocumentServices::guidedSaveOptions", kActivities},
      {"LayerListServices::syncGuidedLayersPalette", kActivities},
      {"ToolServices::switchAwayFromToolInActivity", kActivities},
      {"ToolServices::askActivityTrackingFlag", kActivities},
      {"ModalDialogServices::guidedColourPickerClosed", kActivities},
      {"ImageViewHooks::windowFittingOn", kActivities},
      {"ApplicationServices::endFreeTransformMode", kFreeTransformEnd},
      {"ShellServices::endFreeTransformMode", kFreeTransformEnd},
      {"WindowServices::endFreeTransformMode", kFreeTransformEnd},
      {"SaveDialogOptions::documentIsFlat", kPerSaveDialog},
      {"SaveDialogOptions::documentHasExtraChannels", kPerSaveDialog},
      {"SaveDialogOptions::formatWritesFewerChannels", kPerSaveDialog},
      {"ApplicationServices::hasActiveImageView", kNotWiredYet},
      {"ColorDialogServices::owner", kNotWiredYet},
      {"ColorDialogServices::disableFloatingWindows", kNotWiredYet},
      {"CountedStringServices::isDoubleByteSystem", kNotWiredYet},
      {"CountedStringServices::isLeadByteAt", kNotWiredYet},
      {"CountedStringServices::measureString", kNotWiredYet},
      {"CountedStringServices::measureCharacter", kNotWiredYet},
      {"DialogServiceHooks::hasCurrentTool", kNotWiredYet},
      {"DialogServiceHooks::toolCapturesClicks", kNotWiredYet},
      {"DialogServiceHooks::toolView", kNotWiredYet},
      {"DialogServiceHooks::adjustFrontWindowForScreenMode", kNotWiredYet},
      {"DisplayRoutines::hslToRgb", kNotWiredYet},
      {"DisplayRoutines::displayAdjustmentOn", kNotWiredYet},
      {"EventPollingServices::trackingSwitchOn", kNotWiredYet},
      {"EventPollingServices::buttonDownFlag", kNotWiredYet},
      {"EventPollingServices::noteButtonMessage", kNotWiredYet},
      {"FailureAlertServices::applicationFailureAlert", kNotWiredYet},
      {"FailureAlertServices::clearAlertPending", kNotWiredYet},
      {"FontServices::uiFont", kNotWiredYet},
      {"FontServices::isUIFont", kNotWiredYet},
      {"FontServices::appendMenuItem", kNotWiredYet},
      {"FontServices::programCodePage", kNotWiredYet},
      {"ImageViewServices::syncLayersPalette", kNotWiredYet},
      {"MemoryCheckServices::measure", kNotWiredYet},
      {"ModalDialogServices::deactivateImageView", kNotWiredYet},
      {"PaintColorServices::adjustColorForFrontView", kNotWiredYet},
      {"PixelRoutineServices::isLongOperationOpen", kNotWiredYet},
      {"PixelRoutineServices::pollEventsAndCheckCancel", kNotWiredYet},
      {"PortServices::desktopWindow", kNotWiredYet},
      {"PortServices::invalidateRegion", kNotWiredYet},
      {"PortServices::invalidateRect", kNotWiredYet},
      {"PortServices::isApplicationActive", kNotWiredYet},
      {"PortServices::updateSystemColors", kNotWiredYet},
      {"PortServices::redrawAllAfterSettingChange", kNotWiredYet},
      {"PortServices::isDoubleByteSystem", kNotWiredYet},
      {"PortServices::installedFontNumber", kNotWiredYet},
      {"PreferencesServices::mainWindowVisible", kNotWiredYet},
      {"PreferencesServices::restoreResourceModule", kNotWiredYet},
      {"ProgressServices::suspendInfoUpdates", kNotWiredYet},
      {"ScreenDeviceServices::devices", kNotWiredYet},
      {"ScreenDeviceServices::clipToDesktop", kNotWiredYet},
      {"ScreenDeviceServices::viewFrame", kNotWiredYet},
      {"ScreenDeviceServices::viewWindow", kNotWiredYet},
      {"ShellServices::endSession", kNotWiredYet},
      {"StatusSources::statusHelpDisplayActive", kNotWiredYet},
      {"StatusSources::showStatusHelp", kNotWiredYet},
      {"StatusSources::toolCommandIdUnderCursor", kNotWiredYet},
      {"StatusSources::currentToolNumber", kNotWiredYet},
      {"VMStartupServices::screenMaskBytes", kNotWiredYet},
      {"WindowPartServices::windowPort", kNotWiredYet},
      {"WindowPartServices::updatePortWindowRegion", kNotWiredYet},
      {"WindowServices::peerShowState", kNotWiredYet},
      {"WindowServices::peerHasRestoreRect", kNotWiredYet},
      {"WindowServices::dispatchingCommand", kNotWiredYet},
      {"WindowServices::guideWindowBuilt", kNotWiredYet},
      {"WindowServices::scrollLockOn", kNotWiredYet},
  };
  return allowed;
}

struct HookState {
  std::string name;
  bool filled;
};

std::vector<HookState> AllHooks() {
  std::vector<HookState> hooks;
#define LUMI_CHECK_HOOK(accessor, record, entry) hooks.push_back({#record "::" #entry, bool(accessor().entry)});
  LUMI_SERVICE_HOOKS(LUMI_CHECK_HOOK)
#undef LUMI_CHECK_HOOK
  return hooks;
}

TEST(ServiceHooksTest, EveryHookIsFilledAfterTheProgramStarts) {
  InstallProgramServices();
  std::vector<HookState> hooks;
  const int result = guided_script::RunGuided("service-hooks", {[&] { hooks = AllHooks(); }});
  EXPECT_EQ(result, 0);
  ASSERT_FALSE(hooks.empty()) << "the list of hooks was not made";
  std::string empty, stale;
  for (const HookState& hook : hooks) {
    const auto allowed = AllowedEmpty().find(hook.name);
    if (!hook.filled && allowed == AllowedEmpty().end()) empty += "\n  " + hook.name;
    if (hook.filled && allowed != AllowedEmpty().end()) stale += "\n  " + hook.name + " (listed as " + allowed->second + ")";
  }
  EXPECT_TRUE(empty.empty()) << "hooks filled by nothing:" << empty;
  EXPECT_TRUE(stale.empty()) << "filled now, to be taken off the list:" << stale;
  // Every listed hook is one the program declares.
  for (const auto& [name, reason] : AllowedEmpty()) {
    bool declared = false;
    for (const HookState& hook : hooks) declared = declared || hook.name == name;
    EXPECT_TRUE(declared) << name << " is listed but declared nowhere";
  }
}

}  // namespace
