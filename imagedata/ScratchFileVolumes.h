#pragma once
// The volumes a scratch file may go on: drives from C: (from A: on systems
// with a double-byte script) up to Z:, skipping those the file layer finds
// unusable.
#include <cstdint>
#include <functional>
#include <string>

class TScratchVolumeIterator {
 public:
  TScratchVolumeIterator();
  // The next drive: its name and volume reference. A drive that does not
  // exist answers an empty name and reference 0; false once past Z:.
  bool Next(std::string& name, int16_t& volumeReference);

 private:
  int16_t index_;
};

// The system script code (0 for a single-byte script); a stand-in answers 0
// until the toolbox provides it.
void SetSystemScriptCodeSource(std::function<int()> source);

// The volume reference of the volume called `name` (the last match when
// `last`, else the first), or `fallback` when none matches.
int16_t FindScratchVolume(const std::string& name, bool last, int16_t fallback);
// Free bytes of a volume reference (0 for none or an unusable volume).
double ScratchVolumeFreeBytes(int16_t volumeReference);
