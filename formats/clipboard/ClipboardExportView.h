#pragma once
// The view that holds the program's clip on the clipboard: it owns the clip
// document, tells what the clip is, renders it for other programs and draws
// it into a document as a floating selection.
#include <cstdint>

#include "framework/views/View.h"
#include "imagedata/ImageMode.h"
#include "platform/kernel/Win32Types.h"
#include "toolbox/LongRect.h"

class TFloatImage;
class TImageDocument;

constexpr FourCharCode kClipboardExportViewID = FourCC("iclp");
constexpr FourCharCode kVectorClipViewID = FourCC("QZCB");
// The type the clip answers: a picture of this program.
constexpr FourCharCode kProgramPictureType = FourCC("8RUZ");
// The clip is larger than the clipboard's size limit.
constexpr ErrorCode kClipTooLargeError = ErrorCode(uint16_t(39846));

class TClipboardExportView : public TView {
 public:
  ~TClipboardExportView() override;
  // The view takes the clip document.
  void InitClipboardExportView(TImageDocument* clip, FourCharCode identifier = kClipboardExportViewID);

  bool AnswersType(FourCharCode type) const { return type == kProgramPictureType; }
  // Renders the format the clipboard behaviour is asked for and hands it to
  // the behaviour. Raises 39846 when the clip passes the size limit.
  void RenderForClipboard();
  void GetClipInfo(int32_t& resolution, ImageMode& mode, int32_t& reserved, LongPoint& size) const;
  // The clip into the floating selection of the target: its transparency
  // as the float's shape, its channels converted to the target's mode.
  void DrawIntoDocument(TImageDocument& target, TFloatImage& floatImage) const;
  TImageDocument* ClipDocument() const { return clip_; }

 private:
  TImageDocument* clip_ = nullptr;
};

TClipboardExportView* NewClipboardExportView(TImageDocument* clip);
// An export view of the program ("iclp" or "QZCB").
TClipboardExportView* AsInternalClip(TBaseObject* view);
bool IsInternalClip(TBaseObject* view);
// The size limit of the internal option ("8RUZ", "CBMS"); 0 when none.
int32_t ClipboardSizeLimit();
// False only for an internal clip larger than the size limit.
bool ClipFitsClipboardLimit(TBaseObject* view);
// A clip of the view rendered in the format (CF_DIB, CF_BITMAP or
// CF_PALETTE); the caller owns it.
HANDLE ExportClipToFormat(TView* view, UINT format);
