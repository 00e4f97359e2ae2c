#pragma once
// The link between a server object and the framework document the person
// edits for it: opens the document (new, from the container's stream or by
// file name), saves it into a stream or a file, keeps the extent the
// container gave and the pictures rendered of it, and closes it when the
// object goes.
#include <string>

#include "platform/gdi/GdiTypes.h"
#include "platform/ole/Storage.h"
#include "platform/user/WindowTypes.h"

class CLumicrafter;
class TBaseDocument;

class CLumicrafterDocument {
 public:
  CLumicrafterDocument(HWND frame, CLumicrafter* owner) : frame_(frame), owner_(owner) {}
  ~CLumicrafterDocument();
  CLumicrafterDocument(const CLumicrafterDocument&) = delete;
  CLumicrafterDocument& operator=(const CLumicrafterDocument&) = delete;

  // A new untitled document for the object; false when none could be made
  // (the failure was shown).
  bool OpenNew();
  // The document read from the stream, which the object holds from now on:
  // the frame reads it through its command 98. True (a failure was shown).
  bool Open(IStream* stream);
  // The file of that name opened as a converted, transacted compound file
  // whose "CONTENTS" stream is read; the file stays as it was. False when
  // the file cannot be opened.
  bool Open(const std::string& fileName);
  // The document written into the stream (from its position) through its
  // save command, the stream cut after it, and the container told.
  bool Save(IStream* stream);
  // The document written into the "CONTENTS" stream of the named file made
  // a compound file, committed on success; the failure's code otherwise
  // (the old file stays).
  HRESULT SaveToFile(const std::string& fileName);
  void SetExtent(SIZE size) { extent_ = size; }
  SIZE Extent() const { return extent_; }

  TBaseDocument* Document() const { return document_; }
  void SetDocument(TBaseDocument* document) { document_ = document; }
  void ForgetDocument() { document_ = nullptr; }
  // The pictures rendered for the container: a packed DIB and a metafile
  // picture (global blocks), none until asked for.
  HANDLE dib = nullptr;
  HANDLE metafilePicture = nullptr;

 private:
  void CountServedDocument();

  HWND frame_;
  CLumicrafter* owner_;
  SIZE extent_{0, 0};
  TBaseDocument* document_ = nullptr;
  // Whether this link counted a served document (given back when it goes).
  bool counted_ = false;
};
