/*
 * Walks drive numbers through GetVolumeInfo to find a scratch volume by name and to work out its
 * free space. The constructor asks the installed script source, if there is one, where to begin,
 * so the source has to be set before an iterator is made. Reference 0 stands for no volume
 * throughout.
 */
#include "imagedata/ScratchFileVolumes.h"

#include "toolbox/Volume.h"

namespace {

constexpr int16_t kPastLastDrive = 27;

std::function<int()>& ScriptSource() {
  static std::function<int()> source;
  return source;
}

}  // namespace

void SetSystemScriptCodeSource(std::function<int()> source) { ScriptSource() = std::move(source); }

TScratchVolumeIterator::TScratchVolumeIterator() {
  const int script = ScriptSource() ? ScriptSource()() : 0;
  // Next adds one before it looks, so 0 begins at drive 1 (A:) and 2 at drive 3 (C:).
  index_ = script != 0 ? 0 : 2;
}

bool TScratchVolumeIterator::Next(std::string& name, int16_t& volumeReference) {
  for (;;) {
    ++index_;
    name.clear();
    volumeReference = 0;
    if (index_ >= kPastLastDrive) return false;
    VolumeRecord record;
    record.wantName = true;
    record.volumeIndex = index_;
    if (GetVolumeInfo(record) != 0 || record.volumeRef == 0) return true;  // no such drive
    if (record.result != 0) continue;  // unusable: skipped
    name = record.name;
    volumeReference = record.volumeRef;
    return true;
  }
}

int16_t FindScratchVolume(const std::string& name, bool last, int16_t fallback) {
  TScratchVolumeIterator volumes;
  std::string volumeName;
  int16_t reference = 0;
  int16_t found = fallback;
  while (volumes.Next(volumeName, reference)) {
    // An absent drive comes back with an empty name, which would match an empty `name` without the
    // reference test.
    if (reference == 0 || volumeName != name) continue;
    found = reference;
    if (!last) break;
  }
  return found;
}

double ScratchVolumeFreeBytes(int16_t volumeReference) {
  if (volumeReference == 0) return 0;
  VolumeRecord record;
  record.volumeRef = volumeReference;
  if (GetVolumeInfo(record) != 0 || record.result != 0) return 0;
  return double(record.blockSize) * double(record.freeBlocks);
}
