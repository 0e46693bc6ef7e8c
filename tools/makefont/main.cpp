// makefont: rasterises a TrueType font with FreeType into the overlay's bitmap font,
// a glyph table ("Future.font") and its texture ("Future.dds").
//
//   makefont <font .ttf> <output .font> <output .dds>
//
// Every byte value has a 64 x 64 cell of a 1024 x 1024 LA8 texture (16 x 16 cells,
// byte b in column b % 16 and row b / 16). A glyph's rectangle is the line box, from
// the font's ascender to its descender, as wide as the character's advance; the
// luminance is white inside the letter and black in a thin outline around it, the
// alpha their coverage, so the text stays readable over a bright scene. Printable
// Latin-1 characters get an advance; control codes (0-31, 127-159) get 0, so that
// Enter, Backspace and Tab never type a character. Advances are multiples of the
// character width the overlay asks for: one unit is the width of a cell 0.9333
// times as wide as it is high, which is how the console's 0.035 x 0.05 characters
// come out on a 4:3 window, so text there is drawn undistorted.
#include "image/image.h"
#include "render/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const int TextureSize = 1024;
const int Cell = 64;
const int LineHeight = 56; // texels from the ascender to the descender
const int LeftMargin = 6;  // room for glyphs that reach left of their origin
const float CellAspect = 0.9333f;
const float OutlineRadius = 2.2f;

bool printable(int c) {
    return (c >= 32 && c < 127) || c >= 160;
}

void putFloat(std::vector<uint8_t>& out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; i++)
        out.push_back((uint8_t)(bits >> (8 * i)));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: makefont <font .ttf> <output .font> <output .dds>\n");
        return 2;
    }
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library)) {
        std::fprintf(stderr, "makefont: FreeType does not start\n");
        return 1;
    }
    if (FT_New_Face(library, argv[1], 0, &face)) {
        std::fprintf(stderr, "makefont: cannot read the font %s\n", argv[1]);
        return 1;
    }
    // Pixel size so that ascender to descender fills the line box.
    float lineEm = (float)(face->ascender - face->descender) / (float)face->units_per_EM;
    int pixelSize = (int)std::floor(LineHeight / lineEm);
    FT_Set_Pixel_Sizes(face, 0, (FT_UInt)pixelSize);
    int ascender = (int)std::lround((float)face->ascender / face->units_per_EM * pixelSize);

    std::vector<float> coverage((size_t)TextureSize * TextureSize, 0.0f);
    Glyph glyphs[256];
    std::memset(glyphs, 0, sizeof glyphs);
    float spaceAdvance = 0;
    int missing = 0;
    for (int c = 0; c < 256; c++) {
        int cellX = (c % 16) * Cell, cellY = (c / 16) * Cell;
        int top = cellY + (Cell - LineHeight) / 2, originX = cellX + LeftMargin;
        if (!printable(c)) {
            // An empty rectangle in the cell's corner: nothing is drawn and the pen stays.
            glyphs[c] = {(float)cellX / TextureSize, (float)cellY / TextureSize,
                         (float)cellX / TextureSize, (float)cellY / TextureSize, 0};
            continue;
        }
        FT_UInt index = FT_Get_Char_Index(face, (FT_ULong)c);
        if (index == 0) missing++;
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) ||
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL)) {
            std::fprintf(stderr, "makefont: cannot render character %d\n", c);
            return 1;
        }
        FT_GlyphSlot slot = face->glyph;
        float advancePixels = (float)slot->advance.x / 64.0f;
        if (c == 32) spaceAdvance = advancePixels;
        if (advancePixels <= 0) advancePixels = spaceAdvance > 0 ? spaceAdvance : pixelSize * 0.3f;
        advancePixels = std::min(advancePixels, (float)(Cell - LeftMargin - 2));
        const FT_Bitmap& bitmap = slot->bitmap;
        for (unsigned y = 0; y < bitmap.rows; y++)
            for (unsigned x = 0; x < bitmap.width; x++) {
                int tx = originX + slot->bitmap_left + (int)x,
                    ty = top + ascender - slot->bitmap_top + (int)y;
                if (tx < cellX || tx >= cellX + Cell || ty < cellY || ty >= cellY + Cell) continue;
                coverage[(size_t)ty * TextureSize + tx] =
                    bitmap.buffer[y * bitmap.pitch + x] / 255.0f;
            }
        glyphs[c] = {(float)originX / TextureSize, (float)top / TextureSize,
                     ((float)originX + advancePixels) / TextureSize,
                     (float)(top + LineHeight) / TextureSize,
                     advancePixels / (LineHeight * CellAspect)};
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (missing > 0)
        std::fprintf(stderr, "makefont: %d characters are missing from the font\n", missing);

    // The outline: coverage spread over a small disc. Alpha is the outline's, the
    // luminance the share of it that is the letter itself.
    const int reach = (int)std::ceil(OutlineRadius);
    unsigned char* pixels = (unsigned char*)std::malloc((size_t)TextureSize * TextureSize * 2);
    if (!pixels) return 1;
    for (int y = 0; y < TextureSize; y++)
        for (int x = 0; x < TextureSize; x++) {
            float core = coverage[(size_t)y * TextureSize + x], outline = core;
            for (int dy = -reach; dy <= reach; dy++)
                for (int dx = -reach; dx <= reach; dx++) {
                    int xx = x + dx, yy = y + dy;
                    if (xx < 0 || yy < 0 || xx >= TextureSize || yy >= TextureSize) continue;
                    if ((xx / Cell) != (x / Cell) || (yy / Cell) != (y / Cell))
                        continue; // stay in the cell
                    float d = std::sqrt((float)(dx * dx + dy * dy));
                    float weight = std::min(1.0f, std::max(0.0f, OutlineRadius + 0.5f - d));
                    outline = std::max(outline, coverage[(size_t)yy * TextureSize + xx] * weight);
                }
            float alpha = std::max(core, 0.8f * outline);
            float luminance = alpha > 0 ? core / alpha : 1.0f;
            pixels[((size_t)y * TextureSize + x) * 2] =
                (unsigned char)std::lround(std::min(luminance, 1.0f) * 255);
            pixels[((size_t)y * TextureSize + x) * 2 + 1] = (unsigned char)std::lround(alpha * 255);
        }
    Image image;
    image.setPixels(pixels, TextureSize, TextureSize, LA8, true, false);
    if (!image.save(argv[3], true)) {
        std::fprintf(stderr, "makefont: cannot write %s\n", argv[3]);
        return 1;
    }

    std::vector<uint8_t> file;
    for (int i = 0; i < 4; i++)
        file.push_back(0); // header word, not read by the program
    for (const Glyph& g : glyphs) {
        putFloat(file, g.s0);
        putFloat(file, g.t0);
        putFloat(file, g.s1);
        putFloat(file, g.t1);
        putFloat(file, g.advance);
    }
    FILE* out = std::fopen(argv[2], "wb");
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "makefont: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("makefont: %d px glyphs from %s, advance of 'M' %.3f\n", pixelSize, argv[1],
                glyphs[(unsigned char)'M'].advance);
    return 0;
}
