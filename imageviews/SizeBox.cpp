/*
 * Shows document sizes, memory totals or efficiency in a small box of each image window, and size
 * details in a popup while the mouse is held on it. One mode, shared by all boxes and kept in the
 * preferences, decides what the pair of numbers stored in a box means. UpdateSizeBoxes works out
 * the pair for the mode and hands it to the boxes, which are invalidated only if it changed. It is
 * run by idle time, by a change of mode, by the efficiency service and by a box's first drawing.
 */
#include "imageviews/SizeBox.h"

#include <algorithm>
#include <climits>

#include "framework/application/Application.h"
#include "framework/commands/HandlerChain.h"
#include "framework/controls/NumberText.h"
#include "framework/documents/Document.h"
#include "framework/prefs/GeneralPreferences.h"
#include "framework/prefs/PrefsUnit.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "framework/views/ViewBuilder.h"
#include "framework/views/Window.h"
#include "framework/views/WindowServices.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "platform/user/Input.h"
#include "platform/user/WindowManager.h"
#include "platform/user/SystemMetrics.h"
#include "appframe/MenuManager.h"
#include "appframe/StatusText.h"
#include "appframe/Win32Services.h"
#include "toolbox/BusyTimer.h"
#include "toolbox/EventPolling.h"
#include "toolbox/Failure.h"
#include "toolbox/FontNumbers.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PortColors.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/SizeText.h"
#include "toolbox/StringList.h"
#include "toolbox/TextDrawing.h"
#include "imageviews/ImageWindow.h"
#include "imageviews/PagePreview.h"
#include "imageviews/RasterView.h"
#include "imageviews/Rulers.h"

namespace {

constexpr uint16_t kSizeTexts = 1014;
// Points are given vertical first: 15 high and 100 wide.
constexpr LongPoint kSizeBoxSize{15, 100};
constexpr int16_t kSizeInfoTemplate = 2000;
constexpr uint32_t kStatIdleTicks = 60;

std::string Item(uint16_t item) { return IndexedString(kSizeTexts, item); }

// A negative count, as from a sum past the 32-bit range, is shown as INT32_MAX bytes.
std::string ByteSize(int32_t bytes) { return FormatByteSize(uint64_t(bytes < 0 ? INT32_MAX : bytes)).ToString(); }

// Every size box of a document's windows.
template <class Body>
void EachSizeBox(TImageDocument* document, Body&& body) {
  if (document == nullptr) return;
  document->EachView([&](TView* view) {
    if (!IsRasterView(view)) return;
    TImageWindow* window = static_cast<TRasterView*>(view)->ImageWindow();
    if (window != nullptr && window->SizeBox() != nullptr) body(window->SizeBox());
  });
}

// Walks the document windows and calls the body once for each image document, however many windows
// it has open.
template <class Body>
void EachImageDocumentOpen(Body&& body) {
  const WindowServices& services = GetWindowServices();
  if (!services.firstDocumentWindow) return;
  std::vector<TImageDocument*> seen;
  // Without a service for the next window the walk ends after the first.
  for (TWindow* w = services.firstDocumentWindow(); w != nullptr;
       w = services.nextDocumentWindow ? services.nextDocumentWindow(w) : nullptr) {
    if (!IsImageWindow(w)) continue;
    auto* document = dynamic_cast<TImageDocument*>(w->GetDocument());
    if (document == nullptr || std::find(seen.begin(), seen.end(), document) != seen.end()) continue;
    seen.push_back(document);
    body(document);
  }
}

void HandPair(TImageDocument* document, int32_t value1, int32_t value2, TSizeBox* asking, bool redraw) {
  EachSizeBox(document, [&](TSizeBox* box) {
    // StorePair comes first, so the asking box gets the numbers too. It is not invalidated,
    // because it asks from within its own Draw and is about to show them; boxes with an unchanged
    // pair are left alone as well.
    if (!box->StorePair(value1, value2) || box == asking) return;
    if (!redraw || box->IsVisibleInTree()) box->InvalidateRect(box->GetExtent());
  });
}

void DocumentSizes(TImageDocument* document, int32_t& value1, int32_t& value2) {
  const StatusSources& sources = GetStatusSources();
  // A source that is not installed counts as 0.
  value1 = sources.documentMemorySize ? sources.documentMemorySize(document) : 0;
  value2 = sources.documentPixelMemory ? sources.documentPixelMemory(document) : 0;
}

// The 'stat' behaviour: the size boxes every 60 ticks, and the Status menu.
class TSizeBoxBehaviour : public TAttachedHandler {
 public:
  TSizeBoxBehaviour() {
    SetIdentifier(FourCC("stat"));
    SetIdleFrequency(kStatIdleTicks);
  }
  bool DoIdle(int phase) override {
    // The refresh runs only while the application's idle frequency stands at INT_MAX. A request
    // for quicker idling, such as the 0 set by DrawSelectionEdges, holds it back.
    if (phase != 2 && (gApplication == nullptr || gApplication->IdleFrequency() == uint32_t(INT_MAX)))
      UpdateSizeBoxes(nullptr, true);
    return false;
  }
  void HandleSetupMenus() override {
    TAttachedHandler::HandleSetupMenus();
    // One mode is current, so at most one of the three items gets the check mark.
    const int16_t mode = SizeBoxMode();
    SetCommandEnabledAndChecked(kDocumentSizesCommand, true, mode == 0);
    SetCommandEnabledAndChecked(kScratchSizesCommand, true, mode == 1);
    SetCommandEnabledAndChecked(kEfficiencyCommand, true, mode == 2);
  }
  int32_t HandleMenuCommand(CommandNumber command) override {
    switch (command) {
      case kDocumentSizesCommand: SetSizeBoxMode(0); return 1;
      case kScratchSizesCommand: SetSizeBoxMode(1); return 1;
      case kEfficiencyCommand: SetSizeBoxMode(2); return 1;
      default: return TAttachedHandler::HandleMenuCommand(command);
    }
  }
};

// Carries the readout mode between runs and attaches the idle and menu behaviour when the
// preferences are initialised.
class TStatPrefsUnit final : public TInitTermPrefsUnit {
 public:
  TStatPrefsUnit() : TInitTermPrefsUnit(FourCC("stat"), 1, "stat") {}
  void ReadBlock(TStreamReader* reader) override {
    // No stored block gives mode 0, and a stored value is held to 0..2, the modes the menu offers.
    SetStatusDisplayChoice(reader != nullptr ? reader->ReadShortClamped(0, 2) : 0);
  }
  void WriteBlock(TStreamWriter& writer) override { writer.WriteShort(SizeBoxMode()); }
  void Init() override {
    // The identifier set by the behaviour's constructor is looked up here, so a second Init does
    // not attach another one.
    if (gApplication == nullptr || gApplication->FindAttachedHandler(FourCC("stat")) != nullptr) return;
    gApplication->AttachHandler(new TSizeBoxBehaviour);
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Readouts

int16_t SizeBoxMode() { return StatusDisplayChoice(); }

void SetSizeBoxMode(int16_t mode) {
  if (mode == SizeBoxMode()) return;
  // Stored before the update, since UpdateSizeBoxes reads the mode to choose its numbers.
  SetStatusDisplayChoice(mode);
  UpdateSizeBoxes(nullptr, true);
}

// The percentage of busy time not taken by inner time, raised by 5 and held to 0..100. With busy
// 300 and inner 100, 200 is left: (40000 + 300) / 600 = 67, shown as 72. No busy time at all gives
// 100.
int32_t ComputeEfficiency(uint32_t busy, uint32_t inner) {
  int64_t e = 100;
  if (busy != 0) {
    // An inner time above the busy time counts as nothing left, since the unsigned subtraction
    // would wrap to a huge number.
    const uint64_t spent = busy >= inner ? busy - inner : 0;
    // Adding busy to the doubled product rounds to the nearest percent, and 64 bits keep the
    // product from overflowing.
    e = int64_t((spent * 100 * 2 + busy) / (uint64_t(busy) * 2));
  }
  return int32_t(std::clamp<int64_t>(e + 5, 0, 100));
}

// A given box is the one asking while it draws; it gets its numbers without being invalidated.
// Null means all boxes.
void UpdateSizeBoxes(TSizeBox* box, bool redraw) {
  switch (SizeBoxMode()) {
    case 0: {
      auto one = [&](TImageDocument* document) {
        int32_t value1 = 0, value2 = 0;
        DocumentSizes(document, value1, value2);
        HandPair(document, value1, value2, box, redraw);
      };
      // Sizes belong to one document, so an asking box needs only its own document measured.
      if (box != nullptr)
        one(box->Document());
      else
        EachImageDocumentOpen(one);
      break;
    }
    case 1: {
      int32_t total = 0, second = 0;
      if (const auto& vm = GetStatusSources().vmTotalBytes) vm(total, second);
      EachImageDocumentOpen([&](TImageDocument* document) { HandPair(document, total, second, box, redraw); });
      // The totals are the same for all documents. The asking box is also served directly, in case
      // the walk over the open windows does not reach it; storing the same pair twice does
      // nothing.
      if (box != nullptr) box->StorePair(total, second);
      break;
    }
    default: {
      const int32_t e = ComputeEfficiency(BusyTimeTotal(), InnerBusyTimeTotal());
      EachImageDocumentOpen([&](TImageDocument* document) { HandPair(document, e, 0, box, redraw); });
      // The second number is unused in this mode and stays 0.
      if (box != nullptr) box->StorePair(e, 0);
      break;
    }
  }
}

void RefreshEfficiencyReadout() {
  // Waits until no busy timer is open, and does nothing when the boxes show another mode.
  if (SizeBoxMode() == 2 && !IsBusyTimerOpen()) UpdateSizeBoxes(nullptr, true);
}

// Builds width, height, channel count with mode, and resolution, in that order. The numbers are
// padded first and labelled last, so that they line up.
std::array<std::string, 4> SizeInfoLines(const TImageDocument& document) {
  const LongRect bounds = document.BoundsRef();
  const int16_t unit = CurrentPreferences().rulerUnits;
  auto padded = [](int64_t n) {
    std::string text = std::to_string(n);
    // Padded to five places: 640 gets two spaces in front, 12000 none.
    if (text.size() < 5) text.insert(0, 5 - text.size(), ' ');
    return text;
  };
  auto length = [&](int32_t pixels) {
    std::string text = padded(pixels) + Item(pixels == 1 ? 5 : 6);
    // In pixels a converted length would only repeat the number, so it is added for the other
    // units alone.
    if (unit != 0) {
      CountedString inUnit;
      FormatLengthInUnit(inUnit, pixels, unit, document.Resolution());
      text += Item(20) + inUnit.ToString() + Item(21);
    }
    return text;
  };
  std::array<std::string, 4> lines;
  lines[0] = length(bounds.right - bounds.left);
  lines[1] = length(bounds.bottom - bounds.top);
  const ImageMode mode = document.Mode();
  // Modes 0 to 7 use items 7 to 14, so mode 3 takes item 10. Duotones are named by their ink
  // count, two inks giving item 17, and an unknown mode falls back to item 7.
  uint16_t modeItem = 7;
  if (mode >= 0 && mode <= 7)
    modeItem = uint16_t(7 + mode);
  else if (mode == kModeLab)
    modeItem = 15;
  else if (mode == kModeDuotone)
    modeItem = uint16_t(15 + document.DuotoneInkCount());
  lines[2] = padded(document.CountChannels(0)) + Item(modeItem);
  CountedString resolution;
  FormatFixedForDisplay(resolution, document.Resolution(), document.ResolutionUnit(), 5);
  lines[3] = resolution.ToString();
  // Takes one space off all four lines at a time, as long as each begins with one, so needless
  // padding goes but the alignment stays. The test for an empty line ends the loop before its
  // first character is read.
  while (std::all_of(lines.begin(), lines.end(), [](const std::string& l) { return !l.empty() && l[0] == ' '; }))
    for (std::string& l : lines) l.erase(0, 1);
  // The label texts are not in line order: the channel line, third here, uses item 1.
  const uint16_t labels[] = {2, 3, 1, 4};
  for (size_t i = 0; i < 4; ++i) lines[i].insert(0, Item(labels[i]));
  return lines;
}

// ---------------------------------------------------------------------------
// The box

void TSizeBox::Init(TView* superview, LongPoint location, TImageDocument* document) {
  InitView(document, superview, location, kSizeBoxSize, kSizeFixed, kSizeFixed);
  document_ = document;
  // -1 marks numbers not yet worked out; the first Draw sees it and asks for them.
  value1_ = value2_ = -1;
}

// True only if the pair changed, which is what lets HandPair skip needless redraws.
bool TSizeBox::StorePair(int32_t value1, int32_t value2) {
  if (value1 == value1_ && value2 == value2_) return false;
  value1_ = value1;
  value2_ = value2;
  return true;
}

std::string TSizeBox::ReadoutText() const {
  if (SizeBoxMode() == 2) return std::to_string(value1_) + Item(29);
  std::string text = ByteSize(value1_);
  // A second number of -1 leaves out the separator and the second size.
  if (value2_ != -1) text += Item(28) + ByteSize(value2_);
  return text;
}

void TSizeBox::Draw(const LongRect& rect) {
  // The numbers are fetched only when the box is first drawn. Handing them round may touch the
  // other boxes, so the focus is set to this view again before it draws.
  if (value1_ == -1) {
    UpdateSizeBoxes(this, false);
    FocusDrawing();
  }
  const LongPoint offset = GetLongOffset();
  Rgb48Color saved;
  GetPortForeRGB(saved);
  Rgb48Color face;
  GetButtonFaceRGB(face);
  SetPortForeRGB(face);
  PaintRectWithForeColor(rect.OffsetBackCopy(offset).ToShortRect());
  LongRect top = GetExtent();
  // A grey line one unit high along the top edge, clipped to the area being drawn.
  top.bottom = top.top + 1;
  SetPortForeRGB({0x8080, 0x8080, 0x8080});
  PaintRectWithForeColor(top.Intersect(rect).OffsetBackCopy(offset).ToShortRect());
  SetPortForeRGB({0, 0, 0});
  // With the numbers still missing, only the background and the line are drawn.
  if (value1_ != -1) {
    const std::string text = ReadoutText();
    SetPortFontNumber(RulerFontNumber());
    SetPortTextSize(9);
    SetPortTextStyle(0);
    LongRect content = GetExtent();
    content.top += 2;
    DrawTextInShortRect(text.c_str(), int32_t(text.size()), content.OffsetBackCopy(offset).ToShortRect(), 1);
    // The efficiency is repeated in the status bar each time the box is drawn.
    if (SizeBoxMode() == 2) SetStatusBarText(text.c_str());
  }
  SetPortForeRGB(saved);
}

// A change of height is turned into growth upward. The same height passes straight through.
void TSizeBox::SetFrame(const LongRect& rect, bool redraw) {
  const LongRect old = GetFrame();
  const int32_t oldHeight = old.bottom - old.top, newHeight = rect.bottom - rect.top;
  if (oldHeight == newHeight) {
    TView::SetFrame(rect, redraw);
    return;
  }
  // The bottom edge stays where it was.
  if (redraw && FocusDrawing()) InvalidateRect(GetExtent());
  // Going from 500..515 to 500..520 moves the frame by 15 - 20 = -5, to 495..515.
  LongRect moved = rect;
  moved.top += oldHeight - newHeight;
  moved.bottom += oldHeight - newHeight;
  TView::SetFrame(moved, redraw);
}

void TSizeBox::MakeMouseCommand(LongPoint point, void*, int32_t) {
  TWindow* window = GetWindow();
  auto onScreen = [&](LongPoint local) {
    const LongPoint at = LocalToRootPoint(local);
    // The system's point is horizontal first and LongPoint vertical first, so the fields are
    // swapped on the way in and out.
    POINT p{at.h, at.v};
    if (window != nullptr) ClientToScreen(window->PortWindow(), &p);
    return LongPoint{p.y, p.x};
  };
  // The second point is the box's lower left corner, where the popup's own lower left corner is
  // placed.
  ShowSizeInfo(onScreen(point), onScreen({GetSize().v, 0}));
}

void TSizeBox::ShowSizeInfo(LongPoint, LongPoint corner) {
  if (document_ == nullptr) return;
  const std::array<std::string, 4> lines = SizeInfoLines(*document_);
  TViewBuilder* builder = GetViewBuilder();
  TWindow* popup = builder != nullptr ? builder->CreateWindowFromTemplate(kSizeInfoTemplate, nullptr) : nullptr;
  if (popup == nullptr) RaiseFailure(kMemFullErr, 0);
  // The popup is closed between the guarded body and Pop, so that a failure while measuring or
  // drawing does not leave it on the screen.
  FailureFrame frame;
  frame.Try([&] {
    // The popup's port has to be current before the font is set, because the text is measured with
    // it.
    popup->FocusDrawing();
    const int16_t font = FindFontNumberByName(CountedString("Helvetica"));
    SetPortFontNumber(font > 0 ? font : 21);
    SetPortTextSize(11);
    SetPortTextStyle(0);
    PortFontMetrics metrics;
    GetPortFontMetrics(metrics);
    const int32_t lineHeight = metrics.ascent + metrics.descent + 1;
    int32_t widest = 0;
    for (const std::string& l : lines) widest = std::max<int32_t>(widest, MeasureCountedString(CountedString(l)));
    // Five line heights for four lines leave some room, and the extra 20 are 10 on each side of
    // the text, which starts at 10. Bottom and left come from the corner.
    LongRect r{corner.v - 5 * lineHeight, corner.h, corner.v, corner.h + widest + 20};
    // Held on the screen.
    LongRect screen{0, 0, GetSystemMetrics(SM_CYSCREEN), GetSystemMetrics(SM_CXSCREEN)};
    // The top limit lies a caption and a frame below the screen's edge; a margin of 3 then goes
    // all round.
    screen.top += GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    screen = {screen.top + 3, screen.left + 3, screen.bottom - 3, screen.right - 3};
    auto shift = [&](int32_t dv, int32_t dh) { r = {r.top + dv, r.left + dh, r.bottom + dv, r.right + dh}; };
    // Bottom and right are corrected first, top and left last, so a popup too large for the screen
    // keeps its upper left corner in view. With a limit of 1077, a bottom of 1090 moves it up by
    // 13.
    if (r.bottom > screen.bottom) shift(screen.bottom - r.bottom, 0);
    if (r.right > screen.right) shift(0, screen.right - r.right);
    if (r.top < screen.top) shift(screen.top - r.top, 0);
    if (r.left < screen.left) shift(0, screen.left - r.left);
    popup->SetFrame(r, false);
    popup->Open();
    popup->FocusDrawing();
    popup->UpdateNow();
    // Set again because opening and updating the window may have changed the port's text settings
    // since the measuring.
    SetPortFontNumber(font > 0 ? font : 21);
    SetPortTextSize(11);
    SetPortForeRGB({0, 0, 0});
    for (size_t i = 0; i < 4; ++i) {
      // The pen is placed on the baseline: with a line height of 14 the lines stand at 17, 31, 45
      // and 59 in a window 70 high.
      MovePenTo(10, int16_t(lineHeight * int32_t(i + 1) + 3));
      DrawCountedStringAtPen(CountedString(lines[i]));
    }
    // The popup stays for as long as the mouse button is held; the loop has no other work.
    while (IsMouseStillDown()) {
    }
  });
  popup->CloseAndFree();
  frame.Pop();
}

void InstallSizeBoxes() {
  // Static, so the unit outlives this call and is made once even if the function runs again.
  static TStatPrefsUnit unit;
  GetImageViewServices().updateSizeBoxes = RefreshEfficiencyReadout;
}

// The leading :: reaches the free function; without it the name would mean this member, which
// takes no argument.
void TSizeBox::RunPagePreview() { ::RunPagePreview(document_); }
