#pragma once
// Finds what changed on a 32-bit surface since the last look: it keeps a copy
// of the pixels it last handed on and answers the areas that differ from it,
// so that a display only sends what changed. Only the rows the surface handed
// out for writing since the last look are compared.
#include <cstdint>
#include <vector>

#include "platform/gdi/GdiTypes.h"

class Bitmap;

class ScreenDamage {
 public:
  // Tiles of this size are compared; changed tiles next to each other join
  // into one rectangle, which is then cut down to the changed pixels.
  static constexpr int kTileWidth = 64;
  static constexpr int kTileHeight = 16;

  // The areas of the surface that differ from the copy (all of it the first
  // time and after a change of size), at most one rectangle per run of
  // changed tiles; the copy then holds the surface.
  std::vector<RECT> Collect(Bitmap& surface);
  // Forgets the copy: the next Collect answers the whole surface.
  void Reset();

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> copy_;
};
