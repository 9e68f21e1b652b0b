#pragma once
// Lays glyph pictures out on pages and writes the three description formats the engine reads,
// plus the debug text atlas.
#include <cstdint>
#include <string>
#include <vector>

#include "Glyphs.h"

namespace TolmFont {

enum class Format { V3, Old, List };

struct FontFiles {
    std::vector<std::vector<uint8_t>> pages;  // PNG files
    std::string description;                  // bytes of OUT.data
};

// False with a one-line message on stderr when a glyph does not fit the description's fields.
bool buildV3(const FaceGlyphs& face, FontFiles& out);
bool buildOld(const FaceGlyphs& face, int pageCount, FontFiles& out);
bool buildList(const FaceGlyphs& face, FontFiles& out);

// The debug text atlas: 8 columns x 12 rows of cells, characters 32 to 127.
bool buildDevFont(const FaceGlyphs& face, std::vector<uint8_t>& png);

// The packed page container: count byte, ten int32 sizes, the files back to back.
std::vector<uint8_t> packPages(const std::vector<std::vector<uint8_t>>& pages);

}  // namespace TolmFont
