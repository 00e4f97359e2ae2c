#pragma once
// The seven kinds of plug-in modules: each row holds the kind code (the
// "kind" property), the kind index (which picks the kind's texts and is what
// the module lists filter by), the accepted major interface versions and the
// factory that makes an empty module of the kind.
#include <array>
#include <cstdint>
#include <memory>

#include "toolbox/FourCharCode.h"

class PlugInModule;

constexpr int32_t kExtensionKind = 0;
constexpr int32_t kAcquireKind = 1;
constexpr int32_t kExportKind = 2;
constexpr int32_t kFilterKind = 3;
constexpr int32_t kFormatKind = 4;
constexpr int32_t kSecondScannerKind = 5;
constexpr int32_t kThirdScannerKind = 6;

struct PlugInKind {
  FourCharCode code;
  int32_t index;
  int16_t lowestVersion;
  int16_t highestVersion;
};

inline constexpr std::array<PlugInKind, 7> kPlugInKindTable = {{
    {FourCC("8BFM"), kFilterKind, 1, 4},
    {FourCC("8BAM"), kAcquireKind, 1, 4},
    {FourCC("8BEM"), kExportKind, 1, 4},
    {FourCC("8BIF"), kFormatKind, 1, 1},
    {FourCC("8BXM"), kExtensionKind, 1, 1},
    {FourCC("G8im"), kSecondScannerKind, 1, 1},
    {FourCC("BWim"), kThirdScannerKind, 1, 1},
}};

// File types that are no kind: ".8BP" files (and the program's own
// resources), which may hold modules of every kind, and ".8BY" files, which
// are never loaded.
constexpr FourCharCode kAnyKindFileType = FourCC("8BPI");
constexpr FourCharCode kNeverLoadedFileType = FourCC("8BYM");

// The row of a kind code; null when it names no kind.
const PlugInKind* FindPlugInKind(FourCharCode code);

// The kinds' own module classes replace the plain module of their row.
using PlugInModuleFactory = std::unique_ptr<PlugInModule> (*)();
void SetPlugInModuleFactory(FourCharCode kind, PlugInModuleFactory factory);
std::unique_ptr<PlugInModule> MakePlugInModule(const PlugInKind& kind);
