// Clue cards: the "vxcc" block, the placement line, and a card shown once at a
// time that its check box turns off.
#include <gtest/gtest.h>

#include <string>

#include "framework/controls/Button.h"
#include "framework/controls/StaticText.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "guided/ClueCards.h"
#include "tests/guided/GuidedScript.h"
#include "toolbox/Memory.h"

namespace {

using namespace guided_script;

// Takes the clue card holder and its modal card through their state changes: a block written and
// read back, a placement line parsed, and a card shown, ticked off and closed. The holder keeps
// its on and off state between calls, so each test that uses it first sets every card with AllOff
// or AllOn. The card test acts in steps run by RunGuided, stores what it saw in variables outside
// them, and checks most of those once the run has ended.
TEST(ClueCardsTest, TheBlockHoldsOneByteForEachOfTheThirtyFourCards) {
  TClueCardHolder& holder = GetClueCardHolder();
  holder.AllOff();
  holder.SetOn(1, true);
  holder.SetOn(34, true);
  // The handle starts empty, so the size of 34 checked below counts exactly the bytes the holder
  // wrote.
  MemoryHandle h = NewMemoryHandle(0);
  TStreamWriter* writer = NewHandleWriteStream(h);
  holder.WriteBlock(*writer);
  writer->Free();
  ASSERT_EQ(GetHandleLogicalSize(h), 34);
  // Turns the other 32 cards on, so the read has to switch them off again; a ReadBlock that
  // changed nothing would fail the loop below.
  holder.AllOn();
  TStreamReader* reader = NewHandleReadStream(h);
  holder.ReadBlock(reader);
  reader->Free();
  DisposeMemoryHandle(h);
  for (int16_t card = 1; card <= 34; ++card) EXPECT_EQ(holder.IsOn(card), card == 1 || card == 34) << card;
  // Without a block every card starts on.
  holder.ReadBlock(nullptr);
  for (int16_t card = 1; card <= 34; ++card) EXPECT_TRUE(holder.IsOn(card)) << card;
  // Card numbers run from 1 to 34, and the numbers on either side answer off even while every card
  // is on.
  EXPECT_FALSE(holder.IsOn(0));
  EXPECT_FALSE(holder.IsOn(35));
}

TEST(ClueCardsTest, APlacementLineStartingWithPMovesTheCard) {
  struct Case {
    std::string line;
    bool moves;
    int horizontal, vertical;
  };
  const std::vector<Case> cases = {
      {"p 300 220", true, 300, 220},
      {"place 12 34", true, 12, 34},
      {"c", false, 0, 0},
      {"", false, 0, 0},
      {"q 300 220", false, 0, 0},
      {"p 300", false, 0, 0},
      // A word far longer than the reader's buffer is cut, never written past it.
      {"p" + std::string(400, 'x') + " 1 2", false, 0, 0},
  };
  for (const Case& c : cases) {
    // Both start at 0 and must still be 0 after a refused line: "p 300" may not leave 300 behind
    // in h.
    int h = 0, v = 0;
    EXPECT_EQ(ParseClueCardPlacement(c.line, h, v), c.moves) << c.line.substr(0, 20);
    EXPECT_EQ(h, c.horizontal);
    EXPECT_EQ(v, c.vertical);
  }
}

TEST(ClueCardsTest, ACardShowsOnceAtATimeAndItsBoxTurnsItOff) {
  TClueCardHolder& holder = GetClueCardHolder();
  holder.AllOn();
  // Each flag starts at the opposite of the value expected, so a step that never ran fails the
  // test.
  bool secondOpenedAnother = true, offAfter = false, onAfterAllOn = false;
  LongRect frame;
  std::string tip;
  const int result = RunGuided(
      "guided-clue-cards",
      {[] { ShowClueCard(3); },  // runs modally: the next steps run inside it
       [&] {
         ASSERT_TRUE(holder.Showing());
         EXPECT_FALSE(gApplication->IsModal()) << "a click elsewhere reaches its window";
         TWindow* card = holder.OpenCard();
         ASSERT_NE(card, nullptr);
         // Copied while the card is open, because the checks on it come after the card has closed.
         frame = card->GetFrame();
         CountedString text;
         if (auto* view = dynamic_cast<TStaticText*>(card->FindSubView(FourCC("text")))) view->GetText(text);
         tip = text.Text();
         ShowClueCard(5);  // ignored while card 3 shows
         secondOpenedAnother = holder.OpenCard() != card;
         // Ticking the box and closing the card belong together: the next step runs after the card
         // has gone and finds card 3 off.
         static_cast<TCheckBox*>(card->FindSubView(FourCC("btn0")))->SetChecked(true, false);
         holder.CloseWindow();
       },
       [&] {
         EXPECT_FALSE(holder.Showing());
         offAfter = !holder.IsOn(3);
         ShowClueCard(3);  // off: nothing shows
         EXPECT_EQ(holder.OpenCard(), nullptr);
         holder.AllOn();
         onAfterAllOn = holder.IsOn(3);
       }});
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(secondOpenedAnother);
  EXPECT_EQ(frame.left, 300);
  EXPECT_EQ(frame.top, 220);
  EXPECT_NE(tip.find("corner of the shape"), std::string::npos) << tip;
  EXPECT_TRUE(offAfter);
  EXPECT_TRUE(onAfterAllOn);
}

}  // namespace
