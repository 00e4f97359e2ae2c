#pragma once
// Clue cards: the tip windows of the guided interface. Thirty-four cards
// exist; a card shows unless the user has turned it off with its check box,
// and the table of cards that may still show lives in the preferences file
// (block "vxcc": 34 bytes, card 1 first, each 0 or 1).
#include <array>
#include <cstdint>
#include <string>

#include "framework/commands/HandlerChain.h"
#include "framework/prefs/PrefsUnit.h"
#include "framework/views/Window.h"
#include "guided/GuidedViews.h"

constexpr int16_t kClueCardCount = 34;
constexpr int16_t kClueCardTextList = 10003;
constexpr FourCharCode kClueCardBehaviourID = FourCC("ccrd");
constexpr EventCode kZoomCaptionEvent = 13000;

// The cards that the guided face and the activities both ask for.
constexpr int16_t kPhotoOpenedClueCard = 1;
constexpr int16_t kZoomCaptionClueCard = 2;
constexpr int16_t kTrimClueCard = 12;
constexpr int16_t kFreeResizeClueCard = 13;
constexpr int16_t kDistortClueCard = 14;
constexpr int16_t kPerspectiveClueCard = 20;
constexpr int16_t kFreeRotateClueCard = 21;
constexpr int16_t kTextClueCard = 29;
constexpr int16_t kJPEGSavedClueCard = 33;

class TClueCardHolder : public TPrefsUnit {
 public:
  TClueCardHolder();
  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;

  bool IsOn(int16_t card) const { return card >= 1 && card <= kClueCardCount && table_[size_t(card - 1)] != 0; }
  void SetOn(int16_t card, bool on) {
    if (card >= 1 && card <= kClueCardCount) table_[size_t(card - 1)] = on ? 1 : 0;
  }
  void AllOn() { table_.fill(1); }
  void AllOff() { table_.fill(0); }
  bool Showing() const { return showing_; }
  TWindow* OpenCard() const { return window_; }
  void CloseWindow();

 private:
  friend void ShowClueCard(int16_t card);
  std::array<uint8_t, kClueCardCount> table_{};
  bool showing_ = false;
  TWindow* window_ = nullptr;
};

TClueCardHolder& GetClueCardHolder();

// The card window: a mouse-down anywhere but on its check box closes it.
class TVXClueCardWindow : public TWindow {
 public:
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;
};

// Shows card n when it is on and no card is showing; runs modally.
void ShowClueCard(int16_t card);
// When a card is open and it is not the view given, closes it: true then.
bool CloseOtherClueCard(TView* view);

// The placement line of a card: "p X Y" (a word, then the horizontal and the
// vertical position) moves the card; any other line leaves it. The word is
// read up to 31 characters.
bool ParseClueCardPlacement(const std::string& line, int& horizontal, int& vertical);

// On the application: a mouse-down outside the open card closes it (the event
// goes on); event 13000 shows card 2. While the card runs modally the
// presses come through the event filter of its loop.
class TClueCardBehavior : public TAttachedHandler {
 public:
  TClueCardBehavior() { SetIdentifier(kClueCardBehaviourID); }
  int32_t HandleEvent(EventCode code, THandlerNode* source, void* data) override;
  bool FilterEvent(void* eventRecord) override;
};
