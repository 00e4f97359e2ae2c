#pragma once
// The EPS save options dialog: the preview pop-up ('prev'), the encoding
// pop-up ('code'), the DCS pop-up ('dcs ', CMYK documents only), the
// transfer and halftone check boxes ('tran', 'half', not for bitmap
// documents) and the transparent-whites box ('mask', bitmap documents
// only). Template 2180 serves bitmap documents, template 2200 all others.
#include "formats/eps/EPSOptions.h"
#include "framework/dialogs/TGDialog.h"

class TCheckBox;
class TPopup;

constexpr int16_t kEPSBitmapOptionsTemplate = 2180;
constexpr int16_t kEPSOptionsTemplate = 2200;

class TEPSDialog : public TTGDialog {
 public:
  // Finds the items the document's mode uses (a missing one raises -192)
  // and shows the options: previews the mode cannot have constrained,
  // PICT previews taken out of the pop-up, 8-bit previews and JPEG
  // encodings dimmed where the mode has none.
  void ShowOptions(const EPSOptions& options, ImageMode mode);
  // The options as the items give them; those the mode has no item for
  // stay as they are.
  EPSOptions ReadOptions(const EPSOptions& options) const;

 private:
  ImageMode mode_ = kModeRGB;
  TPopup* preview_ = nullptr;
  TPopup* encoding_ = nullptr;
  TPopup* dcs_ = nullptr;
  TCheckBox* transfer_ = nullptr;
  TCheckBox* screens_ = nullptr;
  TCheckBox* mask_ = nullptr;
};

// The template a document of the mode gets.
int16_t EPSOptionsTemplateFor(ImageMode mode);
// Registers the class under its name.
void RegisterEPSDialog();
