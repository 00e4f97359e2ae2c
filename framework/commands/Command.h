#pragma once
// Command objects: made by a handler, posted into the application's queue,
// performed, and kept for undo by their performer until the next change
// commits them.
#include <cstdint>

#include "framework/commands/HandlerChain.h"

class TCommandHandler;

constexpr CommandNumber kUndoCommand = 101;
constexpr int8_t kDefaultCommandPriority = 64;
constexpr int8_t kHousekeepingCommandPriority = 48;

class TCommandBase : public TBaseObject {
 public:
  TCommandBase() = default;

  virtual void InitCommand(CommandNumber number, THandlerNode* context, THandlerNode* target);
  virtual bool FreeOnCompletion() const { return true; }
  virtual bool Query() const { return true; }
  virtual bool ReadyToPerform() const { return true; }
  virtual bool StayQueued() const { return false; }
  virtual THandlerNode* GetTarget() const { return target_; }
  // The target's HandleEvent with the command number as event code, then Free
  // when the command frees itself on completion.
  virtual void Process();

  CommandNumber GetCommandNumber() const { return number_; }
  void SetCommandNumber(CommandNumber n) { number_ = n; }
  THandlerNode* GetContext() const { return context_; }
  int8_t GetPriority() const { return priority_; }
  void SetPriority(int8_t p) { priority_ = p; }

 protected:
  CommandNumber number_ = 0;
  THandlerNode* context_ = nullptr;
  THandlerNode* target_ = nullptr;
  uint8_t reserved_ = 0;
  int8_t priority_ = kDefaultCommandPriority;
};

class TUndoableCommand : public TCommandBase {
 public:
  TUndoableCommand() = default;
  ~TUndoableCommand() override;

  void InitUndoableCommand(CommandNumber number, THandlerNode* context, bool canUndo,
                           bool causesChange, TBaseObject* notifyObject);

  bool FreeOnCompletion() const override { return freeOnCompletion_; }
  bool ReadyToPerform() const override { return ready_; }
  bool StayQueued() const override { return stayQueued_; }
  // Asks the performer to perform the command; nothing without one.
  void Process() override;
  virtual void Commit() {}
  virtual void DoIt() {}
  virtual void RedoIt() { DoIt(); }
  virtual void UndoIt() {}
  virtual void AbstractOperation();  // raises 0x8001

  TCommandHandler* GetPerformer() const { return performer_; }
  void SetPerformer(TCommandHandler* p) { performer_ = p; }
  TBaseObject* GetNotifyObject() const { return notifyObject_; }
  bool IsDone() const { return done_; }
  void SetDone(bool d) { done_ = d; }
  bool CanUndo() const { return canUndo_; }
  void SetCanUndo(bool c) { canUndo_ = c; }
  bool CausesChange() const { return causesChange_; }
  void SetCausesChange(bool c) { causesChange_ = c; }
  bool ChangesClipboard() const { return changesClipboard_; }
  void SetChangesClipboard(bool c) { changesClipboard_ = c; }
  void SetFreeOnCompletion(bool f) { freeOnCompletion_ = f; }
  void SetReady(bool r) { ready_ = r; }
  void SetStayQueued(bool s) { stayQueued_ = s; }
  TBaseObject* NewClipboardView() const { return newClipboardView_; }
  TBaseObject* OldClipboardView() const { return oldClipboardView_; }
  TCommandHandler* OldClipboardOwner() const { return oldClipboardOwner_; }
  void ForgetOldClipboardView() { oldClipboardView_ = nullptr; }

 private:
  friend void InstallClipboardView(TUndoableCommand* command, TBaseObject* view);
  friend void SwapClipboardView(TUndoableCommand* command);

  TBaseObject* notifyObject_ = nullptr;
  TCommandHandler* performer_ = nullptr;
  bool done_ = false;
  bool canUndo_ = true;
  bool causesChange_ = true;
  bool changesClipboard_ = false;
  TBaseObject* newClipboardView_ = nullptr;
  TBaseObject* oldClipboardView_ = nullptr;
  TCommandHandler* oldClipboardOwner_ = nullptr;
  bool freeOnCompletion_ = true;
  bool ready_ = true;
  bool stayQueued_ = false;
};

class TVirtualInitCommand : public TUndoableCommand {
 public:
  virtual void Init(CommandNumber number, THandlerNode* context, bool canUndo, bool causesChange,
                    TBaseObject* notifyObject) {
    InitUndoableCommand(number, context, canUndo, causesChange, notifyObject);
  }
  virtual void FreeThroughRoot() { TBaseObject::Free(); }
};

class TTargetedCommand : public TVirtualInitCommand {
 public:
  virtual void InitTargeted(CommandNumber number, THandlerNode* context, bool canUndo,
                            bool causesChange, TBaseObject* notifyObject) {
    Init(number, context, canUndo, causesChange, notifyObject);
  }
  TBaseObject* GetTargetObject() const { return targetObject_; }
  void SetTargetObject(TBaseObject* object) { targetObject_ = object; }

 private:
  TBaseObject* targetObject_ = nullptr;
};

class TListCommand : public TTargetedCommand {
 public:
  TListCommand() { SetCausesChange(false); }
  ~TListCommand() override;
  TBaseObject* GetList() const { return list_; }
  void SetList(TBaseObject* list);  // the command owns it

 private:
  TBaseObject* list_ = nullptr;
};

// Opens the files of its list through the application.
class TOpenFilesCommand : public TListCommand {
 public:
  void InitOpenFilesCommand(CommandNumber number, TBaseObject* fileList);
  void DoIt() override;
};

// Undoes or redoes its performer's last command; run directly, never queued.
class TUndoRedoCommand : public TUndoableCommand {
 public:
  void DoIt() override;
};

// Stays in the application's queue for its whole life and calls its callback
// once each time it is armed.
class TDeferredCallbackCommand : public TCommandBase {
 public:
  using Callback = void (*)(void* userData);
  ~TDeferredCallbackCommand() override;

  // Initialises and posts the command; a failure to post frees it and passes on.
  void Post(int8_t priority, Callback callback, void* userData);
  void Arm() { armed_ = true; }
  bool IsArmed() const { return armed_; }

  bool FreeOnCompletion() const override { return false; }
  bool ReadyToPerform() const override { return armed_; }
  bool StayQueued() const override { return true; }
  void Process() override;

 private:
  Callback callback_ = nullptr;
  void* userData_ = nullptr;
  bool armed_ = false;
};

// The notify object's Changed with the command number and the command, when
// the command causes a change and has a notify object.
void NotifyChanged(TUndoableCommand* command);
// Makes a new clipboard view current for a command that changes the
// clipboard, remembering the old one for undo.
void InstallClipboardView(TUndoableCommand* command, TBaseObject* view);
// Before an undo or redo: puts back the clipboard view that matches the state
// the command is about to reach.
void SwapClipboardView(TUndoableCommand* command);
