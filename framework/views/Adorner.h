#pragma once
// Adorners: keyed drawing objects that a view keeps in a priority list. The
// view draws each of them in ascending priority, and lets each highlight
// after its subviews have drawn. Six of them are shared by every view and
// live for the whole run; others are made per view and owned by it.
#include <cstdint>

#include "framework/objects/CollectionIterator.h"
#include "framework/objects/RootObject.h"
#include "toolbox/FourCharCode.h"
#include "toolbox/LongRect.h"

class TView;

constexpr FourCharCode kDrawAdornerKey = FourCC("draw");
constexpr FourCharCode kEraseAdornerKey = FourCC("eras");
constexpr FourCharCode kSidesAdornerKey = FourCC("comp");
constexpr FourCharCode kSelectionAdornerKey = FourCC("sele");
constexpr FourCharCode kResizeAdornerKey = FourCC("resz");
constexpr FourCharCode kPrintAdornerKey = FourCC("prnt");
constexpr FourCharCode kFocusFrameAdornerKey = FourCC("dima");

class TAdorner : public TBaseObject {
 public:
  TAdorner() = default;

  FourCharCode GetClassID() const override { return key_; }
  virtual void Attach(TView*) {}
  // Frees the adorner when it is owned.
  virtual void Release();
  virtual void Draw(TView*, const LongRect&) {}
  virtual void Highlight(TView*, const LongRect&, int16_t, int16_t) {}
  // The view's ForceRedraw, when a view is given.
  virtual void Invalidate(TView* view);
  // Whether the adorner acts on this view.
  virtual bool AppliesTo(TView*) { return true; }

  void SetKey(FourCharCode key, bool owned) {
    key_ = key;
    owned_ = owned;
  }
  FourCharCode Key() const { return key_; }
  bool IsOwned() const { return owned_; }

 private:
  FourCharCode key_ = kNoFourCC;
  bool owned_ = false;
};

// 'draw': resets the pen and lets the view draw itself.
class TDrawAdorner : public TAdorner {
 public:
  TDrawAdorner() { SetKey(kDrawAdornerKey, false); }
  void Draw(TView* view, const LongRect& rect) override;
};

// 'eras': marks the views whose windows erase their background.
class TEraseAdorner : public TAdorner {
 public:
  TEraseAdorner() { SetKey(kEraseAdornerKey, false); }
};

// 'comp': lines along chosen sides of the view's extent; made per view and
// owned. Bit 0 top, bit 1 left, bit 2 bottom, bit 3 right (the last two one
// pixel inside).
class TSidesAdorner : public TAdorner {
 public:
  TSidesAdorner() { SetKey(kSidesAdornerKey, true); }
  void SetSides(uint16_t sides) { sides_ = sides; }
  uint16_t Sides() const { return sides_; }
  void Draw(TView* view, const LongRect& rect) override;

 private:
  uint16_t sides_ = 0;
};

// 'sele': the view's own highlight.
class TSelectionAdorner : public TAdorner {
 public:
  TSelectionAdorner() { SetKey(kSelectionAdornerKey, false); }
  void Highlight(TView* view, const LongRect& rect, int16_t from, int16_t to) override;
};

// 'resz': a window's size box.
class TResizeAdorner : public TAdorner {
 public:
  TResizeAdorner() { SetKey(kResizeAdornerKey, false); }
  void Highlight(TView* view, const LongRect& rect, int16_t from, int16_t to) override;
};

// 'prnt': marks a view that has a print behaviour.
class TPrintAdorner : public TAdorner {
 public:
  TPrintAdorner() { SetKey(kPrintAdornerKey, false); }
};

// 'dima': frames the view with the grey pattern.
class TFrameAdorner : public TAdorner {
 public:
  TFrameAdorner() { SetKey(kFocusFrameAdornerKey, false); }
  void Draw(TView* view, const LongRect& rect) override;
};

// The shared adorners, made once at framework start-up (or on first use).
TAdorner* SharedAdorner(FourCharCode key);
void InitSharedAdorners();

// Walks a view's adorners forwards or backwards.
class TAdornerIterator : public TCollectionIterator {
 public:
  TAdornerIterator(TView* view, bool forward);
  // The adorner at the new position; null past the end.
  TAdorner* FirstAdorner();
  TAdorner* NextAdorner();

 private:
  TAdorner* Current() const;
};
