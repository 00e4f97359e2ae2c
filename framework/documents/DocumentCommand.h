#pragma once
// The two commands that carry Save, Save As, Save a Copy and the update of an
// embedding container through the command queue. Neither can be undone nor
// changes the document.
#include "framework/commands/Command.h"

class TBaseDocument;

// The link of a document embedded in a container (the OLE server keeps it).
class TDocumentOleLink {
 public:
  virtual ~TDocumentOleLink() = default;
  virtual void AddReference() = 0;
  virtual void ReleaseReference() = 0;
  // The container connection, with a reference for the caller; null when the
  // document is not embedded.
  virtual void* AcquireConnection() = 0;
  virtual void ReleaseConnection(void* connection) = 0;
  // The document was opened by file name rather than for a container: no
  // container hears of it.
  virtual bool LoadedFromFile() const { return false; }
  // The document closes (the container is asked to save it first when it
  // changed), was saved into the connection, is being destroyed.
  virtual void DocumentClosing(TBaseDocument*) {}
  virtual void DocumentSaved() {}
  virtual void DocumentDestroyed() {}
};

class TDocumentCommand : public TUndoableCommand {
 public:
  void InitDocumentCommand(CommandNumber command, TBaseDocument* document);
  // The document's SaveByCommand with the command number.
  void DoIt() override;
  TBaseDocument* GetDocument() const { return document_; }

 private:
  TBaseDocument* document_ = nullptr;
};

class TDocumentOleCommand : public TUndoableCommand {
 public:
  ~TDocumentOleCommand() override;
  void InitDocumentOleCommand(CommandNumber command, TBaseDocument* document);
  // Saves into the container's stream with the periodic timer paused.
  void DoIt() override;

 private:
  TBaseDocument* document_ = nullptr;
  TDocumentOleLink* link_ = nullptr;
};
