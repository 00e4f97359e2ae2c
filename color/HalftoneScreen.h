#pragma once
// Halftone screens: how continuous tone becomes dots when printed. A screen
// is a frequency, an angle and a spot shape; the single-screen settings and
// the four-screen set (cyan, magenta, yellow, black) add two flags, the
// printer's own screens and accurate screens. Print settings, screen files
// and the documents' image resources store them in one form:
//
//   frequency (4, 16.16 lines per inch), unit (2), angle (4, 16.16 degrees),
//   shape code (2), 4 reserved bytes, then from version 4 on the accurate
//   flag (1) and the printer-default flag (1).
//
// A custom spot function's text is not in its record: the texts follow all
// the records of the enclosing structure, in record order, and the shape
// code is minus the text's length. Numbers are in the stream's byte order.
#include <array>
#include <cstdint>
#include <vector>

#include "toolbox/Fixed.h"
#include "toolbox/FourCharCode.h"

class PostScriptStream;
class TStreamReader;
class TStreamWriter;

enum SpotShape : int32_t {
  kCustomSpot = 0,
  kRoundSpot = 1,
  kDiamondSpot = 2,
  kEllipseSpot = 3,
  kLineSpot = 4,
  kSquareSpot = 5,
  kCrossSpot = 6,
};

// Frequency units: 1 lines per inch, 2 lines per centimetre (the frequency
// itself is always kept in lines per inch).
inline constexpr int16_t kLinesPerInch = 1;
inline constexpr int16_t kLinesPerCentimetre = 2;
// The version screens are written in; records are 18 bytes from version 4
// on and 16 bytes before.
inline constexpr int16_t kScreenStoreVersion = 5;

// The two flags a screen record carries.
struct ScreenFlags {
  bool usePrinterDefault = true;
  bool accurate = false;
  bool operator==(const ScreenFlags&) const = default;
};

struct THalftoneScreen {
  Fixed frequency = 53 << 16;
  int16_t unit = kLinesPerInch;
  Fixed angle = 45 << 16;
  int32_t shape = kDiamondSpot;
  std::vector<uint8_t> customText;  // the PostScript spot procedure of a custom shape

  // The default screen for a resolution (16.16 dots per inch): the nearest
  // integer to resolution x sqrt(2) / 8 kept within 25..120 lines per inch,
  // 45 degrees, diamond, no custom text.
  void InitDefault(Fixed resolution);
  static THalftoneScreen Default(Fixed resolution);
  // 16 or 18 bytes, and the custom text when asked for.
  int32_t GetStoredSize(bool withText, int16_t version = kScreenStoreVersion) const;
  // Writes the record (version 5); the custom text is the caller's to write
  // after the enclosing structure's records (WriteCustomText).
  void WriteRecord(TStreamWriter& writer, const ScreenFlags& flags) const;
  void WriteCustomText(TStreamWriter& writer) const;
  // Reads the record. A custom shape answers the length of its text, which
  // the caller reads later with ReadCustomText; otherwise 0. Shape codes the
  // program does not know, angles beyond 180 degrees and frequencies of 0 or
  // less raise 40486; a unit other than 1 or 2 reads as 1; the old code 5
  // reads as diamond with the printer's default screen.
  int32_t ReadRecord(TStreamReader& reader, ScreenFlags& flags, int16_t version);
  void ReadCustomText(TStreamReader& reader, int32_t length);
  // The shapes are equal and so are the custom texts, byte for byte.
  bool SameShape(const THalftoneScreen& other) const;
  // The operands of the printer's setscreen: frequency and angle, then the
  // spot procedure (a custom screen's own text).
  void WritePostScript(PostScriptStream& out) const;
  bool operator==(const THalftoneScreen&) const = default;
};

// One screen with its flags: the greyscale print settings.
struct THalftoneScreenSpec {
  ScreenFlags flags;
  THalftoneScreen screen = THalftoneScreen::Default(300 << 16);

  int32_t GetStoredSize() const;
  void Write(TStreamWriter& writer) const;
  void Read(TStreamReader& reader);
  bool operator==(const THalftoneScreenSpec&) const = default;
};

// The screens of the four process inks: cyan, magenta, yellow, black.
struct TScreenSet {
  ScreenFlags flags;
  std::array<THalftoneScreen, 4> screens;

  TScreenSet() : TScreenSet(false) {}
  // The automatic screens for 300 dpi and 50 lines per inch; the alternate
  // set moves each ink's screen on by one ink.
  explicit TScreenSet(bool alternate);

  int32_t GetStoredSize(int16_t version = kScreenStoreVersion) const;
  void Write(TStreamWriter& writer) const;
  // Each record carries the set's flags; those of the last one count.
  void Read(TStreamReader& reader, int16_t version = kScreenStoreVersion);
  bool operator==(const TScreenSet&) const = default;
};

// '8BHS' screen files (extension VHS, big-endian): a 16-bit version, then a
// screen set stored as that version wrote it. Writing uses version 5;
// reading takes versions 2 to 5 and raises 40486 for any other.
inline constexpr FourCharCode kScreenFileType = FourCC("8BHS");
void ReadScreenFile(TStreamReader& reader, TScreenSet& set);
void WriteScreenFile(TStreamWriter& writer, const TScreenSet& set);

// Automatic screens for a printer resolution and a screen frequency (16.16
// each): the four inks' frequencies and angles, cyan, magenta, yellow and
// black. Frequencies are rounded to tenths of a line per inch, or with the
// centimetre flag to whole lines per metre; angles to tenths of a degree.
struct AutoScreens {
  std::array<Fixed, 4> frequency;
  std::array<Fixed, 4> angle;
};
AutoScreens ComputeAutoScreens(Fixed resolution, Fixed frequency, bool accurate, bool alternate, bool centimetres);
// The automatic screens as the routine table's 'prnt' slot 0 computes them:
// ComputeAutoScreens, unless a plug-in put its own routine there.
AutoScreens AutomaticScreens(Fixed resolution, Fixed frequency, bool accurate, bool alternate, bool centimetres);
// Puts ComputeAutoScreens into the 'prnt' slot (part of the colour set-up).
void InstallScreenRoutines();
