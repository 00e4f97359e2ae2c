/*
 * Stands in for unregistered view classes: registration puts one shared factory under the missing
 * name and keeps an optional field reader by that name. When a template is read, the view goes
 * back to the class name in its record, keeps it as the label to draw and runs the reader found
 * under it, so that the stream moves past the missing class's own fields.
 */
#include "framework/views/PlaceholderView.h"

#include <cstring>
#include <map>
#include <string>

#include "framework/streams/Stream.h"
#include "framework/views/ClassRegistry.h"
#include "framework/views/ViewTemplate.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PortColors.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/TextDrawing.h"

namespace {

std::map<std::string, PlaceholderFieldReader>& FieldReaders() {
  static std::map<std::string, PlaceholderFieldReader> readers;
  return readers;
}

TBaseObject* MakePlaceholder() { return new TPlaceholderView; }

}  // namespace

void TPlaceholderView::ReadFromStream(TBaseDocument* document, TView* superview, TStreamBase* stream) {
  const int32_t start = stream->GetPosition();
  TView::ReadFromStream(document, superview, stream);
  const int32_t end = stream->GetPosition();
  // The base class has already read past the signature and name, so the stream goes back for them
  // and then returns to end, where the class's own fields start.
  stream->SetPosition(start + kViewRecordSignatureOffset);
  const FourCharCode signature = ReadTemplateCode(stream);
  CountedString name = ReadTemplateString(stream);
  stream->SetPosition(end);
  standsFor_ = name.IsEmpty() ? CountedString(FourCCText(signature)) : name;
  auto reader = FieldReaders().find(name.ToString());
  if (reader != FieldReaders().end() && reader->second != nullptr) reader->second(stream);
  SetHandlerEnabled(false);
}

void TPlaceholderView::Draw(const LongRect&) {
  const ShortRect r = GetExtentInWindow();
  SetPortForeRGB({0x8000, 0x8000, 0x8000});
  FrameShortRect(r);
  MovePenTo(r.left, r.top);
  DrawLineTo(int16_t(r.right - 1), int16_t(r.bottom - 1));
  MovePenTo(r.left, int16_t(r.bottom - 1));
  DrawLineTo(int16_t(r.right - 1), r.top);
  SetPortForeRGB({0, 0, 0});
  const std::string label = standsFor_.ToString() + " (placeholder)";
  ShortRect text = r;
  text.InsetByPoint({2, 2});
  DrawTextInShortRect(label.c_str(), int32_t(label.size()), text, 0);
}

void RegisterPlaceholderClass(const char* className, PlaceholderFieldReader reader) {
  CObjectMakerMgr& registry = GetObjectMakerMgr();
  // Returning here also keeps the first reader when a name is registered twice.
  if (registry.FindMakerByName(className) != nullptr) return;
  registry.RegisterStandIn(className, MakePlaceholder);
  FieldReaders()[className] = reader;
}
