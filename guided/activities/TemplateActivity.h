#pragma once
// The folded-card activity: the person picks a kind of card (N or Q) and a
// layout; the photo goes into the card's template, then each part of the
// card is shown in turn, the whole card turned a half turn for the parts
// printed upside down, with its picture or its text layer made current.
#include <array>
#include <cstdint>
#include <string>

#include "guided/ActivityPanelHandler.h"
#include "guided/GuidedAlerts.h"
#include "toolbox/LongRect.h"

class TBaseDocument;
class TPalettePanel;

constexpr int32_t kTemplateActivityCommand = 10012;
constexpr int16_t kCardPartList = 10002;

// "NUSTD.KQD" (kind 0, N) or "QUSTD.KQD" (kind 1, Q).
std::string CardTemplateName(int32_t kind);
// Whether the layout kind suits the kind (N: 2, 4, 5; Q: 3, 6, 7).
bool CardLayoutFits(int32_t kind, int32_t layoutKind);
// Items 4 to 7 of the parts list are printed upside down.
constexpr bool PartIsTurned(int16_t item) { return item >= 4; }
// The part-list item a part command shows for the kind, 0 for none.
int16_t CardPartItem(int32_t command, int32_t kind);
// The part command of a tab (8 to 13), 0 for another tab.
int32_t CardPartCommand(int16_t tab);
// The rectangle mirrored inside the bounds (a half turn).
LongRect MirrorInBounds(const LongRect& rectangle, const LongRect& bounds);

class TTemplateActivity : public TActivityPanelHandler {
 public:
  TTemplateActivity();
  ~TTemplateActivity() override;

  bool TrackersFollowScroll() override { return false; }
  bool DoGuideCommand(int32_t command) override;
  bool StepTab(int16_t tab) override;

  int32_t Kind() const { return kind_; }
  int32_t LayoutKind() const { return layoutKind_; }
  bool Turned() const { return turned_; }
  int32_t PendingCommand() const { return pending_; }

 private:
  void SwapPanels();
  void PlaceTemplate();
  void ShowPart(int32_t command);
  void HalfTurn();
  void TurnBack();
  void SetScrollBars(bool on);
  bool HasPhotoLayer() const;

  // The seven pairs of step panels: N first, Q second.
  std::array<std::array<TPalettePanel*, 2>, 7> pairs_{};
  TBaseDocument* remembered_ = nullptr;
  bool placed_ = false;
  int32_t kind_ = 0;
  int32_t layoutKind_ = 2;
  int32_t lastN_ = 2;
  int32_t lastQ_ = 3;
  LongRect partRect_{};
  bool turned_ = false;
  int32_t pending_ = 0;
  int16_t previous_ = 0;
};
