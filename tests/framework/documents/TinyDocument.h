#pragma once
// A small file-based document for the document tests: its file holds its
// text; a file starting with "FAIL" cannot be read, and it can be told to
// fail while writing (after writing part of its text) or write in pieces.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "framework/application/Application.h"
#include "framework/documents/Document.h"
#include "framework/documents/DocumentFileHandler.h"
#include "framework/views/Window.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"

class TTinyDocument : public TFileBasedDocument {
 public:
  void ReadFromFile(TFileObject* file, int16_t) override {
    char bytes[256] = {};
    int32_t count = sizeof bytes;
    const ErrorCode error = file->Read(bytes, count);
    if (error != 0 && error != kEofErr) RaiseFailure(error, 0);
    text.assign(bytes, size_t(count));
    if (text.rfind("FAIL", 0) == 0) RaiseFailure(kEofErr, 0);
    ++reads;
  }
  void WriteToFile(TFileObject* file, bool isCopy) override {
    lastWriteWasCopy = isCopy;
    if (duringWrite) duringWrite();
    if (chunk > 0) {
      for (size_t at = 0; at < text.size(); at += chunk) {
        int32_t count = int32_t(std::min(chunk, text.size() - at));
        FailIfErrorCode(file->Write(text.data() + at, count));
      }
      return;
    }
    int32_t half = int32_t(text.size() / 2);
    FailIfErrorCode(file->Write(text.data(), half));
    if (failWrite) RaiseFailure(-36, 0);
    int32_t rest = int32_t(text.size()) - half;
    FailIfErrorCode(file->Write(text.data() + half, rest));
  }
  void EstimateSize(TFileObject*, int32_t& dataSize, int32_t& resourceSize) override {
    dataSize = int32_t(text.size());
    resourceSize = 0;
  }
  int16_t AskSaveChanges() override {
    ++questions;
    return answer;
  }
  void MakeWindows(int16_t) override { AddTestWindow(); }
  void ShowAgain(CommandNumber command) override { shownAgain.push_back(command); }

  // A window of this document with a port and no peer.
  TWindow* AddTestWindow() {
    auto* window = new TWindow;
    DrawingPort* port = NewPortForWindow(nullptr, ShortRect{0, 0, 20, 20}, "", 0, 0);
    window->InitWindow(this, port, nullptr, false, 0, true);
    return window;
  }

  std::string text;
  bool failWrite = false;
  // Writes in pieces of this many bytes when set.
  size_t chunk = 0;
  std::function<void()> duringWrite;
  bool lastWriteWasCopy = false;
  int16_t answer = kSaveChangesNo;
  int questions = 0;
  int reads = 0;
  std::vector<CommandNumber> shownAgain;
};

// An application whose documents are tiny documents.
class TTinyApplication : public TApplication {
 public:
  TBaseDocument* MakeDocument(CommandNumber command, TFileObject* file) override {
    commands.push_back(command);
    auto* document = new TTinyDocument;
    document->InitFileBasedDocument(file);
    return document;
  }
  void ShowError(ErrorCode error, MessageNumber message) override { errors.push_back({error, message}); }
  TTinyDocument* DocumentAt(int32_t index) const { return static_cast<TTinyDocument*>(Documents().At(index)); }
  void FreeDocuments() {
    while (Documents().GetSize() > 0) Documents().At(1)->Free();
  }

  struct Error {
    ErrorCode error;
    MessageNumber message;
  };
  std::vector<CommandNumber> commands;
  std::vector<Error> errors;
};
