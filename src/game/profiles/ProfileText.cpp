/*
 * Turns a profile and its achievement flags into lines of text and back. Position alone identifies
 * a profile value, so profileLines and parseProfileLines must walk the same sequence; both take
 * the options from one table to stay in step. A short file is completed with a fresh profile's
 * lines, which the writer itself produces. The achievement functions form a separate pair that
 * puts a count in front.
 */
#include "game/profiles/ProfileText.h"

#include <algorithm>

#include "engine/strings/NumberText.h"
#include "game/profiles/PlayerProfile.h"

namespace {

// The options block in file order, which is not the order of its fields.
enum class Kind { Int, Flag };
// One member pointer of a row is set and kind says which; the other is null and must not be
// followed. The limits apply only to Int rows, and only when reading.
struct OptionLine {
    Kind kind;
    int32_t PlayerOptions::* number;
    uint8_t PlayerOptions::* flag;
    int low;
    int high;
};
// A row's index is its line index in the file, so moving or inserting one shifts the meaning of
// later lines in saved files.
constexpr OptionLine kOptionLines[] = {
    {Kind::Int, &PlayerOptions::depthLevel, nullptr, 0, 10},
    {Kind::Int, &PlayerOptions::language, nullptr, 0, 4},
    {Kind::Flag, nullptr, &PlayerOptions::subtitles, 0, 1},
    {Kind::Flag, nullptr, &PlayerOptions::showBlood, 0, 1},
    {Kind::Flag, nullptr, &PlayerOptions::showAvatar, 0, 1},
    {Kind::Int, &PlayerOptions::masterVolume, nullptr, 0, 10},
    {Kind::Int, &PlayerOptions::voiceVolume, nullptr, 0, 10},
    {Kind::Int, &PlayerOptions::musicVolume, nullptr, 0, 10},
    {Kind::Flag, nullptr, &PlayerOptions::masterMuted, 0, 1},
    {Kind::Flag, nullptr, &PlayerOptions::voiceMuted, 0, 1},
    {Kind::Flag, nullptr, &PlayerOptions::musicMuted, 0, 1},
    {Kind::Int, &PlayerOptions::mouseSensitivity, nullptr, 0, 10},
    {Kind::Flag, nullptr, &PlayerOptions::moveCrosshair, 0, 1},
    {Kind::Flag, nullptr, &PlayerOptions::spareFlag, 0, 1},
    {Kind::Int, &PlayerOptions::padSensitivity, nullptr, 0, 10},
    {Kind::Flag, nullptr, &PlayerOptions::vibration, 0, 1},
    {Kind::Flag, nullptr, &PlayerOptions::lightGunCrosshair, 0, 1},
};

// The highest tier of each branch of the upgrade tree (branches 1 to 4).
constexpr int kBranchTiers[] = {4, 3, 4, 3};

// Accepts the empty pair (-1, -1) or a tier its branch has: (2, 3) passes, (2, 4) fails. The type
// is checked before it indexes the table.
bool upgradeInTree(const Upgrade& u) {
    if (u.type == -1 && u.level == -1) return true;
    return u.type >= 1 && u.type <= 4 && u.level >= 1 && u.level <= kBranchTiers[u.type - 1];
}

// A fresh profile's lines stand in for the lines a file lacks.
const std::vector<Tolm::WString>& defaultLines() {
    // Built once, on the first call; parseProfileLines relies on it holding all 338 lines.
    static const std::vector<Tolm::WString> lines = [] {
        PlayerProfile fresh;
        fresh.missions.resize(kProfileFileRecords);
        fresh.reset(true);
        return profileLines(fresh);
    }();
    return lines;
}

}  // namespace

std::vector<Tolm::WString> profileLines(const PlayerProfile& profile) {
    std::vector<Tolm::WString> lines;
    lines.reserve(kProfileLines + 1);
    for (const OptionLine& o : kOptionLines)
        lines.push_back(o.kind == Kind::Int ? Tolm::toWString(profile.options.*o.number)
                                            : boolToWideText(profile.options.*o.flag != 0));
    lines.push_back(profile.onlineName);
    lines.push_back(Tolm::toWString(profile.controlSchema));
    // Writes 24 records however many missions the profile holds, so the armory points stay at
    // index 307 (19 + 24 * 12).
    for (size_t i = 0; i < kProfileFileRecords; ++i)
        (i < profile.missions.size() ? profile.missions[i] : MissionRecord{}).serialize(lines);
    lines.push_back(Tolm::toWString(profile.armoryPoints));
    for (const Upgrade& u : profile.upgrades) {
        lines.push_back(Tolm::toWString(u.type));
        lines.push_back(Tolm::toWString(u.level));
    }
    Tolm::WString hidden;
    for (const HiddenObject& h : profile.hiddenObjects) hidden += h.found == 1 ? u'1' : u'0';
    lines.push_back(hidden);
    lines.push_back(boolToWideText(profile.options.invertAxis != 0));
    return lines;
}

void parseProfileLines(PlayerProfile& profile, const std::vector<Tolm::WString>& given) {
    // Cutting to 338 lines keeps the insert below in range, as it copies the defaults from the
    // same index on. A file of 337 lines gains only defaults[337], the invert flag.
    std::vector<Tolm::WString> lines(given.begin(), given.begin() + std::min<size_t>(given.size(), kProfileLines));
    const std::vector<Tolm::WString>& defaults = defaultLines();
    lines.insert(lines.end(), defaults.begin() + static_cast<long>(lines.size()), defaults.end());

    size_t at = 0;
    for (const OptionLine& o : kOptionLines) {
        const Tolm::WString& line = lines[at++];
        if (o.kind == Kind::Int)
            profile.options.*o.number = std::clamp(Tolm::wideToInt(line), o.low, o.high);
        else
            profile.options.*o.flag = wideTextToBool(line) ? 1 : 0;
    }
    profile.onlineName = lines[at++];
    profile.controlSchema = std::clamp(Tolm::wideToInt(lines[at++]), 0, 1);
    int index = static_cast<int>(at);
    // Records the profile has no mission for are parsed into a spare, because index must still
    // move past their lines to reach the armory points.
    for (size_t i = 0; i < kProfileFileRecords; ++i) {
        MissionRecord spare;
        (void)(i < profile.missions.size() ? profile.missions[i] : spare).parse(index, lines);
    }
    at = static_cast<size_t>(index);
    profile.armoryPoints = std::max(Tolm::wideToInt(lines[at++]), 0);
    for (Upgrade& u : profile.upgrades) {
        u.type = Tolm::wideToInt(lines[at++]);
        u.level = Tolm::wideToInt(lines[at++]);
        if (!upgradeInTree(u)) u = Upgrade{};
    }
    const Tolm::WString& hidden = lines[at++];
    // The level comes from the table, not the file; flags past the end of a short line read as not
    // found.
    for (size_t i = 0; i < PlayerProfile::kHiddenObjects; ++i)
        profile.hiddenObjects[i] = {PlayerProfile::kHiddenObjectLevels[i],
                                    static_cast<uint8_t>(i < hidden.size() && hidden[i] == u'1' ? 1 : 0)};
    profile.options.invertAxis = wideTextToBool(lines[at]) ? 1 : 0;
}

std::vector<Tolm::WString> achievementFlagLines(const std::vector<bool>& flags) {
    std::vector<Tolm::WString> lines;
    lines.reserve(flags.size() + 1);
    lines.push_back(Tolm::toWString(static_cast<int>(flags.size())));
    for (const bool flag : flags) lines.push_back(flag ? u"1" : u"0");
    return lines;
}

void parseAchievementFlags(const std::vector<Tolm::WString>& lines, std::vector<bool>& flags) {
    if (lines.empty()) return;
    const long present = static_cast<long>(lines.size()) - 1;
    // The empty check above keeps present at 0 or more, so the clamp's bounds stay in order. A
    // count of 5 with three flag lines gives 3, a negative one 0.
    const long count = std::clamp<long>(Tolm::wideToInt(lines[0]), 0, std::min<long>(present, kMaxAchievementFlags));
    for (long i = 1; i <= count; ++i) flags.push_back(Tolm::wideToInt(lines[static_cast<size_t>(i)]) != 0);
}
