#pragma once
// The PICT options dialog class the PICT options template names: its
// pixel-size cluster ('pxsz') decides whether the compression choice
// ('cmpr') and its four quality buttons ('qual') may be used. Compression
// needs a picture compressor this system does not have, so a change of the
// pixel size puts the choice back on its first button and dims the quality
// buttons. The format itself never shows the dialog.
#include "framework/dialogs/TGDialog.h"
#include "imagedata/ImageMode.h"

constexpr FourCharCode kPICTPixelSizeCluster = FourCC("pxsz");
constexpr FourCharCode kPICTCompressionCluster = FourCC("cmpr");
constexpr FourCharCode kPICTQualityCluster = FourCC("qual");

class TPICTFileDialog : public TTGDialog {
 public:
  // The mode of the document the options are for.
  void SetDocumentMode(ImageMode mode) { mode_ = mode; }
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  // For RGB and greyscale documents: quality only with compression at the
  // second (RGB) or third (greyscale) pixel size.
  void PixelSizeChanged();

 private:
  ImageMode mode_ = kModeRGB;
};

// Registers the class under its name; its position would be kept by the
// unit "pcfL".
void RegisterPICTFileDialog();
TDialogPosition& PICTDialogPosition();
