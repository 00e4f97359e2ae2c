/*
 * Performs document saves as commands: one passes its command number to the document, the other
 * writes into the connection of the document's link, on which it holds a reference from setup
 * until destruction.
 */
#include "framework/documents/DocumentCommand.h"

#include "framework/documents/Document.h"
#include "framework/documents/DocumentServices.h"
#include "toolbox/Failure.h"

void TDocumentCommand::InitDocumentCommand(CommandNumber command, TBaseDocument* document) {
  InitUndoableCommand(command, document, false, false, nullptr);
  document_ = document;
}

void TDocumentCommand::DoIt() {
  if (document_ != nullptr) document_->SaveByCommand(GetCommandNumber());
}

TDocumentOleCommand::~TDocumentOleCommand() {
  if (link_ != nullptr) link_->ReleaseReference();
  link_ = nullptr;
}

void TDocumentOleCommand::InitDocumentOleCommand(CommandNumber command, TBaseDocument* document) {
  InitUndoableCommand(command, document, false, false, nullptr);
  document_ = document;
  // TBaseDocument answers null here unless overridden, and DoIt then does nothing.
  link_ = document != nullptr ? document->GetOleLink() : nullptr;
  if (link_ != nullptr) link_->AddReference();
}

void TDocumentOleCommand::DoIt() {
  if (link_ == nullptr || document_ == nullptr) return;
  void* connection = link_->AcquireConnection();
  // Nothing is paused or acquired yet, so leaving here needs no cleanup.
  if (connection == nullptr) return;
  const DocumentServices& services = GetDocumentServices();
  if (services.pausePeriodicTimer) services.pausePeriodicTimer();
  // The frame holds a failure until Pop, so a failed save still resumes the timer and releases the
  // connection first.
  FailureFrame frame;
  const bool saved = frame.Try([&] { document_->SaveDocumentToOleStream(kUpdateContainerCommand, connection); });
  if (services.resumePeriodicTimer) services.resumePeriodicTimer();
  link_->ReleaseConnection(connection);
  frame.Pop();  // a failure passes on
  (void)saved;
}
