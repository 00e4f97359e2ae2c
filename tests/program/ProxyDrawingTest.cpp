// A document's low-resolution proxy on the screen: at a zoom that is a whole
// multiple of the proxy's reduction the view shows the proxy's pixels where
// the proxy covers the image and the full image's pixels around it; at other
// zooms it shows the full image alone.
#include <string>

#include "imagedata/document/LayeredImage.h"
#include "tests/program/ProgramScript.h"

namespace {

using namespace program_script;

// Proxy pixels are unlike any pixel of the image's pattern near them.
uint8_t ProxySample(int c, int32_t v, int32_t h) {
  switch (c) {
    case 0: return uint8_t(255 - h);
    case 1: return uint8_t(255 - v);
    default: return 0x5A;
  }
}

void FillProxy(TLayeredImage& proxy) {
  const LongRect bounds = proxy.Bounds();
  const int32_t width = bounds.right - bounds.left;
  std::vector<uint8_t> rows(size_t(width) * size_t(bounds.bottom - bounds.top));
  for (int16_t c = 0; c < 3; ++c) {
    for (int32_t v = bounds.top; v < bounds.bottom; ++v)
      for (int32_t h = bounds.left; h < bounds.right; ++h)
        rows[size_t(v - bounds.top) * size_t(width) + size_t(h - bounds.left)] = ProxySample(c, v, h);
    CopyPlaneRowsIn(*proxy.GetChannelRef(c), bounds, rows.data(), width);
  }
}

constexpr int32_t kHeight = 260, kWidth = 340;
// The part of the image the proxy stands for; its edges fall inside proxy
// pixels at both reductions.
constexpr LongRect kProxyArea{37, 45, 230, 301};

struct Case {
  int16_t reduction;
  int16_t zoom;
  int32_t proxyStep;  // proxy pixels per view pixel; 0: the proxy is not drawn
};

TEST(ProxyDrawingTest, TheProxyIsDrawnWhereItCoversTheImageAtWholeMultiplesOfItsReduction) {
  const Case cases[] = {
      {-2, -2, 1}, {-2, -3, 0}, {-2, -4, 2}, {-2, -8, 4},
      {-4, -2, 0}, {-4, -3, 0}, {-4, -4, 1}, {-4, -8, 2},
  };
  AnswerNewImage(kHeight, kWidth);
  std::vector<std::string> failures;
  EXPECT_EQ(RunScript("proxy-drawing",
                      {NewDocument(), [] { FillPattern(FirstDocument()); },
                       [&] {
                         TImageDocument* document = FirstDocument();
                         TRasterView* view = FirstView();
                         ASSERT_NE(view, nullptr);
                         for (const Case& c : cases) {
                           LayeredImageRef proxy;
                           document->GetLayeredImage()->MakeReducedCopy(proxy, kProxyArea, c.reduction, false);
                           FillProxy(*proxy);
                           document->SetPreviewCopy(proxy.Get(), c.reduction);
                           view->SetZoom(c.zoom, true);
                           view->InvalidateImage();
                           DrawAtIdle();
                           const std::string name = "proxy-drawing-" + std::to_string(-c.reduction) + "-at-" +
                                                    std::to_string(-c.zoom);
                           SaveScreen(name);
                           const LongRect bounds = proxy->Bounds();
                           const int32_t n = -c.zoom;
                           const POINT at = ViewOnScreen(view);
                           int wrong = 0, fromProxy = 0;
                           for (int32_t y = 0; y * n < kHeight; ++y)
                             for (int32_t x = 0; x * n < kWidth; ++x) {
                               const int32_t pv = y * c.proxyStep, ph = x * c.proxyStep;
                               const bool proxied = c.proxyStep != 0 && pv >= bounds.top && pv < bounds.bottom &&
                                                    ph >= bounds.left && ph < bounds.right;
                               fromProxy += proxied;
                               const uint32_t expected =
                                   proxied ? Rgb(ProxySample(0, pv, ph), ProxySample(1, pv, ph), ProxySample(2, pv, ph))
                                           : PatternPixel(y * n, x * n);
                               wrong += ScreenPixel(at.x + x, at.y + y) != expected;
                             }
                           if (wrong != 0 || (c.proxyStep != 0) != (fromProxy != 0))
                             failures.push_back(name + ": " + std::to_string(wrong) + " wrong, " +
                                                std::to_string(fromProxy) + " from the proxy");
                           document->SetPreviewCopy(nullptr, 1);
                         }
                       }}),
            0);
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

}  // namespace
