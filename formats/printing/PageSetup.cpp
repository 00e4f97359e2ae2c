/*
 * Moves print settings between the page set-up dialog and the document, runs the dialog's buttons,
 * and makes a confirmed change undoable. Records are filled from and stored to the current print
 * handler's document, so running page set-up sets that handler first. Stores and buttons write
 * straight into the document while the dialog is open, which is why a snapshot is taken beforehand
 * and put back unless the user confirms. A confirmed change then travels in a command that holds
 * the settings from before and after.
 */
#include "formats/printing/PageSetup.h"

#include <cmath>
#include <limits>

#include "color/ColorPicker.h"
#include "framework/application/Application.h"
#include "framework/controls/FixedPoint.h"
#include "framework/dialogs/TGDialog.h"
#include "framework/prefs/GeneralPreferences.h"
#include "framework/views/ClassRegistry.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/dialogs/TemplateWindow.h"
#include "imagedata/document/ImageDocument.h"
#include "appframe/Alerts.h"
#include "appframe/ModalDialog.h"
#include "appframe/PrintDialogs.h"
#include "toolbox/Failure.h"
#include "toolbox/StringList.h"

namespace {

int32_t gLiveCommands = 0;
constexpr int16_t kApplicationList = 1002;
constexpr double kInchesPerMillimetre = 0.0393700787;

// Option values 1-9 of the record and the flags they show.
constexpr PrintFlag kOptionFlags[9] = {kPrintLabels,          kPrintCentreCropMarks, kPrintCropMarks,
                                       kPrintCaption,         kPrintCalibrationBars, kPrintRegistrationMarks,
                                       kPrintNegative,        kPrintEmulsionDown,    kPrintInterpolation};

// The image document the handler prints, if it prints one.
TImageDocument* ImageDocumentOf(const TPrintHandler* handler) {
  return handler != nullptr ? dynamic_cast<TImageDocument*>(handler->Document()) : nullptr;
}
TImageDocument* CurrentDocument() { return ImageDocumentOf(CurrentPrintHandler()); }

TDialogPosition& BorderPosition() {
  static TDialogPosition position(FourCC("borL"));
  return position;
}
TDialogPosition& BleedPosition() {
  static TDialogPosition position(FourCC("bleL"));
  return position;
}

// The border or bleed dialog on the stored width and unit.
void RunWidthDialog(int16_t templateId, TDialogPosition& position, FourCharCode fieldId, Fixed& width, int16_t& unit) {
  TTemplateWindow window(templateId);
  auto* dialog = TemplateDialogAs<TTGDialog>(window);
  auto* field = dynamic_cast<TUnitEditText*>(dialog->FindItemOrFail(fieldId));
  if (field == nullptr) RaiseFailure(kMemFullErr, 0);
  // The unit goes in before the value, so that the inches are shown in it. A zero width leaves the
  // field without a value.
  field->SetUnit(unit, false);
  if (width != 0) field->SetValueInBaseUnit(nullptr, width / 65536.0, false);
  // A width shown may be changed, not emptied: an empty field is not a
  // width (no border is 0).
  if (TFixedPoint* number = field->GetNumberField(); number != nullptr && width != 0) number->SetActive(true);
  position.PoseModalExpectOK(dialog);
  const double inches = field->GetValueInBaseUnit(nullptr);
  const double fixed = std::round(inches * 65536.0);
  // Nothing is written back until the dialog has returned, so a failure raised in it leaves width
  // and unit alone. The inches become 16.16, clamped to 32 bits: 0.125 inch is stored as 8192.
  width = Fixed(std::clamp(fixed, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max())));
  unit = field->GetUnit();
}

}  // namespace

PageSetupServices& GetPageSetupServices() {
  static PageSetupServices services;
  return services;
}

void InitPrintOptions(DocumentPrintSettings& settings) { settings = DocumentPrintSettings{}; }

void FillPageSetupRecord(PageSetupRecord& record) {
  TImageDocument* document = CurrentDocument();
  const TPrintHandler* handler = CurrentPrintHandler();
  // Cleared before the document test, so that without an image document the caller gets defaults
  // and no leftovers.
  record = PageSetupRecord{};
  if (document == nullptr) return;
  const ImageMode mode = document->Mode();
  const bool colour = mode == kModeIndexed || mode == kModeRGB || mode == kModeCMYK || mode == kModeDuotone ||
                      mode == kModeLab;
  record.title = IndexedString(kApplicationList, colour ? 31 : 30);
  if (mode == kModeBitmap) record.enabled[0] = record.enabled[1] = 0;
  const bool postScript = handler != nullptr && handler->Record().IsPostScript();
  const auto& flags = document->PrintSettings().flags;
  for (int i = 0; i < 9; ++i) {
    const PrintFlag flag = kOptionFlags[i];
    int16_t value = flags[flag] ? 1 : 0;
    if ((flag == kPrintCalibrationBars || flag == kPrintEmulsionDown || flag == kPrintInterpolation) && !postScript)
      value = 0;
    // StorePageSetupRecord takes only 1 as set, so 256 reads back as off.
    if (flag == kPrintInterpolation && mode == kModeBitmap) value = 256;
    record.options[size_t(i)] = value;
  }
}

void StorePageSetupRecord(PageSetupRecord& record) {
  TImageDocument* document = CurrentDocument();
  if (document == nullptr) return;
  auto& flags = document->PrintSettings().flags;
  for (int i = 0; i < 9; ++i) flags[kOptionFlags[i]] = record.options[size_t(i)] == 1;
  // The printer context is renewed and the handler's record reopened on it before the PostScript
  // test below, which reads that record. The alert only informs: the flags stay as stored.
  DeletePrinterDC();
  GetPrinterDC();
  TPrintHandler* handler = CurrentPrintHandler();
  if (GetPrintError() == 0 && handler != nullptr) OpenPrinterDevice(handler->Record());
  const bool postScript = handler != nullptr && handler->Record().IsPostScript();
  if (!postScript && (flags[kPrintInterpolation] || flags[kPrintCalibrationBars] || flags[kPrintEmulsionDown]))
    ShowAlertChecked(kPostScriptOnlyAlert);
}

void RunPageSetupButton(PageSetupRecord& record, HWND dialog, int button) {
  // Stored first, so that the button's action starts from the options as the dialog holds them
  // now.
  StorePageSetupRecord(record);
  TImageDocument* document = CurrentDocument();
  if (document == nullptr) return;
  const HWND previous = SetModalDialogWindow(dialog);
  FailureFrame frame;
  if (!frame.Try([&] { PageSetupItemAction(*document, button); })) {
    SetModalDialogWindow(previous);
    // Error and message are read before Catch ends the failure. A cancelled sub-dialog passes
    // without an alert.
    const ErrorCode error = frame.Error();
    const MessageNumber message = frame.Message();
    frame.Catch();
    if (error != 0 && error != kUserCancelled) ShowFailureAlert(error, message);
    return;
  }
  frame.Pop();
  SetModalDialogWindow(previous);
}

void PageSetupItemAction(TImageDocument& document, int button) {
  DocumentPrintSettings& s = document.PrintSettings();
  switch (button) {
    case 0:
      if (auto& screens = GetPageSetupServices().screens) screens(document);
      break;
    case 2: {
      // The picker works on a copy, so the background changes only when the picker is confirmed.
      TColorValue colour = s.background;
      if (RunColorPicker(IndexedString(kApplicationList, 39), colour, nullptr, false)) s.background = colour;
      break;
    }
    case 3: RunWidthDialog(kBorderDialogTemplate, BorderPosition(), FourCC("widU"), s.borderWidth, s.borderUnit); break;
    case 4: RunWidthDialog(kBleedDialogTemplate, BleedPosition(), FourCC("bwdU"), s.bleedWidth, s.bleedUnit); break;
    case 5:
      // Set before the caption dialog runs, so it stays on even if that dialog is cancelled;
      // cancelling page set-up itself restores it from the snapshot.
      s.flags[kPrintCaption] = true;
      if (auto& caption = GetPageSetupServices().caption) caption(document);
      break;
    default: break;
  }
}

void RunPageSetup(TPrintHandler& handler, bool withUndo) {
  SetCurrentPrintHandler(&handler);
  TImageDocument* document = ImageDocumentOf(&handler);
  if (document == nullptr) return;
  // Built before the dialog opens, because its constructor copies the settings that undo will
  // bring back.
  TPageSetupCommand* command = withUndo ? new TPageSetupCommand(&handler, document) : nullptr;
  bool confirmed = false;
  PrinterPageSetupInit(handler.Record());
  if (GetPrintError() == 0) {
    const DocumentPrintSettings snapshot = document->PrintSettings();
    FailureFrame frame;
    const bool ok = frame.Try([&] { confirmed = RunPrintManagerDialog(handler.Record()); });
    // confirmed stays false when the dialog raises, so a failure restores the snapshot just as a
    // cancel does.
    if (!confirmed) document->PrintSettings() = snapshot;
    // The handler follows the printer as it is now set up.
    if (ok && confirmed) handler.UpdateFromPrinter();
    if (!ok) {
      if (command != nullptr) command->Free();
      frame.Pop();
    }
    frame.Pop();
  }
  if (command != nullptr && confirmed) {
    command->NewRecord() = handler.Record();
    command->SetNewSettings(document->PrintSettings());
    // Without an application the command cannot be posted and is freed; the confirmed settings
    // remain in the document.
    if (gApplication != nullptr) gApplication->PostCommand(command);
    else command->Free();
  } else if (command != nullptr) {
    command->Free();
  } else if (confirmed) {
    handler.RecomputePages();
  }
}

void TBorderWidthUnit::GetUnitRange(int16_t unit, int16_t& decimals, int32_t& minimum, int32_t& maximum) {
  minimum = 0;
  // The limits are whole numbers read with the given decimals: 150 is 0.150 inch, 350 is 3.50
  // millimetres and 1000 is 10.00 points.
  decimals = unit == 1 ? 3 : 2;
  maximum = unit == 1 ? 150 : unit == 2 ? 350 : 1000;
}

void TBleedWidthUnit::GetUnitRange(int16_t unit, int16_t& decimals, int32_t& minimum, int32_t& maximum) {
  minimum = 0;
  decimals = unit == 1 ? 3 : 2;
  // These are nearly one width in three units: 0.125 inch, 3.18 millimetres and 9.01 points.
  maximum = unit == 1 ? 125 : unit == 2 ? 318 : 901;
}

void TBorderWidthUnit::GetUnitFactors(int16_t unit, double& scale, double& offset) {
  offset = 0;
  // The factors lead to inches, the base unit RunWidthDialog reads and writes: 3.50 millimetres
  // become about 0.138. The bleed field inherits them.
  scale = unit == 1 ? 1.0 : unit == 2 ? kInchesPerMillimetre : 1.0 / PointsPerInch();
}

TPageSetupCommand::TPageSetupCommand(TPrintHandler* handler, TImageDocument* document)
    : TPrintSetupCommand(handler, document), document_(document), oldSettings_(document->PrintSettings()),
      newSettings_(document->PrintSettings()) {
  ++gLiveCommands;
}

TPageSetupCommand::~TPageSetupCommand() { --gLiveCommands; }

void TPageSetupCommand::UndoIt() {
  // The present settings are saved before the old ones go back, so redo restores exactly what undo
  // replaced, later edits included.
  newSettings_ = document_->PrintSettings();
  document_->PrintSettings() = oldSettings_;
  TPrintSetupCommand::UndoIt();
}

void TPageSetupCommand::RedoIt() {
  document_->PrintSettings() = newSettings_;
  TPrintSetupCommand::RedoIt();
}

int32_t LivePageSetupCommands() { return gLiveCommands; }

void InstallPageSetupClasses() {
  RegisterObjectClass<TBorderWidthUnit>("TBorderWidthUnit");
  RegisterObjectClass<TBleedWidthUnit>("TBleedWidthUnit");
  BorderPosition();
  BleedPosition();
}
