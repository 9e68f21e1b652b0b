#pragma once
// The named fonts every screen draws its texts with, read from "data/fonts.dat": one font a
// line, `name size widthFactor file japaneseFile` separated by quotes and spaces. Files lie
// under "data/localisation/" (in Japanese mode under its "jp/menu/" or "jp/game/" folder);
// each page image "x.png" has its description "x.data" beside it.
//
// Main thread only.
#include <map>
#include <string>

#include "engine/core/LookupProbes.h"
#include "engine/core/WideString.h"
#include "engine/math/Screen.h"

namespace Tolm {

class BitmapFont;

// Screen sizes in fonts.dat are given for a 16:9 layout.
constexpr float kUiScale = 16.0f / 9.0f;

struct FontRecord {
    float widthFactor = 0.0f;
    float size = 0.0f;
    BitmapFont* font = nullptr;  // null draws nothing
};

extern std::map<WString, FontRecord> fontTable;
// In Japanese mode, picks the menu fonts (true) or the in-game fonts.
extern bool menuFonts;

// What one fonts.dat line names: the font, its two numbers as written (0 for one that is no
// finite number) and the page image's path. False for a line with too few tokens or a file
// name that would leave the data folders.
struct FontLine {
    WString name;
    float size = 0.0f;
    float widthFactor = 0.0f;
    std::string path;
};
bool readFontLine(const WString& line, bool japanese, bool menu, FontLine& out);

// Rebuilds the font table; a file read by several lines loads once.
void loadFonts(float uiScale);
// The font of the page image's path from the cache the table shares (loaded on first use);
// a rebuild of the table retires it (it then draws nothing).
BitmapFont* cachedFontFile(const std::string& path);
// The one shared copy of a font name, kept for the run: layout texts name a handful of fonts
// hundreds of times, and hold a reference instead of a copy each.
const WString& internedFontName(WStringView name);
// Frees every font, those of earlier rebuilds too, and empties the table, so that the page
// textures go back while the renderer that made them still runs.
void releaseFonts();

// The text word-wrapped in the rectangle (see TextLayout.h), lines twice the font's size high
// at 16:9 and on wider screens, scaled down with the 16:9 canvas on narrower ones; hAlign 1
// left, 0 centred, -1 right.
void drawText(const WString& text, const FontRecord& font, const Rect& rect, int hAlign, bool vCentre, float alpha,
              int ignored, float r, float g, float b);
// The record of the font name; a name the table lacks gets an empty record, which draws
// nothing, and the miss is logged (`data/fonts.dat has no "NAME"`, MissedLookup.h).
FontRecord& fontByName(const WString& name);
// The record of the font name, or null (the miss logged), the table left as it is.
const FontRecord* findFont(const WString& name);
// The same without the log, for the lookups that ask (LookupProbes.h).
const FontRecord* findFont(const WString& name, Probe why);
// Drawn with the font of that name (fontByName).
void drawTextByFontName(const WString& text, const WString& fontName, const Rect& rect, int hAlign, bool vCentre,
                        float alpha, int ignored, float r, float g, float b);

}  // namespace Tolm
