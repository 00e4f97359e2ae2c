#pragma once
// The print handler of image views: a printed page is one plate of the
// document (a composite, one channel or one duotone ink), the image centred
// on the sheet at the document's print resolution with the marks around
// it, written as PostScript on PostScript printers and through GDI on others.
#include <array>
#include <cstdint>
#include <memory>

#include "color/HalftoneScreen.h"
#include "formats/printing/PrintHandler.h"
#include "formats/printing/PrintedPage.h"
#include "toolbox/LongRect.h"

class TImageDocument;

inline constexpr int16_t kNoPlate = -4;
inline constexpr int16_t kResolutionWarningAlert = 3046;

class TImagePrintHandler : public TPrintHandler {
 public:
  void InitImagePrintHandler(TView* view, TImageDocument* document);

  int32_t DoPrintMenuCommand(CommandNumber command) override;
  void DoPrintSetupMenus() override;
  bool PrintJob(CommandNumber command) override;
  int16_t CountPages() override;
  void PrintPage(int16_t page) override;
  bool RunPrintDialog() override;
  void RunPageSetupDialog() override;

  TImageDocument* ImageDocument() const { return image_; }

  // Capabilities.
  bool IsPostScriptPrinter() const { return record_.IsPostScript(); }
  uint32_t PrintedChannels() const;
  bool HasPrintableSelection() const;
  bool CanPrintSeparations() const;
  bool CanPrintComposite() const;
  bool CanPrintPostScriptColour() const;
  int16_t PlateForPage(int16_t page, int16_t& ink) const;
  bool CheckScreenResolution();

  // Page geometry (device units).
  void LayoutPage(const LongRect& source);
  // The image rectangle of a source rectangle, centred on the sheet at the
  // document's print resolution.
  LongRect PageImageRect(const LongRect& source) const;
  void ComputePageGeometry();
  // The page as the page writers take it (after ComputePageGeometry).
  const PrintedPage& Page() const { return page_; }
  const LongRect& SourceRect() const { return page_.source; }
  const LongRect& ImageRect() const { return page_.image; }
  const LongRect& MarksFrame() const { return page_.marksFrame; }
  const std::array<LongPoint, 8>& MarkPoints() const { return page_.markPoints; }
  int32_t PointsToDeviceH(int32_t n) const;
  int32_t PointsToDeviceV(int32_t n) const;

 private:
  TImageDocument* image_ = nullptr;
  PrintedPage page_;
};

TImagePrintHandler* NewImagePrintHandler(TView* view, TImageDocument* document);
