/*
 * Converts particle systems to and from a text form in which a value is known only by its line
 * position. Reading goes through a cursor that checks each count against the lines left, fills a
 * local system, and hands it over only when all of it has been read. Writing lists the fields in
 * the order readEmitter takes them, so a change to one side needs the same change on the other and
 * in the minimum line counts. The load and write functions add the file access around this.
 */
#include "game/particles/ParticleFile.h"

#include <charconv>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/files/LineFiles.h"
#include "engine/strings/NumberText.h"
#include "engine/strings/WideNarrow.h"

namespace {

// A file that does not begin with this exact line is read in the older layout, whose first line is
// the system's name and whose emitters have no quad kind or glow.
const Tolm::WString kVersionLine = u"VERSJA 1";
// The fewest lines an emitter block takes: its values with every list empty, and in version 1
// the quad kind and glow besides.
constexpr size_t kEmitterLines = 35;
// Texture, quad kind, glow and blend mode take 4 lines, the remaining fixed values 27, the zone
// count 1 and the five curve counts 5: 37 together. A new field must raise this.
constexpr size_t kVersion1EmitterLines = 37;

// Takes values strictly by position and refuses to run past the last line.
class LineCursor {
public:
    // Only a reference is kept, so the lines must outlive the cursor.
    explicit LineCursor(const std::vector<Tolm::WString>& lines) : lines_(lines) {}

    // next_ moves only past a line that exists, so this unsigned difference cannot wrap.
    size_t left() const { return lines_.size() - next_; }
    bool text(Tolm::WString& out) {
        if (next_ >= lines_.size()) return false;
        out = lines_[next_++];
        return true;
    }
    bool number(float& out) {
        Tolm::WString line;
        if (!text(line)) return false;
        out = Tolm::toFloat(line);
        // Past the float range: read as 0, as the "inf" this file's writer would put there is.
        if (!std::isfinite(out)) out = 0.0f;
        return true;
    }
    bool integer(int32_t& out) {
        Tolm::WString line;
        if (!text(line)) return false;
        out = Tolm::wideToInt(line);
        return true;
    }
    bool flag(bool& out) {
        Tolm::WString line;
        if (!text(line)) return false;
        out = wideTextToBool(line);
        return true;
    }
    // A count must fit the lines left after it, each counted item taking `width` lines.
    bool count(size_t& out, size_t width, bool asFloat) {
        Tolm::WString line;
        if (!text(line)) return false;
        if (asFloat) {
            const float value = Tolm::toFloat(line);
            // The negated test refuses NaN, and the upper bound is checked before the cast because
            // converting an outsized float is undefined. With 80 lines left and a width of 37, 2.9
            // passes and becomes 2, while 3 is refused.
            if (!(value >= 0.0f) || value >= static_cast<float>(left() / width + 1)) return false;
            out = static_cast<size_t>(value);
        } else {
            const int32_t value = Tolm::wideToInt(line);
            if (value < 0) return false;
            out = static_cast<size_t>(value);
        }
        // Divided rather than multiplied, so a huge count cannot overflow the test. Callers resize
        // their lists by this count, so it also ties the memory taken to the length of the file.
        return out <= left() / width;
    }
    bool curve(std::vector<float>& out, bool countAsFloat) {
        size_t n = 0;
        if (!count(n, 1, countAsFloat)) return false;
        out.resize(n);
        // The count has shown that these lines exist, so the results need no check.
        for (float& value : out) number(value);
        return true;
    }
    bool range(ParticleRange& out, bool secondFirst) {
        // Some ranges are stored with the second value first. The && fixes the reading order from
        // left to right.
        return secondFirst ? number(out.second) && number(out.first) : number(out.first) && number(out.second);
    }

private:
    const std::vector<Tolm::WString>& lines_;
    size_t next_ = 0;
};

// On failure the emitter may be half filled; the caller then discards the whole system.
bool readEmitter(LineCursor& in, bool version1, ParticleEmitterDef& e, std::string& texture) {
    Tolm::WString name;
    if (!in.text(name)) return false;
    texture = Tolm::narrow(name);
    // In the older layout both fields keep the definition's defaults.
    if (version1 && !(in.integer(e.quadKind) && in.flag(e.glow))) return false;
    // Each call takes the next line and && runs from left to right, so the order of this chain is
    // the file format. Note that reserved[1] comes before reserved[0].
    bool ok = in.integer(e.blendMode) && in.range(e.size, true) && in.flag(e.reserved[1]) && in.flag(e.reserved[0]) &&
              in.flag(e.smoothTrail) && in.flag(e.addVelocityB) && in.flag(e.inheritVelocity) &&
              in.range(e.burstInterval, true) && in.range(e.particlesPerBurst, true) && in.number(e.airDrag) &&
              in.range(e.launchSpeed, false) && in.range(e.startAngle, false) && in.range(e.angularSpeed, false) &&
              in.number(e.angularBraking) && in.number(e.trailLifetime) && in.number(e.trailInterval) &&
              in.range(e.lifetime, false) && in.integer(e.deathSpawnEmitter) && in.integer(e.deathSpawnCount) &&
              in.range(e.firstBurstDelay, false);
    size_t zones = 0;
    // A zone takes four lines, so 3 zones need 12 left. The loop below can therefore ignore the
    // results of its reads.
    ok = ok && in.count(zones, 4, false);
    if (!ok) return false;
    e.zones.resize(zones);
    for (ParticleZone& z : e.zones) {
        in.number(z.yawFrom);
        in.number(z.yawTo);
        in.number(z.pitchFrom);
        in.number(z.pitchTo);
    }
    return in.curve(e.alphaCurve, false) && in.curve(e.sizeCurve, false) && in.curve(e.accelCurve[0], false) &&
           in.curve(e.accelCurve[1], false) && in.curve(e.accelCurve[2], false);
}

// Every digit of the "%f" form, whatever its length, in the C locale.
Tolm::WString floatText(float value) {
    // The largest float has 39 digits before the point; with a sign, the point and six decimals
    // that makes 47 characters, so the buffer holds any value and the conversion's error code is
    // not needed.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, 6);
    return Tolm::widen(std::string(buffer, result.ptr));
}

void appendCurve(std::vector<Tolm::WString>& out, const std::vector<float>& curve) {
    out.push_back(Tolm::toWString(static_cast<int>(curve.size())));
    for (float value : curve) out.push_back(floatText(value));
}

}  // namespace

bool parseCompiledParticleSystem(const std::vector<Tolm::WString>& lines, ParticleSystemDef& system,
                                 std::vector<std::string>& textureNames) {
    LineCursor in(lines);
    const bool version1 = !lines.empty() && lines[0] == kVersionLine;
    Tolm::WString line;
    // Steps over the version line, so that the name is next in both layouts.
    if (version1) in.text(line);

    ParticleSystemDef read;
    if (!in.text(line)) return false;
    read.name = Tolm::narrow(line);
    // The counts of the wind curves and of the emitters are read as floats, unlike those inside an
    // emitter. The whole numbers the writer puts there read the same either way.
    for (std::vector<float>& curve : read.wind)
        if (!in.curve(curve, true)) return false;
    size_t emitterCount = 0;
    if (!in.count(emitterCount, version1 ? kVersion1EmitterLines : kEmitterLines, true)) return false;
    // The names are gathered apart from the caller's list, so that a failure in a later emitter
    // leaves that list untouched.
    std::vector<std::string> names(emitterCount);
    read.emitters.resize(emitterCount);
    for (size_t k = 0; k < emitterCount; ++k)
        if (!readEmitter(in, version1, read.emitters[k], names[k])) return false;

    // Checked only now because an emitter may name a later one. With 3 emitters, -1 to 2 are kept
    // and 3 becomes -1, which spawns nothing; the system is still accepted.
    for (size_t k = 0; k < emitterCount; ++k) {
        int32_t& target = read.emitters[k].deathSpawnEmitter;
        if (target < -1 || target >= static_cast<int32_t>(emitterCount)) {
            Tolm::logWarning(Tolm::engineLog, "particle system %s: emitter %zu spawns missing emitter %d on death\n",
                             read.name.c_str(), k, target);
            target = -1;
        }
    }
    // From here nothing can be refused, so the outputs are changed only now. The names are
    // appended: a caller loading several systems finds this one's at the end of the list, in
    // emitter order.
    system = std::move(read);
    textureNames.insert(textureNames.end(), names.begin(), names.end());
    return true;
}

bool loadCompiledParticleSystem(ParticleSystemDef& system, const std::string& prefix,
                                std::vector<std::string>& textureNames) {
    // Published systems are written by the particle rebuild through a temporary file.
    Tolm::removeLeftoverTemporaries(prefix + "_particle");
    std::vector<Tolm::WString> lines;
    // The read is not checked here: if it yields no lines, the parse fails at the missing name and
    // the warning below covers it.
    Tolm::readLines(lines, prefix + "_particle");
    if (parseCompiledParticleSystem(lines, system, textureNames)) return true;
    // The level goes on with the system as one without emitters; this line is all that tells
    // the author why its effects never show.
    Tolm::logWarning(Tolm::engineLog, "%s_particle is missing, empty or cut short; the particle system is not read\n",
                     prefix.c_str());
    return false;
}

std::vector<Tolm::WString> compiledParticleLines(const ParticleSystemDef& system,
                                                 const std::vector<std::string>& textureNames) {
    std::vector<Tolm::WString> out;
    // The version line is written whatever layout the system was read from, so saving an older
    // file brings it to the layout with quad kind and glow.
    out.push_back(kVersionLine);
    out.push_back(Tolm::widen(system.name));
    for (const std::vector<float>& curve : system.wind) appendCurve(out, curve);
    out.push_back(Tolm::toWString(static_cast<int>(system.emitters.size())));
    for (size_t k = 0; k < system.emitters.size(); ++k) {
        const ParticleEmitterDef& e = system.emitters[k];
        // A missing name still takes its line. Left out, it would shift the values after it by one
        // position.
        out.push_back(k < textureNames.size() ? Tolm::widen(textureNames[k]) : Tolm::WString());
        out.push_back(Tolm::toWString(e.quadKind));
        out.push_back(Tolm::toWString(e.glow ? 1 : 0));
        out.push_back(Tolm::toWString(e.blendMode));
        // Second before first, as readEmitter takes the size; the burst interval and burst count
        // below are turned the same way, the other ranges are not.
        for (float v : {e.size.second, e.size.first}) out.push_back(floatText(v));
        for (bool f : {e.reserved[1], e.reserved[0], e.smoothTrail, e.addVelocityB, e.inheritVelocity})
            out.push_back(boolToWideText(f));
        for (float v : {e.burstInterval.second, e.burstInterval.first, e.particlesPerBurst.second,
                        e.particlesPerBurst.first, e.airDrag, e.launchSpeed.first, e.launchSpeed.second,
                        e.startAngle.first, e.startAngle.second, e.angularSpeed.first, e.angularSpeed.second,
                        e.angularBraking, e.trailLifetime, e.trailInterval, e.lifetime.first, e.lifetime.second})
            out.push_back(floatText(v));
        out.push_back(Tolm::toWString(e.deathSpawnEmitter));
        out.push_back(Tolm::toWString(e.deathSpawnCount));
        out.push_back(floatText(e.firstBurstDelay.first));
        out.push_back(floatText(e.firstBurstDelay.second));
        out.push_back(Tolm::toWString(static_cast<int>(e.zones.size())));
        for (const ParticleZone& z : e.zones)
            for (float v : {z.yawFrom, z.yawTo, z.pitchFrom, z.pitchTo}) out.push_back(floatText(v));
        appendCurve(out, e.alphaCurve);
        appendCurve(out, e.sizeCurve);
        for (const std::vector<float>& curve : e.accelCurve) appendCurve(out, curve);
    }
    return out;
}

bool writeCompiledParticleSystem(const ParticleSystemDef& system, const std::vector<std::string>& textureNames,
                                 const std::string& path) {
    return Tolm::writeLines(path, compiledParticleLines(system, textureNames), false);
}
