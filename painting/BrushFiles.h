#pragma once
// Brush lists on streams: the block kept in the preferences ('brus') and the
// body of brush files ('8BBR', version 1). Loading, appending, saving and
// resetting the application's list.
#include <cstdint>
#include <functional>

#include "framework/commands/Command.h"
#include "imagedata/TiledPlane.h"
#include "toolbox/ErrorCodes.h"

class TBrushList;
class TStreamReader;
class TStreamWriter;

// A damaged brush block, or a brush file of another version.
constexpr ErrorCode kDamagedBrushFile = kPlaneMismatchError;
constexpr FourCharCode kBrushFileType = FourCC("8BBR");
constexpr int16_t kBrushFileVersion = 1;

// Reads a brush list block. With ids (the preferences) the records keep
// their ids, the id counter passes them and an unknown kind is an error;
// otherwise unknown kinds are skipped and the brushes get fresh ids. Appends,
// or replaces the list when at least one brush was read. Every record must
// end exactly where its length word says. A failure leaves the list as it was.
void ReadBrushList(TBrushList& list, TStreamReader& reader, bool withIds, bool append, bool pollCancel);
void WriteBrushList(const TBrushList& list, TStreamWriter& writer, bool pollCancel);
// A brush file: the version, then the block.
void ReadBrushFile(TBrushList& list, TStreamReader& reader, bool append);
void WriteBrushFile(const TBrushList& list, TStreamWriter& writer);

// The file dialogs, given by the program at start-up: each asks for a file,
// runs the reader or writer on it under the default message and shows a
// failure; true when it completed.
using BrushFileReadDialog = std::function<bool(const std::function<void(TStreamReader&)>&, MessageNumber)>;
using BrushFileWriteDialog = std::function<bool(const std::function<void(TStreamWriter&)>&, MessageNumber)>;
void SetBrushFileDialogs(BrushFileReadDialog read, BrushFileWriteDialog write);

// The palette's commands on the application's list; each ends by telling
// the palette the list changed.
bool LoadBrushesFromFile(bool append);
bool SaveBrushesToFile();
// Without asking: replaces the list by the default set. Asking: alert 1330
// (1331 over 499 brushes) chooses replace, cancel or append.
void ResetBrushes(bool withoutAsking);

// Told whenever the application's list changed (the brushes palette).
void SetBrushListChangedHook(std::function<void()> changed);
void NotifyBrushListChanged();

// The 'brus' preference unit (made on first use, at start-up).
void InstallBrushesPrefsUnit();
