/*
 * Holds halftone screens, stores them in versioned binary records, writes them as PostScript and
 * works out matching frequencies and angles for four inks. A stored screen is a fixed-size record
 * plus, for a custom shape, its text; ReadRecord returns the text length that ReadCustomText then
 * needs. A set writes all its records before the texts. Automatic values are requested through
 * AutomaticScreens, which calls a replaceable routine cell that is filled with ComputeAutoScreens
 * if it is still empty.
 */
#include "color/HalftoneScreen.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>
#include <vector>

#include "color/PostScriptStream.h"
#include "framework/prefs/PreferencesFile.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "toolbox/ErrorCodes.h"
#include "pixels/PrintSuite.h"
#include "toolbox/Failure.h"

namespace {

// A record holds frequency (4 bytes), unit (2), angle (4), shape code (2) and 4 filler bytes, 16
// in all. From kFlagsVersion on, two flag bytes make it 18.
constexpr int32_t kOldRecordSize = 16;
constexpr int32_t kRecordSize = 18;
constexpr int16_t kFlagsVersion = 4;
// A code of older files: the diamond, printed with the printer's screen.
constexpr int16_t kOldDefaultCode = 5;
constexpr int32_t kLongestCustomText = 32767;
constexpr Fixed kHalfTurn = 180 << 16;
constexpr ErrorCode kDamagedScreenError = kDamagedSettingsError;

// Stored shape codes by shape (custom is written as minus its text length).
int16_t StoredShapeCode(int32_t shape) {
  switch (shape) {
    case kRoundSpot: return 0;
    case kEllipseSpot: return 1;
    case kLineSpot: return 2;
    case kSquareSpot: return 3;
    case kCrossSpot: return 4;
    default: return 6;  // diamond
  }
}

Fixed ToFixed(double value) { return Fixed(std::llround(value * 65536.0)); }
double FromFixed(Fixed value) { return double(value) / 65536.0; }

// One row of the automatic-screen table: threshold (1000 x frequency /
// resolution), black cell, cyan vector, yellow cell.
struct AutoScreenRow {
  int32_t threshold;
  int32_t black;
  int32_t a, b;
  int32_t yellow;
};
// Thresholds must fall from row to row, because the search stops at the first one not above the
// ratio. The closing 0 catches the coarsest ratios.
constexpr AutoScreenRow kAutoScreenRows[] = {
    {146, 4, 6, 2, 6},     {103, 6, 9, 3, 9},     {87, 7, 11, 4, 11},    {76, 8, 12, 4, 12},
    {62, 10, 15, 5, 15},   {52, 12, 18, 6, 18},   {45, 14, 21, 7, 21},   {39, 16, 24, 8, 24},
    {35, 18, 27, 9, 27},   {31, 20, 30, 10, 30},  {29, 22, 33, 11, 33},  {0, 24, 36, 12, 36},
};

}  // namespace

// Takes resolution x sqrt(2) / 8, rounded to whole lines and kept within 25..120: 300 gives 53,
// while 2400 would give 424 and is held at 120.
void THalftoneScreen::InitDefault(Fixed resolution) {
  const double lines = std::round(FromFixed(resolution) * std::numbers::sqrt2 / 8.0);
  frequency = Fixed(std::clamp(lines, 25.0, 120.0)) << 16;
  unit = kLinesPerInch;
  angle = 45 << 16;
  shape = kDiamondSpot;
  customText.clear();
}

THalftoneScreen THalftoneScreen::Default(Fixed resolution) {
  THalftoneScreen screen;
  screen.InitDefault(resolution);
  return screen;
}

// Has to match the bytes that WriteRecord and WriteCustomText produce, including the cap on the
// text length.
int32_t THalftoneScreen::GetStoredSize(bool withText, int16_t version) const {
  const int32_t record = version >= kFlagsVersion ? kRecordSize : kOldRecordSize;
  if (!withText || shape != kCustomSpot) return record;
  return record + int32_t(std::min<size_t>(customText.size(), kLongestCustomText));
}

void THalftoneScreen::WriteRecord(TStreamWriter& writer, const ScreenFlags& flags) const {
  writer.WriteLong(frequency);
  writer.WriteShort(unit);
  writer.WriteLong(angle);
  const int32_t text = int32_t(std::min<size_t>(customText.size(), kLongestCustomText));
  // A custom shape stores its text length negated in place of a code, so 120 characters give -120.
  // The cap of 32767 keeps the length within 16 bits.
  writer.WriteShort(shape == kCustomSpot ? int16_t(-text) : StoredShapeCode(shape));
  writer.WriteLong(0);
  writer.WriteByte(flags.accurate ? 1 : 0);
  writer.WriteByte(flags.usePrinterDefault ? 1 : 0);
}

void THalftoneScreen::WriteCustomText(TStreamWriter& writer) const {
  if (shape != kCustomSpot || customText.empty()) return;
  writer.WriteBytes(int32_t(std::min<size_t>(customText.size(), kLongestCustomText)), customText.data());
}

// Returns the number of text bytes that belong to this screen, 0 for a built-in shape. The text
// isn't read here, since in a set other records come before it.
int32_t THalftoneScreen::ReadRecord(TStreamReader& reader, ScreenFlags& flags, int16_t version) {
  frequency = reader.ReadLong();
  // Threshold tiles divide by the frequency.
  if (frequency <= 0) RaiseFailure(kDamagedScreenError, 0);
  unit = reader.ReadShort();
  // An unknown unit falls back to lines per inch, whereas a bad frequency, angle or shape code
  // fails the read.
  if (unit != kLinesPerInch && unit != kLinesPerCentimetre) unit = kLinesPerInch;
  angle = reader.ReadLong();
  if (angle < -kHalfTurn || angle > kHalfTurn) RaiseFailure(kDamagedScreenError, 0);
  const int16_t code = reader.ReadShort();
  reader.Skip(4);
  // Older records have no flag bytes, so flags keeps what the caller passed in unless the old
  // default code below sets usePrinterDefault.
  if (version >= kFlagsVersion) {
    flags.accurate = reader.ReadByte() != 0;
    flags.usePrinterDefault = reader.ReadByte() != 0;
  }
  customText.clear();
  switch (code) {
    case 0: shape = kRoundSpot; break;
    case 1: shape = kEllipseSpot; break;
    case 2: shape = kLineSpot; break;
    case 3: shape = kSquareSpot; break;
    case 4: shape = kCrossSpot; break;
    case 6: shape = kDiamondSpot; break;
    case kOldDefaultCode:
      shape = kDiamondSpot;
      flags.usePrinterDefault = true;
      break;
    default:
      if (code > 0) RaiseFailure(kDamagedScreenError, 0);
      shape = kCustomSpot;
      // Widened before negating, as 32768, the negative of the lowest code, doesn't fit in 16
      // bits.
      return -int32_t(code);
  }
  return 0;
}

void THalftoneScreen::ReadCustomText(TStreamReader& reader, int32_t length) {
  customText.resize(size_t(length));
  if (length > 0) reader.ReadBytes(length, customText.data());
}

bool THalftoneScreen::SameShape(const THalftoneScreen& other) const {
  return shape == other.shape && customText == other.customText;
}

namespace {

// The spot procedures of the built-in shapes, line by line.
const std::vector<std::string_view>& SpotProcedure(int32_t shape) {
  static const std::vector<std::string_view> round = {
      "{abs exch abs 2 copy add 1 le", "{dup mul exch dup mul add 1 exch sub}",
      "{1 sub dup mul exch 1 sub dup mul add 1 sub}", "ifelse}"};
  static const std::vector<std::string_view> diamond = {
      "{abs exch abs 2 copy add .75 le", "{dup mul exch dup mul add 1 exch sub}", "{2 copy add 1.23 le",
      "{.85 mul add 1 exch sub}", "{1 sub dup mul exch 1 sub dup mul add 1 sub}", "ifelse} ifelse}"};
  static const std::vector<std::string_view> ellipse = {
      "{abs exch abs 2 copy 3 mul exch 4 mul add 3 sub", "dup 0 lt {pop dup mul exch .75 div dup mul add 4",
      "div 1 exch sub} {dup 1 gt {pop 1 exch sub dup mul", "exch 1 exch sub .75 div dup mul add 4 div 1 sub}",
      "{.5 exch sub exch pop exch pop} ifelse} ifelse}"};
  static const std::vector<std::string_view> line = {"{exch pop abs neg}"};
  static const std::vector<std::string_view> square = {"negative",
                                                        "{{abs exch abs 2 copy lt {exch} if pop neg}}",
                                                        "{{abs exch abs 2 copy gt {exch} if pop neg}}", "ifelse"};
  static const std::vector<std::string_view> cross = {"negative", "{{abs exch abs 2 copy gt {exch} if pop neg}}",
                                                       "{{abs exch abs 2 copy lt {exch} if pop neg}}", "ifelse"};
  switch (shape) {
    case kRoundSpot: return round;
    case kEllipseSpot: return ellipse;
    case kLineSpot: return line;
    case kSquareSpot: return square;
    case kCrossSpot: return cross;
    default: return diamond;
  }
}

}  // namespace

void THalftoneScreen::WritePostScript(PostScriptStream& out) const {
  // Frequency and angle go out as raw 16.16 integers with a division, so no decimals are lost: 133
  // lines is written as 8716288 65536 div. Custom text follows as it stands, without the bind that
  // built-in shapes get.
  out.PostScriptWriteInteger(frequency);
  out.PostScriptWriteString(" 65536 div ");
  out.PostScriptWriteInteger(angle);
  out.PostScriptWriteLine(" 65536 div");
  if (shape == kCustomSpot) {
    out.PostScriptWriteBytes(int32_t(customText.size()), customText.data());
    out.PostScriptWriteLineEnd();
    return;
  }
  for (std::string_view text : SpotProcedure(shape)) out.PostScriptWriteLine(text);
  out.PostScriptWriteLine("bind");
}

int32_t THalftoneScreenSpec::GetStoredSize() const { return screen.GetStoredSize(true); }

void THalftoneScreenSpec::Write(TStreamWriter& writer) const {
  screen.WriteRecord(writer, flags);
  screen.WriteCustomText(writer);
}

void THalftoneScreenSpec::Read(TStreamReader& reader) {
  const int32_t text = screen.ReadRecord(reader, flags, kScreenStoreVersion);
  if (text > 0) screen.ReadCustomText(reader, text);
}

// Starts from four default diamond screens and replaces only frequency and angle. For 300 dots and
// 50 lines, the plain order gives 47.4, 47.4, 50 and 53 lines.
TScreenSet::TScreenSet(bool alternate) {
  screens.fill(THalftoneScreen::Default(300 << 16));
  const AutoScreens automatic = AutomaticScreens(300 << 16, 50 << 16, false, alternate,
                                                 screens[0].unit == kLinesPerCentimetre);
  for (size_t i = 0; i < 4; ++i) {
    screens[i].frequency = automatic.frequency[i];
    screens[i].angle = automatic.angle[i];
  }
}

int32_t TScreenSet::GetStoredSize(int16_t version) const {
  int32_t size = 0;
  for (const THalftoneScreen& screen : screens) size += screen.GetStoredSize(true, version);
  return size;
}

void TScreenSet::Write(TStreamWriter& writer) const {
  // The set has one flags value, and it is repeated in each of the four records.
  for (const THalftoneScreen& screen : screens) screen.WriteRecord(writer, flags);
  for (const THalftoneScreen& screen : screens) screen.WriteCustomText(writer);
}

void TScreenSet::Read(TStreamReader& reader, int16_t version) {
  std::array<int32_t, 4> texts{};
  // All four records come first, so the text lengths are kept until the texts are reached. From
  // kFlagsVersion on each record overwrites the shared flags, and the last one decides.
  for (size_t i = 0; i < 4; ++i) texts[i] = screens[i].ReadRecord(reader, flags, version);
  for (size_t i = 0; i < 4; ++i)
    if (texts[i] > 0) screens[i].ReadCustomText(reader, texts[i]);
}

void ReadScreenFile(TStreamReader& reader, TScreenSet& set) {
  const int16_t version = reader.ReadShort();
  if (version < 2 || version > kScreenStoreVersion) RaiseFailure(kDamagedScreenError, 0);
  // Read into a temporary, so that a failure part way leaves the caller's set untouched.
  TScreenSet read;
  read.Read(reader, version);
  set = std::move(read);
}

void WriteScreenFile(TStreamWriter& writer, const TScreenSet& set) {
  writer.WriteShort(kScreenStoreVersion);
  set.Write(writer);
}

// Fills the arrays in the order cyan, magenta, yellow, black. Accurate screens take the requested
// frequency for all four with fixed angles; otherwise the table supplies cell sizes in device
// dots, and the frequencies only come near the request.
AutoScreens ComputeAutoScreens(Fixed resolution, Fixed frequency, bool accurate, bool alternate, bool centimetres) {
  AutoScreens out{};
  enum { kCyan, kMagenta, kYellow, kBlack };
  if (accurate) {
    out.frequency.fill(frequency);
    out.angle[kCyan] = 105 << 16;
    out.angle[kMagenta] = 165 << 16;
  } else {
    const double r = FromFixed(resolution);
    // For 2400 dots and 133 lines the ratio is 55, which selects the row with threshold 52. Cyan
    // then gets 126.5 lines at 108.4 degrees, magenta 126.5 at 161.6, yellow 133.3 and black
    // 141.4. A zero resolution uses ratio 0 instead of dividing.
    const double ratio = r != 0 ? std::round(FromFixed(frequency) / r * 1000.0) : 0;
    const AutoScreenRow* row = &kAutoScreenRows[std::size(kAutoScreenRows) - 1];
    for (const AutoScreenRow& candidate : kAutoScreenRows)
      if (candidate.threshold <= ratio) {
        row = &candidate;
        break;
      }
    auto lines = [&](int32_t u, int32_t v) {
      // The length of (u, v) is the cell's period in dots. The limit of 30000 keeps the result
      // within 16.16 range. For centimetres the value is rounded to hundredths of a line per
      // centimetre, then turned back into lines per inch.
      const double f = std::min(r / std::sqrt(double(u * u + v * v)), 30000.0);
      const double rounded = centimetres ? std::round(f * 39.37007874015747) * 0.0254 : std::round(f * 10.0) * 0.1;
      return ToFixed(rounded);
    };
    auto degrees = [](int32_t x, int32_t y) {
      const double a = std::atan2(double(y), double(x)) * 180.0 / std::numbers::pi + 90.0;
      return ToFixed(std::round(a * 10.0) / 10.0);
    };
    out.frequency[kCyan] = lines(row->a, row->b);
    out.frequency[kMagenta] = lines(row->b, row->a);
    out.frequency[kYellow] = lines(row->yellow, 0);
    out.frequency[kBlack] = lines(row->black, row->black);
    out.angle[kCyan] = degrees(row->a, row->b);
    out.angle[kMagenta] = degrees(row->b, row->a);
  }
  out.angle[kYellow] = 90 << 16;
  out.angle[kBlack] = 45 << 16;
  if (alternate) {
    // The inks trade places: cyan takes black's screen, magenta cyan's, yellow magenta's and black
    // yellow's. The copy is needed because cyan is overwritten before magenta reads its old
    // values.
    const AutoScreens plain = out;
    const size_t from[4] = {kBlack, kCyan, kMagenta, kYellow};
    for (size_t i = 0; i < 4; ++i) {
      out.frequency[i] = plain.frequency[from[i]];
      out.angle[i] = plain.angle[from[i]];
    }
  }
  return out;
}

namespace {

// Adapts ComputeAutoScreens to the cell's plain signature of byte flags and separate result
// pointers; all eight pointers are written and must be valid.
int16_t ComputeScreensCell(Fixed resolution, Fixed frequency, Fixed* cyanFrequency, Fixed* magentaFrequency,
                           Fixed* yellowFrequency, Fixed* blackFrequency, Fixed* cyanAngle, Fixed* magentaAngle,
                           Fixed* yellowAngle, Fixed* blackAngle, uint8_t accurate, uint8_t alternate,
                           uint8_t centimetres) {
  const AutoScreens out = ComputeAutoScreens(resolution, frequency, accurate != 0, alternate != 0, centimetres != 0);
  *cyanFrequency = out.frequency[0];
  *magentaFrequency = out.frequency[1];
  *yellowFrequency = out.frequency[2];
  *blackFrequency = out.frequency[3];
  *cyanAngle = out.angle[0];
  *magentaAngle = out.angle[1];
  *yellowAngle = out.angle[2];
  *blackAngle = out.angle[3];
  return 0;
}

}  // namespace

void InstallScreenRoutines() { prnt::ComputeScreens::Install(&ComputeScreensCell); }

// Calls through the cell rather than ComputeAutoScreens directly, so a routine installed there
// earlier is kept and used. The check for an empty cell runs once, on the first call.
AutoScreens AutomaticScreens(Fixed resolution, Fixed frequency, bool accurate, bool alternate, bool centimetres) {
  // Screen sets made before the colour set-up (the preference defaults)
  // find the cell filled all the same.
  static const bool installed = [] {
    if (prnt::ComputeScreens::Current() == nullptr) InstallScreenRoutines();
    return true;
  }();
  (void)installed;
  AutoScreens out{};
  prnt::ComputeScreens::Call(resolution, frequency, &out.frequency[0], &out.frequency[1], &out.frequency[2],
                             &out.frequency[3], &out.angle[0], &out.angle[1], &out.angle[2], &out.angle[3],
                             accurate ? 1 : 0, alternate ? 1 : 0, centimetres ? 1 : 0);
  return out;
}
