/*
 * Walks from the application to its documents, each followed by its own views, and last to the
 * windows, committing wherever a last command is held. Without an application nothing happens.
 */
#include "framework/application/CommitAllCommands.h"

#include "framework/application/Application.h"
#include "framework/documents/Document.h"
#include "framework/views/View.h"

namespace {

// The handler's own commit (not an override that notifies everything again).
void Commit(TCommandHandler* handler) {
  if (handler != nullptr && handler->GetLastCommand() != nullptr) handler->TCommandHandler::CommitLastCommand();
}

}  // namespace

void NotifyAllDocumentsAndWindows() {
  if (gApplication == nullptr) return;
  Commit(gApplication);
  const TObjectList& documents = gApplication->Documents();
  for (int32_t i = 1; i <= documents.GetSize(); ++i) {
    auto* document = dynamic_cast<TBaseDocument*>(documents.At(i));
    if (document == nullptr) continue;
    Commit(document);
    document->EachView([](TView* view) { Commit(view); });
  }
  const TObjectList& windows = gApplication->Windows();
  // An entry that is no command handler casts to null, which Commit skips.
  for (int32_t i = 1; i <= windows.GetSize(); ++i) Commit(dynamic_cast<TCommandHandler*>(windows.At(i)));
}
