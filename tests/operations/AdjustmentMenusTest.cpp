// Which adjustment commands the 'adju' unit enables for an image view.
#include <gtest/gtest.h>

#include <algorithm>

#include "operations/adjustments/AdjustmentCommand.h"
#include "operations/adjustments/AdjustmentMenus.h"
#include "tests/imagedata/DocumentDigest.h"
#include "imageviews/ViewMenuState.h"

namespace {

class AdjustmentMenusTest : public CommandTest {};

// The view states are filled in by hand, so the one small RGB document serves every case, whatever
// mode and depth the case names.
TEST_F(AdjustmentMenusTest, CommandsFollowDepthModeTargetAndSelection) {
  TImageDocument* document = Document(10, 10, false);
  struct Case {
    const char* what;
    int32_t mode;
    int16_t depth;
    ChannelMaskBits target;
    bool composite;
    bool partialSelection;
    // Compared as a vector, so the order counts too: 1808 comes straight after 1800, and 1704
    // before 1703.
    std::vector<CommandNumber> expected;
  };
  // Neighbouring cases differ in few fields. A partial selection empties the indexed list but not
  // the RGB one. Red alone loses 1804, 1805, 1809 and 1807 against the composite, and red with
  // green loses 1806 as well.
  const Case cases[] = {
      {"16-bit RGB", kModeRGB, 16, 0x7, true, false, {1800, 1808, 1801, 1802}},
      {"bitmap", kModeBitmap, 1, 0x1, true, false, {1700, 1701}},
      {"indexed with a partial selection", kModeIndexed, 8, 0x1, true, true, {}},
      {"indexed", kModeIndexed, 8, 0x1, true, false,
       {1700, 1701, 1702, 1704, 1703, 1800, 1808, 1801, 1802, 1803, 1804, 1805, 1809, 1806}},
      {"RGB composite with a partial selection", kModeRGB, 8, 0x7, true, true,
       {1700, 1701, 1702, 1704, 1703, 1800, 1808, 1801, 1802, 1803, 1804, 1805, 1809, 1807, 1806}},
      {"RGB red alone", kModeRGB, 8, 0x1, false, false,
       {1700, 1701, 1702, 1704, 1703, 1800, 1808, 1801, 1802, 1803, 1806}},
      {"RGB red and green", kModeRGB, 8, 0x3, false, false,
       {1700, 1701, 1702, 1704, 1703, 1800, 1808, 1801, 1802, 1803}},
  };
  for (const Case& c : cases) {
    ViewMenuState state;
    state.imageDocument = document;
    state.targetsEditable = true;
    state.mode = c.mode;
    state.depth = c.depth;
    state.targetMask = c.target;
    state.targetsComposite = c.composite;
    state.hasSelection = c.partialSelection;
    // Bitmap and indexed count as no colour mode here, although an indexed image has a colour
    // table.
    state.colourMode = (c.mode == kModeBitmap || c.mode == kModeIndexed) ? 0 : 1;
    EXPECT_EQ(EnabledAdjustmentCommands(state), c.expected) << c.what;
  }
  // Apart from the document and the editing flag, the fields keep their defaults.
  ViewMenuState locked;
  locked.imageDocument = document;
  locked.targetsEditable = false;
  EXPECT_TRUE(EnabledAdjustmentCommands(locked).empty()) << "targets that cannot be edited";
}

}  // namespace
