/*
 * Ties a scroll-bar view to the scrollers it serves and puts its window under the right parent.
 * The link runs both ways: the bar lists its scrollers, and each scroller points back to the bar
 * under the bar's index. RegisterScrollBarControl installs the functions through which scrollers
 * make and attach such bars.
 */
#include "framework/controls/ScrollBarControl.h"

#include "framework/objects/ObjectDeque.h"
#include "framework/views/Scroller.h"
#include "framework/views/WindowServices.h"
#include "platform/user/WindowManager.h"

TScrollBarControl::~TScrollBarControl() {
  if (scrollers_ == nullptr) return;
  scrollers_->Each([&](TBaseObject* o) {
    auto* scroller = static_cast<TScroller*>(o);
    // A scroller may have been given another bar since, so only a link that still points here is
    // cleared.
    if (scroller->ScrollBarView(Index()) == this) scroller->SetScrollBarObject(nullptr, Index());
  });
  scrollers_->Free();
  scrollers_ = nullptr;
}

void TScrollBarControl::AttachScroller(TScroller* scroller) {
  if (scrollers_ == nullptr) scrollers_ = NewObjectDeque();
  scrollers_->Append(scroller);
  scroller->SetScrollBarObject(this, Index());
}

int32_t TScrollBarControl::ScrollerCount() const { return scrollers_ != nullptr ? scrollers_->GetSize() : 0; }

TScroller* TScrollBarControl::ScrollerAt(int32_t index) const {
  // Positions run from 1; 0, a number past the end or an empty bar gives null.
  return index >= 1 && index <= ScrollerCount() ? static_cast<TScroller*>(scrollers_->At(index)) : nullptr;
}

void TScrollBarControl::AttachPort(DrawingPort* port) {
  TView::AttachPort(port);
  HWND own = static_cast<HWND>(GetWindowHandle());
  if (own != nullptr) {
    const WindowServices& services = GetWindowServices();
    // A document window's own bar stays where its frame keeps it.
    const bool peerBar = services.peerKindOfWindow && services.peerKindOfWindow(own) == 1;
    HWND portWindow = port != nullptr && port->pixels != nullptr ? port->pixels->window : nullptr;
    if (!peerBar) {
      // The bar becomes a sibling of the port's window, not its child. Without a port window it
      // goes to the holding window, and with neither its parent stays as it is.
      HWND parent = portWindow != nullptr ? GetParent(portWindow)
                    : services.controlHoldingWindow ? services.controlHoldingWindow()
                                                    : nullptr;
      if (parent != nullptr) SetParent(own, parent);
    }
  }
  if (TScroller* first = ScrollerAt(1)) first->UpdateScrollBars(false);
}

void RegisterScrollBarControl() {
  ScrollBarViewMaker& maker = GetScrollBarViewMaker();
  maker.make = [] { return static_cast<TView*>(new TScrollBarControl); };
  maker.attach = [](TView* bar, TScroller* scroller, int index) {
    if (auto* control = dynamic_cast<TScrollBarControl*>(bar)) {
      // The index is set first because AttachScroller registers the bar with the scroller under
      // it.
      control->SetIndex(uint8_t(index));
      control->AttachScroller(scroller);
    }
  };
}
