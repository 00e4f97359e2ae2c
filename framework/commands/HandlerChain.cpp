/*
 * Passes events, menu commands, menu set-up and idle time through handler nodes and the behaviours
 * attached to them. A Handle call enters a node at its first enabled behaviour; when the
 * behaviours have passed it on, the node's own Do method runs, and the base version of that enters
 * the next node. Calling a Do method directly therefore skips the node's behaviours. Nodes are
 * linked without ownership, while each behaviour chain belongs to its node.
 */
#include "framework/commands/HandlerChain.h"

#include "framework/commands/ApplicationHandler.h"
#include "toolbox/Failure.h"
#include "toolbox/Ticks.h"

// ------------------------------------------------------------ handler nodes

THandlerNode::~THandlerNode() {
  TApplicationHandler* app = TheApplication();
  // A dying node must not stay the target, so the role moves to the next handler, or to the
  // application at the end of the chain. The application is left out because it cannot hand the
  // role to itself while being destroyed.
  if (app != nullptr && this != app && app->GetTarget() == this) app->SetTarget(next_ != nullptr ? next_ : app);
  next_ = nullptr;
  TAttachedHandler* chain = firstBehaviour_;
  // The head is cleared before the chain is freed, so the node no longer points at behaviours that
  // are going away.
  firstBehaviour_ = nullptr;
  if (chain != nullptr) chain->Free();
}

bool THandlerNode::DoIdle(int) { return false; }

int32_t THandlerNode::DoEvent(EventCode code, THandlerNode* source, void* data) {
  // Enters the next node through HandleEvent, not DoEvent, so that node's behaviours see the event
  // first. The end of the chain answers 0.
  return next_ != nullptr ? next_->HandleEvent(code, source, data) : 0;
}

int32_t THandlerNode::HandleEvent(EventCode code, THandlerNode* source, void* data) {
  if (TAttachedHandler* b = FirstEnabledBehaviour()) return b->HandleEvent(code, source, data);
  return DoEvent(code, source, data);
}

int32_t THandlerNode::DoMenuCommand(CommandNumber command) {
  return next_ != nullptr ? HandleMenuCommand(next_, command) : 0;
}

void THandlerNode::DoSetupMenus() {
  if (next_ != nullptr) next_->HandleSetupMenus();
}

void THandlerNode::HandleSetupMenus() {
  if (TAttachedHandler* b = FirstEnabledBehaviour()) {
    b->HandleSetupMenus();
    return;
  }
  DoSetupMenus();
}

void THandlerNode::FocusNotification(bool) {}

bool THandlerNode::IsTarget() {
  TApplicationHandler* app = TheApplication();
  return app != nullptr && app->GetTarget() == this;
}

TCommandBase* THandlerNode::NextReadyCommand() {
  return next_ != nullptr ? next_->NextReadyCommand() : nullptr;
}

void THandlerNode::PostCommand(TCommandBase* command) {
  TApplicationHandler* app = TheApplication();
  if (app == nullptr) RaiseFailure(kUnimplemented, 0);
  app->PostCommand(command);
}

int32_t THandlerNode::HandleMenuCommand(THandlerNode* handler, CommandNumber command) {
  if (handler == nullptr) return 0;
  if (TAttachedHandler* b = handler->FirstEnabledBehaviour()) return b->HandleMenuCommand(command);
  return handler->DoMenuCommand(command);
}

TAttachedHandler* THandlerNode::FirstEnabledBehaviour() const {
  if (firstBehaviour_ == nullptr) return nullptr;
  // NextEnabled starts after the object it is called on, so the head needs its own test.
  return firstBehaviour_->IsEnabled() ? firstBehaviour_ : firstBehaviour_->NextEnabled();
}

void THandlerNode::AttachHandler(TAttachedHandler* behaviour) {
  if (behaviour == nullptr) return;
  behaviour->owner_ = this;
  if (firstBehaviour_ != nullptr)
    firstBehaviour_->Append(behaviour);
  else
    firstBehaviour_ = behaviour;
  // The behaviours that menu set-up passes through have changed, so a new set-up is flagged.
  gMenuSetupPending = 1;
}

void THandlerNode::DetachHandler(TAttachedHandler* behaviour) {
  if (behaviour == nullptr) return;
  // The head is unlinked here because Remove, which works on the behaviours alone, cannot move
  // firstBehaviour_. Detaching does not free the behaviour.
  if (behaviour == firstBehaviour_) {
    firstBehaviour_ = behaviour->next_;
    if (firstBehaviour_ != nullptr) firstBehaviour_->previous_ = nullptr;
    // Must be cleared: the behaviour's destructor frees whatever next_ points at, which would take
    // the rest of this node's chain with it.
    behaviour->next_ = nullptr;
    behaviour->previous_ = nullptr;
    behaviour->owner_ = nullptr;
  } else if (firstBehaviour_ != nullptr) {
    firstBehaviour_->Remove(behaviour);
  }
  gMenuSetupPending = 1;
}

TAttachedHandler* THandlerNode::FindAttachedHandler(FourCharCode identifier) const {
  for (TAttachedHandler* b = firstBehaviour_; b != nullptr; b = b->GetNext())
    if (b->Identifier() == identifier) return b;
  return nullptr;
}

void THandlerNode::PostCommandIfAny(TCommandBase* command) {
  if (command != nullptr) PostCommand(command);
}

void IdleStep(THandlerNode* node, int phase) {
  uint32_t ticks = GetTicks();
  if (TAttachedHandler* b = node->FirstBehaviour()) b->IdleDispatch(phase);
  // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ticks. The tick was read before the behaviours ran, so their running time counts towards the
  // next interval.
  if (ticks - node->LastIdleTick() >= node->IdleFrequency()) {
    node->SetLastIdleTick(ticks);
    node->DoIdle(phase);
  }
}

void NotifyQuit(THandlerNode* handler) {
  if (handler != nullptr) handler->HandleEvent(kQuitEvent, handler, nullptr);
}

// --------------------------------------------------------------- behaviours

TAttachedHandler::~TAttachedHandler() {
  // Each destructor frees its successor, so freeing one behaviour frees all those behind it.
  // Unlink a behaviour first if the others are to live on.
  TAttachedHandler* rest = next_;
  next_ = nullptr;
  if (rest != nullptr) rest->Free();
}

TBaseObject* TAttachedHandler::Clone() const { RaiseFailure(kUnimplemented, 0); }

uint32_t TAttachedHandler::NextIdleTime() const {
  if (idleFrequency_ == kNeverIdle || !IsEnabled()) return kNeverIdle;
  // A last tick of 0 means it has not idled yet, so it is due now. Otherwise a last tick of 1000
  // with a frequency of 30 gives 1030.
  if (lastIdleTick_ == 0) return GetTicks();
  return lastIdleTick_ + idleFrequency_;
}

void TAttachedHandler::IdleDispatch(int phase) {
  uint32_t ticks = GetTicks();
  if (ticks - lastIdleTick_ >= idleFrequency_) {
    // Stored before DoIdle, so the next interval is counted from the start of this call.
    lastIdleTick_ = ticks;
    DoIdle(phase);
  }
  // Read after DoIdle, which must therefore leave this behaviour alive.
  if (TAttachedHandler* n = NextEnabled()) n->IdleDispatch(phase);
}

bool TAttachedHandler::DoIdle(int) { return false; }

TAttachedHandler* TAttachedHandler::NextEnabled() const {
  for (TAttachedHandler* n = next_; n != nullptr; n = n->next_)
    if (n->IsEnabled()) return n;
  return nullptr;
}

TAttachedHandler* TAttachedHandler::Append(TAttachedHandler* behaviour) {
  if (behaviour == nullptr) return nullptr;
  TAttachedHandler* last = this;
  while (last->next_ != nullptr) last = last->next_;
  last->next_ = behaviour;
  behaviour->previous_ = last;
  return behaviour;
}

// Searches from this behaviour onwards and changes nothing when the given one is not found. The
// removed behaviour loses its links and owner but is not freed.
void TAttachedHandler::Remove(TAttachedHandler* behaviour) {
  if (behaviour == nullptr) return;
  TAttachedHandler* b = this;
  while (b != nullptr && b != behaviour) b = b->next_;
  if (b == nullptr) return;
  if (b->previous_ != nullptr) b->previous_->next_ = b->next_;
  if (b->next_ != nullptr) b->next_->previous_ = b->previous_;
  b->previous_ = nullptr;
  b->next_ = nullptr;
  b->owner_ = nullptr;
}

int32_t TAttachedHandler::HandleEvent(EventCode code, THandlerNode* source, void* data) {
  if (TAttachedHandler* n = NextEnabled()) return n->HandleEvent(code, source, data);
  // The last behaviour calls the owner's DoEvent; HandleEvent would start again at the first
  // behaviour and never end.
  return owner_ != nullptr ? owner_->DoEvent(code, source, data) : 0;
}

int32_t TAttachedHandler::HandleMenuCommand(CommandNumber command) {
  if (TAttachedHandler* n = NextEnabled()) return n->HandleMenuCommand(command);
  return owner_ != nullptr ? owner_->DoMenuCommand(command) : 0;
}

void TAttachedHandler::HandleSetupMenus() {
  if (next_ != nullptr) {
    next_->HandleSetupMenus();
    return;
  }
  if (owner_ != nullptr) owner_->DoSetupMenus();
}

bool TAttachedHandler::FilterEvent(void* eventCommand) {
  // The base class filters nothing itself: it asks the next enabled behaviour, and false comes
  // back at the end of the chain.
  if (TAttachedHandler* n = NextEnabled()) return n->FilterEvent(eventCommand);
  return false;
}
