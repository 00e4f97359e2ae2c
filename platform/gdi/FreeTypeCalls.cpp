/*
 * Finds ten FreeType functions in the shared library at run time and hands them out as one table
 * of pointers. The first call of LoadFreeType fills the table; its answer is kept, a null one too,
 * so a failed load is not tried again.
 */
#include "platform/gdi/FreeTypeCalls.h"

#include "platform/gdi/LoadedLibrary.h"

namespace {

const FreeTypeCalls* Load() {
  static FreeTypeCalls calls;
  const bool all = LoadedLibrary("libfreetype.so.6", "FreeType", "text is not drawn")
                       .Resolve("FT_Init_FreeType", calls.Init_FreeType)
                       .Resolve("FT_Done_FreeType", calls.Done_FreeType)
                       .Resolve("FT_New_Face", calls.New_Face)
                       .Resolve("FT_Done_Face", calls.Done_Face)
                       .Resolve("FT_Set_Pixel_Sizes", calls.Set_Pixel_Sizes)
                       .Resolve("FT_Set_Transform", calls.Set_Transform)
                       .Resolve("FT_Get_Char_Index", calls.Get_Char_Index)
                       .Resolve("FT_Load_Glyph", calls.Load_Glyph)
                       .Resolve("FT_Get_Kerning", calls.Get_Kerning)
                       .Resolve("FT_Get_Sfnt_Table", calls.Get_Sfnt_Table)
                       .Complete();
  // A partly filled table is not handed out, so callers need to test only this pointer and not
  // each function.
  return all ? &calls : nullptr;
}

}  // namespace

const FreeTypeCalls* LoadFreeType() {
  static const FreeTypeCalls* const calls = Load();
  return calls;
}
