/*
 * Carries out a click of the paint bucket and keeps its options. The press checks the target,
 * collects the paint settings and passes them with the options to a fill service, which does the
 * filling. The options are saved after the base class part, apart from the pattern choice, which
 * goes back to off whenever settings are read.
 */
#include "tools/BucketTool.h"

#include "framework/commands/EventRecord.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "editing/MouseSample.h"
#include "editing/ToolServices.h"
#include "editing/ToolTargets.h"
#include "imageviews/RasterView.h"

namespace {

constexpr MessageNumber kBucketFailureMessage = MakeMessage(1001, 29);

const ToolDescription kBucketDescription{.code = FourCC("buck"),
                                         .version = 3,
                                         .iconId = 7,
                                         .cursorId = 1018,
                                         .altCursorId = 1023,
                                         .optionsTemplateId = 1810,
                                         .nameItem = 12};

}  // namespace

TBucketTool::TBucketTool() : TPaintModeTool(kBucketDescription) {}

void TBucketTool::MouseDown(TRasterView* view, const EventRecord* event, void* data) {
  if (view == nullptr || event == nullptr) return;
  DefaultFailureMessage message(kBucketFailureMessage);
  CheckToolTarget(view);
  PaintingSettings settings;
  GetSettings(settings);
  const auto& fill = GetToolServices().doBucketFill;
  // With no fill service installed the press ends in a failure, reported with the bucket's message
  // set above.
  if (!fill) RaiseFailure(kUnimplemented, 0);
  // The point is built with the vertical coordinate first, then turned from screen to view
  // coordinates.
  fill(view, ScreenToViewPoint(view, {int16_t(event->where.y), int16_t(event->where.x)}), data, tolerance_,
       antiAliased_, sampleMerged_, settings, fillWithPattern_);
}

void TBucketTool::ReadSettings(TStreamReader* reader) {
  TPaintModeTool::ReadSettings(reader);
  // Cleared ahead of the null test, so it is off for defaults and for saved settings alike.
  fillWithPattern_ = false;
  if (reader == nullptr) {
    tolerance_ = 32;
    antiAliased_ = true;
    sampleMerged_ = false;
    return;
  }
  tolerance_ = reader->ReadShortClamped(0, 255);
  antiAliased_ = reader->ReadBoolean() != 0;
  sampleMerged_ = reader->ReadBoolean() != 0;
}

void TBucketTool::WriteSettings(TStreamWriter& writer) {
  TPaintModeTool::WriteSettings(writer);
  // The order must match ReadSettings, since the values carry no names.
  writer.WriteShort(tolerance_);
  writer.WriteBoolean(antiAliased_ ? 1 : 0);
  writer.WriteBoolean(sampleMerged_ ? 1 : 0);
}

void TBucketTool::Reset(bool refresh) {
  TPaintModeTool::Reset(false);
  tolerance_ = 32;
  antiAliased_ = true;
  fillWithPattern_ = false;
  sampleMerged_ = false;
  TTool::Reset(refresh);
}

TBucketTool* GetBucketTool() {
  // Allocated and not deleted, so the pointer stays valid while the program shuts down.
  static TBucketTool* bucket = new TBucketTool;
  return bucket;
}
