#include "game/shell/Fonts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "audio/manager/LanguageFlag.h"
#include "draw2d/BitmapFont.h"
#include "engine/core/MissedLookup.h"
#include "engine/files/LineFiles.h"
#include "engine/files/PathLookup.h"
#include "engine/strings/TextTokens.h"
#include "engine/strings/WideNarrow.h"
#include "game/shell/TextLayout.h"
#include "startup/ExitRelease.h"

namespace Tolm {

std::map<WString, FontRecord> fontTable;
bool menuFonts = true;

namespace {

// The 2D blend mode of alpha blending.
constexpr int kTextBlendAlpha = 1;

std::map<std::string, std::unique_ptr<BitmapFont>> fontCache;
// Fonts of earlier rebuilds, cleared, kept so that a record copied before a rebuild stays
// safe to draw with (it draws nothing).
std::vector<std::unique_ptr<BitmapFont>> retiredFonts;

// "%f" also takes "nan" and "inf", and reads a value past the float range as the latter; a
// size like that places every line nowhere (the credits never reach their end), so it reads
// as 0, as an unreadable number does.
float readFloat(const WString& token) {
    float value = 0.0f;
    std::sscanf(narrow(token).c_str(), "%f", &value);
    return std::isfinite(value) ? value : 0.0f;
}

}  // namespace

BitmapFont* cachedFontFile(const std::string& path) {
    auto found = fontCache.find(path);
    if (found != fontCache.end()) return found->second.get();
    // The pages are device textures of the fonts' own: they go back before the device at an
    // orderly exit.
    addExitRelease(&releaseFonts);
    auto font = std::make_unique<BitmapFont>();
    const std::string description = path.substr(0, path.size() >= 3 ? path.size() - 3 : 0) + "data";
    font->load(path.c_str(), description.c_str());
    return fontCache.emplace(path, std::move(font)).first->second.get();
}

bool readFontLine(const WString& line, bool japanese, bool menu, FontLine& out) {
    std::vector<WString> tokens;
    tokens.reserve(8);
    split(line, tokens, u"\" ", false);
    const size_t fileToken = japanese ? 4 : 3;
    if (tokens.size() <= fileToken) return false;
    // The file name comes from a data file: it must not leave the data folders. The check sees
    // the name as the font loader will open it, up to a first zero.
    const std::string file = narrow(tokens[fileToken]).c_str();
    if (!acceptDataPath(file)) return false;
    out.path = "data/localisation/";
    if (japanese) out.path += menu ? "jp/menu/" : "jp/game/";
    out.path += file;
    out.name = tokens[0];
    out.size = readFloat(tokens[1]);
    out.widthFactor = readFloat(tokens[2]);
    return true;
}

const WString& internedFontName(WStringView name) {
    static std::set<WString, std::less<>> names;
    auto found = names.find(name);
    if (found == names.end()) found = names.emplace(name).first;
    return *found;
}

void loadFonts(float uiScale) {
    fontTable.clear();
    for (auto& [path, font] : fontCache) {
        font->clear();
        retiredFonts.push_back(std::move(font));
    }
    fontCache.clear();

    const bool japanese = isJapaneseLanguage();
    std::vector<WString> lines;
    readLines(lines, "data/fonts.dat");
    for (const WString& line : lines) {
        FontLine font;
        if (readFontLine(line, japanese, menuFonts, font))
            fontTable[font.name] = {font.widthFactor, font.size / uiScale, cachedFontFile(font.path)};
    }
}

void releaseFonts() {
    fontTable.clear();
    fontCache.clear();
    retiredFonts.clear();
}

void drawText(const WString& text, const FontRecord& font, const Rect& rect, int hAlign, bool vCentre, float alpha,
              int, float r, float g, float b) {
    if (font.font == nullptr) return;
    // Sizes are given for a 16:9 screen; the layout's canvas shrinks on a narrower screen and
    // keeps the screen's height on a wider one, and its texts follow it.
    const float canvasScale = std::min(screenAspect / kUiScale, 1.0f);
    const float lineHeight = 2.0f * font.size * canvasScale;
    const auto measure = [&](const WString& line) {
        float extent[2] = {0.0f, 0.0f};
        font.font->drawTextW(extent, line.c_str(), 0.0f, 0.0f, 0.0f, lineHeight, font.widthFactor, r, g, b, alpha,
                             BitmapFont::kMeasureOnly);
        return extent[0];
    };
    // Glyphs are shapes in their page's alpha: drawn blended, or each would show as a box.
    for (const PlacedLine& line : layoutText(text, rect, hAlign, vCentre, lineHeight, measure))
        font.font->drawTextW(nullptr, line.text.c_str(), line.x, line.y, 0.0f, lineHeight, font.widthFactor, r, g, b,
                             alpha, kTextBlendAlpha);
}

FontRecord& fontByName(const WString& name) {
    const auto [at, added] = fontTable.try_emplace(name);
    if (added) logMissedLookup("data/fonts.dat", narrow(name));
    return at->second;
}

namespace {
const FontRecord* lookUpFont(const WString& name) {
    const auto found = fontTable.find(name);
    return found != fontTable.end() ? &found->second : nullptr;
}
}  // namespace

const FontRecord* findFont(const WString& name, Probe) { return lookUpFont(name); }

const FontRecord* findFont(const WString& name) {
    const FontRecord* found = lookUpFont(name);
    if (found == nullptr) logMissedLookup("data/fonts.dat", narrow(name));
    return found;
}

void drawTextByFontName(const WString& text, const WString& fontName, const Rect& rect, int hAlign, bool vCentre,
                        float alpha, int ignored, float r, float g, float b) {
    drawText(text, fontByName(fontName), rect, hAlign, vCentre, alpha, ignored, r, g, b);
}

}  // namespace Tolm
