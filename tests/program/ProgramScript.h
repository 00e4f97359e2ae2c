#pragma once
// The whole program run with its image engine through a script: each step
// runs when the message loop has nothing left to do, File New makes an RGB
// document of the size the test asks for (a scripted New Image answer), and
// the run ends after the last step. Helpers read the virtual screen.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "color/ColorStartup.h"
#include "imagedata/BlendModeMenuHooks.h"
#include "framework/application/Application.h"
#include "framework/prefs/PrefsUnit.h"
#include "imagedata/PlaneDrawingHooks.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/ImageDocumentHooks.h"
#include "platform/gdi/Png.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/kernel/Clock.h"
#include "platform/user/Dialog.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "appframe/IdleTick.h"
#include "program/ImageDocumentHookup.h"
#include "appframe/ModalDialog.h"
#include "appframe/ProgramMainRoutine.h"
#include "appframe/AppFrameGlobals.h"
#include "tests/appframe/FreshProgramSettings.h"
#include "toolbox/EngineServices.h"
#include "imageviews/ImageWindow.h"
#include "imageviews/RasterView.h"
#include "pixels/DisplaySuite.h"
#include "pixels/OffsetRegion.h"
#include "pixels/PixelServices.h"
#include "toolbox/PixelTransfer.h"
#include "toolbox/PortServices.h"

namespace program_script {

constexpr WPARAM kNewCommandId = 10;
constexpr WPARAM kQuitCommandId = 36;

using Step = std::function<void()>;

// The script's own wait hook: a step that puts in one of its own for a
// while (to answer a modal dialog) puts this one back afterwards.
inline MessageWaitHook& ScriptWaitHook() {
  static MessageWaitHook hook;
  return hook;
}

// The next run reads every preference unit's block (or its defaults) as a
// fresh start does, whatever an earlier run in this process read.
inline void ReadPreferenceUnitsAfresh() {
  for (TPrefsUnit* u = TPrefsUnit::FirstUnit(); u != nullptr; u = u->NextUnit()) ResetPrefsUnitRunState(u);
}

// Runs the program with the command line; the steps run one per pass of the
// message loop once it is idle (also while an alert or dialog is up).
// `beforeStart` runs once the fresh settings folder is in place, before the
// program starts (to put settings there). Answers the exit code.
inline int RunScript(const char* folder, std::vector<Step> steps, const std::string& commandLine = {},
                     const std::function<void()>& beforeStart = {}) {
  TestProgramRun run(folder);
  if (beforeStart) beforeStart();
  // The colour set-up gives the display its grey map, as at program start.
  InstallColourSetup();
  // The blend-mode menus of the engine, as the program's main installs them.
  InstallBlendModeMenuHooks();
  // The plane drawing the selection outline uses, as the program's main
  // installs it.
  InstallPlaneDrawingHooks();
  InstallImageDocumentEngine();
  // The software tool cursor (the brush outline) is drawn and erased around
  // the program's drawing, as the program's main hooks it up.
  ThePixelTransferServices().drawToolCursor = DrawSoftwareCursor;
  DrawingPortServices().eraseToolCursor = EraseSoftwareCursor;
  PixelServices().inModalState = InModalState;
  SetMessageBoxAnswerer([](const std::string& text, const std::string& caption, UINT) {
    ADD_FAILURE() << "the program showed \"" << caption << "\": " << text;
    return IDYES;
  });
  size_t next = 0;
  int idle = 0;
  const int result = run.Run([&] {
    ScriptWaitHook() = [&] {
      if (next < steps.size()) {
        steps[next++]();
        return true;
      }
      // After the last step: quit without the save question, then end the
      // run even if a window stays open.
      if (idle++ == 0) {
        if (gApplication != nullptr) {
          const TObjectList& open = gApplication->Documents();
          for (int32_t i = 1; i <= open.GetSize(); ++i)
            if (auto* d = dynamic_cast<TBaseDocument*>(open.At(i))) d->SetChangeCount(0);
        }
        PostMessage(GetFrameWindow(), WM_COMMAND, kQuitCommandId, 0);
        return true;
      }
      SetMessageWaitHook(nullptr);
      PostQuitMessage(0);
      return true;
    };
    SetMessageWaitHook(ScriptWaitHook());
    ProgramMain();
  }, commandLine);
  ScriptWaitHook() = nullptr;
  GetImageViewServices() = ImageViewServices{};
  GetImageDocumentHooks() = ImageDocumentHooks{};
  return result;
}

// The New Image answer: an RGB document of the size given, white.
inline void AnswerNewImage(int32_t height, int32_t width, ImageMode mode = kModeRGB, int16_t channels = 3) {
  GetImageViewServices().runNewImageDialog = [=](TImageDocument* document) -> int16_t {
    document->SetImageAttributes({height, width}, mode, 8, channels, -108);
    return 1;
  };
}

inline TImageDocument* FirstDocument() {
  if (gApplication == nullptr || gApplication->Documents().GetSize() < 1) return nullptr;
  return dynamic_cast<TImageDocument*>(gApplication->Documents().At(1));
}

inline TRasterView* FirstView() {
  TImageDocument* document = FirstDocument();
  TRasterView* found = nullptr;
  if (document != nullptr)
    document->EachView([&](TView* view) {
      if (found == nullptr && IsRasterView(view)) found = static_cast<TRasterView*>(view);
    });
  return found;
}

// The test pattern of channel c at (v, h).
inline uint8_t PatternSample(int c, int32_t v, int32_t h) {
  switch (c) {
    case 0: return uint8_t(h);
    case 1: return uint8_t(v);
    default: return uint8_t((h * 7) ^ (v * 3));
  }
}

// File New, as the menu command asks for it.
inline Step NewDocument() {
  return [] { PostMessage(GetFrameWindow(), WM_COMMAND, kNewCommandId, 0); };
}

inline uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | b; }

// The test pattern's colour at (v, h) as the 32-bit screen shows it.
inline uint32_t PatternPixel(int32_t v, int32_t h) {
  return Rgb(PatternSample(0, v, h), PatternSample(1, v, h), PatternSample(2, v, h));
}

inline void FillPattern(TImageDocument* document) {
  const LongRect bounds = document->BoundsRef();
  const int32_t width = bounds.right - bounds.left;
  std::vector<uint8_t> rows(size_t(width) * size_t(bounds.bottom - bounds.top));
  for (int16_t c = 0; c < document->GetStoredChannelCount(); ++c) {
    for (int32_t v = bounds.top; v < bounds.bottom; ++v)
      for (int32_t h = bounds.left; h < bounds.right; ++h)
        rows[size_t(v - bounds.top) * size_t(width) + size_t(h - bounds.left)] = PatternSample(c, v, h);
    ChannelPlanes planes;
    document->GetTargetChannelRefs(planes);
    CopyPlaneRowsIn(*planes[c], bounds, rows.data(), width);
  }
  document->InvalidateAllChannels(false);
}

// Idle ticks until nothing is left to draw (at most the count given).
inline void PumpMessages() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

inline void DrawAtIdle(int passes = 50) {
  for (int i = 0; i < passes; ++i) {
    PumpMessages();
    AdvanceVirtualClock(32);
    IdleTick();
  }
}

// Where the view's (0, 0) lies on the virtual screen.
inline POINT ViewOnScreen(TRasterView* view) {
  const LongPoint at = view->LocalToRootPoint({0, 0});
  POINT p{at.h, at.v};
  ClientToScreen(view->ImageWindow()->PortWindow(), &p);
  return p;
}

inline uint32_t ScreenPixel(int x, int y) { return VirtualScreen::Surface().Pixel(x, y) & 0xFFFFFF; }
inline void SaveScreen(const std::string& name) {
  WriteScreenPng(std::string(LUMI_TEST_OUTPUT) + "/" + name + ".png");
}

// The texts of the modal alert's items ("" when none is up), then the key
// that answers it.
inline std::string AnswerAlert(int key = VK_RETURN) {
  HWND alert = GetModalDialogWindow();
  char kind[64] = {};
  if (alert == nullptr || GetClassName(alert, kind, sizeof kind) == 0 || std::string(kind) != kDialogClassName ||
      !IsWindowVisible(alert))
    return "";
  std::string texts;
  for (HWND item = GetWindow(alert, GW_CHILD); item != nullptr; item = GetWindow(item, GW_HWNDNEXT)) {
    char text[256] = {};
    GetWindowText(item, text, sizeof text);
    texts += std::string(text) + "|";
  }
  InjectKeyStroke(key);
  return texts;
}

}  // namespace program_script
