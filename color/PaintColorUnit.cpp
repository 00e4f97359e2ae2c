/*
 * Carries the paint colours and the picker panel's state across runs. Init sets the starting
 * colours and creates the panel, ReadBlock applies a stored block to both, and WriteBlock stores
 * them in the same order. A registered panel is the source of its own state; without one the
 * unit's members stand in for it. ReadBlock also attaches the idle handler through which the panel
 * gets its time.
 */
#include "color/PaintColorUnit.h"

#include "color/ColorErrors.h"
#include "color/PaintColors.h"
#include "framework/application/Application.h"
#include "framework/commands/ApplicationServices.h"
#include "framework/commands/HandlerChain.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "toolbox/Failure.h"

namespace {

constexpr FourCharCode kUnitKey = FourCC("colr");
constexpr int16_t kTailWord = 4;
// The picker ramp's state (kind 0, no custom colours) and a panel that is
// not the front panel of a palette: all zero.
constexpr size_t kDefaultPanelStateSize = 2 + 1 + 1 + 8 + 4;

bool PanelWantsIdle() {
  // With no applicationActive service filled in, the program counts as being in front.
  const auto& active = GetApplicationServices().applicationActive;
  return (!active || active()) && IsPickerPanelVisible();
}

// Gives the picker panel its idle time while the program is in front and the
// panel is shown: at every idle pass, but it asks for one only while the
// panel has work no message will bring (messages bring passes of their own).
class TPaintColorIdle final : public TAttachedHandler {
 public:
  TPaintColorIdle() {
    SetIdentifier(kUnitKey);
    SetIdleFrequency(0);
  }
  uint32_t NextIdleTime() const override {
    // The test order matters: PanelWantsIdle is true only with a registered panel, so
    // PickerPanel() can be used after it.
    return PanelWantsIdle() && PickerPanel()->HasIdleWork() ? TAttachedHandler::NextIdleTime() : kNeverIdle;
  }
  bool DoIdle(int) override {
    if (!PanelWantsIdle()) return false;
    PickerPanel()->Idle();
    return true;
  }
};

// Reads a colour; one of no known space keeps the old value.
void ReadColor(TStreamReader& reader, TColorValue& out, bool& read) {
  read = false;
  // Reading goes into a local value, so a colour that fails partway leaves out as it was.
  TColorValue value;
  FailureFrame frame;
  if (frame.Try([&] { value.Read(reader); })) {
    out = value;
    read = true;
  } else {
    // Only the two colour errors are caught; a failure of the stream itself is not taken for a bad
    // colour.
    frame.Catch(frame.Error() == kBadColorSpaceError || frame.Error() == kBadStoredColorError);
  }
  frame.Pop();
}

}  // namespace

TPaintColorUnit::TPaintColorUnit() : TInitTermPrefsUnit(kUnitKey, 15, nullptr, 15) {}

void TPaintColorUnit::Init() {
  // The buffer comes before the panel, whose ramps borrow it.
  AllocateSharedRampBuffer();
  StoreColorValue(true, TColorValue::RGB8(0, 128, 255));
  StoreColorValue(false, TColorValue::RGB8(255, 255, 255));
  if (PickerPanel() == nullptr)
    if (const auto& create = GetPaintColorServices().createPickerPanel) SetPickerPanel(create());
}

void TPaintColorUnit::Terminate() {
  PickerPanelLink* panel = PickerPanel();
  if (panel == nullptr) return;
  // The panel's answers are saved while it still exists, because WriteBlock falls back on these
  // members once no panel is registered.
  editsForeground_ = panel->EditsForeground();
  chosenMode_ = panel->ChosenMode();
  // Unregistered before it is disposed of, so that PickerPanel() does not hand out a panel that is
  // going away.
  SetPickerPanel(nullptr);
  panel->Dispose();
}

void TPaintColorUnit::ReadBlock(TStreamReader* reader) {
  // Black and white go in first, so they remain when there is no block or a stored gray cannot be
  // used.
  StoreGrayValue(true, TColorValue::GrayLevel(0));
  StoreGrayValue(false, TColorValue::GrayLevel(255));
  PickerPanelLink* panel = PickerPanel();
  if (panel != nullptr) panel->PrepareRamps();

  if (reader != nullptr) {
    for (bool foreground : {true, false}) {
      TColorValue colour = GetPaintColorFromColorStore(foreground);
      bool read = false;
      ReadColor(*reader, colour, read);
      if (read) SetPaintColorAndNotify(foreground, colour, false, false, false, nullptr);
    }
    for (bool foreground : {true, false}) {
      TColorValue g = GetPaintColorFromGrayStore(foreground);
      bool read = false;
      ReadColor(*reader, g, read);
      if (read) StoreGrayValue(foreground, g);
    }
    // Only a byte of exactly 1 means the foreground; any other value selects the background.
    editsForeground_ = reader->ReadByte() == 1;
    chosenMode_ = reader->ReadShort();
    if (panel != nullptr) {
      panel->SetEditsForeground(editsForeground_);
      panel->ApplyChosenMode(chosenMode_);
      panel->ReadRampAndPanelState(*reader);
    } else {
      // All but the two bytes of the tail word belongs to the panel. With a length of 100 and a
      // position of 82, 16 bytes are kept; a negative result means that the block ends before its
      // tail word.
      const int32_t rest = reader->GetLength() - reader->GetPosition() - 2;
      if (rest < 0) RaiseFailure(kEofErr, 0);
      panelState_.resize(size_t(rest));
      if (rest > 0) reader->ReadBytes(rest, panelState_.data());
    }
    // The stored tail word is read past and dropped; the unit writes its own constant.
    reader->ReadShort();
  } else if (panel != nullptr && panel->IsShowing()) {
    panel->RefreshFromColors(IsPickerForegroundTarget());
  }
  tailWord_ = kTailWord;

  // ReadBlock may run more than once, and the lookup by identifier prevents a second handler.
  if (gApplication != nullptr && gApplication->FindAttachedHandler(kUnitKey) == nullptr)
    gApplication->AttachHandler(new TPaintColorIdle);
}

void TPaintColorUnit::WriteBlock(TStreamWriter& writer) {
  GetPaintColorFromColorStore(true).Write(writer);
  GetPaintColorFromColorStore(false).Write(writer);
  GetPaintColorFromGrayStore(true).Write(writer);
  GetPaintColorFromGrayStore(false).Write(writer);
  PickerPanelLink* panel = PickerPanel();
  writer.WriteByte((panel != nullptr ? panel->EditsForeground() : editsForeground_) ? 1 : 0);
  writer.WriteShort(panel != nullptr ? panel->ChosenMode() : chosenMode_);
  if (panel != nullptr) {
    panel->WriteRampAndPanelState(writer);
  } else if (!panelState_.empty()) {
    // Bytes kept from an earlier read go back unchanged.
    writer.WriteBytes(int32_t(panelState_.size()), panelState_.data());
  } else {
    // Nothing was kept, so 16 zero bytes (2 + 1 + 1 + 8 + 4) fill the panel's place.
    writer.WriteZeros(int32_t(kDefaultPanelStateSize));
  }
  writer.WriteShort(tailWord_);
}

TPaintColorUnit& PaintColorUnit() {
  static TPaintColorUnit unit;
  return unit;
}
