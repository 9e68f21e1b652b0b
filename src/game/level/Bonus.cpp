/*
 * Turns the text entries of one archive folder into bonus definitions. loadBonusDefs lists the
 * entries and lets each BonusDef load itself: readBonusFile first reduces the lines to plain
 * values, then the icon, its rectangles and the sound are looked up through the HUD and the level.
 * The HUD must therefore know its helpers before loading starts. A missing helper is logged and
 * leaves that part unset, while the rest of the definition still loads.
 */
#include "game/level/Bonus.h"

#include <climits>

#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundRequest.h"
#include "engine/core/Log.h"
#include "engine/files/Blob.h"
#include "engine/files/LineFiles.h"
#include "engine/strings/TextTokens.h"
#include "engine/strings/WideNarrow.h"
#include "game/level/Level.h"
#include "game/shell/Localisation.h"

namespace Level {

namespace {

// A key counts wherever it stands in the line, although the value is cut at the first ":" of the
// line.
bool contains(const Tolm::WString& line, const char16_t* key) { return line.find(key) != Tolm::WString::npos; }

bool isBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

Tolm::WString numbered(const char16_t* helper, int32_t n) { return helper + Tolm::widen(std::to_string(n)); }

}  // namespace

int32_t bonusNumber(const Tolm::WString& value) {
    size_t i = 0;
    while (i < value.size() && isBlank(value[i])) ++i;
    bool negative = false;
    // Takes one sign at most: "+-5" stops at the second sign and gives 0.
    if (i < value.size() && (value[i] == u'+' || value[i] == u'-')) negative = value[i++] == u'-';
    int64_t n = 0;
    for (; i < value.size() && value[i] >= u'0' && value[i] <= u'9'; ++i) {
        n = n * 10 + (value[i] - u'0');
        // Saturates as a 32-bit long does.
        if (n > int64_t{INT32_MAX} + 1) n = int64_t{INT32_MAX} + 1;
    }
    // The cap in the loop is one above INT32_MAX so that negation can reach INT32_MIN; a positive
    // value at the cap is lowered to 2147483647 here. Capping at each digit also keeps n within 64
    // bits, however long the number is.
    if (negative) n = -n;
    if (n > INT32_MAX) n = INT32_MAX;
    return static_cast<int32_t>(n);
}

BonusFileContents readBonusFile(const std::vector<Tolm::WString>& lines) {
    BonusFileContents out;
    for (const Tolm::WString& line : lines) {
        // In "Points: 250" the colon is at 6 and the value starts at 8. The character between is
        // skipped unseen, so the separator is required: "Points:250" would read as 50.
        const size_t colon = line.find(u':');
        if (colon == Tolm::WString::npos) continue;
        // One separator after the ":"; a line that ends at (or just after) it has an empty value.
        const Tolm::WString value = line.substr(colon + 2 < line.size() ? colon + 2 : line.size());
        if (contains(line, u"Icon id:")) {
            out.hasIcon = true;
            out.iconId = bonusNumber(value);
        }
        if (contains(line, u"Sound:")) {
            out.hasSound = true;
            out.sound = Tolm::removeSpacesNarrow(Tolm::narrow(value));
        }
        if (contains(line, u"Points:")) out.points = bonusNumber(value);
    }
    return out;
}

std::string bonusNameFromPath(const std::string& path) {
    // "assets/bonuses/bonus_Triple.txt" gives "Triple", and so does "assets/bonuses/Triple.txt"
    // through the last slash.
    size_t start = path.find('_');
    if (start == std::string::npos) start = path.rfind('/');
    start = start == std::string::npos ? 0 : start + 1;
    // The "." is looked for after the start: one before it (in a folder's name) gives no name.
    const size_t end = path.find('.', start);
    return path.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void BonusDef::load(const std::string& path, Level& owner, LevelHud& hud, const Blob& archive) {
    std::vector<Tolm::WString> lines;
    Tolm::readBlobLines(lines, path, archive);
    name = bonusNameFromPath(path);
    // Needs the name set just above, as it is part of the text key: "Triple BONUS NAME" for the
    // name "Triple".
    displayName = Tolm::localisation.text(Tolm::widen(name) + u" BONUS NAME");
    const BonusFileContents file = readBonusFile(lines);

    if (file.hasIcon) {
        const Tolm::WString icon = numbered(u"HELPER_IcoB", file.iconId);
        if (!hud.hasHelper(icon)) {
            // A definition whose icon the layout lacks is shown without one.
            Tolm::logWarning(Tolm::engineLog, "bonus %s: the HUD has no helper %s, so it has no icon\n", path.c_str(),
                             Tolm::narrow(icon).c_str());
        } else {
            float at[4];
            hud.helperRect(icon, at);
            image = owner.loadImage(hud.layerImagePath(icon), false);
            // Stores a rectangle relative to the icon's corner, since the pop-up moves and
            // aroundCentre adds the corner back. An icon at x 0.10 and a name at 0.25 give 0.15;
            // width and height stay. A missing helper leaves the target as it was.
            const auto relative = [&](const char16_t* helper, float out[4]) {
                const Tolm::WString helperName = numbered(helper, file.iconId);
                if (!hud.hasHelper(helperName)) {
                    Tolm::logWarning(Tolm::engineLog, "bonus %s: the HUD has no helper %s\n", path.c_str(),
                                     Tolm::narrow(helperName).c_str());
                    return;
                }
                hud.helperRect(helperName, out);
                out[0] -= at[0];
                out[1] -= at[1];
            };
            relative(u"HELPER_NameB", nameRect);
            relative(u"HELPER_ScoreB", scoreRect);
        }
    }
    if (file.hasSound) sound = owner.audio->getSound(file.sound, kSoundEffect, SoundRequest::kBackground, false);
    points = file.points;
}

void loadBonusDefs(const Blob& archive, Level& owner, LevelHud& hud) {
    std::vector<std::string> entries;
    archive.list("assets/bonuses/", entries);
    for (const std::string& entry : entries) {
        BonusDef def;
        def.load(entry, owner, hud, archive);
        // Appends without emptying the list. BonusEntry::definition is an index into it, so the
        // order must hold while awards refer to it.
        bonusDefs().push_back(std::move(def));
    }
}

}  // namespace Level
