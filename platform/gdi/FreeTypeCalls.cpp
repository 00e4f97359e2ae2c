#include "platform/gdi/FreeTypeCalls.h"

#include <dlfcn.h>

#include <cstdio>

namespace {

template <class Call>
bool Resolve(void* library, const char* name, Call& call) {
  call = reinterpret_cast<Call>(dlsym(library, name));
  return call != nullptr;
}

const FreeTypeCalls* Load() {
  void* library = dlopen("libfreetype.so.6", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "Lumicrafter: FreeType cannot be loaded (%s); text is not drawn.\n", dlerror());
    return nullptr;
  }
  static FreeTypeCalls calls;
  const bool all = Resolve(library, "FT_Init_FreeType", calls.Init_FreeType) &&
                   Resolve(library, "FT_Done_FreeType", calls.Done_FreeType) &&
                   Resolve(library, "FT_New_Face", calls.New_Face) &&
                   Resolve(library, "FT_Done_Face", calls.Done_Face) &&
                   Resolve(library, "FT_Set_Pixel_Sizes", calls.Set_Pixel_Sizes) &&
                   Resolve(library, "FT_Set_Transform", calls.Set_Transform) &&
                   Resolve(library, "FT_Get_Char_Index", calls.Get_Char_Index) &&
                   Resolve(library, "FT_Load_Glyph", calls.Load_Glyph) &&
                   Resolve(library, "FT_Get_Kerning", calls.Get_Kerning) &&
                   Resolve(library, "FT_Get_Sfnt_Table", calls.Get_Sfnt_Table);
  if (!all) {
    std::fprintf(stderr, "Lumicrafter: the FreeType library lacks an entry point; text is not drawn.\n");
    return nullptr;
  }
  // The library stays loaded for the rest of the run.
  return &calls;
}

}  // namespace

const FreeTypeCalls* LoadFreeType() {
  static const FreeTypeCalls* const calls = Load();
  return calls;
}
