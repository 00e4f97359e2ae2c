/*
 * Keeps one module's property list, loads its entry point and calls it. Init stores the list and
 * reads the common properties; Load must come before CallEntry, and each Load needs its own
 * Unload. The entry runs inside an outside-call bracket and under the code guard, and once it has
 * been stopped every later call is refused. Failures are raised, not returned, with the module's
 * name set first where the alert should show it.
 */
#include "plugins/modules/PlugInModule.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "plugins/modules/ModuleCodeGuard.h"
#include "plugins/modules/PlugInFile.h"
#include "appframe/FloatingWindowEnabling.h"
#include "toolbox/Failure.h"
#include "toolbox/FloatingPoint.h"
#include "toolbox/ResourceManager.h"
#include "toolbox/TextCompare.h"

namespace {

constexpr FourCharCode kPriorityKey = FourCC("prty");
constexpr FourCharCode kModeKey = FourCC("mode");
constexpr FourCharCode kEntryKey = FourCC("wx86");
constexpr FourCharCode kSixteenBitEntryKey = FourCC("fx86");
constexpr FourCharCode kNameKey = FourCC("name");
constexpr FourCharCode kCategoryKey = FourCC("catg");
constexpr FourCharCode kVersionKey = FourCC("vers");

bool CountedProperty(const PlugInModule& module, FourCharCode key, CountedString& text) {
  text = CountedString();
  const auto property = module.FindProperty(key, 0, 1);
  // A length byte of 5 needs at least 6 bytes; a shorter property answers false and leaves the
  // text empty.
  if (!property || property->data.size() < size_t(property->data[0]) + 1) return false;
  text = CountedString(std::string_view(reinterpret_cast<const char*>(property->data.data() + 1), property->data[0]));
  return true;
}

// The zero-terminated text of a property (up to its end when it has no zero).
std::string TerminatedText(std::span<const uint8_t> data) {
  const auto* text = reinterpret_cast<const char*>(data.data());
  return std::string(text, strnlen(text, data.size()));
}

// The bracket and the floating-point resets around one call of outside code.
class TOutsideCall : public TStackObject {
 public:
  TOutsideCall() {
    BracketExternalCall(false);
    RestoreFloatingPointState();
  }
  ~TOutsideCall() override {
    BracketExternalCall(true);
    RestoreFloatingPointState();
  }
};

// Takes out the first "&" only, so "&Blur" sorts as "Blur".
CountedString SortName(const PlugInModule& module) {
  CountedString name;
  module.GetName(name);
  const int mark = name.Find(CountedString("&"), 1);
  if (mark > 0) name.Delete(mark, 1);
  return name;
}

}  // namespace

PlugInModule::~PlugInModule() = default;

void PlugInModule::Init(int32_t kindIndex, std::shared_ptr<PlugInFile> file, PropertyList list) {
  file_ = std::move(file);
  kindIndex_ = kindIndex;
  properties_ = std::move(list);
  // Comes last because it reads the list just stored. The call is virtual, so a derived kind reads
  // its own properties here, which a base constructor could not do.
  ReadProperties();
}

void PlugInModule::ReadProperties() {
  int32_t priority = 0;
  if (GetLongProperty(kPriorityKey, 0, priority)) priority_ = int16_t(priority);
  modeMask_ = 0;
  if (const auto mode = FindProperty(kModeKey, 0)) {
    // At most 32 bits, so that the shift below stays within the mask's width.
    const size_t bits = std::min<size_t>(mode->data.size() * 8, 32);
    // Bits count from the highest of each byte: a first byte of 0xA0 supports modes 0 and 2 and
    // gives the mask 0x5.
    for (size_t bit = 0; bit < bits; ++bit)
      if (mode->data[bit / 8] & (0x80 >> (bit % 8))) modeMask_ |= uint32_t(1) << bit;
  }
  sixteenBit_ = FindProperty(kSixteenBitEntryKey, 0).has_value();
}

bool PlugInModule::SupportsMode(int16_t mode, int16_t depth) const {
  // The range test also keeps the shift below within 32 bits.
  if (depth == 16 || mode < 0 || mode > 31) return false;
  return (modeMask_ & (uint32_t(1) << mode)) != 0;
}

int16_t PlugInModule::MapResult(int16_t result) const { return result == kUserCancelled ? int16_t(1) : result; }

std::optional<PiPLProperty> PlugInModule::FindProperty(FourCharCode key, int32_t id, size_t minimum) const {
  auto property = FindPiPLProperty(properties_, kHostVendor, key, id);
  if (!property || property->data.size() < minimum) return std::nullopt;
  return property;
}

bool PlugInModule::GetLongProperty(FourCharCode key, int32_t id, int32_t& value) const {
  return GetPiPLLongProperty(properties_, kHostVendor, key, id, value);
}

bool PlugInModule::GetPropertyBit(FourCharCode key, int32_t id, int32_t bit, bool& set) const {
  return GetPiPLPropertyBit(properties_, kHostVendor, key, id, bit, set);
}

bool PlugInModule::GetName(CountedString& name) const { return CountedProperty(*this, kNameKey, name); }

bool PlugInModule::GetCategory(CountedString& category) const { return CountedProperty(*this, kCategoryKey, category); }

bool PlugInModule::VersionAtLeast(int16_t major, int16_t minor) const {
  int32_t version = 0;
  if (!GetLongProperty(kVersionKey, 0, version)) return false;
  // The halves compare in order: 4.0 is at least 3.9, because the minor counts only when the
  // majors are equal.
  const int16_t mine = int16_t(uint32_t(version) >> 16), mineMinor = int16_t(version & 0xFFFF);
  return mine > major || (mine == major && mineMinor >= minor);
}

bool PlugInModule::MatchTypePair(FourCharCode key, int32_t id, FourCharCode type, FourCharCode creator) const {
  const auto property = FindProperty(key, id);
  if (!property) return false;
  auto matches = [](FourCharCode stored, FourCharCode wanted) { return stored == wanted || stored == kNoFourCC; };
  // Only whole pairs are compared: of 20 bytes, the last 4 are ignored.
  for (size_t at = 0; at + 8 <= property->data.size(); at += 8) {
    const auto storedType = FourCharCode(ReadLittle32(property->data.data() + at));
    const auto storedCreator = FourCharCode(ReadLittle32(property->data.data() + at + 4));
    if (matches(storedType, type) && matches(storedCreator, creator)) return true;
  }
  return false;
}

// Only the first user opens the file and looks up the entry; while the entry is known, further
// loads just count.
void PlugInModule::Load() {
  if (entry_ != nullptr) {
    ++useCount_;
    return;
  }
  TSavedResourceModule saved;
  // Stands before the frame: if opening raises, no open was counted, and the CloseFile below must
  // not run.
  OpenFile();
  FailureFrame frame;
  if (!frame.Try([&] {
        FARPROC found = nullptr;
        if (const auto name = FindProperty(kEntryKey, 0))
          found = file_->GetEntryPoint(TerminatedText(name->data).c_str());
        // Without "wx86" the module offers only a 16-bit entry, which would
        // be reached through the thunk library: none exists here.
        if (found == nullptr) {
          NameModuleInFailureAlert(*this);
          RaiseFailure(kMemFullErr, MakeMessage(kLoadModuleMessageList, kLoadModuleMessageItem));
        }
        entry_ = reinterpret_cast<PlugInEntryPoint>(found);
      })) {
    // Gives back the open counted above, so a failed load does not keep the shared file open.
    CloseFile();
  }
  frame.Pop();
  ++useCount_;
}

void PlugInModule::Unload() {
  if (useCount_ <= 0) return;
  if (--useCount_ == 0) {
    // The entry address is dropped along with the file, so the next Load looks it up again. The
    // per-load word is cleared, while the persistent word and the stop reason stay.
    CloseFile();
    perLoad_ = 0;
    entry_ = nullptr;
  }
}

// Raises for a stopped or unloaded module and for a crash or hang whatever `raise` says; `raise`
// governs only the module's own result. When it is false, a non-zero result is dropped.
void PlugInModule::CallEntry(int16_t selector, void* parameterBlock, bool raise) {
  int16_t result = 0;
  if (stopped_ != 0) {
    NameModuleInFailureAlert(*this);
    RaiseFailure(stopped_ == kModuleCodeHung ? kModuleHungError : kModuleCrashedError, 0);
  }
  if (entry_ == nullptr) RaiseFailure(kMemFullErr, 0);
  int stop = 0;
  {
    // The inner block closes the bracket and resets the floating-point state before the outcome is
    // examined or a failure raised.
    TOutsideCall call;
    auto body = [&] { entry_(selector, parameterBlock, &data_, &result); };
    stop = RunModuleCode(body);
  }
  if (stop != 0) {
    // Whatever the module held is lost with it; the caller's failure path
    // gives back what the host gave it for the run.
    MarkStopped(stop);
    NameModuleInFailureAlert(*this);
    RaiseFailure(stop == kModuleCodeHung ? kModuleHungError : kModuleCrashedError, 0);
  }
  if (result == 0 || !raise) return;
  // A result of -128 maps to 1 and ends silently; -108 stays negative, so the alert names the
  // module and shows that error.
  const int16_t mapped = MapResult(result);
  if (mapped < 0) NameModuleInFailureAlert(*this);
  RaiseFailure(mapped < 0 ? mapped : kNoErr, 0);
}

void PlugInModule::MarkStopped(int reason) {
  // The first reason is kept; later ones do not replace it.
  if (stopped_ == 0) stopped_ = reason;
}

void NameModuleInFailureAlert(const PlugInModule& module) {
  CountedString name;
  module.GetName(name);
  SetFailureContextText(name.ToString());
}

void PlugInModule::OpenFile() {
  if (file_ == nullptr) RaiseFailure(kMemFullErr, 0);
  file_->Open();
}

// Ends this module's use only; the shared file stays open while other modules still count on it.
void PlugInModule::CloseFile() {
  if (file_ != nullptr) file_->Close();
}

int ComparePlugInModules(const PlugInModule& a, const PlugInModule& b, bool priorityOrdering) {
  if (priorityOrdering && a.Priority() != b.Priority()) return a.Priority() < b.Priority() ? -1 : 1;
  return CompareCountedStrings(SortName(a), SortName(b), false);
}
