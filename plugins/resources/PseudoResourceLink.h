#pragma once
// Pseudo-resources travel with the document in every file format as image-
// resource blocks "8RUZ" 4000 to 4999, numbered over all types in order:
// each block holds the type (32-bit little-endian) and the resource's bytes.
// Reading stops at the first missing id; blocks of 3 bytes or fewer are
// passed over.
#include "formats/ImageResourceSection.h"

constexpr int16_t kFirstPseudoResourceBlock = 4000;
constexpr int16_t kLastPseudoResourceBlock = 4999;

class TPseudoResourceLink final : public TFormatResourceLink {
 public:
  void Apply(TBaseDocument* document, TFileFormat& format) override;
  void Estimate(TBaseDocument* document, TFileFormat& format) override;
  void Write(TBaseDocument* document, TFileFormat& format) override;
};

// The program's one link (made when first asked for).
void InstallPseudoResourceLink();
