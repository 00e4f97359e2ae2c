#pragma once
// Pictures: a 10-byte header (16-bit size, then the frame) followed by a
// packed device-independent bitmap, drawn scaled into a rectangle; and the
// picture comments met while printing.
#include <cstdint>

#include "toolbox/Memory.h"
#include "toolbox/ShortRect.h"

constexpr int kPictureHeaderBytes = 10;
constexpr int16_t kPostScriptScaleComment = 190;
constexpr int16_t kPostScriptDataComment = 192;

struct PictureInfo {
  ShortRect frame;
  int32_t horizontalResolution = 0;
  int32_t verticalResolution = 0;
  int16_t version = 0;
  int32_t reserved = 0;
};

MemoryHandle GetPictureResource(int16_t id);
// Draws nothing for a null picture, one too short for its bitmap, or one
// whose bitmap header is not 40 bytes.
void DrawPictureInRect(MemoryHandle picture, const ShortRect& rect);
// The same for one of several equal parts side by side in the bitmap (part
// 0 at the left; each part is width / parts pixels wide).
void DrawPicturePartInRect(MemoryHandle picture, const ShortRect& rect, int part, int parts);
// All zero but the frame.
void GetPictureInfo(MemoryHandle picture, PictureInfo& info);
int32_t HandlePictureComment(int16_t kind, int32_t length, MemoryHandle data);
