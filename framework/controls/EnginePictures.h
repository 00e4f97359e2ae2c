#pragma once
// Pictures of the engine's dialogs that report a click at once instead of
// tracking it: a plain one, one that shows an alternate picture (id + 1) on
// request or on screens of fewer than 16 colours, one that shows the
// alternate exactly on request; and the picture button, pressed while the
// mouse is inside and reporting event 3 when released there.
#include <cstdint>

#include "framework/controls/PictureControls.h"

class TNonTrackingPicture : public TPicture {
 public:
  void MakeMouseCommand(LongPoint point, void* event, int32_t extra) override;
};

class TAutoPicture : public TNonTrackingPicture {
 public:
  void FinishBuild(TBaseDocument* document) override;
  void Draw(const LongRect& rect) override;
  void SetAlternate(bool flag, bool redraw);
  bool Alternate() const { return alternate_; }
  int32_t BaseId() const { return baseId_; }

 protected:
  // Whether the alternate picture is the one to show.
  virtual bool ShowsAlternate();

 private:
  bool alternate_ = false;
  int32_t baseId_ = 0;
  int32_t alternateId_ = 0;
};

class TBinaryPicture : public TAutoPicture {
 protected:
  bool ShowsAlternate() override { return Alternate(); }
};

class TPictureButton : public TControl {
 public:
  TPictureButton() { SetEventCode(3); }
  ~TPictureButton() override;
  void Draw(const LongRect& rect) override;
  void SetHilite(bool on, bool redraw) override;
  void TrackStep(int phase, LongPoint& anchor, LongPoint& previous, LongPoint& current, bool moved) override;
  // The 'PICT' resource of the id; the old one stays cached, purgeable.
  void SetPicture(int32_t id, bool redraw);
  bool Pressed() const { return pressed_; }

 protected:
  void ReadClassFields(TStreamBase* stream) override;

 private:
  MemoryHandle picture_ = nullptr;
  bool pressed_ = false;
};
