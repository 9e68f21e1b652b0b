/*
 * Parses a model's event script into timed frames with weighted variants, then sorts those frames
 * into per-clip lists kept by script path. Each line is cut at "[" into variants and each variant
 * at "," into tokens, which are applied one after another to the same EventVariant. The registry
 * holds paths and lists in two vectors that share an index. Its add does not look for an existing
 * path, so callers need find first to avoid a second entry.
 */
#include "game/combat/ai/ModelEvents.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/files/Blob.h"
#include "engine/files/LineFiles.h"
#include "engine/strings/NumberText.h"
#include "engine/strings/TextTokens.h"
#include "engine/strings/WideNarrow.h"
#include "game/combat/CombatAssets.h"
#include "game/combat/TextScan.h"

namespace {

using Tolm::WString;

// Matches anywhere in the text, so a longer keyword also triggers the shorter one inside it:
// BONUS_TOTAL counts as BONUS too.
bool contains(const WString& text, const char16_t* key) { return text.find(key) != WString::npos; }

// The frame time at the start of a line: m.s.h, else seconds, else 0.
float frameTime(const std::string& line) {
    // "0.2.50[" gives 2.5 through the clock form. "2.5[" stops at the missing second point, and
    // the whole line goes to the float reader.
    TextScan clock(line);
    int t[3] = {};
    if (clock.readInt(t[0]) && clock.literal('.') && clock.readInt(t[1]) && clock.literal('.') && clock.readInt(t[2]))
        return static_cast<float>(t[0]) * 60.0f + static_cast<float>(t[1]) + static_cast<float>(t[2]) / 100.0f;
    return Tolm::toFloatNarrow(line);
}

// Holds references to the text and path, so it must not outlive them; readModelEvents builds one
// for the length of a single readToken call.
struct Token {
    const WString& text;
    const std::string& path;
    size_t line;

    // The slices between the first "(" and the first ")", cut at ":"; false (logged) when the
    // token has no such pair.
    bool arguments(std::vector<WString>& slices, const char* keyword) const {
        const size_t open = text.find(u'(');
        const size_t close = text.find(u')');
        // Without the order check, a ")" ahead of the "(" would make the length below wrap to a
        // huge value and take the rest of the token as arguments.
        if (open == WString::npos || close == WString::npos || close < open) {
            Tolm::logWarning(Tolm::engineLog, "%s:%zu: %s without its (arguments) in \"%s\"\n", path.c_str(), line,
                             keyword, Tolm::narrow(text).c_str());
            return false;
        }
        Tolm::split(text.substr(open + 1, close - open - 1), slices, u":", false);
        return true;
    }
};

// A missing argument reads as an empty string, and callers assign it, so it replaces what the
// field held. setFloat differs: it leaves the field as it was.
std::string slice(const std::vector<WString>& slices, size_t i) {
    return i < slices.size() ? Tolm::narrow(slices[i]) : std::string();
}

void setFloat(const std::vector<WString>& slices, size_t i, float& field) {
    if (i < slices.size()) field = Tolm::toFloat(slices[i]);
}

// The tests are independent, not a chain, so one token can set several things. Across the tokens
// of a variant, later values replace earlier ones, flags are only switched on, and layer names add
// up.
void readToken(const Token& token, EventVariant& variant, bool& wantsSound) {
    const WString& t = token.text;
    std::vector<WString> args;
    // Only flags the token here; the caller picks the sound once all tokens of the variant are
    // read.
    if (contains(t, u".wav")) wantsSound = true;
    if (contains(t, u"SPLASH_DMG") && token.arguments(args, "SPLASH_DMG")) {
        setFloat(args, 0, variant.splashRadius);
        variant.splashNode = slice(args, 1);
    }
    const bool burst = contains(t, u"BURST");
    const bool emitterOn = contains(t, u"WULKAN_ON");
    if (burst || emitterOn) {
        if (token.arguments(args, burst ? "BURST" : "WULKAN_ON")) {
            variant.burstEffect = slice(args, 0);
            variant.burstNode = slice(args, 1);
            // The scales are written in falling order: BURST(fx:node:3:2:1) sets burstScale3 to 3,
            // burstScale2 to 2 and burstScale1 to 1.
            setFloat(args, 2, variant.burstScale3);
            setFloat(args, 3, variant.burstScale2);
            setFloat(args, 4, variant.burstScale1);
            // A scale past the float range would put NaN into every particle of the effect.
            float* scales[3] = {&variant.burstScale1, &variant.burstScale2, &variant.burstScale3};
            if (!std::all_of(scales, scales + 3, [](const float* f) { return std::isfinite(*f); })) {
                Tolm::logWarning(Tolm::engineLog,
                                 "%s:%zu: %s with a scale past the float range in \"%s\"; such a scale takes 1\n",
                                 token.path.c_str(), token.line, burst ? "BURST" : "WULKAN_ON",
                                 Tolm::narrow(t).c_str());
                for (float* f : scales)
                    if (!std::isfinite(*f)) *f = 1.0f;
            }
        }
        // The mode is set even when the arguments could not be read. If a token holds both
        // keywords, the emitter's mode 1 wins.
        if (burst) variant.burstMode = 0;
        if (emitterOn) variant.burstMode = 1;
    }
    // Shares burstNode and burstMode with the two keywords above, so a variant carries one such
    // action and the last one read decides the mode.
    if (contains(t, u"WULKAN_OFF")) {
        if (token.arguments(args, "WULKAN_OFF")) variant.burstNode = slice(args, 0);
        variant.burstMode = 2;
    }
    if (contains(t, u"BONUS")) {
        if (token.arguments(args, "BONUS")) variant.bonus = slice(args, 0);
        if (contains(t, u"BONUS_TOTAL")) variant.bonusTotal = true;
    }
    if (contains(t, u"ALERT") && token.arguments(args, "ALERT")) {
        variant.alertNode = slice(args, 0);
        setFloat(args, 1, variant.alertRadius);
        variant.alertName = slice(args, 2);
    }
    if (contains(t, u"LAYERS_ON") && token.arguments(args, "LAYERS_ON"))
        variant.layersOn.insert(variant.layersOn.end(), args.begin(), args.end());
    if (contains(t, u"LAYERS_OFF") && token.arguments(args, "LAYERS_OFF"))
        variant.layersOff.insert(variant.layersOff.end(), args.begin(), args.end());
    if (contains(t, u"INIT_INDEP") && token.arguments(args, "INIT_INDEP")) {
        variant.indepLayer = slice(args, 0);
        setFloat(args, 1, variant.indepStart);
        setFloat(args, 2, variant.indepEnd);
        // A part whose start or end is infinite never plays to its end: it would be drawn for
        // good, one more with every pass of its clip.
        if (!std::isfinite(variant.indepStart) || !std::isfinite(variant.indepEnd)) {
            Tolm::logWarning(Tolm::engineLog, "%s:%zu: INIT_INDEP with a time past the float range in \"%s\"; ignored\n",
                             token.path.c_str(), token.line, Tolm::narrow(t).c_str());
            variant.indepLayer.clear();
            variant.indepStart = variant.indepEnd = 0.0f;
        }
    }
    if (contains(t, u"COUNT_DESTR")) variant.countDestroyed = true;
    // FORCE_HIT_EX contains FORCE_HIT, so FORCE_HIT_EX(3) sets the flag and the value 3. Plain
    // FORCE_HIT leaves the value as it is, 1 by default.
    if (contains(t, u"FORCE_HIT")) {
        variant.forceHit = true;
        if (contains(t, u"FORCE_HIT_EX") && token.arguments(args, "FORCE_HIT_EX") && !args.empty())
            variant.forceHitValue = Tolm::wideToInt(args[0]);
    }
    if (contains(t, u"LOOP")) variant.loop = true;
    if (contains(t, u"SOUND_2D")) variant.sound2D = true;
    if (contains(t, u"SOURCE_SIZE") && token.arguments(args, "SOURCE_SIZE")) setFloat(args, 0, variant.sourceSize);
    if (contains(t, u"VOL") && token.arguments(args, "VOL")) setFloat(args, 0, variant.volume);
    if (contains(t, u"PRIO") && token.arguments(args, "PRIO")) setFloat(args, 0, variant.priority);
    if (contains(t, u"RED_BARREL")) variant.redBarrel = true;
    if (contains(t, u"ENEMY_VOICE")) variant.enemyVoice = true;
}

}  // namespace

void readModelEvents(const Blob& archive, const std::string& path, std::vector<EventFrame>& out,
                     CombatAssets& assets, bool muted) {
    // The shortened entry name, not the full path, is also what the warnings print.
    const std::string entry = path.size() > 5 ? path.substr(5) : std::string();
    std::vector<WString> lines;
    // A model without timed events has no script: no lines, its path registered all the same.
    if (archive.has(entry, Tolm::Probe::ModelEventScript)) Tolm::readBlobLines(lines, entry, archive);
    for (size_t n = 0; n < lines.size(); ++n) {
        WString line = lines[n];
        const size_t comment = line.find(u"//");
        // The comment is cut before the spaces go; the other way round, "/ /" would close up and
        // start a comment.
        if (comment != WString::npos) line.erase(comment);
        line = Tolm::removeSpaces(line);
        if (line.empty()) continue;
        EventFrame frame;
        frame.time = frameTime(Tolm::narrow(line));
        std::vector<WString> variants;
        // "1.5[LOOP,2][COUNT_DESTR,1]" gives "1.5", "LOOP,2]" and "COUNT_DESTR,1]". Slice 0 is the
        // time, so variants start at 1.
        Tolm::split(line, variants, u"[", false);
        for (size_t v = 1; v < variants.size(); ++v) {
            std::vector<WString> tokens;
            // The cut ignores parentheses, so a comma among the arguments would break the token in
            // two; that is why arguments are separated by ":".
            Tolm::split(variants[v], tokens, u",", false);
            EventVariant variant;
            // The last token is the weight whatever it contains, and the loop below stops short of
            // it. A keyword written last is therefore not read as one.
            if (!tokens.empty()) variant.weight = Tolm::toFloat(tokens.back());
            WString soundToken;
            for (size_t k = 0; k + 1 < tokens.size(); ++k) {
                bool wantsSound = false;
                readToken({tokens[k], entry, n + 1}, variant, wantsSound);
                if (wantsSound) soundToken = tokens[k];
            }
            // Asked for after the loop, so a variant requests at most one sound, that of its last
            // ".wav" token. When muted, the pointer stays null.
            if (!soundToken.empty() && !muted) variant.sound = assets.getSound(Tolm::narrow(soundToken));
            frame.variants.push_back(std::move(variant));
        }
        // A line without brackets still adds a frame, with no variants.
        out.push_back(std::move(frame));
    }
}

// Both ends count, so a frame at 2.0 goes to a clip of 0 to 2 and also to one of 2 to 4. Frames
// are copied in their order in the script.
void collectEventsInClip(float start, float end, const std::vector<EventFrame>& events, std::vector<EventFrame>& out) {
    for (const EventFrame& frame : events)
        if (start <= frame.time && frame.time <= end) out.push_back(frame);
}

// Compares the full path exactly and returns the first match.
int32_t ModelEventRegistry::find(const std::string& path) const {
    for (size_t i = 0; i < paths_.size(); ++i)
        if (paths_[i] == path) return static_cast<int32_t>(i);
    return -1;
}

int32_t ModelEventRegistry::add(const std::string& path, const std::vector<Clip>& clips,
                                const std::vector<EventFrame>& events) {
    paths_.push_back(path);
    // One list per clip, empty ones included, so a clip index can be used directly on the result.
    // The frames are copied, so the caller's events need not be kept.
    std::vector<std::vector<EventFrame>>& lists = events_.emplace_back(clips.size());
    for (size_t i = 0; i < clips.size(); ++i) collectEventsInClip(clips[i].start, clips[i].end, events, lists[i]);
    return static_cast<int32_t>(paths_.size()) - 1;
}

// Both vectors must be emptied together to keep their indices in step. Indices returned earlier
// are invalid afterwards; the sounds the variants point to are not deleted here.
void ModelEventRegistry::clear() {
    paths_.clear();
    events_.clear();
}
