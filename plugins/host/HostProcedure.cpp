/*
 * Serves the numbered requests a module makes through the host procedure. HostProcedure guards the
 * call and RunSelector picks the operation. Most operations use the first parameter as a value or
 * as the address of a further record, and many store their answer over it. Further records are
 * read by field index through layouts, so an index here must match its layout.
 * SampleColourUnderScreenPoint and HostChallengeAnswer are also callable from outside.
 */
#include "plugins/host/HostProcedure.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "color/MonitorCalibration.h"
#include "framework/prefs/GeneralPreferences.h"
#include "imagedata/document/ImageDocument.h"
#include "pixels/CoreSuite.h"
#include "pixels/ResampleSuite.h"
#include "plugins/DisplayPixels.h"
#include "plugins/calls/PlugInCallbackGuard.h"
#include "plugins/host/HostRecord.h"
#include "plugins/host/PixelMapRecord.h"
#include "appframe/StandardFileDialog.h"
#include "toolbox/WindowParts.h"
#include "tools/EyedropperTools.h"
#include "editing/MouseSample.h"
#include "editing/Tool.h"
#include "imageviews/ImageWindow.h"
#include "imageviews/RasterView.h"

namespace {

// What selector 0 reports as answered. The list is separate from the switch in RunSelector: 3 and
// 4 are in it though they do nothing there, while 11 and 17 are served but not listed. A new
// selector needs an entry in both places to be reported.
constexpr int16_t kAnsweredSelectors[] = {0, 1, 2, 3, 4, 10, 12, 13, 14, 15, 16, 18, 19, 20, 22};
// The nudge distances are kept in 1/32 pixel; 16.16 has 2,048 units to one.
constexpr double kFixedPerNudgeUnit = 65536.0 / 32.0;
// One less than the 256 bytes the path field must offer, since ChooseDocumentFile adds a
// terminating zero.
constexpr size_t kLongestReplyPath = 255;

// The keyed mix of selector 1: each byte offset, weighted, summed, plus a
// final addend, all modulo 2^32.
constexpr uint32_t kChallengeOffsets[4] = {0x5A, 0x3C, 0x96, 0xC3};
constexpr uint32_t kChallengeWeights[4] = {0x01000193u, 0x9E3779B1u, 0x85EBCA77u, 0xC2B2AE3Du};
constexpr uint32_t kChallengeAddend = 0x4C554D49u;

using ParameterView = RecordView<std::size(kHostParameterFields)>;

int32_t Number(const ParameterView& p) { return int32_t(p.Get(0)); }

// Selectors 10 and 19: a module's pixel map shown.
int16_t Display(const void* pixelMap, const LongRect& source, int32_t row, int32_t column, HDC dc) {
  // Failures raised below this point are not caught here; they travel to RunGuarded in
  // HostProcedure, and the parameter is then left without an answer.
  if (pixelMap == nullptr) return HostErrorCode();
  DisplayPixelMap map;
  std::vector<PixelMaskDescription> masks;
  if (!ReadModulePixelMap(pixelMap, map, masks)) return HostErrorCode();
  return DisplayPixels(map, source, row, column, dc) ? int16_t(0) : HostErrorCode();
}

int16_t DisplayRequest(void* request) {
  RecordView r(kDisplayRequestLayout, request);
  return Display(r.Pointer<const void>(0), {int32_t(r.Get(1)), int32_t(r.Get(2)), int32_t(r.Get(3)), int32_t(r.Get(4))},
                 int32_t(r.Get(5)), int32_t(r.Get(6)), r.Pointer<HDC__>(7));
}

// The same request as DisplayRequest with the fields in another order: the rectangle comes first
// and the pixel map moves from field 0 to field 6.
int16_t DisplayRequestRectFirst(void* request) {
  RecordView r(kDisplayRequestRectFirstLayout, request);
  return Display(r.Pointer<const void>(6), {int32_t(r.Get(0)), int32_t(r.Get(1)), int32_t(r.Get(2)), int32_t(r.Get(3))},
                 int32_t(r.Get(4)), int32_t(r.Get(5)), r.Pointer<HDC__>(7));
}

// Selector 11: the reply is the parameter record itself.
void ChooseDocumentFile(void* parameters) {
  RecordView reply(kFileReplyLayout, parameters);
  // Cleared first and set to 1 only as the last step, so a cancelled dialog or a refused path
  // leaves a record that says nothing was chosen.
  reply.Set(0, 0);
  const FourCharCode types[] = {FourCC("8BTG")};
  FileReply chosen;
  RunOpenFileDialog(nullptr, 1, types, &chosen);
  // The count is bounded by the array, so a name without a terminator cannot be read past its end.
  const size_t length = strnlen(chosen.name, sizeof chosen.name);
  // A path the record cannot hold whole is refused, never cut.
  if (!chosen.chosen || length > kLongestReplyPath) return;
  reply.Set(1, int64_t(chosen.fileType));
  reply.Set(2, 0);
  reply.Set(3, 0);
  reply.Set(4, int64_t(length));
  std::memcpy(reply.Bytes(5), chosen.name, length);
  reply.Bytes(5)[length] = 0;
  reply.Set(0, 1);
}

void GetNudge(void* point) {
  RecordView p(kNudgePointLayout, point);
  TImageDocument* document = PlugInTargetDocument();
  // Without a target document the module gets a distance of zero. A stored step of 32 units is one
  // pixel and gives 32 * 2048 = 65536.
  const LongPoint step = document != nullptr ? document->NudgeStep() : LongPoint{};
  p.Set(0, int64_t(step.v * kFixedPerNudgeUnit));
  p.Set(1, int64_t(step.h * kFixedPerNudgeUnit));
}

void SetNudge(void* point) {
  TImageDocument* document = PlugInTargetDocument();
  if (document == nullptr) return;
  RecordView p(kNudgePointLayout, point);
  // Rounds to the nearest 1/32 pixel, halves away from zero: 1024 becomes 1 unit and 1000 becomes
  // 0. A distance that is not a multiple of 2048 therefore reads back changed through GetNudge.
  document->NudgeStep() = {int32_t(std::lround(double(p.Get(0)) / kFixedPerNudgeUnit)),
                           int32_t(std::lround(double(p.Get(1)) / kFixedPerNudgeUnit))};
}

// The record's fields are handed over in layout order; 3 and 4 are cut to 16 bits and the last to
// a byte.
void Sample1D(void* record) {
  RecordView r(kSampling1DLayout, record);
  rsmp::Interpolate1D::Call(r.Pointer<const int32_t>(0), r.Pointer<const uint8_t>(1), r.Pointer<uint8_t>(2),
                            int16_t(r.Get(3)), int16_t(r.Get(4)), int32_t(r.Get(5)), int32_t(r.Get(6)),
                            int32_t(r.Get(7)), int32_t(r.Get(8)), int32_t(r.Get(9)), int32_t(r.Get(10)),
                            uint8_t(r.Get(11)));
  core::RoutineEntryHook::Call();
}

// As Sample1D, with two more 32-bit values before the final byte, which moves from field 11 to
// field 13.
void Sample2D(void* record) {
  RecordView r(kSampling2DLayout, record);
  rsmp::Interpolate2D::Call(r.Pointer<const int32_t>(0), r.Pointer<const uint8_t>(1), r.Pointer<uint8_t>(2),
                            int16_t(r.Get(3)), int16_t(r.Get(4)), int32_t(r.Get(5)), int32_t(r.Get(6)),
                            int32_t(r.Get(7)), int32_t(r.Get(8)), int32_t(r.Get(9)), int32_t(r.Get(10)),
                            int32_t(r.Get(11)), int32_t(r.Get(12)), uint8_t(r.Get(13)));
  core::RoutineEntryHook::Call();
}

void Query(void* record) {
  RecordView r(kQueryRecordLayout, record);
  PropertyValue value = 0;
  const bool known = core::QueryEngineProperty::Call(uint32_t(r.Get(0)), uint32_t(r.Get(1)), &value);
  // Both fields are written whether or not the property is known, so the module has to look at
  // field 3 before it uses the value.
  r.Set(2, int64_t(value));
  r.Set(3, known ? 1 : 0);
}

// Selector 22: the colour under a screen point of a document image window.
int16_t SampleScreenColour(void* record) {
  RecordView r(kSampleRecordLayout, record);
  TColorValue colour;
  bool found = false;
  ErrorCode error = 0;
  // The failure is caught here rather than in HostProcedure, which returns nothing: this way its
  // code becomes the answer that RunSelector stores for the module.
  FailureFrame frame;
  if (!frame.Try([&] {
        found = SampleColourUnderScreenPoint({int16_t(r.Get(0)), int16_t(r.Get(1))}, r.Get(3) != 0, colour);
        if (found) r.Set(4, 1);
      })) {
    // A failure without a code of its own answers the host error code.
    error = frame.Error() != kNoErr ? frame.Error() : HostErrorCode();
    frame.Catch();
  }
  frame.Pop();
  if (error != 0) return error;
  // Finding no colour is not an error. Field 4 is set only on success and not cleared here, so the
  // module must zero it beforehand to tell the two apart.
  if (!found) return 0;
  uint8_t* out = r.Bytes(5);
  switch (r.Get(2)) {
    case kModeBitmap:
    case kModeGrayscale:
    case kModeMultichannel:
    case kModeDuotone:
      // Three bytes are written whatever the mode; a grey level fills the first and zeroes the
      // others.
      out[0] = colour.GetGrayLevel(), out[1] = out[2] = 0;
      break;
    case kModeIndexed:
    case kModeRGB: {
      const Levels8 rgb = colour.GetRGB8();
      out[0] = rgb.r, out[1] = rgb.g, out[2] = rgb.b;
      break;
    }
    case kModeHSL:
    case kModeHSB: {
      const Hsx16 hsx = r.Get(2) == kModeHSL ? colour.GetHSL() : colour.GetHSB();
      // The high byte of each 16-bit part is kept, without rounding: 0x80FF becomes 0x80.
      out[0] = uint8_t(hsx.h >> 8), out[1] = uint8_t(hsx.s >> 8), out[2] = uint8_t(hsx.x >> 8);
      break;
    }
    default:
      return HostErrorCode();
  }
  r.Set(6, 0);
  return 0;
}

void RunSelector(int16_t selector, void* parameters) {
  ParameterView p(kHostParameterLayout, parameters);
  switch (selector) {
    case 0: {
      // The selector asked about arrives in the same field that takes the answer, so it is read
      // before the field is overwritten.
      const int32_t asked = Number(p);
      p.Set(0, std::find(std::begin(kAnsweredSelectors), std::end(kAnsweredSelectors), asked) !=
                       std::end(kAnsweredSelectors)
                   ? 1
                   : 0);
      break;
    }
    case 1:
      p.Set(0, HostChallengeAnswer(uint32_t(Number(p))));
      break;
    case 2:
      p.Set(0, CurrentPreferences().interpolation + 1);
      break;
    case 10:
      // The record's address is taken from field 0 before the result replaces it, so the module
      // cannot find the address there afterwards.
      p.Set(0, DisplayRequest(p.Pointer<void>(0)));
      break;
    case 11:
      // The one operation that gets the parameter record itself instead of an address held in its
      // first field.
      ChooseDocumentFile(parameters);
      break;
    case 12:
      GetNudge(p.Pointer<void>(0));
      break;
    case 13:
      SetNudge(p.Pointer<void>(0));
      break;
    case 14:
      p.Set(0, CurrentPreferences().rulerUnits);
      break;
    case 15:
      Sample1D(p.Pointer<void>(0));
      break;
    case 16:
      Sample2D(p.Pointer<void>(0));
      break;
    case 17: {
      MonitorTableSet tables;
      CopyMonitorTables(tables);
      // Copies the channel tables only, not the whole set; the module's memory must have room for
      // all of them.
      std::memcpy(p.Pointer<void>(0), &tables.channel[0][0], sizeof tables.channel);
      break;
    }
    case 18:
      // The answer goes to the second field, so the handle in the first is preserved.
      p.Set(1, GetHandleLogicalSize(p.Pointer<MemoryHandleRecord>(0)));
      break;
    case 19:
      p.Set(0, DisplayRequestRectFirst(p.Pointer<void>(0)));
      break;
    case 20:
      Query(p.Pointer<void>(0));
      break;
    case 22:
      p.Set(0, SampleScreenColour(p.Pointer<void>(0)));
      break;
    default:
      break;  // 3, 4 and the rest: nothing
  }
}

}  // namespace

// Narrows down step by step: the point must lie in a window's content, the window must be an image
// window with a raster view, and the point must fall within the view's extent. The sample uses the
// eyedropper's current size. Any miss answers false, and the cursor changes only after a
// successful sample.
bool SampleColourUnderScreenPoint(ShortPoint screen, bool showCursor, TColorValue& colour) {
  DrawingPort* port = nullptr;
  if (FindWindowPartAt(PackScreenPoint(screen.h, screen.v), &port) != kPartContent) return false;
  auto* window = dynamic_cast<TImageWindow*>(static_cast<TWindow*>(GetWindowRecordOwner(port)));
  TRasterView* view = window != nullptr ? window->RasterView() : nullptr;
  if (view == nullptr) return false;
  const LongPoint point = ScreenToViewPoint(view, screen);
  if (!view->GetExtent().ContainsPoint(point)) return false;
  if (!view->SampleColorAtPoint(point, colour, EyedropperSampleSize())) return false;
  if (showCursor) SetToolCursor(kSampleCursor);
  return true;
}

uint32_t HostChallengeAnswer(uint32_t challenge) {
  uint32_t answer = kChallengeAddend;
  // Byte i of the challenge, lowest first, pairs with entry i of both tables, and unsigned
  // arithmetic supplies the wrap at 2^32. Raising the lowest byte by one thus raises the answer by
  // the first weight, 0x01000193.
  for (int i = 0; i < 4; ++i) answer += (((challenge >> (8 * i)) & 0xFF) + kChallengeOffsets[i]) * kChallengeWeights[i];
  return answer;
}

void HostProcedure(int16_t selector, void* parameters) {
  PlugInCallbackGuard guard;
  if (parameters == nullptr) return;
  // The error code is dropped because the procedure has no result; a failure shows only as
  // parameters left unwritten.
  RunGuarded([&] { RunSelector(selector, parameters); });
}

void FillHostProcedure() { HostServices().words[kHostProcedureWord] = AddressOf(&HostProcedure); }
