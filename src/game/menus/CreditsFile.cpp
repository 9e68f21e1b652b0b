#include "game/menus/CreditsFile.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/files/MatchPattern.h"
#include "engine/strings/NumberText.h"
#include "engine/strings/WideNarrow.h"

namespace {

bool startsWith(const Tolm::WString& line, const Tolm::WString& prefix) { return line.rfind(prefix, 0) == 0; }

bool skipped(const Tolm::WString& line) { return line.empty() || startsWith(line, u"//"); }

// A tag line ends a text block, whether or not the blank follows the tag.
bool tagLine(const Tolm::WString& line) { return startsWith(line, u"<TITLE>") || startsWith(line, u"<HEADER>"); }

// A leading decimal number (sign, digits, point, exponent), 0 when there is none. "nan",
// "inf" and hexadecimal are no numbers here, and neither is a value beyond the float range:
// an endless speed or spacing would end the credits at once or place lines nowhere.
float creditsNumber(const Tolm::WString& text) {
    const float value = Tolm::toFloat(text);
    return std::isfinite(value) ? value : 0.0f;
}

bool readSetting(const Tolm::WString& line, CreditsSettings& settings) {
    const std::pair<const char16_t*, float CreditsSettings::*> keys[] = {
        {u"SPACE_AFTER_TITLE=*", &CreditsSettings::spaceAfterTitle},
        {u"SPACE_AFTER_HEADER=*", &CreditsSettings::spaceAfterHeader},
        {u"SPACE_AFTER_TEXT=*", &CreditsSettings::spaceAfterText},
        {u"TEXT_SCROLL_SPEED=*", &CreditsSettings::scrollSpeed},
    };
    for (const auto& [pattern, field] : keys) {
        std::vector<Tolm::WString> captures;
        if (!Tolm::matchWidePattern(line, pattern, captures)) continue;
        settings.*field = creditsNumber(captures.back());
        return true;
    }
    return false;
}

// A title or header line: the kind and the key after the tag and its blank.
bool readTag(const Tolm::WString& line, CreditsEntry& entry) {
    std::vector<Tolm::WString> captures;
    if (Tolm::matchWidePattern(line, u"<TITLE> *", captures)) {
        entry = {CreditsEntry::kTitle, {captures.back()}};
        return true;
    }
    if (Tolm::matchWidePattern(line, u"<HEADER> *", captures)) {
        entry = {CreditsEntry::kHeader, {captures.back()}};
        return true;
    }
    return false;
}

}  // namespace

CreditsSettings& creditsSettings() {
    static CreditsSettings settings;
    return settings;
}

void parseCredits(const std::vector<Tolm::WString>& lines, std::vector<CreditsEntry>& entries,
                  CreditsSettings& settings) {
    entries.clear();
    size_t i = 0;
    while (i < lines.size()) {
        const Tolm::WString& line = lines[i];
        CreditsEntry entry;
        if (skipped(line) || readSetting(line, settings)) {
            ++i;
        } else if (readTag(line, entry)) {
            entries.push_back(std::move(entry));
            ++i;
        } else if (tagLine(line)) {
            // A tag without its blank would end a block before the block took it.
            Tolm::logWarning(Tolm::engineLog, "credits: line %zu skipped, no blank after its tag: %s\n", i + 1,
                             Tolm::narrow(line).c_str());
            ++i;
        } else {
            entry.kind = CreditsEntry::kText;
            entry.lines.push_back(line);
            for (++i; i < lines.size() && !tagLine(lines[i]); ++i)
                if (!skipped(lines[i])) entry.lines.push_back(lines[i]);
            entries.push_back(std::move(entry));
        }
    }
}

int creditsLineCount(const std::vector<CreditsEntry>& entries) {
    int count = 0;
    for (const CreditsEntry& entry : entries) count += entry.kind == CreditsEntry::kText ? int(entry.lines.size()) : 1;
    return count;
}
