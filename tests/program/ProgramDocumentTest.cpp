// File New in the running program makes a real image document: the channel
// menu names its channels and the status bar's sources give its sizes, and
// the document's memory is where the build's memory checking wants it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/application/Application.h"
#include "framework/objects/ObjectMemoryChecks.h"
#include "framework/objects/RootObject.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "platform/user/Message.h"
#include "program/ImageDocumentHookup.h"
#include "appframe/MainFrame.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/MenuEditing.h"
#include "appframe/MenuManager.h"
#include "appframe/ProgramMainRoutine.h"
#include "appframe/StatusText.h"
#include "tests/appframe/FreshProgramSettings.h"
#include "toolbox/EngineServices.h"

namespace {

constexpr WPARAM kNewCommandId = 10;
constexpr WPARAM kQuitCommandId = 36;

TEST(ProgramDocumentTest, FileNewMakesADocumentWhoseChannelsAndSizesTheAppFrameShows) {
  TestProgramRun run("program-document");
  InstallImageDocumentEngine();
  GetImageViewServices().runNewImageDialog = [](TImageDocument* document) -> int16_t {
    document->SetImageAttributes({200, 300}, kModeRGB, 8, 3, -108);
    return 1;
  };
  std::vector<std::string> channelItems;
  int32_t compositeBytes = -2, pixelBytes = -2;
  int16_t documents = 0;
  bool documentFromMalloc = false;
  int step = 0;
  EXPECT_EQ(run.Run([&] {
    SetMessageWaitHook([&] {
      if (step++ == 0) {
        PostMessage(GetFrameWindow(), WM_COMMAND, kNewCommandId, 0);
        return true;
      }
      if (step > 2) {
        // The quit command did not end the run: end it here.
        SetMessageWaitHook(nullptr);
        PostQuitMessage(0);
        return true;
      }
      const TObjectList& open = gApplication->Documents();
      documents = int16_t(open.GetSize());
      if (documents == 1) {
        auto* document = dynamic_cast<TImageDocument*>(open.At(1));
        if (document != nullptr) {
          // Objects come from malloc where the memory checker watches them,
          // else from the small-block pool.
          documentFromMalloc = ObjectHeaderOf(document).size < 0;
          document->GetChannelRef(1)->FillRect({0, 0, 10, 10}, 3);
          CountedString title("Channels");
          MenuRecord* menu = NewMenuRecord(3902, &title);
          AppendChannelMenuItems(menu, document, 0x7, false);
          for (int position = 1; position <= MenuItemCount(menu); ++position) {
            CountedString text;
            MenuGetItemText(menu, position, text);
            channelItems.push_back(text.ToString());
          }
          DisposeMenuRecord(menu);
          compositeBytes = GetStatusSources().documentMemorySize(document);
          pixelBytes = GetStatusSources().documentPixelMemory(document);
          document->SetChangeCount(0);  // quit without the save question
        }
      }
      PostMessage(GetFrameWindow(), WM_COMMAND, kQuitCommandId, 0);
      return true;
    });
    ProgramMain();
  }),
            0);
  GetImageViewServices() = ImageViewServices{};
  GetImageDocumentHooks() = ImageDocumentHooks{};
  ASSERT_EQ(documents, 1);
  ASSERT_EQ(channelItems.size(), 3u);
  EXPECT_EQ(channelItems[0].substr(0, 3), "Red");
  EXPECT_EQ(channelItems[1].substr(0, 5), "Green");
  EXPECT_EQ(channelItems[2].substr(0, 4), "Blue");
  EXPECT_EQ(compositeBytes, 200 * 300 * 3);
  EXPECT_GT(pixelBytes, 0);
  EXPECT_EQ(documentFromMalloc, kObjectsThroughMalloc);
}

}  // namespace
