#pragma once
// What the fuzz targets share: their one-time start-up, inputs cut into
// parts, and scratch files and resource modules made from an input, each gone
// again before the next input so that no input depends on those before it.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/kernel/Module.h"
#include "platform/kernel/ResourceContainer.h"
#include "toolbox/Failure.h"
#include "toolbox/FourCharCode.h"

using FuzzBytes = std::span<const uint8_t>;

// Once per process: the failure layer with alerts and message boxes answered
// quietly (message boxes with No, or Cancel, or OK), and a scratch folder.
void StartFuzzTarget();

// Runs a start-up whose objects live as long as the process (the program
// started once for every input): the leak checker does not count them.
void StartForTheProcess(const std::function<void()>& start);

// The parts of an input between the separators "--8<--" (at least one part).
constexpr char kFuzzPartSeparator[] = "--8<--";
std::vector<FuzzBytes> SplitFuzzInput(const uint8_t* data, size_t size);
// The first byte, chosen among `count`, and the rest (0 for an empty input).
int FuzzChoice(FuzzBytes& input, int count);

// A file of the scratch folder holding the given bytes while the object lives.
class ScratchFile {
 public:
  ScratchFile(const std::string& name, FuzzBytes bytes);
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& HostPath() const { return host_; }
  std::string ProgramPath() const;

 private:
  std::string host_;
};

// Resources as the resource manager stores those of four-character types:
// the 2-byte stored header (flags, then a zero-terminated name when named)
// in front of the data.
void AddStoredResource(ResourceContainerWriter& writer, FourCharCode type, int16_t id, FuzzBytes stored);
void AddPlainResource(ResourceContainerWriter& writer, FourCharCode type, int16_t id, FuzzBytes data);

// A resource module loaded from a container while the object lives.
class ScratchModule {
 public:
  ScratchModule(const std::string& name, const ResourceContainerWriter& writer);
  ~ScratchModule();
  ScratchModule(const ScratchModule&) = delete;
  ScratchModule& operator=(const ScratchModule&) = delete;

  HMODULE Module() const { return module_; }

 private:
  ScratchFile file_;
  HMODULE module_ = nullptr;
};

// The resource layer started on scratch modules (the first and second
// resource libraries and the program's), shut down again at the end.
class ScratchResourceLayer {
 public:
  ScratchResourceLayer(const ResourceContainerWriter& first, const ResourceContainerWriter& second,
                       const ResourceContainerWriter& program);
  ~ScratchResourceLayer();
  bool Ready() const;

 private:
  ScratchModule first_, second_, program_;
};
