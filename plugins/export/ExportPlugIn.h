#pragma once
// Export modules: each loaded module of the export kind is an item of the
// Export submenu (under File > Export) after its fixed items. Choosing one
// hands the document in front to the module through the export record; the
// module pulls the image rectangle by rectangle and writes it wherever it
// likes. The document is not changed and nothing is undoable; a module that
// clears the record's dirty byte makes the document count as saved.
#include <cstdint>

#include "framework/commands/Command.h"
#include "framework/prefs/PrefsUnit.h"
#include "plugins/menus/PlugInMenu.h"
#include "plugins/modules/PlugInModule.h"

class TImageDocument;
class TView;

constexpr int32_t kExportCommand = 1600;
constexpr int16_t kExportMenuId = 67;

// The module of the export kind, with the document of its run.
class TExportModule final : public PlugInModule {
 public:
  // An unsupported mode becomes the code of the document's mode (-30201
  // minus the mode).
  int16_t MapResult(int16_t result) const override;
  TImageDocument* Document() const { return document_; }
  void SetDocument(TImageDocument* document) { document_ = document; }

 private:
  TImageDocument* document_ = nullptr;
};

// Hands the view's document to the module; nothing to undo.
class TExportCommand final : public TTargetedCommand {
 public:
  void InitExport(TView* view, TExportModule* module);
  void DoIt() override;

  TView* View() const { return view_; }
  TImageDocument* Document() const { return document_; }
  TExportModule* Module() const { return module_; }

 private:
  TView* view_ = nullptr;
  TImageDocument* document_ = nullptr;
  TExportModule* module_ = nullptr;
};

// Fills a cleared record of kExportRecordLayout.size bytes for the view's
// document; the module's document becomes it.
void FillExportPlugInRecord(TExportModule& module, TView* view, void* record);
// Brings every document and window up to date, lets the VM tidy up and
// posts the export command (the guided activities export by module name
// through it too).
void PostExportCommand(TView* view, PlugInModule& module);

// The Export submenu's unit: its list of export modules, built into menu
// 67 at start-up; it enables the items by the view's mode and depth and
// takes their commands.
class TExportUnit final : public TLinkedPrefsUnit {
 public:
  TExportUnit();
  void Init() override;
  void SetupMenus(PrefsViewContext& context) override;
  bool DoMenuCommand(int32_t command, PrefsViewContext& context) override;
  PlugInMenu& Menu() { return menu_; }

 private:
  PlugInMenu menu_;
};
TExportUnit& TheExportUnit();

// Makes the modules of the export kind export modules.
void InstallExportKind();
