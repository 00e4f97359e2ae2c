#pragma once
// Handler nodes form the target chain that events and menu commands travel
// down; behaviours (attached handlers) hang off a node and see what reaches
// it before the node itself does.
#include <climits>
#include <cstdint>

#include "framework/objects/RootObject.h"
#include "toolbox/FourCharCode.h"

class TAttachedHandler;
class TCommandBase;

using EventCode = int32_t;
using CommandNumber = int32_t;
using WindowHandle = void*;

constexpr uint32_t kNeverIdle = INT_MAX;
constexpr EventCode kQuitEvent = 37;

class THandlerNode : public TBaseObject {
 public:
  THandlerNode() = default;
  ~THandlerNode() override;

  virtual bool DoIdle(int phase);
  virtual int32_t DoEvent(EventCode code, THandlerNode* source, void* data);
  virtual int32_t HandleEvent(EventCode code, THandlerNode* source, void* data);
  virtual int32_t DoMenuCommand(CommandNumber command);
  virtual void DoSetupMenus();
  virtual void HandleSetupMenus();
  virtual void FocusNotification(bool focused);
  virtual bool IsTarget();
  virtual void EmptyOperation(intptr_t) {}
  virtual TCommandBase* NextReadyCommand();
  virtual void PostCommand(TCommandBase* command);

  void SetNextHandler(THandlerNode* next) { next_ = next; }
  THandlerNode* GetNextHandler() const { return next_; }

  // A menu command enters a handler here: its first enabled behaviour, else
  // its own DoMenuCommand.
  static int32_t HandleMenuCommand(THandlerNode* handler, CommandNumber command);

  TAttachedHandler* FirstBehaviour() const { return firstBehaviour_; }
  TAttachedHandler* FirstEnabledBehaviour() const;
  void AttachHandler(TAttachedHandler* behaviour);
  void DetachHandler(TAttachedHandler* behaviour);
  TAttachedHandler* FindAttachedHandler(FourCharCode identifier) const;
  void PostCommandIfAny(TCommandBase* command);

  uint32_t IdleFrequency() const { return idleFrequency_; }
  void SetIdleFrequency(uint32_t ticks) { idleFrequency_ = ticks; }
  uint32_t LastIdleTick() const { return lastIdleTick_; }
  void SetLastIdleTick(uint32_t tick) { lastIdleTick_ = tick; }
  bool IsHandlerEnabled() const { return enabled_; }
  void SetHandlerEnabled(bool on) { enabled_ = on; }
  FourCharCode Identifier() const { return identifier_; }
  void SetIdentifier(FourCharCode id) { identifier_ = id; }
  WindowHandle GetWindowHandle() const { return window_; }
  void SetWindowHandle(WindowHandle w) { window_ = w; }

 private:
  THandlerNode* next_ = nullptr;
  TAttachedHandler* firstBehaviour_ = nullptr;  // owned
  uint32_t idleFrequency_ = kNeverIdle;
  uint32_t lastIdleTick_ = 0;
  bool enabled_ = true;
  FourCharCode identifier_ = kNoFourCC;
  WindowHandle window_ = nullptr;
};

// A behaviour: attached to a handler node, it sees the node's events, menu
// commands, menu set-up and idle time first.
class TAttachedHandler : public TBaseObject {
 public:
  TAttachedHandler() = default;
  ~TAttachedHandler() override;  // frees the rest of its chain

  TBaseObject* Clone() const override;  // behaviours cannot be cloned: 0x8001

  virtual void SetIdleFrequency(uint32_t ticks) { idleFrequency_ = ticks; }
  virtual uint32_t NextIdleTime() const;
  virtual void IdleDispatch(int phase);
  virtual bool DoIdle(int phase);
  virtual TAttachedHandler* GetNext() const { return next_; }
  virtual TAttachedHandler* NextEnabled() const;
  virtual bool IsEnabled() const { return enabled_; }
  virtual void SetEnabled(bool on) { enabled_ = on; }
  virtual TAttachedHandler* Append(TAttachedHandler* behaviour);
  virtual void Remove(TAttachedHandler* behaviour);
  virtual int32_t HandleEvent(EventCode code, THandlerNode* source, void* data);
  virtual int32_t HandleMenuCommand(CommandNumber command);
  virtual void HandleSetupMenus();
  virtual bool FilterEvent(void* eventCommand);
  // The node it hangs off is closing. Answers true when the behaviour acted
  // on it (it may have left the chain then); false in the base.
  virtual bool OwnerClosing() { return false; }

  void SetIdentifier(FourCharCode id) { identifier_ = id; }
  FourCharCode Identifier() const { return identifier_; }
  THandlerNode* Owner() const { return owner_; }
  TAttachedHandler* Previous() const { return previous_; }
  uint32_t IdleFrequency() const { return idleFrequency_; }
  // The tick its idle time is counted from.
  uint32_t LastIdleTick() const { return lastIdleTick_; }
  void SetLastIdleTick(uint32_t tick) { lastIdleTick_ = tick; }

 private:
  friend class THandlerNode;
  FourCharCode identifier_ = kNoFourCC;
  THandlerNode* owner_ = nullptr;
  bool enabled_ = true;
  TAttachedHandler* previous_ = nullptr;
  TAttachedHandler* next_ = nullptr;  // owned
  uint32_t idleFrequency_ = kNeverIdle;
  uint32_t lastIdleTick_ = 0;
};

// One idle step of a node: its behaviours' idle dispatch (enabled or not),
// then its own DoIdle when its frequency has passed.
void IdleStep(THandlerNode* node, int phase);
// Event 37 to the handler, with itself as source.
void NotifyQuit(THandlerNode* handler);
