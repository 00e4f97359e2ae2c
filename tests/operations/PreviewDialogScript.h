#pragma once
// Driving the open preview dialog of a program run as a person would: its
// items by key, typing into a field, and the document's composite read back.
#include <cstdint>
#include <vector>

#include "framework/controls/FixedPoint.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/document/LayeredImage.h"
#include "operations/PreviewFilterDialog.h"
#include "tests/program/ProgramScript.h"
#include "tests/support/FailureTesting.h"

namespace preview_script {

// An item of the open preview dialog (none without one).
inline TView* Item(const char (&id)[5]) {
  TPreviewFilterDialog* dialog = OpenPreviewDialog();
  return dialog != nullptr ? dialog->FindSubView(FourCC(id)) : nullptr;
}
inline HWND Window(const char (&id)[5]) {
  TView* view = Item(id);
  return view != nullptr ? static_cast<HWND>(view->GetWindowHandle()) : nullptr;
}
// Types into a field; the field reports the value.
inline void Type(const char (&id)[5], const char* text) {
  SetWindowText(Window(id), text);
  static_cast<TFixedPoint*>(Item(id))->DoIdle(1);
}

inline TLayeredImage* Image() { return program_script::FirstDocument()->GetLayeredImage(); }

// Red of the composite at (5, 5), with a floating selection blended in.
inline uint8_t CompositeRed() {
  uint8_t red = 0;
  EXPECT_FALSE(CatchAnyFailure([&] {
                 TImageDocument* document = program_script::FirstDocument();
                 document->RefreshFloat();
                 document->EnsureComposite();
                 ChannelPlanes composite;
                 Image()->GetCompositeChannels(composite);
                 red = uint8_t(composite[0]->GetPixel(5, 5));
               }).raised);
  return red;
}

// Every sample of the document's target channels.
inline std::vector<uint8_t> DocumentBytes() {
  std::vector<uint8_t> bytes;
  TImageDocument* document = program_script::FirstDocument();
  const LongRect bounds = document->BoundsRef();
  const int32_t width = bounds.right - bounds.left;
  ChannelPlanes planes;
  document->GetTargetChannelRefs(planes);
  for (int16_t c = 0; c < 3; ++c) {
    std::vector<uint8_t> rows(size_t(width) * size_t(bounds.bottom - bounds.top));
    CopyPlaneRowsOut(*planes[c], bounds, rows.data(), width);
    bytes.insert(bytes.end(), rows.begin(), rows.end());
  }
  return bytes;
}

}  // namespace preview_script
