/*
 * Keeps one queued command and one armed flag for each kind of deferred work, shared by all open
 * image documents. Arming sets the flag and wakes the command if there is one, so requests can be
 * recorded before start-up has posted anything. When a pass runs it drops its flag and walks the
 * open documents, each of which decides from its own state whether it has work.
 * RunArmedDocumentPasses goes by the flags alone and needs no queue.
 */
#include "imagedata/document/DocumentUpdatePasses.h"

#include "framework/application/Application.h"
#include "framework/commands/Command.h"
#include "framework/prefs/PrefsUnit.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/FourCharCode.h"

namespace {

constexpr int8_t kOutlinePriority = 79;
constexpr int8_t kFloatPriority = 48;

TDeferredCallbackCommand* gOutlinePass = nullptr;
TDeferredCallbackCommand* gEdgesPass = nullptr;
TDeferredCallbackCommand* gFloatPass = nullptr;
bool gOutlineArmed = false;
bool gEdgesArmed = false;
bool gFloatArmed = false;

template <class Body>
void ForEachImageDocument(Body&& body) {
  if (gApplication == nullptr) return;
  const TObjectList& documents = gApplication->Documents();
  // The list counts from 1, and documents of other kinds are skipped by the cast.
  for (int32_t i = 1; i <= documents.GetSize(); ++i)
    if (auto* document = dynamic_cast<TImageDocument*>(documents.At(i))) body(document);
}

void OutlinePass(void*) {
  // Dropped before the walk, as in the other passes, so that a request made while the documents
  // update stays recorded.
  gOutlineArmed = false;
  ForEachImageDocument([](TImageDocument* document) { document->UpdateSelectionOutline(); });
}

void EdgesPass(void*) {
  gEdgesArmed = false;
  ForEachImageDocument([](TImageDocument* document) { document->RunPendingUpdate(); });
}

void FloatPass(void*) {
  gFloatArmed = false;
  ForEachImageDocument([](TImageDocument* document) { document->RefreshFloat(); });
}

TDeferredCallbackCommand* PostPass(int8_t priority, TDeferredCallbackCommand::Callback callback) {
  auto* command = new TDeferredCallbackCommand;
  command->Post(priority, callback, nullptr);
  return command;
}

void Arm(TDeferredCallbackCommand* pass, bool& armed) {
  armed = true;
  if (pass != nullptr) pass->Arm();
}

// The passes stay queued: they belong to this unit, not to the queue.
void FreePasses() {
  for (TDeferredCallbackCommand** pass : {&gOutlinePass, &gEdgesPass, &gFloatPass}) {
    // Each pointer is cleared after its command is freed, so calling this again does no harm; Init
    // relies on that to start without leftovers.
    if (*pass != nullptr) (*pass)->Free();
    *pass = nullptr;
  }
}

// Makes the passes when the preference units start and frees them when they
// end.
class TDocumentPassesUnit final : public TInitTermPrefsUnit {
 public:
  TDocumentPassesUnit() : TInitTermPrefsUnit(kNoFourCC, 1, "image-document-2") {}
  void Init() override {
    FreePasses();
    if (gApplication == nullptr) return;
    gOutlinePass = PostPass(kOutlinePriority, OutlinePass);
    gEdgesPass = PostPass(kOutlinePriority, EdgesPass);
    gFloatPass = PostPass(kFloatPriority, FloatPass);
    // A selection changed before this point could only set the flag, as there was no command to
    // wake.
    if (gOutlineArmed) gOutlinePass->Arm();
  }
  void Terminate() override { FreePasses(); }
};

TDocumentPassesUnit gPassesUnit;

}  // namespace

void SetRedrawPending() { Arm(gOutlinePass, gOutlineArmed); }
void ArmDocumentEdgesPass() { Arm(gEdgesPass, gEdgesArmed); }
void ArmDocumentFloatPass() { Arm(gFloatPass, gFloatArmed); }
// One pointer answers for all three passes, since they are made and freed together.
bool DocumentUpdatePassesPosted() { return gOutlinePass != nullptr; }

void RunArmedDocumentPasses() {
  // Each flag is read only when its turn comes, so an edges or float pass armed by an earlier one
  // still runs in this call.
  if (gOutlineArmed) OutlinePass(nullptr);
  if (gEdgesArmed) EdgesPass(nullptr);
  if (gFloatArmed) FloatPass(nullptr);
}
