#pragma once
// Small image operations and a preview dialog for them, for tests of the
// live preview: the operations map the target channels through the table
// level - v (255 inverts), one through the image-operation base, one as a
// preview command computed tile by tile; the dialog logs every settings push
// and hands its level to the command. The dialog is built from a template written here:
// OK and Cancel, which dismiss it, and the 'prev' check box.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "framework/streams/StreamHandle.h"
#include "framework/views/ClassRegistry.h"
#include "framework/views/ViewBuilder.h"
#include "imagedata/ChannelPlanes.h"
#include "imagedata/commands/ImageOpCommand.h"
#include "imagedata/document/LayeredImage.h"
#include "operations/PreviewCommand.h"
#include "operations/PreviewFilterDialog.h"
#include "tests/framework/views/ViewTemplateWriter.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/ProgressPolling.h"

class TTableInvert : public TImageOpCommand {
 public:
  void SetLevel(uint8_t level) {
    if (level == level_) return;
    level_ = level;
    ClearComputed();
  }
  uint8_t Level() const { return level_; }
  int computes = 0;

 protected:
  void Compute() override {
    ++computes;
    for (int i = 0; i < 256; ++i) table_[i] = uint8_t(level_ - i);
  }
  void Apply() override {
    ChannelPlanes target;
    WorkingImage()->GetTargetChannels(target);
    for (int16_t c = 0; c < kTransparencySlot; ++c) {
      if (!target[c] || !ChannelInMask(c, TargetMask())) continue;
      if (!saved_[c]) target[c]->Duplicate(saved_[c], false);
      saved_[c]->CopyTo(target[c], WorkRect(), false);
      target[c]->ApplyTableToRect(WorkRect(), table_);
    }
    WorkingImage()->InvalidateCompositeRect(WorkRect());
  }
  void Unapply() override {
    ChannelPlanes target;
    WorkingImage()->GetTargetChannels(target);
    for (int16_t c = 0; c < kTransparencySlot; ++c)
      if (target[c] && saved_[c]) saved_[c]->CopyTo(target[c], WorkRect(), false);
    WorkingImage()->InvalidateCompositeRect(WorkRect());
  }

 private:
  uint8_t level_ = 255;
  uint8_t table_[256] = {};
  ChannelPlanes saved_;
};

// Maps the target channels through level - v; records each computed rectangle.
class TTableMap : public TPreviewCommand {
 public:
  void SetLevel(uint8_t level) {
    if (level == level_) return;
    level_ = level;
    ClearComputed();
  }
  std::vector<LongRect> computed;
  // Runs at the start of each computed rectangle, before the computation
  // polls for input as the filters do; what the poll raised is noted.
  static inline std::function<void()> whileComputing;
  static inline ErrorCode raisedWhileComputing = 0;

 protected:
  void ComputeRect(const LongRect& area) override {
    if (whileComputing) {
      whileComputing();
      const CaughtFailure polled = CatchAnyFailure([] { PollEventsAndCheckCancel(true); });
      if (polled.raised) {
        raisedWhileComputing = polled.error;
        RaiseFailure(polled.error, polled.message);
      }
    }
    computed.push_back(area);
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(level_ - i);
    const ChannelPlanes& result = ResultPlanes();
    ChannelPlanes& input = InputPlanes();
    for (int16_t c = 0; c < kTransparencySlot; ++c) {
      if (!result[c] || !input[c]) continue;
      input[c]->CopyTo(result[c], area, false);
      result[c]->ApplyTableToRect(area, table);
    }
    if (Masked()) MaskResult(area);
  }

 private:
  uint8_t level_ = 255;
};

class TTestPreviewDialog : public TPreviewFilterDialog {
 public:
  TTestPreviewDialog() { ++alive; }
  ~TTestPreviewDialog() override { --alive; }
  void StoreSettings(bool final, TImageOpCommand* command) override {
    stores.push_back(final ? 1 : 0);
    if (auto* table = dynamic_cast<TTableInvert*>(command)) table->SetLevel(level);
    if (auto* map = dynamic_cast<TTableMap*>(command)) map->SetLevel(level);
  }
  bool SettingsValid() override { return valid; }

  static inline std::vector<int> stores;
  static inline uint8_t level = 255;
  static inline bool valid = true;
  static inline int alive = 0;
  static void Reset() {
    stores.clear();
    level = 255;
    valid = true;
  }
};

// The dialog built from its template and opened hidden, as the program's
// templates are before their modal run.
// With the proxy: the 'imag' cluster with its zoom buttons, readout and a
// 100 x 100 background.
inline TTestPreviewDialog* NewTestPreviewDialog(bool withProxy = false) {
  RegisterObjectClass<TTestPreviewDialog>("TTestPreviewDialog");
  InstallPreviewDialogs();
  ViewTemplateWriter t;
  t.Add({.id = FourCC("wind"), .v = 60, .h = 340, .height = int16_t(withProxy ? 250 : 120), .width = 240,
         .signature = FourCC("wind"), .className = "TTestPreviewDialog"})
      .WindowFields(0, 1 << (15 - 5), kNoFourCC, "Preview");
  const auto item = [&](FourCharCode id, FourCharCode signature, const char* className, int16_t v, int16_t h,
                        int16_t height, int16_t width, uint8_t flags = 0,
                        FourCharCode super = FourCC("wind")) -> ViewTemplateWriter& {
    return t.Add({.superview = super, .id = id, .v = v, .h = h, .height = height, .width = width,
                  .signature = signature, .className = className})
        .ControlFields({.flags = flags});
  };
  item(FourCC("ok  "), FourCC("butn"), "TButton", 14, 150, 24, 76, 8).Text("OK");
  item(FourCC("cncl"), FourCC("butn"), "TButton", 46, 150, 24, 76, 8).Text("Cancel");
  item(FourCC("prev"), FourCC("chkb"), "TCheckBox", 80, 14, 20, 100).Value(0).Text("Preview");
  if (withProxy) {
    t.Add({.superview = FourCC("wind"), .id = FourCC("imag"), .v = 110, .h = 14, .height = 130, .width = 130,
           .className = "TProxyCluster"});
    t.Add({.superview = FourCC("imag"), .id = FourCC("bgnd"), .v = 0, .h = 0, .height = 100, .width = 100,
           .className = "TProxyBackground"});
    item(FourCC("plus"), FourCC("butn"), "TButton", 104, 0, 20, 24, 0, FourCC("imag")).Text("+");
    item(FourCC("minu"), FourCC("butn"), "TButton", 104, 76, 20, 24, 0, FourCC("imag")).Text("-");
    item(FourCC(" mag"), FourCC("stat"), "TStaticText", 106, 30, 16, 40, 0, FourCC("imag")).Value(0).Text("");
  }
  MemoryHandle handle = nullptr;
  TStreamBase* stream = t.Stream(handle);
  TViewBuilder builder;
  TView* built = builder.BuildFromStream(nullptr, nullptr, stream, {});
  stream->Free();
  DisposeMemoryHandle(handle);
  auto* dialog = dynamic_cast<TTestPreviewDialog*>(built);
  if (dialog == nullptr) {
    ADD_FAILURE() << "the test dialog was not built";
    if (built != nullptr) built->Free();
    return nullptr;
  }
  dialog->FinishBuildTree(nullptr);
  dialog->OpenSubviews();
  return dialog;
}
