#pragma once
// Text as a mask: the type tool's text measured in its font, laid out in
// lines at the click point (horizontal or vertical, six alignments, letter
// spacing, line pitch and kerning) and drawn into the mask, supersampled
// when it is to be anti-aliased.
#include <cstdint>
#include <string>
#include <vector>

#include "toolbox/CountedString.h"
#include "toolbox/Fixed.h"
#include "editing/MaskSources.h"

class TImageDocument;
struct TypeSettingsRecord;

// Mask sides beyond this are cut around their centre.
inline constexpr int32_t kMaxTextSide = 30000;

// The sizes of the settings in image pixels at that many pixels per point.
struct TextSizes {
  int16_t size = 0;
  int16_t leading = 0;
  Fixed spacing = 0;  // 16.16 pixels
};
TextSizes TextSizesInPixels(const TypeSettingsRecord& settings, double pixelsPerPoint);

// The largest of 4, 3 and 2 that keeps size x f within 127 x 255, limited to
// 30000 over the document's longer side; 1 below 2 or without anti-aliasing.
int16_t TextSupersampleFactor(int32_t size, int32_t documentWidth, int32_t documentHeight, bool antiAlias);

class TTextMaskSource final : public TDrawnMaskSource {
 public:
  void GetMaskBounds(LongRect& rect) const override { rect = bounds_; }
  int16_t SupersampleFactor() const override { return factor_; }
  void DrawPiece(const LongRect& piece) const override;

  // Measures and lays out; false when nothing was placed.
  bool Init(const TImageDocument& document, const std::string& text, const CountedString& fontName, int16_t size,
            int16_t leading, Fixed spacing, uint16_t style, int16_t alignment, LongPoint origin, bool antiAlias);

  // Drawing positions (supersampled pixels), one per text byte; the later
  // bytes of a character (double-byte, or a UTF-8 sequence) keep (0, 0).
  const std::vector<LongPoint>& Positions() const { return positions_; }
  bool Vertical() const { return vertical_; }

 private:
  void Measure();
  void Layout(LongPoint origin);
  void LayoutLine(size_t first, size_t last, LongPoint& pen);
  void UseFont() const;
  // The character at byte i of the text up to `end`: a double-byte
  // character of the font's script (wide), else a UTF-8 sequence or one byte.
  struct Character {
    int16_t bytes = 1;
    bool wide = false;
  };
  Character CharacterAt(size_t i, size_t end) const;

  std::string text_;
  std::vector<LongPoint> advances_;
  std::vector<LongPoint> offsets_;
  std::vector<LongPoint> positions_;
  int16_t fontNumber_ = 1;
  int16_t size_ = 0;
  uint16_t style_ = 0;
  int16_t alignment_ = 0;
  int16_t leading_ = 0;
  Fixed spacing_ = 0;
  int16_t factor_ = 1;
  LongRect bounds_;
  LongRect margins_;
  bool placed_ = false;
  int16_t script_ = 0;
  bool vertical_ = false;
  bool realVertical_ = false;
};
using TextMaskSourceRef = TRef<TTextMaskSource>;

// Fails silently when nothing can be drawn.
TextMaskSourceRef NewTextMaskSource(const TImageDocument& document, const std::string& text,
                                    const CountedString& fontName, int16_t size, int16_t leading, Fixed spacing,
                                    uint16_t style, int16_t alignment, LongPoint origin, bool antiAlias);
