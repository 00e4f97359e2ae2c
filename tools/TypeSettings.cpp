/*
 * Holds the type tool's settings in one shared object and moves them to and from the preference
 * stream. ReadBlock and WriteBlock must treat the same fields in the same order, and the text is
 * not among them.
 */
#include "tools/TypeSettings.h"

#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"

TTypeSettings::TTypeSettings() : TPrefsUnit(FourCC("type"), 5, 5) {}

void TTypeSettings::ReadBlock(TStreamReader* reader) {
  // Set aside before the reset to defaults: the block carries no text, and without a block the
  // font name must survive too.
  const CountedString font = current.fontName;
  const std::string text = current.text;
  current = TypeSettingsRecord{};
  current.text = text;
  current.fontName = font;
  if (reader == nullptr) return;
  current.size = reader->ReadShort();
  current.style = uint16_t(reader->ReadShort());
  current.alignment = reader->ReadShort();
  current.leading = reader->ReadShort();
  current.spacing = reader->ReadShort();
  current.unitsArePoints = reader->ReadByte();
  current.antiAlias = reader->ReadByte();
  current.verticalUnderline = reader->ReadByte();
  current.showSize = reader->ReadByte();
  current.showFont = reader->ReadByte();
  // Room for the length byte, which lands in name[0], and 255 characters after it.
  uint8_t name[257] = {};
  reader->ReadPString(name, 0);
  current.fontName = CountedString(std::string_view(reinterpret_cast<const char*>(name + 1), name[0]));
  current.fontItem = 0;
}

void TTypeSettings::WriteBlock(TStreamWriter& writer) {
  writer.WriteShort(current.size);
  writer.WriteShort(int16_t(current.style));
  writer.WriteShort(current.alignment);
  writer.WriteShort(current.leading);
  writer.WriteShort(current.spacing);
  writer.WriteByte(current.unitsArePoints);
  writer.WriteByte(current.antiAlias);
  writer.WriteByte(current.verticalUnderline);
  writer.WriteByte(current.showSize);
  writer.WriteByte(current.showFont);
  writer.WritePString(current.fontName.View(), 0);
}

void TTypeSettings::Apply(const TypeSettingsRecord& record) {
  // Kept because the assignment below replaces the whole record, text included.
  const std::string text = current.text;
  current = record;
  if (!record.hasText) current.text = text;
}

TTypeSettings& GetTypeSettings() {
  static TTypeSettings settings;
  return settings;
}

void ResetTypeSettings() {
  TTypeSettings& settings = GetTypeSettings();
  // Item numbers can shift when the fonts change, so the item goes back to 0 while fontName stays
  // for the lookup.
  settings.fontMenuBuilt = 0;
  settings.current.fontItem = 0;
}
