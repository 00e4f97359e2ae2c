#pragma once
// Controls that show a picture, a system icon, a small icon or a colour
// pattern. A picture can become a bitmap button ("bmpbutt").
#include <cstdint>

#include "framework/controls/Control.h"
#include "toolbox/Memory.h"

struct PixelPatternRecord;

constexpr FourCharCode kPictureClassID = FourCC("pict");
constexpr FourCharCode kIconClassID = FourCC("icon");
constexpr FourCharCode kSmallIconClassID = FourCC("sicn");
constexpr FourCharCode kPatternClassID = FourCC("patn");

enum : int32_t {
  kIconHitEvent = 7,
  kPictureHitEvent = 10,
  kSmallIconHitEvent = 23,
};

class TPicture : public TControl {
 public:
  TPicture() { SetEventCode(kPictureHitEvent); }
  ~TPicture() override;

  FourCharCode GetClassID() const override { return kPictureClassID; }
  void AttachPort(DrawingPort* port) override;
  void Draw(const LongRect& rect) override;

  // The 'PICT' resource of the id (the old one stays cached, purgeable).
  virtual void SetPicture(int32_t id, bool redraw);
  // Turns the picture into a bitmap button: ids 1760 and 1761 only.
  void CreatePeerWindow(int32_t id);

  int32_t PictureId() const { return pictureId_; }
  MemoryHandle Picture() const { return picture_; }

 protected:
  void ReadClassFields(TStreamBase* stream) override;

 private:
  int32_t pictureId_ = -1;
  MemoryHandle picture_ = nullptr;
};

// A system icon on a "static" window: kind 1 information, 2 exclamation.
class TIcon : public TControl {
 public:
  TIcon() { SetEventCode(kIconHitEvent); }
  FourCharCode GetClassID() const override { return kIconClassID; }
  void AttachPort(DrawingPort* port) override;
  int16_t IconKind() const { return kind_; }

 protected:
  void ReadClassFields(TStreamBase* stream) override;

 private:
  int16_t kind_ = -1;
};

// A small icon number; the control neither has a window nor draws.
class TSmallIcon : public TControl {
 public:
  TSmallIcon() { SetEventCode(kSmallIconHitEvent); }
  FourCharCode GetClassID() const override { return kSmallIconClassID; }
  int16_t SmallIconId() const { return id_; }

 protected:
  void ReadClassFields(TStreamBase* stream) override;

 private:
  int16_t id_ = -1;
};

// The extent filled with a 'ppat' colour pattern.
class TPattern : public TControl {
 public:
  FourCharCode GetClassID() const override { return kPatternClassID; }
  void Draw(const LongRect& rect) override;
  virtual void SetPattern(int16_t id, bool redraw);
  int16_t PatternId() const { return patternId_; }

 protected:
  void ReadClassFields(TStreamBase* stream) override;

 private:
  uint8_t first_ = 0;
  uint8_t second_ = 0;
  int16_t patternId_ = 0;
  int32_t reserved_ = 0;
};
