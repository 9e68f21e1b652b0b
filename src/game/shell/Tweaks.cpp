/*
 * Turns the lines of the tuning file into one table of values that readers look up by id.
 * parseTweaks starts from the constructor's defaults, lets readLine overwrite them line by line,
 * and then mends the values that have limits. readLine picks the conversion through kindOf, while
 * setFloat and setInt keep the float and int forms in step. loadTweaks replaces the shared table
 * that the getters read and passes some values on to sound and particles. It uses the particle
 * quality of the start-up settings, so those have to be loaded first.
 */
#include "game/shell/Tweaks.h"

#include <cmath>
#include <limits>

#include "audio/manager/SoundManager.h"
#include "engine/core/Log.h"
#include "engine/files/LineFiles.h"
#include "engine/strings/NumberText.h"
#include "engine/strings/TextTokens.h"
#include "game/particles/ParticleManager.h"
#include "game/shell/StartupSettings.h"
#include "game/shell/TuningIds.h"

namespace Tolm {

namespace {


// How the number in the file becomes the stored one. IntOfFloat cuts off the fraction; Ms and
// FloatMs multiply by 1000, and Ms then cuts off the fraction too; Reciprocal stores 1 / value.
// Colour and LevelList do not touch the scalar arrays.
enum class Kind { Float, Int, IntOfFloat, Ms, FloatMs, Reciprocal, Colour, LevelList, Ignored };

// Expects an id already checked to be 1 to 225, since the last Int range has no upper end here.
// The ranges do not overlap, and an id in none of them is a Float.
Kind kindOf(int id) {
    if (id == 2 || id == 17 || (id >= 22 && id <= 24) || id >= kTuningFirstEnemyFireHold) return Kind::Int;
    if (id == 3 || id == 4 || (id >= 191 && id <= 194)) return Kind::IntOfFloat;
    if (id >= 18 && id <= 20) return Kind::Ms;
    if (id == 25) return Kind::FloatMs;
    if (id == 199 || id == 200) return Kind::Reciprocal;
    if (id >= kTuningFirstPlayerColour && id < kTuningFirstPlayerColour + 4) return Kind::Colour;
    if (id >= kTuningFirstLevelListId && id <= kTuningLastLevelListId) return Kind::LevelList;
    if (id == 12 || id == 13) return Kind::Ignored;
    return Kind::Float;
}

// Truncation towards zero that stays defined for any float: NaN gives 0, values beyond the
// int range the nearest end.
int truncate(float value) {
    if (std::isnan(value)) return 0;
    // As a float, 2147483647 rounds up to 2147483648, one past the int range, so the test must be
    // >= to keep the cast below defined.
    if (value >= 2147483647.0f) return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

void setFloat(TuningValues& t, int id, float value) {
    t.number[id] = value;
    t.whole[id] = truncate(value);
}

void setInt(TuningValues& t, int id, int value) {
    t.whole[id] = value;
    t.number[id] = static_cast<float>(value);
}

// Ids 5 to 8 come from the line as read: the part after the first colon, split at spaces.
void readColour(TuningValues& t, int id, const std::string& line) {
    std::vector<std::string> slices;
    splitNarrow(line, slices, ":", false);
    std::vector<std::string> numbers;
    if (line.find(':') != std::string::npos && slices.size() >= 2) splitNarrow(slices[1], numbers, " ", false);
    float rgba[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const size_t count = numbers.size() < 4 ? numbers.size() : 4;
    for (size_t i = 0; i < count; ++i) rgba[i] = toFloatNarrow(numbers[i]);
    if (count < 4)
        logWarning(engineLog, "Tuning value %d gives %zu of the 4 colour numbers; the others stay 0 and alpha 1\n",
                   id, count);
    t.playerColour[static_cast<size_t>(id - kTuningFirstPlayerColour)] = {rgba[0], rgba[1], rgba[2], rgba[3]};
}

// Blank lines and ids outside 1 to 225 are skipped without a log entry. When a scalar id appears
// twice, the later accepted line wins.
void readLine(TuningValues& t, const std::string& line) {
    const std::string bare = removeSpacesNarrow(line);
    if (bare.empty()) return;
    const size_t colon = bare.find(':');
    const int id = toInt(bare.substr(0, colon));
    if (id < 1 || id > kTuningIds) return;
    std::string text;
    if (colon != std::string::npos) {
        // The value ends at a second colon: "40:0.5:x" gives the text "0.5".
        const size_t end = bare.find(':', colon + 1);
        text = bare.substr(colon + 1, end == std::string::npos ? std::string::npos : end - colon - 1);
    }
    const float value = toFloatNarrow(text);
    const Kind kind = kindOf(id);
    // A value past the float range reads as an infinity; one the game takes as a float (a
    // volume, a factor, a time) would carry it on. Whole values stop at the int's ends instead.
    if (!std::isfinite(value) && (kind == Kind::Float || kind == Kind::FloatMs || kind == Kind::LevelList)) {
        logWarning(engineLog, "Tuning value %d of %s is not finite; it is not taken\n", id, text.c_str());
        return;
    }
    switch (kind) {
    case Kind::Float: setFloat(t, id, value); break;
    case Kind::Int: setInt(t, id, toInt(text)); break;
    case Kind::IntOfFloat: setInt(t, id, truncate(value)); break;
    case Kind::Ms: setInt(t, id, truncate(value * 1000.0f)); break;
    case Kind::FloatMs: setFloat(t, id, value * 1000.0f); break;
    case Kind::Reciprocal:
        // A value of 4 is stored as 0.25. isnormal also turns away an infinite value, whose
        // reciprocal is 0, and one so small that 1 / value overflows.
        if (value > 0.0f && std::isnormal(1.0f / value)) {
            setFloat(t, id, 1.0f / value);
        } else {
            logWarning(engineLog, "Tuning value %d of %g has no usable reciprocal; it stays 1\n", id, value);
            return;
        }
        break;
    // Takes the original line, because the spaces removed from bare are what separates the colour
    // numbers.
    case Kind::Colour: readColour(t, id, line); break;
    // Ids 47 and 53 both go to list 0. An entry's level is its position in the list, which follows
    // the order of the lines and not the id, so a list's lines must stand in level order.
    case Kind::LevelList: t.levelList[static_cast<size_t>((id - kTuningFirstLevelListId) % kTuningLevelLists)].push_back(value); break;
    case Kind::Ignored: return;
    }
    t.given[id] = true;
}

// The spawn delay is drawn modulo (value 4 - value 3), and every list is read for all 24
// levels: both must hold whatever the file gave. The campaign length sizes every player's
// mission records (0 or less: none of the campaigns'), so it is never longer than a campaign.
void mendDependentValues(TuningValues& t) {
    if (t.whole[kTuningMissionsPerCampaign] > kTuningMostCampaignMissions) {
        logWarning(engineLog, "Tuning value %d (missions per campaign) of %d is above %d; it becomes %d\n",
                   kTuningMissionsPerCampaign, t.whole[kTuningMissionsPerCampaign], kTuningMostCampaignMissions,
                   kTuningMostCampaignMissions);
        setInt(t, kTuningMissionsPerCampaign, kTuningMostCampaignMissions);
    }
    const int low = kTuningSpawnDelayLow, high = kTuningSpawnDelayHigh;
    if (t.whole[high] <= t.whole[low]) {
        const int given = t.whole[high];
        // Lowering the largest int by one leaves room for low + 1 without overflow. In the plain
        // case, two absent delays of 0 and 0 become 0 and 1.
        if (t.whole[low] == std::numeric_limits<int>::max()) setInt(t, low, t.whole[low] - 1);
        setInt(t, high, t.whole[low] + 1);
        logWarning(engineLog, "Tuning value 4 (%d) is not above value 3 (%d); it becomes %d\n", given, t.whole[low],
                   t.whole[high]);
    }
    for (size_t list = 0; list < t.levelList.size(); ++list) {
        std::vector<float>& values = t.levelList[list];
        if (values.size() >= kTuningLevels) continue;
        logWarning(engineLog, "Tuning list %zu has %zu of its 24 level values; the rest are 1\n", list, values.size());
        values.resize(kTuningLevels, 1.0f);
    }
}

// Holds the constructor's defaults until loadTweaks runs; the level lists are empty until then.
TuningValues current;

}  // namespace

TuningValues::TuningValues() {
    // Ids not set in this constructor start at 0. Setting a default leaves given false, which lets
    // loadTweaks tell it from a value of the file.
    for (int id : {9, 11, 37, 38, 42, 43, 46, 196, 197, 198, 199, 200}) setFloat(*this, id, 1.0f);
    setFloat(*this, 10, 0.01f);
    setFloat(*this, 21, 0.6f);
    setFloat(*this, 40, 0.4f);
    setFloat(*this, 41, 0.5f);
    setFloat(*this, kTuningSpeedOfSound, 340.0f);
    setFloat(*this, 45, 0.15f);
    for (int id = 18; id <= 20; ++id) setInt(*this, id, 1000);
    for (int id = 191; id <= 194; ++id) setInt(*this, id, 8);
    for (int id = kTuningFirstEnemyFireHold; id <= kTuningIds; ++id) setInt(*this, id, 3500);
}

TuningValues parseTweaks(const std::vector<std::string>& lines) {
    TuningValues t;
    for (size_t i = 1; i < lines.size(); ++i) readLine(t, lines[i]);
    // Has to wait for the last line, because the two spawn delays may come in either order and a
    // list is complete only at the end.
    mendDependentValues(t);
    return t;
}

void loadTweaks() {
    std::vector<std::string> lines;
    readNarrowLines(lines, "data/game.twk");
    current = parseTweaks(lines);

    SoundManager* sound = SoundManager::instance();
    // The roll-off is passed on only when the file gave it, while the two values below are passed
    // on even as defaults.
    if (current.given[kTuningRollOff]) sound->setRollOff(current.number[kTuningRollOff]);
    sound->setDopplerFactor(current.number[kTuningDopplerScale]);
    sound->setSpeedOfSound(current.number[kTuningSpeedOfSound]);

    // Quality 1 reads id 197; a quality above 2 hands nothing on.
    const int particleId = kTuningFirstParticleScale + startupSettings.particleQuality;
    if (particleId <= kTuningFirstParticleScale + 2 && current.given[particleId])
        setParticleQualityScale(current.number[particleId]);
    if (current.given[kTuningSquaredParticleValue]) setSquaredParticleValue(current.number[kTuningSquaredParticleValue]);
}

const TuningValues& tuning() { return current; }

float tuningFloat(int id) { return id >= 1 && id <= kTuningIds ? current.number[id] : 0.0f; }
int tuningInt(int id) { return id >= 1 && id <= kTuningIds ? current.whole[id] : 0; }

Vec4 tuningPlayerColour(int player) {
    return player >= 0 && player < 4 ? current.playerColour[static_cast<size_t>(player)] : Vec4{};
}

float tuningLevelValue(int list, int level) {
    if (list < 0 || list >= kTuningLevelLists || level < 0) return 1.0f;
    const std::vector<float>& values = current.levelList[static_cast<size_t>(list)];
    // A level past the end gives 1, which also covers reads before the first load, when the lists
    // are empty.
    return static_cast<size_t>(level) < values.size() ? values[static_cast<size_t>(level)] : 1.0f;
}

}  // namespace Tolm
