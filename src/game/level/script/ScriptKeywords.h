#pragma once
// The keywords of the level script in the order they are searched for in a line. A keyword
// that is part of a longer one either comes after it or stands for both (WULKAN for
// WULKAN_ZONE, STAGE for its cover forms, HIDE_AVATAR for UNHIDE_AVATAR), and the line
// itself then tells the forms apart.
#include <cstddef>
#include <span>
#include <string>

namespace Level {

enum class ScriptKeyword {
    FilmText, SetAiDist, SlowMotionOn, SlowMotionOff, StopEndLevelTimeout, EndLevel, SetFog, Burst, Wulkan,
    ChangeMusic, PlaySound, DebugVoices, Play3DSound, Loop3DSound, GoToFrame, LoopSound, SniperBonusOff,
    SniperBonusOn, MultiStage, TimeStage, Stage, HarmOn, HarmOff, MusicVolume, ChangeCamera, SplashDmg, SpawnOne,
    Layers, SetBlurParams, SetGlowParams, SetContrastParams, GlowSelfOn, GlowSelfOff, ChangeWeapon, UnhideHud,
    HideHud, ClearLastStage, CheckPoint, SetLife, GestureDamage, GestureKill, Gesture, Instruction, OnCamera,
    WeaponDown, WeaponUp, WeaponCover, WeaponUncover, ParticleIntensity, SetScenParams, HideAvatar, LightOn,
    LightOff, ShootingOn, ShootingOff, GodModeOn, GodModeOff, TimeToDefeat, TimeToVictory, CutsceneBeg,
    LodMaxDistMul, LodFarPlane, DestrFarPlane, DestrMaxDistMul, LightFarPlane, FadeOut, FadeIn, Demolition,
    TimelineMode, Alert, KillHero, ChoosePath, PostProcess, ManualWarningOn, ManualWarningOff, WeaponBobOn,
    WeaponBobOff, FootstepsSnd, HarmSnd,
};

struct ScriptKeywordEntry {
    const char* text;
    ScriptKeyword keyword;
    int direction;  // gestures: 0 left, 1 right, 2 back, 3 forward, 4 jump; else 0
};

// Every keyword string in search order.
std::span<const ScriptKeywordEntry> scriptKeywords();

// The first entry found anywhere in the line, or null.
const ScriptKeywordEntry* findScriptKeyword(const std::string& line);

}  // namespace Level
