/*
 * Finds which command a line of level script holds by searching it for the strings of one fixed
 * table and taking the first entry that occurs. findScriptKeyword hashes the line's adjacent
 * character pairs into a local bit set, then walks the table in order and runs the full search
 * only for keywords whose first and last pairs are both marked. The hashes of the keywords are
 * computed once and kept. Results point into the constant table, so they stay valid for the whole
 * run.
 */
#include "game/level/script/ScriptKeywords.h"

#include <cstdint>
#include <iterator>
#include <string_view>

namespace Level {
namespace {

using K = ScriptKeyword;

// The order decides which keyword a line means: a longer keyword that holds a shorter one
// comes first (STOP_END_LEVEL_TIMEOUT, UNHIDE_HUD, each gesture's _DMG and _KILL forms).
constexpr ScriptKeywordEntry kKeywords[] = {
    {"FILM_TEXT", K::FilmText, 0},
    {"SET_AI_DIST", K::SetAiDist, 0},
    {"SLOW_MOTION_ON", K::SlowMotionOn, 0},
    {"SLOW_MOTION_OFF", K::SlowMotionOff, 0},
    {"STOP_END_LEVEL_TIMEOUT", K::StopEndLevelTimeout, 0},
    {"END_LEVEL", K::EndLevel, 0},
    {"SET_FOG", K::SetFog, 0},
    {"BURST", K::Burst, 0},
    {"WULKAN", K::Wulkan, 0},
    {"CHANGE_MUSIC", K::ChangeMusic, 0},
    {"PLAY_SOUND", K::PlaySound, 0},
    {"DEBUG_VOICES", K::DebugVoices, 0},
    {"PLAY_3D_SOUND", K::Play3DSound, 0},
    {"LOOP_3D_SOUND", K::Loop3DSound, 0},
    {"GO_TO_FRAME", K::GoToFrame, 0},
    {"LOOP_SOUND", K::LoopSound, 0},
    {"SNIPER_BONUS_OFF", K::SniperBonusOff, 0},
    {"SNIPER_BONUS_ON", K::SniperBonusOn, 0},
    {"MULTI_STAGE", K::MultiStage, 0},
    {"TIME_STAGE", K::TimeStage, 0},
    {"STAGE", K::Stage, 0},
    {"HARM_ON", K::HarmOn, 0},
    {"HARM_OFF", K::HarmOff, 0},
    {"MUSIC_VOLUME", K::MusicVolume, 0},
    {"CHANGE_CAMERA", K::ChangeCamera, 0},
    {"SPLASH_DMG", K::SplashDmg, 0},
    {"SPAWN_ONE", K::SpawnOne, 0},
    {"LAYERS_ON", K::Layers, 0},
    {"LAYERS_OFF", K::Layers, 0},
    {"SET_BLOOR_PARAMS", K::SetBlurParams, 0},
    {"SET_GLOW_PARAMS", K::SetGlowParams, 0},
    {"SET_CONTRAST_PARAMS", K::SetContrastParams, 0},
    {"GLOW_SELF_ON", K::GlowSelfOn, 0},
    {"GLOW_SELF_OFF", K::GlowSelfOff, 0},
    {"CHANGE_WEAPON", K::ChangeWeapon, 0},
    {"UNHIDE_HUD", K::UnhideHud, 0},
    {"HIDE_HUD", K::HideHud, 0},
    {"CLEAR_LAST_STG", K::ClearLastStage, 0},
    {"CHECK_POINT", K::CheckPoint, 0},
    {"SET_LIFE", K::SetLife, 0},
    {"GEST_FORWARD_DMG", K::GestureDamage, 3},
    {"GEST_BACK_DMG", K::GestureDamage, 2},
    {"GEST_LEFT_DMG", K::GestureDamage, 0},
    {"GEST_RIGHT_DMG", K::GestureDamage, 1},
    {"GEST_JUMP_DMG", K::GestureDamage, 4},
    {"GEST_FORWARD_KILL", K::GestureKill, 3},
    {"GEST_BACK_KILL", K::GestureKill, 2},
    {"GEST_LEFT_KILL", K::GestureKill, 0},
    {"GEST_RIGHT_KILL", K::GestureKill, 1},
    {"GEST_JUMP_KILL", K::GestureKill, 4},
    {"GEST_FORWARD", K::Gesture, 3},
    {"GEST_BACK", K::Gesture, 2},
    {"GEST_LEFT", K::Gesture, 0},
    {"GEST_RIGHT", K::Gesture, 1},
    {"GEST_JUMP", K::Gesture, 4},
    {"GEST_INTSR_START", K::Instruction, 0},
    {"GEST_INTSR_STOP", K::Instruction, 0},
    {"ON_CAM_START", K::OnCamera, 0},
    {"ON_CAM_STOP", K::OnCamera, 0},
    {"WEAPON_DOWN", K::WeaponDown, 0},
    {"WEAPON_UP", K::WeaponUp, 0},
    {"WEAPON_COVER", K::WeaponCover, 0},
    {"WEAPON_UNCOVER", K::WeaponUncover, 0},
    {"PARTICLE_INTENSITY", K::ParticleIntensity, 0},
    {"SET_SCEN_PARAMS", K::SetScenParams, 0},
    {"HIDE_AVATAR", K::HideAvatar, 0},
    {"LIGHT_ON", K::LightOn, 0},
    {"LIGHT_OFF", K::LightOff, 0},
    {"SHOOTING_ON", K::ShootingOn, 0},
    {"SHOOTING_OFF", K::ShootingOff, 0},
    {"GODMODE_ON", K::GodModeOn, 0},
    {"GODMODE_OFF", K::GodModeOff, 0},
    {"TIME_TO_DEAFET", K::TimeToDefeat, 0},
    {"TIME_TO_VICOTRY", K::TimeToVictory, 0},
    {"CUTSCENE_BEG", K::CutsceneBeg, 0},
    {"LOD_MAX_DIST_MUL", K::LodMaxDistMul, 0},
    {"LOD_FAR_PLANE", K::LodFarPlane, 0},
    {"DESTR_FAR_PLANE", K::DestrFarPlane, 0},
    {"DESTR_MAX_DIST_MUL", K::DestrMaxDistMul, 0},
    {"LIGHT_FAR_PLANE", K::LightFarPlane, 0},
    {"FADE_OUT", K::FadeOut, 0},
    {"FADE_IN", K::FadeIn, 0},
    {"DEMOLITION", K::Demolition, 0},
    {"TIMELINE_MODE", K::TimelineMode, 0},
    {"ALERT", K::Alert, 0},
    {"KILL_HERO", K::KillHero, 0},
    {"CHOOSE_PATH", K::ChoosePath, 0},
    {"POST_PROCESS", K::PostProcess, 0},
    {"MANUAL_WARNING_ON", K::ManualWarningOn, 0},
    {"MANUAL_WARNING_OFF", K::ManualWarningOff, 0},
    {"WEAPONBOB_ON", K::WeaponBobOn, 0},
    {"WEAPONBOB_OFF", K::WeaponBobOff, 0},
    {"FOOTSTEPS_SND", K::FootstepsSnd, 0},
    {"HARM_SND", K::HarmSnd, 0},
};

}  // namespace

// The span covers the table itself, not a copy, so it shows the real search order.
std::span<const ScriptKeywordEntry> scriptKeywords() {
    return kKeywords;
}

namespace {

// Every keyword is searched for in every line; most are not there. A line's adjacent
// character pairs, hashed into a small bit set, rule most of them out before the search:
// a keyword whose first or last pair the line lacks cannot stand in it.
constexpr unsigned kPairBits = 1024;

// Keywords and lines use the same hash, so a pair found in both lands on the same bit. 'G' and 'E'
// give 71 * 31 + 69 = 2270, and 2270 % 1024 = 222. Different pairs may share a bit, which costs a
// needless search but cannot hide a keyword.
unsigned pairHash(char a, char b) {
    return (static_cast<unsigned char>(a) * 31u + static_cast<unsigned char>(b)) % kPairBits;
}

// The text views the table's literal; first and last are the bit numbers of its outer character
// pairs.
struct KeywordShape {
    std::string_view text;
    unsigned first;
    unsigned last;
};

// Built in table order, so shape[i] belongs to kKeywords[i], which findScriptKeyword relies on
// when it returns the entry. A keyword needs at least two characters, or text.size() - 2 would
// wrap around.
struct Shapes {
    Shapes() {
        for (std::size_t i = 0; i < std::size(kKeywords); ++i) {
            const std::string_view text = kKeywords[i].text;
            shape[i] = {text, pairHash(text[0], text[1]), pairHash(text[text.size() - 2], text[text.size() - 1])};
        }
    }
    KeywordShape shape[std::size(kKeywords)];
};

}  // namespace

const ScriptKeywordEntry* findScriptKeyword(const std::string& line) {
    static const Shapes shapes;
    uint64_t pairs[kPairBits / 64] = {};
    // A line with fewer than two characters marks no bit, so every keyword is ruled out and the
    // result is null.
    for (std::size_t i = 1; i < line.size(); ++i) {
        const unsigned h = pairHash(line[i - 1], line[i]);
        // Hash 222 goes to word 222 / 64 = 3, bit 222 % 64 = 30.
        pairs[h / 64] |= uint64_t{1} << (h % 64);
    }
    const auto present = [&pairs](unsigned h) { return (pairs[h / 64] >> (h % 64) & 1u) != 0; };
    for (std::size_t i = 0; i < std::size(kKeywords); ++i) {
        const KeywordShape& k = shapes.shape[i];
        // The match that comes first in the table wins, not the one that stands first in the line:
        // UNHIDE_HUD also contains HIDE_HUD, but its own entry is tried earlier.
        if (present(k.first) && present(k.last) && line.find(k.text) != std::string::npos) return &kKeywords[i];
    }
    return nullptr;
}

}  // namespace Level
