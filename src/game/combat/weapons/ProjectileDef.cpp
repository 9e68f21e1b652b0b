/*
 * Turns the text files of the projectile folder into a list of definitions. loadProjectileDefs
 * lists the archive entries and lets each fresh record read its own; load runs every line through
 * one table that ties a key to a kind of value and the field it fills, so a new number or text key
 * of an existing kind needs just a field and a row. projectileIndex finds a record by the name
 * load took from the file name. Its result is a position in the list, so it holds only until the
 * list is loaded again.
 */
#include "game/combat/weapons/ProjectileDef.h"

#include <array>
#include <cmath>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/files/Blob.h"
#include "engine/files/LineFiles.h"
#include "engine/files/MatchPattern.h"
#include "engine/strings/NumberText.h"
#include "engine/strings/TextTokens.h"
#include "engine/strings/WideNarrow.h"
#include "game/combat/CombatAssets.h"

namespace {

// Flight: a number the flight or the particles of the explosion and trail are scaled by, which
// must be finite.
enum class Kind : uint8_t { Model, Sound, Float, Flight, Whole, Text };

// One key of the file. The member pointer that fits the kind has to be set, because load follows
// it unchecked; only Whole may leave it null. Model needs none, as there is a single model field.
struct Pattern {
    const char* text;
    Kind kind;
    float ProjectileDef::*real = nullptr;
    std::string ProjectileDef::*name = nullptr;
    Tolm::Sound_Buffer* ProjectileDef::*sound = nullptr;
    int32_t ProjectileDef::*whole = nullptr;
};

// The array size must equal the number of rows: a larger one would leave rows with a null text for
// the matcher. The colon in the text keeps keys with a common start apart, so "Explosion Sound
// Volume: 2" is not taken by "Explosion Sound:*".
const std::array<Pattern, 26> kPatterns{{
    {"Granade Model:*", Kind::Model},
    {"Explosion Sound:*", Kind::Sound, nullptr, nullptr, &ProjectileDef::explosionSound},
    {"Explosion Sound Volume:*", Kind::Float, &ProjectileDef::explosionVolume},
    {"Explosion Sound Source Size:*", Kind::Float, &ProjectileDef::explosionSourceSize},
    {"Explosion Sound Priority:*", Kind::Float, &ProjectileDef::explosionPriority},
    {"Launch Sound:*", Kind::Sound, nullptr, nullptr, &ProjectileDef::launchSound},
    {"Launch Sound Volume:*", Kind::Float, &ProjectileDef::launchVolume},
    {"Launch Sound Priority:*", Kind::Float, &ProjectileDef::launchPriority},
    {"Throw Animation Frames:*", Kind::Float, &ProjectileDef::throwAnimationFrames},
    {"Throw Moment:*", Kind::Float, &ProjectileDef::throwMoment},
    {"Detonation Time:*", Kind::Float, &ProjectileDef::detonationTime},
    {"SPEED:*", Kind::Flight, &ProjectileDef::speed},
    {"RANGE:*", Kind::Float, &ProjectileDef::range},
    {"BOUNCE:*", Kind::Flight, &ProjectileDef::bounce},
    {"DAMAGE:*", Kind::Float, &ProjectileDef::damage},
    {"PARTICL TYPE:*", Kind::Text, nullptr, &ProjectileDef::particleType},
    {"PARTICL POWER:*", Kind::Flight, &ProjectileDef::particlePower},
    {"PARTICL SIZE:*", Kind::Flight, &ProjectileDef::particleSize},
    {"PARTICL INTENS:*", Kind::Flight, &ProjectileDef::particleIntens},
    {"TRAIL TYPE:*", Kind::Text, nullptr, &ProjectileDef::trailType},
    {"TRAIL POWER:*", Kind::Flight, &ProjectileDef::trailPower},
    {"TRAIL SIZE:*", Kind::Flight, &ProjectileDef::trailSize},
    {"TRAIL INTENS:*", Kind::Flight, &ProjectileDef::trailIntens},
    {"NODE:*", Kind::Text, nullptr, &ProjectileDef::node},
    {"Icon ID:*", Kind::Whole, nullptr, nullptr, nullptr, &ProjectileDef::iconId},
    {"GRAVITY:*", Kind::Whole},
}};

}  // namespace

void ProjectileDef::load(const std::string& entry, CombatAssets& assets, const Blob& archive) {
    const size_t slash = entry.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = entry.rfind('.');
    // For "assets/projectiles/grenade.txt" start is 19 and dot 26, which gives the seven letters
    // "grenade". A dot before start belongs to a folder, so the whole rest of the entry becomes
    // the name.
    name = entry.substr(start, dot == std::string::npos || dot < start ? std::string::npos : dot - start);

    std::vector<Tolm::WString> lines;
    Tolm::readBlobLines(lines, entry, archive);
    for (Tolm::WString line : lines) {
        // The comment is cut before any matching, so neither a key nor the low-speed phrase counts
        // once it is commented out. The loop takes each line by value because it is shortened
        // here.
        if (const size_t comment = line.find(u"//"); comment != Tolm::WString::npos) line.resize(comment);
        const std::string text = Tolm::narrow(line);
        for (const Pattern& pattern : kPatterns) {
            std::vector<std::string> captures;
            if (!Tolm::matchPattern(text, pattern.text, captures) || captures.empty()) continue;
            const std::string value = Tolm::removeSpacesNarrow(captures.back());
            switch (pattern.kind) {
                case Kind::Model: model = assets.loadObject(value); break;
                case Kind::Sound: this->*pattern.sound = assets.getSound(value); break;
                case Kind::Float: this->*pattern.real = Tolm::toFloatNarrow(value); break;
                case Kind::Flight: {
                    // A number past the float range reads as an infinity: the projectile or the
                    // particles of its explosion and trail would fly to NaN.
                    const float number = Tolm::toFloatNarrow(value);
                    // Skipping the assignment is what keeps the default, or the value of an
                    // earlier line with the same key.
                    if (std::isfinite(number)) {
                        this->*pattern.real = number;
                    } else {
                        // The length passed is the position of the colon, so "SPEED:*" is logged
                        // as "SPEED".
                        const std::string key(pattern.text, std::string_view(pattern.text).find(':'));
                        Tolm::logWarning(Tolm::engineLog, "%s: %s is past the float range; it keeps its default\n",
                                         entry.c_str(), key.c_str());
                    }
                    break;
                }
                case Kind::Text: this->*pattern.name = value; break;
                case Kind::Whole:
                    // GRAVITY is the Whole row without a target: its field is a float, so the
                    // integer is converted, and "GRAVITY:10" stores 10.0.
                    if (pattern.whole != nullptr)
                        this->*pattern.whole = Tolm::toInt(value);
                    else
                        gravity = static_cast<float>(Tolm::toInt(value));
                    break;
            }
        }
        // Searched for anywhere in the line rather than through the table, since the phrase
        // carries no value.
        if (line.find(u"LOW SPEED DETONATION OFF") != Tolm::WString::npos) lowSpeedDetonation = false;
    }
}

// Indexes taken from the previous contents are void after this call and have to be looked up again
// by name.
void loadProjectileDefs(const Blob& archive, CombatAssets& assets, std::vector<ProjectileDef>& out) {
    out.clear();
    std::vector<std::string> entries;
    archive.list("assets/projectiles/", entries);
    out.reserve(entries.size());
    for (const std::string& entry : entries) out.emplace_back().load(entry, assets, archive);
}

// Names are compared with case. When two files differ only in their extension, both records have
// the same name and the one listed first is found.
int32_t projectileIndex(const std::vector<ProjectileDef>& projectiles, const std::string& name) {
    for (size_t i = 0; i < projectiles.size(); ++i)
        if (projectiles[i].name == name) return static_cast<int32_t>(i);
    return -1;
}
