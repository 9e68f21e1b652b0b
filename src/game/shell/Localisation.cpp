/*
 * Turns a language's texts.dat into a map from key to text and answers lookups from it. load
 * passes each line to readTextLine and stores the entries, replacing the previous language whole.
 * The lookups search that map, and text falls back to a shared constant when the key is missing.
 */
#include "game/shell/Localisation.h"

#include <cstdio>
#include <vector>

#include "audio/manager/LanguageFlag.h"
#include "engine/core/FatalAssert.h"
#include "engine/core/MissedLookup.h"
#include "engine/files/LineFiles.h"
#include "engine/strings/TextTokens.h"
#include "engine/strings/WideNarrow.h"
#include "game/shell/Fonts.h"

namespace Tolm {

Localisation localisation;

namespace {

const WString kPlatformMark = u"//P_PC";
// The platform mark and the two characters after it.
constexpr size_t kPlatformTextStart = 8;

}  // namespace

TextLine readTextLine(WString line, WString& key, WString& text) {
    const size_t comment = line.find(u"//");
    if (comment != WString::npos) {
        // The mark counts only at the very start of a line. `//P_PC "A" "B"` becomes `A" "B"`: the
        // opening quote goes too, and the split still yields A, the gap and B.
        if (line.compare(0, kPlatformMark.size(), kPlatformMark) == 0)
            line = line.size() > kPlatformTextStart ? line.substr(kPlatformTextStart) : WString();
        else
            line.resize(comment);
    }
    std::vector<WString> tokens;
    split(line, tokens, u"\"", false);
    // Blank and comment-only lines must leave here, before the count below would call them
    // malformed.
    if (tokens.empty() || removeSpaces(tokens[0]).empty()) return TextLine::Skipped;
    if (tokens.size() != 3) return TextLine::Malformed;
    key = tokens[0];
    text = tokens[2];
    return TextLine::Entry;
}

void Localisation::load(const std::string& code) {
    const bool japanese = code == "jp";
    if (japanese != isJapaneseLanguage()) {
        // Set before the fonts load, because the mode decides which font files are read.
        setJapaneseLanguage(japanese);
        loadFonts(kUiScale);  // the Japanese fonts have their own files
    }
    texts_.clear();
    code_ = code;

    const std::string folder = "data/localisation/" + code + "/";
    std::vector<WString> lines;
    readLines(lines, folder + "texts.dat");
    for (size_t i = 0; i < lines.size(); ++i) {
        WString key, text;
        const TextLine kind = readTextLine(lines[i], key, text);
        // A key that appears twice keeps its last text.
        if (kind == TextLine::Entry) texts_[key] = text;
        if (kind != TextLine::Malformed) continue;
        char message[256];
        std::snprintf(message, sizeof message, "Blad w pliku lokalizacyjnym %s, w lini %d", code.c_str(),
                      static_cast<int>(i + 1));
        fatalAssert(false, message);
    }

    std::vector<WString> letterLines;
    readLines(letterLines, folder + "letters.dat");
    letters_ = letterLines.empty() ? WString() : letterLines[0];
}

namespace {
const WString kMissingText = u"NULL";
}  // namespace

const WString& Localisation::text(WStringView key) const {
    const auto found = texts_.find(key);
    if (found != texts_.end()) return found->second;
    logMissedLookup("texts.dat (" + code_ + ")", narrow(WString(key)));
    return kMissingText;
}

const WString& Localisation::text(WStringView key, Probe why) const {
    const WString* found = find(key, why);
    return found != nullptr ? *found : kMissingText;
}

// The probe's value is not read here; it only selects the lookup that logs nothing.
const WString* Localisation::find(WStringView key, Probe) const {
    const auto found = texts_.find(key);
    return found != texts_.end() ? &found->second : nullptr;
}

}  // namespace Tolm
