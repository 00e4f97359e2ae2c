#pragma once
// The memory and scratch-disk dialog (File > Preferences > Memory): the
// percentage of memory given to images and the first and second scratch
// disks. The choices are stored at once and take effect at the next start.
// The scratch-only forms of the dialog run when the image engine starts
// short of scratch space or the user holds Ctrl and Alt.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr int16_t kMemoryDialogTemplate = 1230;
constexpr int16_t kScratchDialogTemplate = 1231;
constexpr int16_t kScratchShortDialogTemplate = 1232;

// Items of the templates.
enum : int {
  kFirstScratchItem = 275,
  kSecondScratchItem = 276,
  kAvailableMemoryItem = 277,
  kUsagePercentItem = 278,
  kUsageScrollItem = 279,
  kMemoryUsedItem = 280,
};

constexpr uint32_t kMemoryDialogHelpTopic = 1220;

// A volume that may hold a scratch file: its name and drive number (A = 1).
struct ScratchVolumeCandidate {
  std::string name;
  int16_t drive = 0;
};

struct MemoryDialogServices {
  // The candidate scratch volumes in order, as the image engine walks them.
  // None until the engine registers.
  std::function<std::vector<ScratchVolumeCandidate>()> scratchVolumes;
};
MemoryDialogServices& GetMemoryDialogServices();

// Kind 0: the memory and scratch dialog; 1: the scratch-only dialog; 2: the
// same, saying that scratch space is short. Answers IDOK or IDCANCEL (-1
// when the template is missing); any other kind is answered unchanged.
int RunMemoryPreferencesDialog(int kind);

// The smallest percentage the dialog offers: the one that gives 1 MB of the
// available kilobytes, rounded up, at most 100.
int MinimumMemoryUsagePercent(int32_t availableKilobytes);
