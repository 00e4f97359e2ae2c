#pragma once
// A plug-in module: one entry of a module file (or of the program's own
// resources), described by its property list and called through one entry
// point. Every kind derives from it and reads its own properties.
//
// The entry point of a module is an exported procedure named by its "wx86"
// property:
//   extern "C" void Entry(int16_t selector, void* parameterBlock,
//                         intptr_t* data, int16_t* result);
// The host clears *result before each call and reads it afterwards; *data is
// the module's persistent word, pointer-wide, kept by the host from call to
// call for as long as the program runs (across unloads).
#include <cstdint>
#include <memory>
#include <optional>

#include "plugins/modules/PropertyList.h"
#include "toolbox/CountedString.h"

class PlugInFile;

using PlugInEntryPoint = void (*)(int16_t selector, void* parameterBlock, intptr_t* data, int16_t* result);

class PlugInModule {
 public:
  PlugInModule() = default;
  virtual ~PlugInModule();
  PlugInModule(const PlugInModule&) = delete;
  PlugInModule& operator=(const PlugInModule&) = delete;

  // Takes the kind index, the module file (shared by the modules of one
  // file; none for the program's own) and the list, then reads the
  // properties.
  void Init(int32_t kindIndex, std::shared_ptr<PlugInFile> file, PropertyList list);
  // Priority from "prty" (a length other than 4 raises the silent failure),
  // mode mask from "mode" (its first 32 bits at most), the 16-bit flag from
  // "fx86".
  virtual void ReadProperties();
  // False for 16-bit depths; else whether the mode's bit is set.
  virtual bool SupportsMode(int16_t mode, int16_t depth) const;
  // A user cancel (-128) becomes 1; every other result stays.
  virtual int16_t MapResult(int16_t result) const;

  // Properties of vendor "8RUZ". FindProperty answers the property when it
  // exists with at least `minimum` bytes.
  std::optional<PiPLProperty> FindProperty(FourCharCode key, int32_t id, size_t minimum = 0) const;
  bool GetLongProperty(FourCharCode key, int32_t id, int32_t& value) const;
  bool GetPropertyBit(FourCharCode key, int32_t id, int32_t bit, bool& set) const;
  // "name" and "catg" as counted strings; false (and empty) when absent or
  // shorter than their length byte says.
  bool GetName(CountedString& name) const;
  bool GetCategory(CountedString& category) const;
  // The "vers" major.minor is at least the given one (false without "vers").
  bool VersionAtLeast(int16_t major, int16_t minor) const;
  // Some (type, creator) pair of the property matches; four blanks stored
  // match anything.
  bool MatchTypePair(FourCharCode key, int32_t id, FourCharCode type, FourCharCode creator) const;

  // Loading counts users: the first load opens the module file and looks the
  // entry up (-108 when it cannot be found, the file closed again); the last
  // unload closes the file. A module that names only a 16-bit entry cannot
  // be loaded here (-108): there is no thunk library.
  void Load();
  void Unload();
  bool IsLoaded() const { return entry_ != nullptr; }
  // One call of the entry point, inside the outside-call bracket with the
  // floating-point unit reset before and after. With `raise`, a non-zero
  // result is mapped (MapResult) and raised: a negative one as that error, 0
  // or above as the silent failure; the failure alert names the module.
  //
  // The module's code runs under the guard of ModuleCodeGuard.h: a module
  // that crashes, or that runs too long without calling back, is stopped,
  // stays unusable until the program starts again, and the call raises
  // kModuleCrashedError or kModuleHungError (every later call too).
  void CallEntry(int16_t selector, void* parameterBlock, bool raise);
  // The module was stopped: the signal that ended it, or kModuleCodeHung; 0
  // while it is usable.
  int StopReason() const { return stopped_; }
  bool IsUsable() const { return stopped_ == 0; }
  // Marks the module unusable (module code it handed the host failed).
  void MarkStopped(int reason);
  void OpenFile();
  void CloseFile();

  int32_t KindIndex() const { return kindIndex_; }
  int16_t Priority() const { return priority_; }
  PlugInFile* File() const { return file_.get(); }
  const std::shared_ptr<PlugInFile>& SharedFile() const { return file_; }
  const PropertyList& Properties() const { return properties_; }
  uint32_t ModeMask() const { return modeMask_; }
  int16_t UseCount() const { return useCount_; }
  bool IsSixteenBit() const { return sixteenBit_; }
  intptr_t& PerLoadWord() { return perLoad_; }
  intptr_t& PersistentData() { return data_; }
  intptr_t& KindWord() { return kindWord_; }

 private:
  int32_t kindIndex_ = 0;
  int16_t priority_ = 0;
  std::shared_ptr<PlugInFile> file_;
  PropertyList properties_;
  uint32_t modeMask_ = 0;
  intptr_t perLoad_ = 0;
  PlugInEntryPoint entry_ = nullptr;
  intptr_t data_ = 0;
  intptr_t kindWord_ = 0;
  int16_t useCount_ = 0;
  bool sixteenBit_ = false;
  int stopped_ = 0;
};

// The failures of a module that was stopped: it crashed, or it ran for too
// long without calling back. The alert asks the person to save their work.
constexpr int16_t kModuleCrashedError = -30950;
constexpr int16_t kModuleHungError = -30951;
// The list of what could not be done, and its item for a module that
// cannot be loaded.
constexpr uint16_t kLoadModuleMessageList = 1001;
constexpr uint16_t kLoadModuleMessageItem = 103;

// Makes the module's name the failure alert's place (^3), for the failure
// about to be raised.
void NameModuleInFailureAlert(const PlugInModule& module);

// The order of module lists: with priority ordering the smaller priority
// first; otherwise, and at equal priority, the names without their first
// "&", letter case not counting. Answers -1, 0 or 1.
int ComparePlugInModules(const PlugInModule& a, const PlugInModule& b, bool priorityOrdering);
