#pragma once
// FreeType's entry points, the library loaded when the first font is made:
// programs that never draw text (the command-line tools) never load it.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

struct FreeTypeCalls {
  decltype(&FT_Init_FreeType) Init_FreeType = nullptr;
  decltype(&FT_Done_FreeType) Done_FreeType = nullptr;
  decltype(&FT_New_Face) New_Face = nullptr;
  decltype(&FT_Done_Face) Done_Face = nullptr;
  decltype(&FT_Set_Pixel_Sizes) Set_Pixel_Sizes = nullptr;
  decltype(&FT_Set_Transform) Set_Transform = nullptr;
  decltype(&FT_Get_Char_Index) Get_Char_Index = nullptr;
  decltype(&FT_Load_Glyph) Load_Glyph = nullptr;
  decltype(&FT_Get_Kerning) Get_Kerning = nullptr;
  decltype(&FT_Get_Sfnt_Table) Get_Sfnt_Table = nullptr;
};

// Loads the library once; null when it or one of its entry points is
// missing (text then has no faces, as when the font files are missing).
const FreeTypeCalls* LoadFreeType();
