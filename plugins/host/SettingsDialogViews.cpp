/*
 * Builds a row of controls for each setting a module asks for, reads their values back and keeps a
 * rendered piece of the picture beside them up to date. Arrange comes first: it keeps the request
 * and the source by pointer, makes the rows and marks a preview as pending. Changes in the
 * controls reach DoEvent, which restarts a short wait, and DoIdle renders once the wait is over,
 * so dragging a slider does not run the module at every step. RenderPreview reads the samples,
 * hands the module the current values and passes the blended result to the preview view, which
 * keeps it for drawing.
 */
#include "plugins/host/SettingsDialogViews.h"

#include <algorithm>

#include "framework/controls/Button.h"
#include "framework/controls/Cluster.h"
#include "framework/controls/EditSlider.h"
#include "framework/controls/StaticText.h"
#include "framework/controls/TriangleSlider.h"
#include "framework/views/ClassRegistry.h"
#include "plugins/modules/ModuleCodeGuard.h"
#include "framework/views/ViewBuilder.h"
#include "plugins/DisplayPixels.h"
#include "plugins/calls/PlugInCallbackGuard.h"
#include "plugins/host/SettingsDialogRecords.h"
#include "plugins/host/SettingsPreviewSource.h"
#include "platform/user/WindowManager.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PortColors.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/Ticks.h"

namespace {

// Where the rows go: beside the preview, one under the other.
constexpr int32_t kRowsTop = 14;
constexpr int32_t kRowsLeft = 232;
constexpr int32_t kRowGap = 12;
constexpr int32_t kRowWidth = 260;
// The dialog's size without rows (the template's) and its margin below.
constexpr int32_t kDialogWidth = 598;
constexpr int32_t kSmallestHeight = 230;
constexpr int32_t kBottomMargin = 14;
// A choice's radio button, and the most a column holds.
constexpr int32_t kChoiceHeight = 20;
constexpr int32_t kChoiceWidth = 126;
constexpr int32_t kChoicesTop = 20;
constexpr int32_t kChoicesLeft = 8;
constexpr size_t kChoicesInOneColumn = 5;
// Ticks after the last change before the preview is rendered again.
constexpr uint32_t kPreviewDelay = 10;

// Not owned: Arrange sets it as its last step and the dialog's destructor clears it.
TModuleSettingsDialog* gOpenDialog = nullptr;

// "xx01", "xx02" ...: the items of row n and choice n, so that each has a
// key of its own.
FourCharCode NumberedKey(char first, char second, size_t n) {
  // Two decimal digits, so 7 gives "07"; keys stay distinct for n up to 99.
  const char key[5] = {first, second, char('0' + n / 10 % 10), char('0' + n % 10), 0};
  return FourCC(key);
}

HWND OwnHandle(TView* view) { return view != nullptr ? static_cast<HWND>(view->GetWindowHandle()) : nullptr; }

// A null view, or one that is not a static text, is passed over, so a row template may lack the
// item.
void SetStaticText(TView* view, const std::string& text) {
  if (auto* label = dynamic_cast<TStaticText*>(view)) label->SetText(CountedString(text), false);
}

// The module's rendering over `inner` blended into the picture's samples
// by the mask: what the run leaves where the selection is soft.
void BlendByMask(const std::vector<uint8_t>& rendered, const std::vector<uint8_t>& mask, std::vector<uint8_t>& picture,
                 const LongRect& area, const LongRect& inner, int16_t planes) {
  // `picture` covers `area`, while `rendered` and `mask` cover only `inner`, which must lie within
  // `area`. None of the three has padding between its rows.
  const int32_t width = inner.right - inner.left, areaWidth = area.right - area.left;
  for (int32_t v = 0; v < inner.bottom - inner.top; ++v) {
    // With area at (10, 20) and 100 wide, inner at (12, 25) and 3 planes, the first row starts at
    // (2 * 100 + 5) * 3 = 615.
    uint8_t* to = picture.data() + (size_t(v + inner.top - area.top) * size_t(areaWidth) +
                                    size_t(inner.left - area.left)) * size_t(planes);
    const uint8_t* from = rendered.data() + size_t(v) * size_t(width) * size_t(planes);
    const uint8_t* m = mask.empty() ? nullptr : mask.data() + size_t(v) * size_t(width);
    for (int32_t h = 0; h < width; ++h)
      for (int16_t k = 0; k < planes; ++k, ++to, ++from) {
        // Without a mask the rendering replaces the picture outright.
        if (m == nullptr) {
          *to = *from;
          continue;
        }
        // One weight serves all planes of a pixel: 255 takes the rendering, 0 keeps the picture,
        // and the 127 added rounds to the nearest. 200 over 100 at weight 128 gives 38427 / 255 =
        // 150.
        const int weight = m[h];
        *to = uint8_t((*from * weight + *to * (255 - weight) + 127) / 255);
      }
  }
}

}  // namespace

TModuleSettingsDialog* OpenSettingsDialog() { return gOpenDialog; }

// ---- The number field ----

int TSettingsNumberField::ReportValidationError(int error) {
  // Taken before the base class handles the error, so that nothing it does to the field can change
  // the value put back.
  const int32_t last = LastValue();
  const int answer = TFixedPoint::ReportValidationError(error);
  if (error == kFieldInvalidError && last != kNoFieldValue) {
    SetValue(last, true);
    SelectAll();
    // A slider linked to the field follows it back.
    SendEvent(kFieldValueChangedEvent);
  }
  return answer;
}

// ---- The preview ----

LongRect TSettingsPreview::AreaFor(const SettingsPreviewSource& source) const {
  // The 2 pixels taken off each way are the frame that Draw paints.
  const LongPoint size = GetSize();
  const int32_t height = std::max(0, size.v - 2), width = std::max(0, size.h - 2);
  const int32_t centreV = (source.filter.top + source.filter.bottom) / 2;
  const int32_t centreH = (source.filter.left + source.filter.right) / 2;
  LongRect area{centreV - height / 2, centreH - width / 2, 0, 0};
  // The area is moved back inside the picture before it is cut. For a picture of 300 rows, a
  // filter area from 250 to 300 and a height of 200, the centre 275 gives top 175, which becomes
  // 100, and bottom 300. A picture smaller than the view ends up whole, as the outer max brings
  // the top back to the picture's own.
  area.top = std::max(source.image.top, std::min(area.top, source.image.bottom - height));
  area.left = std::max(source.image.left, std::min(area.left, source.image.right - width));
  area.bottom = std::min(source.image.bottom, area.top + height);
  area.right = std::min(source.image.right, area.left + width);
  return area;
}

// The samples must be packed, with rows of width * planes bytes, because Draw works out the row
// length from the area.
void TSettingsPreview::Show(std::vector<uint8_t> samples, const LongRect& area, int16_t planes, bool rgb) {
  samples_ = std::move(samples);
  area_ = area;
  planes_ = planes;
  rgb_ = rgb;
  InvalidateRect(GetExtent());
}

void TSettingsPreview::Draw(const LongRect&) {
  const LongRect extent = GetExtent();
  const LongPoint offset = GetLongOffset();
  auto paint = [&](const LongRect& r) {
    if (!r.IsEmpty()) PaintRectWithForeColor(r.OffsetBackCopy(offset).ToShortRect());
  };
  ResetPortPen();
  // The port's colour is put back before the early return below as well as before the pixels are
  // drawn.
  Rgb48Color saved;
  GetPortForeRGB(saved);
  // A 1-pixel black frame, the inside grey where no picture is.
  SetPortForeRGB({0, 0, 0});
  paint({extent.top, extent.left, extent.top + 1, extent.right});
  paint({extent.bottom - 1, extent.left, extent.bottom, extent.right});
  paint({extent.top, extent.left, extent.bottom, extent.left + 1});
  paint({extent.top, extent.right - 1, extent.bottom, extent.right});
  const LongRect inside{extent.top + 1, extent.left + 1, extent.bottom - 1, extent.right - 1};
  const int32_t width = area_.right - area_.left, height = area_.bottom - area_.top;
  const LongPoint at{inside.top + (inside.bottom - inside.top - height) / 2,
                     inside.left + (inside.right - inside.left - width) / 2};
  SetPortForeRGB({0xC000, 0xC000, 0xC000});
  if (samples_.empty() || width <= 0 || height <= 0) {
    paint(inside);
  } else {
    // Grey goes only around the picture, in strips above, below, left and right; a strip with no
    // extent is skipped by `paint`.
    paint({inside.top, inside.left, at.v, inside.right});
    paint({at.v + height, inside.left, inside.bottom, inside.right});
    paint({at.v, inside.left, at.v + height, at.h});
    paint({at.v, at.h + width, at.v + height, inside.right});
  }
  SetPortForeRGB(saved);
  if (samples_.empty() || width <= 0 || height <= 0) return;
  DisplayPixelMap map;
  map.version = 0;
  map.bounds = {0, 0, height, width};
  map.mode = rgb_ ? kModeRGB : kModeGrayscale;
  // Samples are interleaved, so the next pixel is planes_ bytes on and the next plane 1 byte on:
  // 60 pixels of 3 planes make rows of 180 bytes.
  map.colBytes = planes_;
  map.rowBytes = width * planes_;
  map.planeBytes = 1;
  map.baseAddr = samples_.data();
  const LongPoint port = LongPoint{at.v, at.h}.Subtract(offset);
  DisplayPixels(map, map.bounds, port.v, port.h);
}

// ---- The dialog ----

TModuleSettingsDialog::~TModuleSettingsDialog() {
  // The test keeps a dialog arranged later from being forgotten when an earlier one goes.
  if (gOpenDialog == this) gOpenDialog = nullptr;
}

void TModuleSettingsDialog::AddRow(TView* parent, const SettingsFieldRequest& field, LongPoint& at) {
  TViewBuilder* builder = GetViewBuilder();
  Row row;
  row.kind = field.kind;
  // Values returns this when the controls offer no value: a number field without a last good
  // value, or a choice with no button on.
  row.fallback = field.value;
  if (field.kind == kSettingsChoice) {
    auto* cluster = dynamic_cast<TCluster*>(
        FailIfNull(builder->CreateViewHierarchy(nullptr, parent, kSettingsChoiceRowTemplate, at)));
    cluster->SetTitle(CountedString(field.label), false);
    cluster->SetIdentifier(NumberedKey('r', 'w', rows_.size() + 1));
    const size_t count = field.choices.size();
    // More than five choices are split over two columns, the first taking the odd one: 7 give 4
    // and 3, and the sixth (i = 5) lands at 20 + 20 = 40 down and 8 + 126 = 134 across. With no
    // choices perColumn is 0, but the loop that divides by it does not run.
    const size_t perColumn = count <= kChoicesInOneColumn ? count : (count + 1) / 2;
    for (size_t i = 0; i < count; ++i) {
      const LongPoint place{kChoicesTop + kChoiceHeight * int32_t(i % perColumn),
                            kChoicesLeft + kChoiceWidth * int32_t(i / perColumn)};
      auto* radio =
          dynamic_cast<TRadio*>(FailIfNull(builder->CreateViewHierarchy(nullptr, cluster, kSettingsChoiceTemplate, place)));
      radio->SetTitle(CountedString(field.choices[i]), false);
      if (HWND own = OwnHandle(radio)) SetWindowText(own, field.choices[i].c_str());
      radio->SetOn(int32_t(i) == field.value, false);
      // Numbering starts again at "ch01" in each cluster, so a button's key is distinct only
      // within its row.
      radio->SetIdentifier(NumberedKey('c', 'h', i + 1));
      row.choices.push_back(radio);
    }
    // Five choices make 20 + 5 * 20 + 8 = 128, and the next row starts 140 further down.
    const int32_t height = kChoicesTop + kChoiceHeight * int32_t(perColumn) + 8;
    cluster->ResizeTo({height, kRowWidth}, false);
    cluster->OpenSubviews();
    at.v += height + kRowGap;
  } else {
    // Any kind other than choice and slider gets a plain number row.
    const int16_t templateId = field.kind == kSettingsSlider ? kSettingsSliderRowTemplate : kSettingsNumberRowTemplate;
    TView* view = FailIfNull(builder->CreateViewHierarchy(nullptr, parent, templateId, at));
    view->SetIdentifier(NumberedKey('r', 'w', rows_.size() + 1));
    SetStaticText(view->FindSubView(FourCC("labl")), field.label);
    SetStaticText(view->FindSubView(FourCC("unit")), field.unit);
    view->OpenSubviews();
    if (field.kind == kSettingsSlider) {
      row.slider = dynamic_cast<TEditSlider*>(view);
      FailIfNull(row.slider);
      row.slider->SetUp(field.minimum, field.maximum, 0, true, 0);
      row.slider->SetValue(field.value, false);
      row.slider->SetTranslation(true);
      // The slider's own field stands in as the row's number, so the key below and the first focus
      // in Arrange treat both kinds alike.
      row.number = row.slider->Field();
    } else {
      row.number = dynamic_cast<TFixedPoint*>(view->FindSubView(FourCC("numF")));
      FailIfNull(row.number);
      row.number->SetRange(field.minimum, field.maximum);
      row.number->SetDecimals(0);
      row.number->SetActive(true);
      row.number->SetValue(field.value, false);
    }
    row.number->SetIdentifier(NumberedKey('n', 'm', rows_.size() + 1));
    at.v += view->GetSize().v + kRowGap;
  }
  // Added last, so that rows_.size() + 1 is this row's number throughout; the order of rows_ is
  // that of the request's fields, which Values relies on.
  rows_.push_back(std::move(row));
}

void TModuleSettingsDialog::Arrange(const SettingsDialogRequest& request, const SettingsPreviewSource* source) {
  // Both pointers are used again at each preview, so the request and the source must outlive the
  // dialog's use of them.
  request_ = &request;
  source_ = source;
  SetTitle(CountedString(request.title));
  preview_ = dynamic_cast<TSettingsPreview*>(FindSubView(FourCC("prvw")));
  TView* items = FindItemOrFail(FourCC("dlog"));
  LongPoint at{kRowsTop, kRowsLeft};
  for (const SettingsFieldRequest& field : request.fields) AddRow(items, field, at);
  // The gap after the last row is taken off again. Two choice rows of 128 leave at.v at 294 and
  // give 294 - 12 + 14 = 296; a single one gives 156, so the smallest height holds.
  const int32_t height = std::max(kSmallestHeight, at.v - kRowGap + kBottomMargin);
  ResizeWindow({height, kDialogWidth});
  items->ResizeTo({height, kDialogWidth}, false);
  // The first number field takes the typing.
  for (const Row& row : rows_)
    if (row.number != nullptr) {
      row.number->TakeFocus();
      row.number->SelectAll();
      break;
    }
  pending_ = preview_ != nullptr && source_ != nullptr;
  // Dated back by the whole delay, so that the first idle call can render without waiting.
  lastChange_ = GetTicks() - kPreviewDelay;
  // Saved before it is set to 0, since DoIdle restores this value after rendering.
  savedIdleFrequency_ = IdleFrequency();
  if (pending_) SetIdleFrequency(0);
  gOpenDialog = this;
}

// Gives one value per field in the request's order, which is how the module finds them by index.
std::vector<int32_t> TModuleSettingsDialog::Values() {
  std::vector<int32_t> values;
  for (const Row& row : rows_) {
    int32_t value = row.fallback;
    // The slider is asked first because a slider row has its number field set too.
    if (row.slider != nullptr) {
      value = row.slider->GetValue();
    } else if (row.number != nullptr) {
      if (row.number->LastValue() != kNoFieldValue) value = row.number->LastValue();
    } else {
      for (size_t i = 0; i < row.choices.size(); ++i)
        if (row.choices[i]->IsOn()) value = int32_t(i);
    }
    values.push_back(value);
  }
  return values;
}

void TModuleSettingsDialog::RenderPreview() {
  // Cleared before the early returns, so that a preview that cannot be made is not tried again at
  // each idle call.
  pending_ = false;
  if (preview_ == nullptr || source_ == nullptr || request_ == nullptr) return;
  const SettingsPreviewSource& source = *source_;
  const LongRect area = preview_->AreaFor(source);
  if (area.IsEmpty() || source.planeCount <= 0) return;
  const int16_t planes = source.planeCount;
  const int32_t width = area.right - area.left;
  std::vector<uint8_t> picture(size_t(width) * size_t(area.bottom - area.top) * size_t(planes));
  // If the read fails, the preview keeps the picture it had.
  if (RunGuarded([&] { ReadPreviewSamples(source, area, picture.data(), width * planes); }) != 0) return;

  // Only the part inside the filter area goes to the module; the rest of the preview shows the
  // picture unchanged.
  const LongRect inner = area.Intersect(source.filter);
  if (!inner.IsEmpty() && request_->preview != nullptr) {
    const int32_t innerWidth = inner.right - inner.left;
    std::vector<uint8_t> rendered(size_t(innerWidth) * size_t(inner.bottom - inner.top) * size_t(planes));
    std::vector<uint8_t> mask;
    const int16_t read = RunGuarded([&] {
      // The module's buffer starts out holding the original samples, so it can render in place.
      ReadPreviewSamples(source, inner, rendered.data(), innerWidth * planes);
      if (source.mask) {
        mask.resize(size_t(innerWidth) * size_t(inner.bottom - inner.top));
        ReadPreviewMask(source, inner, mask.data(), innerWidth);
      }
    });
    std::vector<int32_t> values = Values();
    std::vector<uint8_t> record(kSettingsPreviewLayout.size);
    const RecordView preview(kSettingsPreviewLayout, record.data());
    // The record carries bare addresses of `values`, `rendered` and the source, good only for the
    // length of the call.
    preview.Set(kSpValues, int64_t(reinterpret_cast<intptr_t>(values.data())));
    preview.Set(kSpTop, inner.top);
    preview.Set(kSpLeft, inner.left);
    preview.Set(kSpBottom, inner.bottom);
    preview.Set(kSpRight, inner.right);
    preview.Set(kSpPlanes, planes);
    preview.Set(kSpData, int64_t(reinterpret_cast<intptr_t>(rendered.data())));
    preview.Set(kSpRowBytes, innerWidth * planes);
    preview.Set(kSpRead, int64_t(reinterpret_cast<intptr_t>(&ReadSamplesForModule)));
    preview.Set(kSpHostWord, int64_t(reinterpret_cast<intptr_t>(&source)));
    // A module that cannot render leaves the picture as it is; one that
    // crashed or hung while rendering renders no more (its run fails when
    // the dialog is over).
    int16_t answer = -1;
    // The answer stays -1 if the call does not return, so only a module that answered 0 has its
    // samples blended.
    auto render = [&] { answer = request_->preview(request_->context, record.data()); };
    if (read == 0 && !previewStopped_) previewStopped_ = RunModuleCode(render) != 0;
    if (read == 0 && !previewStopped_ && answer == 0) BlendByMask(rendered, mask, picture, area, inner, planes);
  }
  // RGB mode with fewer than three planes is shown as grey.
  const bool rgb = source.mode == kModeRGB && planes >= 3;
  preview_->Show(std::move(picture), area, planes, rgb);
}

int32_t TModuleSettingsDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  switch (code) {
    case kFieldValueChangedEvent:
    case kSliderChangingEvent:
    case kSliderSettledEvent:
    case kSliderHeldEvent:
    case kSliderReleasedEvent:
    case kRadioHitEvent:
    case kClusterHitEvent:
      if (preview_ != nullptr && source_ != nullptr) {
        // Each further change restarts the wait. The event still goes on to the base class below.
        pending_ = true;
        lastChange_ = GetTicks();
        SetIdleFrequency(0);
      }
      break;
    default:
      break;
  }
  return TTGDialog::DoEvent(code, source, data);
}

bool TModuleSettingsDialog::DoIdle(int phase) {
  // With the last change at tick 100, tick 109 still waits and tick 110 renders.
  if (phase != 2 && pending_ && GetTicks() - lastChange_ >= kPreviewDelay) {
    RenderPreview();
    SetIdleFrequency(savedIdleFrequency_);
  }
  return TTGDialog::DoIdle(phase);
}

void RegisterSettingsDialogClasses() {
  // Each name is the one a template gives for the class, so the two must be changed together.
  RegisterObjectClass<TModuleSettingsDialog>("TModuleSettingsDialog");
  RegisterObjectClass<TSettingsPreview>("TSettingsPreview");
  RegisterObjectClass<TSettingsNumberField>("TSettingsNumberField");
}
