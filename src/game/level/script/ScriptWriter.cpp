/*
 * Turns script events back into script text. For each event, writeScriptLine puts the formatted
 * time in front of what body makes of the type and its payload, and writeScript adds the brackets
 * of the ALT blocks around those lines. Numbers go through decimal, which tries candidate texts
 * against a check that repeats the conversion done on reading, using the same functions from
 * ScriptText. Arguments are positional, so their order and the cases in which one is left out are
 * part of the format.
 */
#include "game/level/script/ScriptWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "game/level/script/ScriptText.h"

namespace Level {
namespace {

// The pattern must be of the "%.*g" kind: the star takes the precision first, then the value
// follows. 64 characters hold any double at the 17 digits used here.
std::string format(const char* pattern, double value, int precision) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, precision, value);
    return text;
}

// The shortest decimal text that reads back to the wanted value, trying the value itself and
// then its neighbours a few steps away, for readers that scale or truncate what they read.
std::string decimal(double value, const std::function<bool(const std::string&)>& readsBack) {
    // Step 0 tries the value itself; odd steps then go up and even ones down, each by as many
    // representable doubles as the step's number: one up, two down, three up.
    for (int step = 0; step < 8; ++step) {
        double candidate = value;
        for (int i = 0; i < step; ++i) candidate = std::nextafter(candidate, step % 2 ? HUGE_VAL : -HUGE_VAL);
        // The fewest digits win, not the fewest characters: 50 is accepted at precision 1 as
        // "5e+01", an exponent form that scriptFloat reads. 17 digits are enough to tell any
        // double from its neighbours.
        for (int precision = 1; precision <= 17; ++precision) {
            const std::string text = format("%.*g", candidate, precision);
            if (readsBack(text)) return text;
        }
    }
    return format("%.*g", value, 17);
}

// The float widened to double has a long tail, but the comparison is made in float, so 0.1f is
// written as "0.1".
std::string number(float value) {
    return decimal(value, [value](const std::string& t) { return scriptFloat(t) == value; });
}

// Milliseconds as seconds, accepted only when truncation gives the same integer again: 1500
// becomes "1.5". A -1 that stands for "not set" becomes "-0.001".
std::string seconds(int32_t ms) {
    return decimal(ms / 1000.0, [ms](const std::string& t) {
        return truncateToInt(static_cast<double>(scriptFloat(t)) * 1000.0) == ms;
    });
}

// Unlike seconds(), this compares without truncating, because stage times are held as float
// milliseconds and may have a fraction. 2500 becomes "2.5".
std::string stageSeconds(float ms) {
    return decimal(ms / 1000.0, [ms](const std::string& t) {
        return static_cast<float>(static_cast<double>(scriptFloat(t)) * 1000.0) == ms;
    });
}

// A factor as a percentage: 0.5 becomes 50, and the check divides by 100 in float to get the
// factor back.
std::string percent(float factor) {
    return decimal(factor * 100.0, [factor](const std::string& t) { return scriptFloat(t) / 100.0f == factor; });
}

// splitScriptWords drops empty arguments, which would move the later ones up a position; the word
// NULL keeps the slot filled.
std::string orNull(const char* name) {
    return name[0] == '\0' ? std::string("NULL") : std::string(name);
}

// Arguments are joined as they are. A comma inside one would split it on reading, and a ")" would
// end the whole list there.
std::string call(const char* keyword, const std::vector<std::string>& args) {
    std::string out = keyword;
    out += '(';
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) out += ", ";
        out += args[i];
    }
    return out + ')';
}

// The index is the direction number stored in the event, so the order of the names must not
// change. A number outside 0 to 4 is written as LEFT.
const char* gestureName(int direction) {
    static const char* const names[] = {"LEFT", "RIGHT", "BACK", "FORWARD", "JUMP"};
    return direction >= 0 && direction < 5 ? names[direction] : "LEFT";
}

// The text after the time. Where one event type has several keywords, the payload's values choose
// between them. Keywords are script text and must be kept letter for letter, unusual spellings
// such as TIME_TO_VICOTRY included.
std::string body(const LevelScriptEvent& e, const AssetNameOf& assetName) {
    // Used only by the cases that are plain on/off switches; the others look at their own payload.
    const bool flag = e.flag.flag != 0;
    switch (static_cast<ScriptEventType>(e.type)) {
    case kEventMusic: {
        const MusicPayload& p = e.music;
        // An event without a track changes only the volume, so there is no loop argument to write.
        if (p.track[0] == '\0')
            return call("MUSIC_VOLUME", {number(p.volume), seconds(p.fadeMs), std::to_string(p.channel)});
        return call("CHANGE_MUSIC",
                    {p.track, number(p.volume), seconds(p.fadeMs), std::to_string(p.channel), p.loop ? "1" : "0"});
    }
    case kEventWeaponCover: return flag ? "WEAPON_COVER" : "WEAPON_UNCOVER";
    case kEventWeaponDown: return flag ? "WEAPON_DOWN" : "WEAPON_UP";
    case kEventFilmText:
        // Both times stay whole milliseconds here, while the music fades above are written in
        // seconds.
        return call("FILM_TEXT", {std::string(1, '"').append(e.filmText.text).append(1, '"'),
                                  std::to_string(e.filmText.charIntervalMs), std::to_string(e.filmText.fadeDelayMs)});
    case kEventSound3D: {
        const Sound3DPayload& p = e.sound3D;
        // The loop length is written in whole seconds, 3000 as 3. The -1 is passed through
        // separately because integer division would turn it into 0.
        if (p.loop)
            return call("LOOP_3D_SOUND", {p.sound, p.node, std::to_string(p.loopMs == -1 ? -1 : p.loopMs / 1000),
                                          number(p.volume), number(p.priority), number(p.minDistance)});
        return call("PLAY_3D_SOUND", {p.sound, p.node, number(p.volume), number(p.priority), number(p.minDistance)});
    }
    case kEventGoToFrame: return call("GO_TO_FRAME", {formatScriptTime(e.jump.time)});
    case kEventSound: {
        const SoundPayload& p = e.sound;
        // The looped form carries a length and the single one the preload switch; neither line has
        // room for the other's value.
        if (p.loop) return call("LOOP_SOUND", {p.sound, seconds(p.loopMs), number(p.volume), number(p.priority)});
        return call("PLAY_SOUND", {p.sound, number(p.volume), number(p.priority), p.noPreload ? "1" : "0"});
    }
    case kEventHideAvatar: return flag ? "HIDE_AVATAR" : "UNHIDE_AVATAR";
    case kEventParticles: {
        const ParticlePayload& p = e.particles;
        std::vector<std::string> args{p.system, p.node};
        // A duration of -2 marks a BURST, which has no duration argument; for it the zone switch
        // is not looked at.
        if (p.durationMs != -2) args.push_back(seconds(p.durationMs));
        // The script lists the factors in another order than the payload stores them: the first
        // number written is factor[4], the last is factor[6].
        for (int f : {4, 5, 0, 1, 2, 3, 6}) args.push_back(number(p.factor[f]));
        return call(p.durationMs == -2 ? "BURST" : p.zone ? "WULKAN_ZONE" : "WULKAN", args);
    }
    // The forms are tested from the most special to the simplest: multi, then countdown, then the
    // shortest of three ordinary forms that can hold all the values set.
    case kEventStage: {
        const StagePayload& p = e.stage;
        // The end time is the last argument of every stage form and left out when there is none.
        std::vector<std::string> end;
        if (p.endTime != -1.0f) end.push_back(formatScriptTime(p.endTime));
        // Takes the list by value and returns it with the end time appended, or unchanged when end
        // is empty. It refers to end, which therefore has to be filled before the first use.
        auto with = [&end](std::vector<std::string> args) {
            args.insert(args.end(), end.begin(), end.end());
            return args;
        };
        // The "-" holds the place when the switch is off, so the camera override and hold keep
        // their positions.
        const std::string shooting = p.weaponsUpInCover ? "SHOOTING_ON" : "-";
        if (p.multi)
            return call("MULTI_STAGE", {stageSeconds(p.stageTimeMs), number(p.speed), orNull(p.coverCamera[0]),
                                        orNull(p.coverCamera[1]), orNull(p.coverCamera[2]), p.cameraOverride,
                                        std::to_string(p.hold)});
        if (p.countdown) {
            // A TIME_STAGE token is read only when another follows it, hence the closing "-".
            std::vector<std::string> args =
                with({formatScriptTime(p.countdownTime), p.countdownDeathCamera ? "1" : "0", stageSeconds(p.stageTimeMs),
                      number(p.speed), orNull(p.coverCamera[0]), orNull(p.coverCamera[1]), orNull(p.coverCamera[2]),
                      shooting, p.cameraOverride, std::to_string(p.hold)});
            args.emplace_back("-");
            return call("TIME_STAGE", args);
        }
        // True when nothing is set that STAGE and STAGE_COVER cannot express. The override must be
        // the text NULL, not an empty string. A hold of 2 alone already leads to
        // STAGE_CROSS_COVER, with its empty cameras written as NULL.
        const bool plain = p.coverCamera[1][0] == '\0' && p.coverCamera[2][0] == '\0' && !p.weaponsUpInCover &&
                           std::string(p.cameraOverride) == "NULL" && p.hold == 0;
        if (plain && p.coverCamera[0][0] == '\0')
            return call("STAGE", with({stageSeconds(p.stageTimeMs), number(p.speed)}));
        if (plain) return call("STAGE_COVER", with({stageSeconds(p.stageTimeMs), number(p.speed), p.coverCamera[0]}));
        return call("STAGE_CROSS_COVER", with({stageSeconds(p.stageTimeMs), number(p.speed), orNull(p.coverCamera[0]),
                                               orNull(p.coverCamera[1]), orNull(p.coverCamera[2]), shooting,
                                               p.cameraOverride, std::to_string(p.hold)}));
    }
    case kEventEndLevel:
        // With victory set, delays of exactly 0 and -1 have keywords of their own and must be
        // tested before the general form, which would write them as times.
        if (e.end.victory && e.end.delay == 0.0f) return "END_LEVEL";
        if (e.end.victory && e.end.delay == -1.0f) return "STOP_END_LEVEL_TIMEOUT";
        return call(e.end.victory ? "TIME_TO_VICOTRY" : "TIME_TO_DEAFET", {formatScriptTime(e.end.delay)});
    case kEventCamera: return call("CHANGE_CAMERA", {e.name.name});
    case kEventSpawn: {
        const SpawnPayload& p = e.spawn;
        std::vector<std::string> args{p.name, seconds(p.resetMs)};
        // The two burst times are written together as soon as one is set; the unset one then
        // appears as "-0.001".
        const bool burst = p.burstDelayMs != -1 || p.burstPeriodMs != -1;
        if (burst) {
            args.push_back(seconds(p.burstDelayMs));
            args.push_back(seconds(p.burstPeriodMs));
        }
        // After burst times the hit point factor is written even when it is 1. The line so has
        // two, three or five arguments, and the count tells whether the third is a percentage or a
        // burst delay.
        if (burst || p.hitPointFactor != 1.0f) args.push_back(percent(p.hitPointFactor));
        return call("SPAWN_ONE", args);
    }
    case kEventLayers: return call(e.layers.off ? "LAYERS_OFF" : "LAYERS_ON", {e.layers.name});
    case kEventSlowMotion: return flag ? "SLOW_MOTION_ON" : "SLOW_MOTION_OFF";
    case kEventBlurParams: return call("SET_BLOOR_PARAMS", {number(e.value.value)});
    case kEventGlowSelf: return flag ? "GLOW_SELF_ON" : "GLOW_SELF_OFF";
    case kEventGlowParams:
        return call("SET_GLOW_PARAMS", {number(e.glow.value[0]), number(e.glow.value[1]), number(e.glow.value[2]),
                                        number(e.glow.value[3]), seconds(e.glow.fadeMs)});
    case kEventContrastParams:
        return call("SET_CONTRAST_PARAMS",
                    {number(e.contrast.value[0]), number(e.contrast.value[1]), seconds(e.contrast.fadeMs)});
    case kEventHud: return flag ? "UNHIDE_HUD" : "HIDE_HUD";
    case kEventWeapon: return call("CHANGE_WEAPON", {e.name.name});
    case kEventClearLastStage: return "CLEAR_LAST_STG";
    case kEventCheckPoint: return "CHECK_POINT";
    case kEventOnCamera:
        return call(e.onCamera.start ? "ON_CAM_START" : "ON_CAM_STOP", {assetName(e.onCamera.asset)});
    case kEventInstruction: {
        std::vector<std::string> args;
        // Every slot is written in order, whatever index it holds, so assetName has to return a
        // name for each of them.
        for (int32_t asset : e.instruction.asset) args.push_back(assetName(asset));
        return call(e.instruction.start ? "GEST_INTSR_START" : "GEST_INTSR_STOP", args);
    }
    case kEventGesture: {
        const GesturePayload& p = e.gesture;
        const std::string name = std::string("GEST_") + gestureName(p.direction);
        // The event holds the limit relative to its own time, the script an absolute time: an
        // event at 10 s with a limit of 2.5 gives "00.12.50". The fallback is written as stored.
        const std::string limit = formatScriptTime(p.timeLimit + e.time);
        const std::string fallback = formatScriptTime(p.fallback);
        // Kind 1 adds the damage and kind 2 the kill camera with its end time; any other kind is
        // written as the bare gesture.
        if (p.kind == 1) return call((name + "_DMG").c_str(), {limit, fallback, std::to_string(p.damage)});
        if (p.kind == 2)
            return call((name + "_KILL").c_str(),
                        {limit, fallback, p.killCameraNode, formatScriptTime(p.killCameraEnd)});
        return call(name.c_str(), {limit, fallback});
    }
    case kEventSplashDamage:
        return call("SPLASH_DMG", {e.splash.node, number(e.splash.radius), number(e.splash.damage)});
    case kEventSceneParams:
        return call("SET_SCEN_PARAMS", {e.sceneParams.quality0, e.sceneParams.quality1, e.sceneParams.quality2});
    case kEventLight: return flag ? "LIGHT_ON" : "LIGHT_OFF";
    case kEventFog:
        // The first two values change places: value[1] is written before value[0].
        return call("SET_FOG", {number(e.fog.value[1]), number(e.fog.value[0]), number(e.fog.value[2]),
                                number(e.fog.value[3]), number(e.fog.value[4])});
    case kEventGodMode: return flag ? "GODMODE_ON" : "GODMODE_OFF";
    // Here and for shooting and harm a set flag writes the OFF keyword, the reverse of LIGHT and
    // GODMODE.
    case kEventSniperBonus: return flag ? "SNIPER_BONUS_OFF" : "SNIPER_BONUS_ON";
    case kEventShooting: return flag ? "SHOOTING_OFF" : "SHOOTING_ON";
    case kEventCutscene: return call("CUTSCENE_BEG", {formatScriptTime(e.jump.time)});
    case kEventAiDistance: return call("SET_AI_DIST", {number(e.value.value)});
    case kEventLodDistance: return call("LOD_MAX_DIST_MUL", {number(e.value.value)});
    case kEventLodFarPlane: return call("LOD_FAR_PLANE", {number(e.value.value)});
    case kEventLightFarPlane: return call("LIGHT_FAR_PLANE", {number(e.value.value)});
    case kEventParticleIntensity: return call("PARTICLE_INTENSITY", {number(e.value.value)});
    case kEventDestructibleFarPlane: return call("DESTR_FAR_PLANE", {number(e.value.value)});
    case kEventDestructibleDistance: return call("DESTR_MAX_DIST_MUL", {number(e.value.value)});
    case kEventFade: return call(e.fade.fadeOut ? "FADE_OUT" : "FADE_IN", {formatScriptTime(e.fade.duration)});
    case kEventDemolition:
        // The penalty is written as an integer, the cast dropping any fraction, while the target
        // damage keeps its decimals.
        return call("DEMOLITION", {formatScriptTime(e.demolition.countdown), number(e.demolition.targetDamage),
                                   std::to_string(static_cast<long long>(e.demolition.penaltyDamage))});
    case kEventTimeline:
        return call("TIMELINE_MODE", {std::to_string(e.timeline.block), formatScriptTime(e.timeline.jumpTime)});
    case kEventAlert: return call("ALERT", {e.name.name});
    case kEventKillHero: return call("KILL_HERO", {e.name.name});
    case kEventChoosePath: return "CHOOSE_PATH";
    case kEventPostProcess: return call("POST_PROCESS", {e.name.name});
    case kEventManualWarning:
        if (e.warning.on) return call("MANUAL_WARNING_ON", {e.warning.name, number(e.warning.value)});
        return call("MANUAL_WARNING_OFF", {e.warning.name});
    case kEventWeaponBob: return flag ? "WEAPONBOB_ON" : "WEAPONBOB_OFF";
    case kEventHarm: return flag ? "HARM_OFF" : "HARM_ON";
    case kEventDebugVoices: return "DEBUG_VOICES";
    case kEventFootsteps: return call("FOOTSTEPS_SND", {e.ground.name, number(e.ground.volume)});
    case kEventHarmSound:
        // Without a sound name the volume is left out too and the brackets stay empty.
        if (e.ground.name[0] == '\0') return "HARM_SND()";
        return call("HARM_SND", {e.ground.name, number(e.ground.volume)});
    }
    // A number no type has: no line the reader would take.
    return "";
}

}  // namespace

std::string formatScriptTime(float seconds) {
    // A negative time (whole seconds, such as the -1 of "none") goes into the seconds field,
    // which the reader adds with its sign.
    const long long total = std::llround(static_cast<double>(seconds) * 100.0);
    char text[48];
    // -1 becomes "00.-1.00", which reads back as 0 * 60 - 1. Fractions are dropped, and as a field
    // holds two characters including the sign, only -1 to -9 fit.
    if (total < 0)
        std::snprintf(text, sizeof text, "00.%lld.00", total / 100);
    else
        std::snprintf(text, sizeof text, "%02lld.%02lld.%02lld", total / 6000, total / 100 % 60, total % 100);
    return text;
}

// The event's block does not show in the line. A type that body does not know leaves the time and
// a blank.
std::string writeScriptLine(const LevelScriptEvent& event, const AssetNameOf& assetName) {
    return formatScriptTime(event.time) + " " + body(event, assetName);
}

// Blocks of 0, 1, 1, 2, 0 give one plain line, "{ALT1", two lines, "}", "{ALT2", one line, "}" and
// a plain line. A block number that returns after another one is opened again, so events of one
// block should stand together.
std::vector<std::string> writeScript(const std::vector<LevelScriptEvent>& events, const AssetNameOf& assetName) {
    std::vector<std::string> lines;
    int32_t block = 0;
    for (const LevelScriptEvent& e : events) {
        // The open block is closed before the next is opened, so blocks never nest; 0 means
        // outside any block.
        if (e.block != block) {
            if (block != 0) lines.emplace_back("}");
            if (e.block != 0) lines.push_back("{ALT" + std::to_string(e.block));
            block = e.block;
        }
        lines.push_back(writeScriptLine(e, assetName));
    }
    // A list that ends inside a block has no later change of number to close it.
    if (block != 0) lines.emplace_back("}");
    return lines;
}

}  // namespace Level
