#pragma once
// Page set-up: the print options the dialog shows and edits (the document's
// print flags), the actions of its buttons (screens, background, border,
// bleed, caption), the border and bleed fields, and the undoable page
// set-up command.
#include <cstdint>
#include <functional>

#include "formats/printing/PrintHandler.h"
#include "framework/controls/UnitEditText.h"
#include "imagedata/document/DocumentPrintSettings.h"

struct PageSetupRecord;
class TImageDocument;

inline constexpr int16_t kBorderDialogTemplate = 2010;
inline constexpr int16_t kBleedDialogTemplate = 8080;
inline constexpr int16_t kPostScriptOnlyAlert = 1003;

// The defaults of a new document's print settings.
void InitPrintOptions(DocumentPrintSettings& settings);

// The page set-up record from the current handler's document, and back.
void FillPageSetupRecord(PageSetupRecord& record);
void StorePageSetupRecord(PageSetupRecord& record);
// Stores the record, then runs button n's action (0 screens, 2 background,
// 3 border, 4 bleed, 5 caption).
void RunPageSetupButton(PageSetupRecord& record, HWND dialog, int button);
void PageSetupItemAction(TImageDocument& document, int button);

// Runs command 176 for the handler: with undo a confirmed dialog posts a
// page set-up command; a cancelled one leaves the settings as they were.
void RunPageSetup(TPrintHandler& handler, bool withUndo);

// The border and bleed width fields: 16.16 inches shown in inches,
// millimetres or points.
class TBorderWidthUnit : public TUnitEditText {
 public:
  void GetUnitRange(int16_t unit, int16_t& decimals, int32_t& minimum, int32_t& maximum) override;
  void GetUnitFactors(int16_t unit, double& scale, double& offset) override;
};
class TBleedWidthUnit : public TBorderWidthUnit {
 public:
  void GetUnitRange(int16_t unit, int16_t& decimals, int32_t& minimum, int32_t& maximum) override;
};

// What page set-up asks of the layers above: the screen dialogs, the caption
// dialog (a failure or cancel raises).
struct PageSetupServices {
  std::function<void(TImageDocument& document)> screens;
  std::function<void(TImageDocument& document)> caption;
};
PageSetupServices& GetPageSetupServices();

class TPageSetupCommand : public TPrintSetupCommand {
 public:
  TPageSetupCommand(TPrintHandler* handler, TImageDocument* document);
  ~TPageSetupCommand() override;
  void UndoIt() override;
  void RedoIt() override;
  void SetNewSettings(const DocumentPrintSettings& settings) { newSettings_ = settings; }

 private:
  TImageDocument* document_;
  DocumentPrintSettings oldSettings_;
  DocumentPrintSettings newSettings_;
};
int32_t LivePageSetupCommands();
void InstallPageSetupClasses();
