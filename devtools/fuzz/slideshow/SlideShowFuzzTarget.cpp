// Feeds arbitrary bytes to the slide-show catalog and slide readers. The
// first part is a catalog: its slide folder is read and an entry with a
// thumbnail is added to it; the second, when there is one, is a slide file
// read back and made into a thumbnail, which is then added too.
#include <cstdint>
#include <vector>

#include "devtools/fuzz/support/FuzzSupport.h"
#include "guided/SlideShowCatalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<FuzzBytes> parts = SplitFuzzInput(data, size);
  if (parts.empty()) return 0;
  std::vector<uint8_t> catalog(parts[0].begin(), parts[0].end());
  (void)slide_show::SlideFolder(catalog);
  std::vector<uint8_t> thumbnail(slide_show::kInfoHeaderBytes, 0);
  if (parts.size() > 1) {
    if (const auto slide = slide_show::ReadSlide(parts[1])) {
      thumbnail = slide_show::MakeThumbnail(*slide, slide_show::ThumbnailSize(slide->width, slide->height));
    }
  }
  const std::vector<uint8_t> before = catalog;
  if (!slide_show::AddEntry(catalog, "SLIDE.BMP", thumbnail) && catalog != before) __builtin_trap();
  return 0;
}
