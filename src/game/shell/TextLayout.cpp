/*
 * Wraps a text into lines, using a width measure the caller supplies, and places those lines in a
 * rectangle. wordsOf splits the text into words and break marks, and wrapText gathers them into
 * lines as long as they fit. layoutText then gives each line its x and top.
 */
#include "game/shell/TextLayout.h"

#include "engine/strings/TextTokens.h"

namespace Tolm {

namespace {

const WString kBreak = u"|";

// Every "|" becomes a word of its own.
std::vector<WString> wordsOf(const WString& text) {
    std::vector<WString> slices;
    split(text, slices, u"|", false);
    WString joined;
    for (size_t i = 0; i < slices.size(); ++i) {
        if (i > 0) joined += u" | ";
        joined += slices[i];
    }
    std::vector<WString> words;
    split(joined, words, u" ", false);
    return words;
}

}  // namespace

std::vector<WString> wrapText(const WString& text, float width, const MeasureText& measure) {
    const std::vector<WString> words = wordsOf(text);
    std::vector<WString> lines;
    WString line;
    for (size_t i = 0; i < words.size(); ++i) {
        const WString& word = words[i];
        const bool overflows = !line.empty() && measure(line + u" " + word) > width;
        if (!overflows && word != kBreak) {
            line += u" " + word;
            continue;
        }
        if (word != kBreak) {
            if (measure(word) > width) {
                if (!line.empty()) lines.push_back(line);
                line = u" " + word;
            } else {
                // The loop's ++i brings the same word back. An overflow needs a non-empty line and
                // the line is cleared below, so the word is put back once at most and i cannot
                // drop below 0.
                --i;  // the word starts the next line
            }
        }
        lines.push_back(line);
        line.clear();
    }
    // Pushed even when empty, so the result has at least one line.
    lines.push_back(line);
    return lines;
}

std::vector<PlacedLine> layoutText(const WString& text, const Rect& rect, int hAlign, bool vCentre, float lineHeight,
                                   const MeasureText& measure) {
    const std::vector<WString> lines = wrapText(text, rect.width, measure);
    float top = rect.y;
    if (vCentre) top += (rect.height - static_cast<float>(lines.size()) * lineHeight) / 2.0f;
    std::vector<PlacedLine> placed;
    placed.reserve(lines.size());
    for (const WString& line : lines) {
        // For a line of 120 in a width of 200, hAlign 1, 0 and -1 give offsets of 0, 40 and 80.
        const float x = rect.x + (rect.width - measure(line)) / 2.0f * static_cast<float>(1 - hAlign);
        placed.push_back({line, x, top});
        top += lineHeight;
    }
    return placed;
}

}  // namespace Tolm
