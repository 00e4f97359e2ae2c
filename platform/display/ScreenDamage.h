#pragma once
// Finds what changed on a 32-bit surface since the last look: it compares
// with a copy of the pixels it last handed on and answers the areas that
// differ from it, so that a display only sends what changed. The copy is its
// own, or rows the caller keeps them in (a display's image that holds pixels
// as the surface does, which then needs no copy of its own). Only the rows
// the surface handed out for writing since the last look are compared.
#include <cstdint>
#include <functional>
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
  // As Collect, with the copy in the caller's rows (`rowPixels` apart, at
  // least the surface's size): it is read and brought up to date there. The
  // first look, and the first after other rows or a new size, answers the
  // whole surface.
  std::vector<RECT> Collect(Bitmap& surface, uint32_t* kept, size_t rowPixels);
  // As above, handing on each band of at most kPieceRows rows of an area as
  // soon as the copy holds it, so that a display can send it while the next
  // is copied.
  static constexpr int kPieceRows = 64;
  using PieceCopied = std::function<void(const RECT& piece)>;
  std::vector<RECT> Collect(Bitmap& surface, uint32_t* kept, size_t rowPixels, const PieceCopied& copied);
  // Forgets the copy: the next Collect answers the whole surface.
  void Reset();

 private:
  int width_ = 0;
  int height_ = 0;
  // Where the copy is, and whether it holds the surface as last handed on.
  uint32_t* kept_ = nullptr;
  size_t rowPixels_ = 0;
  bool held_ = false;
  std::vector<uint32_t> copy_;  // the copy when the caller keeps none
};
