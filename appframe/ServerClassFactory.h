#pragma once
// The document server's class factory: the one class object the program
// registers at start-up under the server's class id. It makes a server object
// (CLumicrafter) for each object a container asks for, and counts the
// documents open for them.
#include <cstdint>

#include "platform/ole/Com.h"
#include "platform/user/WindowTypes.h"

class CLumicrafterClassFactory final : public IClassFactory {
 public:
  explicit CLumicrafterClassFactory(HWND frame) : frame_(frame) {}

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  // No object while the program closes (E_OUTOFMEMORY) or while a modal
  // dialog or file dialog runs (E_NOINTERFACE); none with an outer unknown.
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
  HRESULT LockServer(BOOL lock) override;

  HWND Frame() const { return frame_; }
  int ServedDocumentCount() const { return servedDocuments_; }
  int AddServedDocument() { return ++servedDocuments_; }
  int RemoveServedDocument() { return --servedDocuments_; }
  // Set once the person opened or made a document of their own.
  bool UserDocument() const { return userDocument_; }
  void SetUserDocument() { userDocument_ = true; }
  LONG LockCount() const { return locks_; }

 private:
  ~CLumicrafterClassFactory() override = default;

  ULONG references_ = 0;
  HWND frame_;
  int servedDocuments_ = 0;
  bool userDocument_ = false;
  LONG locks_ = 0;
};

// The program's factory, none before start-up made it or after shut-down.
CLumicrafterClassFactory* ServerClassFactory();
// Makes the factory on the frame and registers it as a local server for
// multiple use; false when the object model refused it.
bool RegisterServerClassFactory(HWND frame);
// Takes the registration back (when there is one); the factory stays.
void RevokeServerClassObject();
bool ServerClassObjectRegistered();
// Shut-down: the registration taken back and the factory released.
void ReleaseServerClassFactory();
// The open-document commands: the person opened or made a document.
void MarkUserDocument();
