#pragma once
// The cluster: a group box around controls that makes its radio buttons
// exclusive and records which one is on.
#include <cstdint>

#include "framework/controls/Control.h"
#include "platform/user/WindowTypes.h"

constexpr FourCharCode kClusterClassID = FourCC("clus");

class TCluster : public TControl {
 public:
  TCluster() { SetEventCode(kClusterHitEvent); }
  ~TCluster() override;

  FourCharCode GetClassID() const override { return kClusterClassID; }
  void Draw(const LongRect& rect) override;
  // A radio button of the cluster that turns on turns every other subview off.
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;

  virtual void GetTitle(CountedString& out) const;
  virtual void SetTitle(const CountedString& title, bool redraw);
  virtual FourCharCode GetSelection() const { return selection_; }
  // Turns the subview of this identifier on and every other one off.
  virtual void Select(FourCharCode identifier);

 protected:
  void ReadClassFields(TStreamBase* stream) override;

 private:
  CountedString* title_ = nullptr;
  FourCharCode selection_ = 0;
};

// The etched group frame of a control with a title, or around a first window
// (a check box or popup serving as the title; no text is drawn then) and an
// optional second one. The gap flag leaves 8 pixels before the first window.
// Nothing is drawn outside a window.
void DrawClusterFrame(TView* control, const CountedString& title, HWND first, HWND second, bool gap);

// The frame of a cluster whose title is a control (a check box or popup),
// with up to two further controls linked to it: the plain frame without a
// title control; nothing while the title control is hidden and others are
// linked; around the title control's label and popup windows; around the
// first linked control and the title control, without text and with the gap;
// with the title's text when only a second one is linked.
void DrawLinkedClusterFrame(TCluster* cluster, TView* titleControl, TView* firstLinked, TView* secondLinked);
