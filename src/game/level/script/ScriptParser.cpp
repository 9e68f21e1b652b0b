/*
 * Turns the text of a level script into a list of timed events. parseScriptEntry reads the lines
 * from an archive and hands them to parseScriptLines, which cuts comments, follows block braces
 * and the clock, looks up each line's keyword and lets fillEvent build the payload through a
 * LineReader. Problems are collected as messages and the reading goes on with the next line. On
 * the way, names of assets are handed to the hooks or gathered in ScriptNames. The finished list
 * is sorted by time, equal times keeping their order.
 */
#include "game/level/script/ScriptParser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/core/Log.h"
#include "engine/files/Blob.h"
#include "engine/files/LineFiles.h"
#include "engine/files/PathLookup.h"
#include "engine/strings/TextTokens.h"
#include "game/level/script/ScriptKeywords.h"
#include "game/level/script/ScriptText.h"
#include "game/shell/TuningIds.h"
#include "game/shell/Tweaks.h"

namespace Level {

// FOOTSTEPS_SND takes this volume when its line gives none: the tuning value if one was given,
// otherwise 0.5.
float ScriptHooks::defaultFootstepVolume() const {
    return Tolm::tuning().given[Tolm::kTuningFootstepVolume] ? Tolm::tuningFloat(Tolm::kTuningFootstepVolume) : 0.5f;
}

// Each distinct name is stored once and its position is the index, so loading "a", "b", "a" into
// an empty list returns 0, 1, 0. Names are only appended here, which keeps earlier indexes
// pointing at the same name.
int StandaloneScriptHooks::loadOnCameraAsset(const std::string& name) {
    for (std::size_t i = 0; i < assets.size(); ++i)
        if (assets[i] == name) return static_cast<int>(i);
    assets.push_back(name);
    return static_cast<int>(assets.size()) - 1;
}

// An index outside the list gives an empty name; the sign is tested before the cast, which would
// turn -1 into a huge number.
std::string StandaloneScriptHooks::assetName(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < assets.size() ? assets[static_cast<std::size_t>(index)]
                                                                          : std::string();
}

namespace {

using K = ScriptKeyword;

// One line being turned into an event: its tokens and what it reports.
class LineReader {
public:
    // The reader keeps references to the line and the problem list, so both must outlive it; the
    // tokens are its own.
    LineReader(const std::string& line, int number, std::vector<std::string>& problems)
        : line_(line), number_(number), problems_(problems) {
        splitScriptArgs(args_, line);
    }

    std::size_t count() const { return args_.size(); }
    // There is no bounds check: callers test count() or needs() first.
    const std::string& arg(std::size_t i) const { return args_[i]; }
    // Searches the whole line, not the tokens, which lets fillEvent tell apart forms that share
    // one keyword, such as LAYERS_ON and LAYERS_OFF.
    bool has(const char* text) const { return line_.find(text) != std::string::npos; }
    const std::string& line() const { return line_; }

    // Token i as a float. NaN, an infinity or a value past the float range is reported once
    // and marks the line, whose event is then dropped (see dropsForBadNumber): such a number
    // would reach positions, clocks, volumes and emitter scales.
    float real(std::size_t i) {
        const float value = scriptFloat(args_[i]);
        if (!std::isfinite(value) && !badNumber_) {
            badNumber_ = true;
            report("number \"" + args_[i] + "\" is not finite");
        }
        return value;
    }
    bool badNumber() const { return badNumber_; }

    // The line needs at least `minimum` tokens; reported when it has fewer.
    bool needs(std::size_t minimum, const char* keyword) {
        if (args_.size() >= minimum) return true;
        report(std::string(keyword) + " needs " + std::to_string(minimum) + " arguments");
        return false;
    }

    // Copies text into a fixed field, cut to fit; a cut is reported.
    template <std::size_t N>
    void copy(char (&field)[N], const std::string& text) {
        // One byte is kept for the terminator: a 40-character name in a 32-byte field is cut to
        // 31, and the memset then writes exactly one zero. For a shorter name it clears the rest
        // of the field.
        const std::size_t length = std::min(text.size(), N - 1);
        if (length < text.size()) report("name longer than " + std::to_string(N - 1) + " characters cut");
        std::memcpy(field, text.data(), length);
        std::memset(field + length, 0, N - length);
    }

    // A name that the game will open as a file below a data root.
    bool acceptPath(const std::string& path) {
        if (Tolm::acceptDataPath(path)) return true;
        report("refused path \"" + path + "\"");
        return false;
    }

    void report(const std::string& what) {
        problems_.push_back("Linia " + std::to_string(number_) + ": " + what + ": " + line_);
    }

private:
    const std::string& line_;
    int number_;
    std::vector<std::string>& problems_;
    std::vector<std::string> args_;
    bool badNumber_ = false;
};

// The fallback stands in for an absent token only; a token that is there but not finite still
// marks the line.
float argOr(LineReader& r, std::size_t i, float fallback) { return r.count() > i ? r.real(i) : fallback; }

// The product is taken in double, so a large float does not overflow before truncateToInt sees it;
// 1.5 seconds arrive there as 1500.
int32_t msFromSeconds(LineReader& r, std::size_t i) { return truncateToInt(static_cast<double>(r.real(i)) * 1000.0); }

// The word NULL in a script stands for no cover camera; the event then holds an empty name.
std::string nullIsEmpty(const std::string& name) {
    return name == "NULL" ? std::string() : name;
}

// Factors come in pairs that fill slots 4 and 5 first, then 0 and 1, then 2 and 3; half a pair is
// ignored. With first = 2 and 6 tokens, tokens 2 and 3 go to slots 4 and 5, tokens 4 and 5 to
// slots 0 and 1, and the others keep the caller's values. Slot 6 is read only when exactly seven
// factors are given.
void readParticleFactors(LineReader& r, std::size_t first, ParticlePayload& p) {
    const std::size_t n = r.count();
    if (n >= first + 2) {
        p.factor[4] = r.real(first);
        p.factor[5] = r.real(first + 1);
    }
    if (n >= first + 4) {
        p.factor[0] = r.real(first + 2);
        p.factor[1] = r.real(first + 3);
    }
    if (n >= first + 6) {
        p.factor[2] = r.real(first + 4);
        p.factor[3] = r.real(first + 5);
    }
    if (n == first + 7) p.factor[6] = r.real(first + 6);
}

// A stage's end time read from its line may equal the line's time but not come before it.
void readEndTime(LineReader& r, const std::string& token, LevelScriptEvent& e, std::vector<std::string>& problems,
                 int number) {
    // Needs e.time to be set already. An end before the start is reported, but the event keeps it
    // and is still made.
    e.stage.endTime = scriptTime(token);
    if (e.stage.endTime < e.time)
        problems.push_back("Linia " + std::to_string(number) + ": czas konca stagu nie moze byc przed jego poczatkiem: " +
                           r.line());
}

// What lasts over the lines of one parse. stageCounter numbers the stages from 0 in line order,
// before the sort by time, so a stage's key is unique within the script but need not follow its
// time.
struct ParseState {
    ScriptHooks& hooks;
    ScriptNames& names;
    std::vector<std::string>& problems;
    int stageCounter = 0;
};

// Only Event lets parseScriptLines add the line's event; with NoEvent the line has been reported
// or, like SET_LIFE, has nothing to add.
enum class Outcome { Event, NoEvent, Stop };

// Fills the event from the line for the keyword found in it.
Outcome fillEvent(const ScriptKeywordEntry& entry, LineReader& r, LevelScriptEvent& e, ParseState& s, int number) {
    const std::size_t n = r.count();
    auto flag = [&](int32_t type, bool value) {
        e.type = type;
        e.flag.flag = value ? 1 : 0;
        return Outcome::Event;
    };
    auto single = [&](int32_t type) {
        if (!r.needs(1, entry.text)) return Outcome::NoEvent;
        e.type = type;
        e.value.value = r.real(0);
        return Outcome::Event;
    };
    auto named = [&](int32_t type) {
        if (!r.needs(1, entry.text)) return Outcome::NoEvent;
        e.type = type;
        r.copy(e.name.name, r.arg(0));
        return Outcome::Event;
    };
    auto endLevel = [&](bool victory, float delay) {
        e.type = kEventEndLevel;
        e.end.victory = victory ? 1 : 0;
        e.end.delay = delay;
        return Outcome::Event;
    };
    auto timed = [&](bool victory) {
        if (!r.needs(1, entry.text)) return Outcome::NoEvent;
        return endLevel(victory, scriptTime(r.arg(0)));
    };
    auto fade = [&](bool out) {
        if (!r.needs(1, entry.text)) return Outcome::NoEvent;
        e.type = kEventFade;
        e.fade.fadeOut = out ? 1 : 0;
        e.fade.duration = scriptTime(r.arg(0));
        return Outcome::Event;
    };
    // Shared by STAGE and MULTI_STAGE, whose lines both start with the stage time in seconds and
    // the speed; 2.5 is stored as 2500. The caller must have checked that token 0 exists and must
    // copy its own camera override after this call, which resets that field to the word NULL.
    auto stageHead = [&](StagePayload& p) {
        e.type = kEventStage;
        p.key = s.stageCounter++;
        p.stageTimeMs = static_cast<float>(static_cast<double>(r.real(0)) * 1000.0);
        p.speed = argOr(r, 1, 1.0f);
        r.copy(p.cameraOverride, "NULL");
    };
    // Callers pass the event's field, not the token, so the name checked and preloaded is the one
    // the event carries, even if it was cut. Without preload the path is still checked.
    auto sound = [&](const std::string& name, bool preload) {
        if (!r.acceptPath(name)) return false;
        if (preload) s.names.sounds.insert(name);
        return true;
    };
    auto warning = [&](bool on) {
        if (!r.needs(on ? 2 : 1, entry.text)) return Outcome::NoEvent;
        e.type = kEventManualWarning;
        r.copy(e.warning.name, r.arg(0));
        e.warning.on = on ? 1 : 0;
        if (on) e.warning.value = r.real(1);
        return Outcome::Event;
    };

    switch (entry.keyword) {
    case K::FilmText: {
        if (!r.needs(3, entry.text)) return Outcome::NoEvent;
        const std::string& line = r.line();
        const std::size_t first = line.find('"');
        const std::size_t last = line.rfind('"');
        e.type = kEventFilmText;
        // With one quote the text between the first and the last quote is empty; taken to the
        // line's end instead, the numbers and the bracket would show as the text.
        if (first != std::string::npos && first == last) r.report("text without its closing quote");
        // Quotes at positions 10 and 13 give substr(11, 2), the two characters between them; with
        // no quote at all the whole line becomes the text.
        r.copy(e.filmText.text, first == std::string::npos ? line
                                : first == last            ? std::string()
                                                           : line.substr(first + 1, last - first - 1));
        e.filmText.charIntervalMs = scriptLong(r.arg(1));
        e.filmText.fadeDelayMs = scriptLong(r.arg(2));
        return Outcome::Event;
    }
    case K::SetAiDist: return single(kEventAiDistance);
    case K::SlowMotionOn: return flag(kEventSlowMotion, true);
    case K::SlowMotionOff: return flag(kEventSlowMotion, false);
    case K::StopEndLevelTimeout: return endLevel(true, -1.0f);
    case K::EndLevel: return endLevel(true, 0.0f);
    case K::SetFog:
        if (!r.needs(5, entry.text)) return Outcome::NoEvent;
        e.type = kEventFog;
        // The first two tokens change places: 10 and 200 are stored as value[0] = 200 and value[1]
        // = 10. The other three keep their order.
        e.fog.value[0] = r.real(1);
        e.fog.value[1] = r.real(0);
        for (std::size_t i = 2; i < 5; ++i) e.fog.value[i] = r.real(i);
        return Outcome::Event;
    case K::Burst:
    case K::Wulkan: {
        const bool burst = entry.keyword == K::Burst;
        if (!r.needs(burst ? 2 : 3, entry.text)) return Outcome::NoEvent;
        ParticlePayload& p = e.particles;
        e.type = kEventParticles;
        // readParticleFactors leaves factors without a token alone, so the 1.0 has to be in place
        // before it runs.
        for (float& f : p.factor) f = 1.0f;
        r.copy(p.system, r.arg(0));
        r.copy(p.node, r.arg(1));
        // A BURST line has no duration token; -2 takes its place, and the factors start one token
        // earlier than for WULKAN.
        p.durationMs = burst ? -2 : msFromSeconds(r, 2);
        p.zone = !burst && r.has("WULKAN_ZONE") ? 1 : 0;
        readParticleFactors(r, burst ? 2 : 3, p);
        s.names.particles.insert(p.system);
        return Outcome::Event;
    }
    case K::ChangeMusic:
    case K::MusicVolume: {
        const bool change = entry.keyword == K::ChangeMusic;
        if (!r.needs(change ? 3 : 2, entry.text)) return Outcome::NoEvent;
        // CHANGE_MUSIC has the track in front, so volume, fade and channel are tokens 1, 2 and 3,
        // against 0, 1 and 2 in MUSIC_VOLUME.
        const std::size_t base = change ? 1 : 0;
        MusicPayload& p = e.music;
        e.type = kEventMusic;
        if (change) r.copy(p.track, r.arg(0));
        p.volume = r.real(base);
        p.fadeMs = msFromSeconds(r, base + 1);
        const int32_t channel = n > base + 2 ? scriptLong(r.arg(base + 2)) : 0;
        // Only a positive channel counts as ambient: 2 gives ambient 1 and channel 2, while 0, -1
        // or no token gives 0 for both.
        p.ambient = channel > 0 ? 1 : 0;
        p.channel = channel > 0 ? channel : 0;
        if (change) {
            p.loop = n > 4 && r.arg(4) == "1" ? 1 : 0;
            // The check comes before the request, so a refused track never reaches the hooks.
            if (!r.acceptPath(std::string("ost/") + p.track)) return Outcome::NoEvent;
            s.hooks.requestTrack(p.track, p.ambient != 0);
        }
        return Outcome::Event;
    }
    case K::PlaySound: {
        if (!r.needs(1, entry.text)) return Outcome::NoEvent;
        SoundPayload& p = e.sound;
        e.type = kEventSound;
        r.copy(p.sound, r.arg(0));
        p.volume = argOr(r, 1, 1.0f);
        p.priority = argOr(r, 2, 1.0f);
        // A nonzero fourth token keeps the sound out of the preload set; the event is made all the
        // same.
        p.noPreload = n >= 4 && scriptLong(r.arg(3)) != 0 ? 1 : 0;
        p.loopMs = -1;
        return sound(p.sound, p.noPreload == 0) ? Outcome::Event : Outcome::NoEvent;
    }
    case K::DebugVoices: e.type = kEventDebugVoices; return Outcome::Event;
    case K::Play3DSound:
    case K::Loop3DSound: {
        const bool loop = entry.keyword == K::Loop3DSound;
        if (!r.needs(loop ? 3 : 2, entry.text)) return Outcome::NoEvent;
        Sound3DPayload& p = e.sound3D;
        e.type = kEventSound3D;
        r.copy(p.sound, r.arg(0));
        r.copy(p.node, r.arg(1));
        // LOOP_3D_SOUND has its loop time at token 2, which moves the optional volume, priority
        // and distance one token further on.
        const std::size_t base = loop ? 3 : 2;
        p.volume = argOr(r, base, 1.0f);
        p.priority = argOr(r, base + 1, 1.0f);
        p.minDistance = argOr(r, base + 2, loop ? 1.0f : 10.0f);
        p.loop = loop ? 1 : 0;
        if (loop) {
            p.loopMs = truncateToInt(r.real(2));
            // -1 is a special value and stays as it is; other values are seconds, so 3 becomes
            // 3000. The test has to come before the multiplication, which would make -1000 of it.
            if (p.loopMs != -1) p.loopMs = truncateToInt(p.loopMs * 1000.0);
        }
        return sound(p.sound, true) ? Outcome::Event : Outcome::NoEvent;
    }
    case K::GoToFrame:
        if (!r.needs(1, entry.text)) return Outcome::NoEvent;
        e.type = kEventGoToFrame;
        e.jump.time = scriptTime(r.arg(0));
        return Outcome::Event;
    case K::LoopSound: {
        if (!r.needs(2, entry.text)) return Outcome::NoEvent;
        SoundPayload& p = e.sound;
        e.type = kEventSound;
        r.copy(p.sound, r.arg(0));
        p.loopMs = msFromSeconds(r, 1);
        p.volume = argOr(r, 2, 1.0f);
        p.priority = argOr(r, 3, 1.0f);
        p.loop = 1;
        return sound(p.sound, true) ? Outcome::Event : Outcome::NoEvent;
    }
    // The stored flag means that the bonus is off, so OFF gives 1 and ON gives 0. The harm and
    // shooting keywords are inverted in the same way.
    case K::SniperBonusOff: return flag(kEventSniperBonus, true);
    case K::SniperBonusOn: return flag(kEventSniperBonus, false);
    case K::MultiStage: {
        if (!r.needs(5, entry.text)) return Outcome::NoEvent;
        StagePayload& p = e.stage;
        stageHead(p);
        for (std::size_t side = 0; side < 3; ++side) r.copy(p.coverCamera[side], nullIsEmpty(r.arg(2 + side)));
        p.endTime = -1.0f;
        p.weaponsUpInCover = 1;
        if (n > 5) r.copy(p.cameraOverride, r.arg(5));
        p.hold = n > 6 ? scriptLong(r.arg(6)) : 0;
        p.multi = 1;
        return Outcome::Event;
    }
    case K::TimeStage: {
        if (!r.needs(3, entry.text)) return Outcome::NoEvent;
        StagePayload& p = e.stage;
        // The countdown and death camera tokens come first here, which puts the stage time at
        // token 2, so stageHead does not fit.
        e.type = kEventStage;
        p.key = s.stageCounter++;
        p.countdown = 1;
        p.countdownTime = scriptTime(r.arg(0));
        p.countdownDeathCamera = r.arg(1) == "1" ? 1 : 0;
        p.stageTimeMs = static_cast<float>(static_cast<double>(r.real(2)) * 1000.0);
        p.speed = argOr(r, 3, 1.0f);
        // An optional token counts only when another token follows it.
        for (std::size_t side = 0; side < 3; ++side)
            if (n >= 6 + side) r.copy(p.coverCamera[side], nullIsEmpty(r.arg(4 + side)));
        // Token 7 is read from 9 tokens on, token 8 from 10. SHOOTING_ON inside the line does not
        // make it a shooting event, because the stage keywords stand earlier in the table.
        p.weaponsUpInCover = n >= 9 && r.arg(7) == "SHOOTING_ON" ? 1 : 0;
        r.copy(p.cameraOverride, n >= 10 ? r.arg(8) : std::string("NULL"));
        p.hold = n >= 11 ? scriptLong(r.arg(9)) : 0;
        p.endTime = -1.0f;
        if (n >= 12) readEndTime(r, r.arg(10), e, s.problems, number);
        return Outcome::Event;
    }
    case K::Stage: {
        if (!r.needs(1, entry.text)) return Outcome::NoEvent;
        StagePayload& p = e.stage;
        stageHead(p);
        // Stays -1 when the line has no end time; readEndTime replaces it otherwise.
        p.endTime = -1.0f;
        // The forms differ in what follows stage time and speed: STAGE_CROSS_COVER has three
        // cameras, the shooting word, camera override, hold and end time in tokens 2 to 8,
        // STAGE_COVER one camera and the end time, and a plain STAGE only the end time.
        if (r.has("STAGE_CROSS_COVER")) {
            for (std::size_t side = 0; side < 3; ++side)
                if (n > 2 + side) r.copy(p.coverCamera[side], nullIsEmpty(r.arg(2 + side)));
            p.weaponsUpInCover = n > 5 && r.arg(5) == "SHOOTING_ON" ? 1 : 0;
            if (n > 6) r.copy(p.cameraOverride, r.arg(6));
            p.hold = n > 7 ? scriptLong(r.arg(7)) : 0;
            if (n > 8) readEndTime(r, r.arg(8), e, s.problems, number);
        } else if (r.has("STAGE_COVER")) {
            if (n > 2) r.copy(p.coverCamera[0], r.arg(2));
            if (n > 3) readEndTime(r, r.arg(3), e, s.problems, number);
        } else if (n > 2) {
            readEndTime(r, r.arg(2), e, s.problems, number);
        }
        return Outcome::Event;
    }
    case K::HarmOn: return flag(kEventHarm, false);
    case K::HarmOff: return flag(kEventHarm, true);
    case K::ChangeCamera: return named(kEventCamera);
    case K::SplashDmg:
        if (!r.needs(2, entry.text)) return Outcome::NoEvent;
        e.type = kEventSplashDamage;
        r.copy(e.splash.node, r.arg(0));
        e.splash.radius = r.real(1);
        e.splash.damage = argOr(r, 2, 10.0f);
        return Outcome::Event;
    case K::SpawnOne: {
        if (!r.needs(2, entry.text)) return Outcome::NoEvent;
        SpawnPayload& p = e.spawn;
        e.type = kEventSpawn;
        r.copy(p.name, r.arg(0));
        p.resetMs = msFromSeconds(r, 1);
        p.hitPointFactor = 1.0f;
        p.burstDelayMs = -1;
        p.burstPeriodMs = -1;
        // The count decides what the extra tokens mean. With three, the third is a hit-point
        // percentage, 50 giving 0.5. With four, they are burst delay and period in seconds. With
        // five, the percentage follows those two. With six or more the defaults above stay.
        if (n == 3) p.hitPointFactor = r.real(2) / 100.0f;
        if (n == 4 || n == 5) {
            p.burstDelayMs = msFromSeconds(r, 2);
            p.burstPeriodMs = msFromSeconds(r, 3);
        }
        if (n == 5) p.hitPointFactor = r.real(4) / 100.0f;
        return Outcome::Event;
    }
    case K::Layers:
        if (!r.needs(1, entry.text)) return Outcome::NoEvent;
        e.type = kEventLayers;
        r.copy(e.layers.name, r.arg(0));
        e.layers.off = r.has("LAYERS_ON") ? 0 : 1;
        return Outcome::Event;
    case K::SetBlurParams: return single(kEventBlurParams);
    case K::SetGlowParams:
        if (!r.needs(4, entry.text)) return Outcome::NoEvent;
        e.type = kEventGlowParams;
        for (std::size_t i = 0; i < 4; ++i) e.glow.value[i] = r.real(i);
        // The fade token counts only when it is the fifth and last; otherwise the fade is 0.
        e.glow.fadeMs = n == 5 ? msFromSeconds(r, 4) : 0;
        return Outcome::Event;
    case K::SetContrastParams:
        if (!r.needs(2, entry.text)) return Outcome::NoEvent;
        e.type = kEventContrastParams;
        for (std::size_t i = 0; i < 2; ++i) e.contrast.value[i] = r.real(i);
        e.contrast.fadeMs = n == 3 ? msFromSeconds(r, 2) : 0;
        return Outcome::Event;
    case K::GlowSelfOn: return flag(kEventGlowSelf, true);
    case K::GlowSelfOff: return flag(kEventGlowSelf, false);
    case K::ChangeWeapon: {
        std::vector<std::string> words;
        // The words come from splitScriptWords instead of the reader's tokens, so needs() does not
        // apply and its message is built by hand.
        splitScriptWords(r.line(), words);
        if (words.empty()) {
            r.report(std::string(entry.text) + " needs 1 arguments");
            return Outcome::NoEvent;
        }
        e.type = kEventWeapon;
        r.copy(e.name.name, words[0]);
        return Outcome::Event;
    }
    case K::UnhideHud: return flag(kEventHud, true);
    case K::HideHud: return flag(kEventHud, false);
    case K::ClearLastStage: e.type = kEventClearLastStage; return Outcome::Event;
    case K::CheckPoint: e.type = kEventCheckPoint; return Outcome::Event;
    // SET_LIFE makes no event. Being a known keyword, it is not reported as an unknown command;
    // only a missing argument is.
    case K::SetLife: return r.needs(1, entry.text), Outcome::NoEvent;
    case K::GestureDamage:
    case K::GestureKill:
    case K::Gesture: {
        const bool kill = entry.keyword == K::GestureKill;
        const bool damage = entry.keyword == K::GestureDamage;
        if (!r.needs(kill ? 4 : damage ? 2 : 0, entry.text)) return Outcome::NoEvent;
        GesturePayload& p = e.gesture;
        e.type = kEventGesture;
        p.direction = entry.direction;
        p.kind = kill ? 2 : damage ? 1 : 0;
        // The limit is a span, not a moment: on a line at time 10 whose first token reads as 12.5
        // it is 2.5. The fallback stays an absolute time, with -1 when the token is absent.
        p.timeLimit = n > 0 ? scriptTime(r.arg(0)) - e.time : 0.0f;
        p.fallback = n > 1 ? scriptTime(r.arg(1)) : -1.0f;
        // The third token sets the damage only when there are exactly three; otherwise a damage
        // gesture has 1, and the other kinds have 0.
        p.damage = damage ? (n == 3 ? scriptLong(r.arg(2)) : 1) : 0;
        if (kill) {
            r.copy(p.killCameraNode, r.arg(2));
            p.killCameraEnd = scriptTime(r.arg(3));
            p.killCameraDuration = p.timeLimit;
        }
        return Outcome::Event;
    }
    case K::Instruction:
        if (!r.needs(6, entry.text)) return Outcome::NoEvent;
        // All six names are checked before the first is loaded, so a refused line loads nothing.
        for (std::size_t i = 0; i < 6; ++i)
            if (!r.acceptPath("data/assets/onCamera/" + r.arg(i))) return Outcome::NoEvent;
        e.type = kEventInstruction;
        e.instruction.start = r.has("GEST_INTSR_START") ? 1 : 0;
        for (std::size_t i = 0; i < 6; ++i) e.instruction.asset[i] = s.hooks.loadOnCameraAsset(r.arg(i));
        return Outcome::Event;
    case K::OnCamera:
        if (!r.needs(1, entry.text) || !r.acceptPath("data/assets/onCamera/" + r.arg(0))) return Outcome::NoEvent;
        e.type = kEventOnCamera;
        e.onCamera.start = r.has("ON_CAM_START") ? 1 : 0;
        e.onCamera.asset = s.hooks.loadOnCameraAsset(r.arg(0));
        return Outcome::Event;
    case K::WeaponDown: return flag(kEventWeaponDown, true);
    case K::WeaponUp: return flag(kEventWeaponDown, false);
    case K::WeaponCover: return flag(kEventWeaponCover, true);
    case K::WeaponUncover: return flag(kEventWeaponCover, false);
    case K::ParticleIntensity: return single(kEventParticleIntensity);
    case K::SetScenParams:
        if (!r.needs(3, entry.text)) return Outcome::NoEvent;
        for (std::size_t i = 0; i < 3; ++i)
            if (!r.acceptPath(r.arg(i))) return Outcome::NoEvent;
        e.type = kEventSceneParams;
        r.copy(e.sceneParams.quality0, r.arg(0));
        r.copy(e.sceneParams.quality1, r.arg(1));
        r.copy(e.sceneParams.quality2, r.arg(2));
        return Outcome::Event;
    case K::HideAvatar: return flag(kEventHideAvatar, !r.has("UNHIDE_AVATAR"));
    case K::LightOn: return flag(kEventLight, true);
    case K::LightOff: return flag(kEventLight, false);
    case K::ShootingOn: return flag(kEventShooting, false);
    case K::ShootingOff: return flag(kEventShooting, true);
    case K::GodModeOn: return flag(kEventGodMode, true);
    case K::GodModeOff: return flag(kEventGodMode, false);
    case K::TimeToDefeat: return timed(false);
    case K::TimeToVictory: return timed(true);
    case K::CutsceneBeg:
        if (!r.needs(1, entry.text)) return Outcome::NoEvent;
        e.type = kEventCutscene;
        e.jump.time = scriptTime(r.arg(0));
        return Outcome::Event;
    case K::LodMaxDistMul: return single(kEventLodDistance);
    case K::LodFarPlane: return single(kEventLodFarPlane);
    case K::DestrFarPlane: return single(kEventDestructibleFarPlane);
    case K::DestrMaxDistMul: return single(kEventDestructibleDistance);
    case K::LightFarPlane: return single(kEventLightFarPlane);
    case K::FadeOut: return fade(true);
    case K::FadeIn: return fade(false);
    case K::Demolition:
        if (!r.needs(2, entry.text)) return Outcome::NoEvent;
        e.type = kEventDemolition;
        e.demolition.countdown = scriptTime(r.arg(0));
        e.demolition.targetDamage = r.real(1);
        // The sign of the penalty is ignored, so -25 and 25 both give 25. The value is widened to
        // 64 bits first because the lowest 32-bit number has no positive counterpart in 32 bits.
        e.demolition.penaltyDamage =
            n > 2 ? static_cast<float>(std::abs(static_cast<int64_t>(scriptLong(r.arg(2))))) : 0.0f;
        return Outcome::Event;
    case K::TimelineMode:
        // The count must be exact, while needs() would let extra tokens through.
        if (n != 2) {
            r.report(std::string(entry.text) + " needs 2 arguments");
            return Outcome::NoEvent;
        }
        e.type = kEventTimeline;
        e.timeline.block = scriptLong(r.arg(0));
        e.timeline.jumpTime = scriptTime(r.arg(1));
        return Outcome::Event;
    case K::Alert: return named(kEventAlert);
    case K::KillHero: return named(kEventKillHero);
    case K::ChoosePath: e.type = kEventChoosePath; return Outcome::Event;
    case K::PostProcess:
        if (!r.needs(1, entry.text) || !r.acceptPath("data/winiety/" + r.arg(0))) return Outcome::NoEvent;
        e.type = kEventPostProcess;
        r.copy(e.name.name, r.arg(0));
        // Requested by the copied name, so the hook and the event agree even when it was cut.
        s.hooks.requestVignette(e.name.name);
        return Outcome::Event;
    case K::ManualWarningOn: return warning(true);
    case K::ManualWarningOff: return warning(false);
    case K::WeaponBobOn: return flag(kEventWeaponBob, true);
    case K::WeaponBobOff: return flag(kEventWeaponBob, false);
    case K::FootstepsSnd:
        if (n == 0) {
            s.problems.push_back("Nie podano nazwy podloza w linii : " + r.line());
            return Outcome::NoEvent;
        }
        e.type = kEventFootsteps;
        r.copy(e.ground.name, r.arg(0));
        e.ground.volume = n > 1 ? r.real(1) : s.hooks.defaultFootstepVolume();
        return Outcome::Event;
    case K::HarmSnd:
        e.type = kEventHarmSound;
        // Set before the token check, so that a line without a harm type, which is reported but
        // still makes an event, has a volume.
        e.ground.volume = 1.0f;
        if (n == 0) {
            s.problems.push_back("Nie podano typu obrazen w linii : " + r.line());
            return Outcome::Event;
        }
        r.copy(e.ground.name, r.arg(0));
        e.ground.volume = argOr(r, 1, 1.0f);
        return Outcome::Event;
    }
    // The switch has no default case, so compiler warnings can point out a keyword added without
    // its own case; such a keyword would end here without an event.
    return Outcome::NoEvent;
}

// A line with a number that is not finite makes no event, but for a stage or a spawn: without
// them the level's enemies would never come, and their pace, times and hit-point factor are
// made safe where they are used.
bool dropsForBadNumber(const LineReader& r, const LevelScriptEvent& e) {
    // Runs after fillEvent, since only then are the mark and the type known. Names gathered and
    // hook calls made for a dropped line are not taken back.
    return r.badNumber() && e.type != kEventStage && e.type != kEventSpawn;
}

}  // namespace

// Events are added to those already in the vector, and the sort at the end covers them all. The
// returned problems are in line order; problemLines, if given, gets the line number of each at the
// same index, counted from 1.
std::vector<std::string> parseScriptLines(const std::vector<std::string>& lines, ScriptHooks& hooks,
                                          ScriptNames& names, std::vector<LevelScriptEvent>& events,
                                          std::vector<int>* problemLines) {
    std::vector<std::string> problems;
    ParseState state{hooks, names, problems};
    ScriptClock clock;
    int32_t block = 0;
    // A line adds at most one event, so no push below reallocates the vector.
    events.reserve(events.size() + lines.size());
    // Every problem of a line is found while that line is read: those found since the last note
    // are the line before's.
    if (problemLines != nullptr) problemLines->clear();
    const auto noteLines = [&](int number) {
        if (problemLines != nullptr) problemLines->resize(problems.size(), number);
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        // Stands before every continue, so that a line left early is still accounted for by the
        // next one.
        noteLines(number - 1);
        if (lines[i].empty()) continue;
        // Without a // find gives npos and substr keeps the whole line. The cut ignores quotes, so
        // // ends a film text too.
        const std::string line = lines[i].substr(0, lines[i].find("//"));
        // A brace anywhere makes this a block line, and a keyword on it is not looked at. A line
        // with both braces is treated as an opening one.
        if (line.find('{') != std::string::npos) {
            const std::size_t alt = line.find("ALT");
            if (alt == std::string::npos) {
                problems.push_back("Linia " + std::to_string(number) + ": nieprawidlowa deklaracja bloku: " + line);
            } else if (alt + 3 < line.size() && line[alt + 3] >= '0' && line[alt + 3] <= '9') {
                // "ALT12 {" passes "12 {" on, and the events that follow carry the resulting
                // number until another brace line changes it.
                block = scriptLong(line.substr(alt + 3));
            }
            continue;
        }
        if (line.find('}') != std::string::npos) {
            // Blocks do not nest: a closing brace leads back to 0, whatever number was set before.
            block = 0;
            continue;
        }
        if (line.empty()) continue;
        // Read before the keyword search, so the clock also follows lines whose command is
        // unknown.
        clock.read(line);
        const ScriptKeywordEntry* entry = findScriptKeyword(line);
        if (entry == nullptr) {
            if (!Tolm::removeSpacesNarrow(line).empty()) problems.push_back("Nierozpoznana komenda w linii : " + line);
            continue;
        }
        LevelScriptEvent event;
        // Time and block are set before fillEvent, which measures gesture limits and checks stage
        // ends against the time.
        event.time = clock.value();
        event.block = block;
        LineReader reader(line, number, problems);
        // FOOTSTEPS_SND without a ground name used to end the reading here, losing the rest
        // of the script; the line is reported and the reading goes on.
        if (fillEvent(*entry, reader, event, state, number) == Outcome::Event && !dropsForBadNumber(reader, event))
            events.push_back(event);
    }
    // The loop notes a line's problems only when the next line begins, so the last one needs this
    // call.
    noteLines(static_cast<int>(lines.size()));
    const auto earlier = [](const LevelScriptEvent& a, const LevelScriptEvent& b) { return a.time < b.time; };
    // The stable sort keeps events with equal times in script order. A list already in order, as
    // when times only rise, is left alone.
    if (!std::is_sorted(events.begin(), events.end(), earlier)) std::stable_sort(events.begin(), events.end(), earlier);
    return problems;
}

void printScriptProblems(const std::string& path, const std::vector<std::string>& problems) {
    if (problems.empty()) return;
    std::printf("Blad w skrypcie %s:\n", path.c_str());
    for (const std::string& problem : problems) std::printf("%s\n", problem.c_str());
}

bool parseScriptEntry(const Blob& archive, const std::string& path, ScriptHooks& hooks, ScriptNames& names,
                      std::vector<LevelScriptEvent>& events, std::size_t* problemCount) {
    // The first five characters are dropped without a look at them: "data/a/b.txt" becomes
    // "a/b.txt". A path of five characters or fewer gives an empty entry name.
    const std::string entry = path.size() > 5 ? path.substr(5) : std::string();
    // Held only to learn whether the entry exists; the lines are read by name from the archive
    // below.
    const std::unique_ptr<Tolm::MemFile> file(archive.open(entry));
    if (!file) {
        Tolm::logError(Tolm::engineLog, "Level script %s is missing\n", path.c_str());
        // Nothing has been parsed at this point: events, names and problemCount are as the caller
        // left them.
        return false;
    }
    std::vector<std::string> lines;
    Tolm::readBlobLinesTraced(lines, entry, archive);
    const std::vector<std::string> problems = parseScriptLines(lines, hooks, names, events);
    printScriptProblems(path, problems);
    if (problemCount != nullptr) *problemCount = problems.size();
    // True means the script was found and read, even if some lines were reported; problemCount
    // tells how many problems there were.
    return true;
}

// One list for the whole program, created on the first call and shared by its callers through the
// reference. The parse functions do not reach for it themselves; they write to the vector they are
// given.
std::vector<LevelScriptEvent>& scriptEvents() {
    static std::vector<LevelScriptEvent> events;
    return events;
}

}  // namespace Level
