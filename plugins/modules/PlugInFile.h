#pragma once
// The file shared by the modules of one module file: it is opened (its
// resources read, Module.h) while any of them is loaded and closed when the
// last one is unloaded. Modules of the program's own resources share one
// without a file object; loading those fails cleanly.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/kernel/Module.h"
#include "toolbox/FileObject.h"

// Which file a module file is, as the plug-in cache keeps it: the drive of
// its folder (1 = A), the folder's id (this system has none: a hash of the
// folder's path) and the file's name (at most 255 bytes).
struct PlugInFileSpec {
  int16_t volume = 0;
  int32_t folderId = 0;
  std::string name;
};

class PlugInFile {
 public:
  PlugInFile(std::unique_ptr<TFileObject> file, uint32_t lastWrite, PlugInFileSpec spec = {});
  ~PlugInFile();
  PlugInFile(const PlugInFile&) = delete;
  PlugInFile& operator=(const PlugInFile&) = delete;

  // The first open opens the file's resource side (raising its error, with
  // the current resource module kept); every open counts.
  void Open();
  // The last close closes the file and notes its last-write time again.
  void Close();

  TFileObject* File() const { return file_.get(); }
  const PlugInFileSpec& Spec() const { return spec_; }
  int16_t OpenCount() const { return openCount_; }
  // DOS date in the high half, DOS time in the low half.
  uint32_t LastWriteTime() const { return lastWrite_; }
  // The reference of the open resource side; kNoResourceSide while closed
  // or without a file.
  int16_t ResourceModule() const;
  // An entry of the open file's code by name; null without one.
  FARPROC GetEntryPoint(const char* name) const;

 private:
  std::unique_ptr<TFileObject> file_;
  PlugInFileSpec spec_;
  int16_t openCount_ = 0;
  int16_t resourceRef_ = 0;
  uint32_t lastWrite_ = 0;
};
