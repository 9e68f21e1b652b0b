// What each keyword puts into its event.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/level/script/ScriptFakes.h"

namespace {

using Level::LevelScriptEvent;
using LevelTest::Parsed;

// Runs single script lines through LevelTest::parse and checks the one event that comes out. Each
// table row holds a line, the event type it must give and a check for the fields. The
// parameterised test handles what the rows have in common: no problems, one event, the right type.
// It then passes the event and the whole Parsed to the row's check, because some keywords also
// leave traces in the collected names or in the fake hooks. SET_LIFE has a test of its own, since
// it yields no event.
struct PayloadCase {
    const char* name;
    const char* line;
    int32_t type;
    std::function<void(const LevelScriptEvent&, const Parsed&)> check;
};

// GoogleTest finds this overload through the argument's namespace and prints the script line for a
// failing parameter. Without it the struct would be shown as raw bytes.
void PrintTo(const PayloadCase& c, std::ostream* os) {
    *os << c.line;
}

class ScriptPayload : public testing::TestWithParam<PayloadCase> {};

TEST_P(ScriptPayload, FilledFromTheLine) {
    Parsed p;
    // The Parsed is fresh for each row, so names, tracks and asset indexes start from nothing and
    // cannot leak between cases.
    LevelTest::parse(p, {GetParam().line});
    EXPECT_TRUE(p.problems.empty()) << (p.problems.empty() ? "" : p.problems[0]);
    // This one has to be an ASSERT: the lines below index events[0], which does not exist if the
    // line was rejected.
    ASSERT_EQ(p.events.size(), 1u);
    EXPECT_EQ(p.events[0].type, GetParam().type);
    GetParam().check(p.events[0], p);
}

// Builds a check for keywords that carry just an on/off number. The value is captured by copy
// because the closure lives on in the table long after this call has returned.
auto flag(int value) {
    return [value](const LevelScriptEvent& e, const Parsed&) { EXPECT_EQ(e.flag.flag, value); };
}

// Compares with EXPECT_FLOAT_EQ, which allows a few units in the last place, so a value parsed
// from decimal text need not match bit for bit.
auto number(float value) {
    return [value](const LevelScriptEvent& e, const Parsed&) { EXPECT_FLOAT_EQ(e.value.value, value); };
}

// Captures only the pointer, so the argument must outlive the table; the string literals used
// below do. EXPECT_STREQ then compares the characters, not the addresses.
auto name(const char* value) {
    return [value](const LevelScriptEvent& e, const Parsed&) { EXPECT_STREQ(e.name.name, value); };
}

// For keywords without a payload to check. The shared test still verifies the event count, the
// type and the absence of problems.
auto nothing() {
    return [](const LevelScriptEvent&, const Parsed&) {};
}

using namespace Level;

// A row's name becomes the test's suffix, so it must be unique and made of characters GoogleTest
// accepts. Times in the lines read as minutes, seconds and hundredths: 00.10.50 is 10.5 seconds.
const PayloadCase kPayloadCases[] = {
    {"FilmText", "00.01.00 FILM_TEXT(\"Mission 23 Intro\", 40, 3000)", kEventFilmText,
     [](const LevelScriptEvent& e, const Parsed&) {
         // The quotes are dropped but the spaces between them stay, unlike the unquoted argument
         // of CHANGE_WEAPON, which ends at its first space.
         EXPECT_STREQ(e.filmText.text, "Mission 23 Intro");
         // Both numbers are stored as written, already in milliseconds. Many other keywords take
         // seconds and are multiplied by 1000.
         EXPECT_EQ(e.filmText.charIntervalMs, 40);
         EXPECT_EQ(e.filmText.fadeDelayMs, 3000);
     }},
    {"SetAiDist", "00.00.00 SET_AI_DIST(120.5)", kEventAiDistance, number(120.5f)},
    {"SlowMotionOn", "00.00.00 SLOW_MOTION_ON", kEventSlowMotion, flag(1)},
    {"SlowMotionOff", "00.00.00 SLOW_MOTION_OFF", kEventSlowMotion, flag(0)},
    {"EndLevel", "00.00.00 END_LEVEL", kEventEndLevel,
     [](const LevelScriptEvent& e, const Parsed&) {
         // END_LEVEL shares its event type with TIME_TO_VICOTRY and TIME_TO_DEAFET: it is a
         // victory with no delay.
         EXPECT_EQ(e.end.victory, 1);
         EXPECT_EQ(e.end.delay, 0.0f);
     }},
    {"SetFog", "00.00.00 SET_FOG(1, 2, 3, 4, 5)", kEventFog,
     [](const LevelScriptEvent& e, const Parsed&) {
         // The first two arguments change places on the way in: 1, 2, 3, 4, 5 is stored as 2, 1,
         // 3, 4, 5. Code that reads or writes this event has to respect the swap.
         const float want[5] = {2, 1, 3, 4, 5};
         for (int i = 0; i < 5; ++i) EXPECT_EQ(e.fog.value[i], want[i]);
     }},
    {"Burst", "00.00.00 BURST(sparks, lamp, 4, 5, 0, 1, 2, 3, 6)", kEventParticles,
     [](const LevelScriptEvent& e, const Parsed& p) {
         // BURST takes no duration, so -2 marks it apart from a zone, whose duration is given in
         // the line.
         EXPECT_EQ(e.particles.durationMs, -2);
         EXPECT_STREQ(e.particles.system, "sparks");
         EXPECT_STREQ(e.particles.node, "lamp");
         // The arguments are not in index order. After the node come factors 4 and 5, then 0 to 3,
         // then 6. The line passes 4, 5, 0, 1, 2, 3, 6, so each factor ends up equal to its own
         // index, and a misplaced one shows at once.
         for (int i = 0; i < 7; ++i) EXPECT_EQ(e.particles.factor[i], static_cast<float>(i));
         EXPECT_EQ(e.particles.zone, 0);
         // Besides filling the event, the parser collects the effect's name in a set kept next to
         // the events.
         EXPECT_EQ(p.names.particles.count("sparks"), 1u);
     }},
    {"BurstDefaultsFactors", "00.00.00 BURST(sparks, lamp, 4)", kEventParticles,
     [](const LevelScriptEvent& e, const Parsed&) {
         // A lone 4 after the node changes nothing: even factor[4] stays at the default 1, whereas
         // the full line above puts its 4 there.
         for (float f : e.particles.factor) EXPECT_EQ(f, 1.0f);
     }},
    {"WulkanZone", "00.00.00 WULKAN_ZONE(smoke, vent, 2.5, 4, 5)", kEventParticles,
     [](const LevelScriptEvent& e, const Parsed&) {
         // The duration is given in seconds and keeps its fraction: 2.5 becomes 2500.
         EXPECT_EQ(e.particles.durationMs, 2500);
         EXPECT_EQ(e.particles.zone, 1);
         // The two numbers after the duration go to factors 4 and 5, as with BURST; factor 0 is
         // not given and stays 1.
         EXPECT_EQ(e.particles.factor[4], 4.0f);
         EXPECT_EQ(e.particles.factor[5], 5.0f);
         EXPECT_EQ(e.particles.factor[0], 1.0f);
     }},
    {"ChangeMusicAmbient", "00.00.00 CHANGE_MUSIC(wind.ogg, 0.5, 2.0, 2, 1)", kEventMusic,
     [](const LevelScriptEvent& e, const Parsed& p) {
         EXPECT_STREQ(e.music.track, "wind.ogg");
         EXPECT_EQ(e.music.volume, 0.5f);
         // The fade is written in seconds and stored in milliseconds, so 2.0 becomes 2000.
         EXPECT_EQ(e.music.fadeMs, 2000);
         // No argument states this outright. The parser derives it, giving 1 here and 0 for
         // level23.ogg on channel 0 in the next case, and hands the same answer to the hook.
         EXPECT_EQ(e.music.ambient, 1);
         EXPECT_EQ(e.music.channel, 2);
         EXPECT_EQ(e.music.loop, 1);
         // The track is announced to the hooks during parsing. The ASSERT protects the indexing
         // below it.
         ASSERT_EQ(p.hooks.tracks.size(), 1u);
         EXPECT_EQ(p.hooks.tracks[0].name, "wind.ogg");
         EXPECT_TRUE(p.hooks.tracks[0].ambient);
     }},
    {"ChangeMusic", "00.00.00 CHANGE_MUSIC(level23.ogg, 1.0, 2.0, 0, 1)", kEventMusic,
     [](const LevelScriptEvent& e, const Parsed& p) {
         EXPECT_EQ(e.music.ambient, 0);
         EXPECT_EQ(e.music.channel, 0);
         EXPECT_EQ(e.music.loop, 1);
         // at() throws on an empty list, so a missing track fails the test instead of reading past
         // the end.
         EXPECT_FALSE(p.hooks.tracks.at(0).ambient);
     }},
    {"PlaySound", "00.00.00 PLAY_SOUND(ve_hello.wav, 0.5, 2, 1)", kEventSound,
     [](const LevelScriptEvent& e, const Parsed& p) {
         EXPECT_STREQ(e.sound.sound, "ve_hello.wav");
         EXPECT_EQ(e.sound.volume, 0.5f);
         EXPECT_EQ(e.sound.priority, 2.0f);
         EXPECT_EQ(e.sound.noPreload, 1);
         // A loopMs of -1 does not mean endless here, because loop is 0. The two fields have to be
         // read together.
         EXPECT_EQ(e.sound.loopMs, -1);
         EXPECT_EQ(e.sound.loop, 0);
         // With noPreload set to 1, the sound's name is left out of the collected set; hum.wav in
         // the next sound case, which has no such argument, is in it.
         EXPECT_TRUE(p.names.sounds.empty());
     }},
    {"DebugVoices", "00.00.00 DEBUG_VOICES", kEventDebugVoices, nothing()},
    {"Play3DSound", "00.00.00 PLAY_3D_SOUND(hum.wav, lamp)", kEventSound3D,
     [](const LevelScriptEvent& e, const Parsed& p) {
         EXPECT_STREQ(e.sound3D.node, "lamp");
         // Volume and minimum distance are not in the line, so these are the defaults. The default
         // distance is 10 for a sound played once but 1 for LOOP_3D_SOUND.
         EXPECT_EQ(e.sound3D.volume, 1.0f);
         EXPECT_EQ(e.sound3D.minDistance, 10.0f);
         EXPECT_EQ(e.sound3D.loopMs, 0);
         EXPECT_EQ(p.names.sounds.count("hum.wav"), 1u);
     }},
    {"Loop3DSound", "00.00.00 LOOP_3D_SOUND(hum.wav, lamp, 2.7, 0.5, 3)", kEventSound3D,
     [](const LevelScriptEvent& e, const Parsed&) {
         // The loop time is cut to whole seconds before scaling: 2.7 becomes 2, then 2000.
         // LOOP_SOUND below keeps the fraction, so 1.5 gives 1500. In the case after this one, -1
         // is kept as a marker and not scaled to -1000.
         EXPECT_EQ(e.sound3D.loopMs, 2000);
         EXPECT_EQ(e.sound3D.volume, 0.5f);
         EXPECT_EQ(e.sound3D.priority, 3.0f);
         EXPECT_EQ(e.sound3D.minDistance, 1.0f);
         EXPECT_EQ(e.sound3D.loop, 1);
     }},
    {"Loop3DSoundForever", "00.00.00 LOOP_3D_SOUND(hum.wav, lamp, -1)", kEventSound3D,
     [](const LevelScriptEvent& e, const Parsed&) { EXPECT_EQ(e.sound3D.loopMs, -1); }},
    {"GoToFrame", "00.20.00 GO_TO_FRAME(00.10.50)", kEventGoToFrame,
     [](const LevelScriptEvent& e, const Parsed&) { EXPECT_FLOAT_EQ(e.jump.time, 10.5f); }},
    {"LoopSound", "00.00.00 LOOP_SOUND(rain.wav, 1.5)", kEventSound,
     [](const LevelScriptEvent& e, const Parsed&) {
         EXPECT_EQ(e.sound.loopMs, 1500);
         EXPECT_EQ(e.sound.loop, 1);
         EXPECT_EQ(e.sound.noPreload, 0);
     }},
    {"SniperBonusOff", "00.00.00 SNIPER_BONUS_OFF", kEventSniperBonus, flag(1)},
    {"SniperBonusOn", "00.00.00 SNIPER_BONUS_ON", kEventSniperBonus, flag(0)},
    {"MultiStage", "00.00.00 MULTI_STAGE(5, 2, NULL, b, c, Over, 7)", kEventStage,
     [](const LevelScriptEvent& e, const Parsed&) {
         // Stage time is scaled to milliseconds like other durations, but this field is a float.
         EXPECT_EQ(e.stage.stageTimeMs, 5000.0f);
         EXPECT_EQ(e.stage.speed, 2.0f);
         // In MULTI_STAGE and STAGE_CROSS_COVER the word NULL becomes an empty camera name, while
         // the position is kept: b still lands in slot 1.
         EXPECT_STREQ(e.stage.coverCamera[0], "");
         EXPECT_STREQ(e.stage.coverCamera[1], "b");
         EXPECT_STREQ(e.stage.cameraOverride, "Over");
         EXPECT_EQ(e.stage.hold, 7);
         EXPECT_EQ(e.stage.multi, 1);
         EXPECT_EQ(e.stage.weaponsUpInCover, 1);
         // No end time was given, and -1 stands for that. Zero would not do, since it is a valid
         // script time.
         EXPECT_EQ(e.stage.endTime, -1.0f);
     }},
    {"StageCoverKeepsNull", "00.06.00 STAGE_COVER(5, 1.0, NULL)", kEventStage,
     [](const LevelScriptEvent& e, const Parsed&) {
         // STAGE_COVER differs from the other two stage keywords: NULL is stored as the literal
         // text. Its single camera argument also fills cameraOverride, so both fields hold the
         // same string.
         EXPECT_STREQ(e.stage.coverCamera[0], "NULL");
         EXPECT_STREQ(e.stage.cameraOverride, "NULL");
         EXPECT_EQ(e.stage.multi, 0);
     }},
    {"StageCrossCover", "00.00.00 STAGE_CROSS_COVER(5, 1, a, NULL, c, SHOOTING_ON, o, 2, 00.09.00)", kEventStage,
     [](const LevelScriptEvent& e, const Parsed&) {
         EXPECT_STREQ(e.stage.coverCamera[1], "");
         // The flag comes from the word SHOOTING_ON in the argument list. MULTI_STAGE has no such
         // word in its line and yields 1 as well.
         EXPECT_EQ(e.stage.weaponsUpInCover, 1);
         EXPECT_STREQ(e.stage.cameraOverride, "o");
         EXPECT_EQ(e.stage.hold, 2);
         // The end time is a position on the script's clock, not a length: 00.09.00 gives 9
         // seconds.
         EXPECT_FLOAT_EQ(e.stage.endTime, 9.0f);
     }},
    {"HarmOn", "00.00.00 HARM_ON", kEventHarm, flag(0)},
    {"HarmOff", "00.00.00 HARM_OFF", kEventHarm, flag(1)},
    {"MusicVolume", "00.00.00 MUSIC_VOLUME(0.3, 1.5, 3)", kEventMusic,
     [](const LevelScriptEvent& e, const Parsed& p) {
         // A volume change reuses the music event, and the empty track name tells it apart from a
         // track change. No track is announced to the hooks either.
         EXPECT_STREQ(e.music.track, "");
         EXPECT_EQ(e.music.fadeMs, 1500);
         EXPECT_EQ(e.music.channel, 3);
         EXPECT_TRUE(p.hooks.tracks.empty());
     }},
    {"ChangeCamera", "00.00.00 CHANGE_CAMERA(Camera002)", kEventCamera, name("Camera002")},
    {"SplashDmg", "00.00.00 SPLASH_DMG(barrel, 4)", kEventSplashDamage,
     [](const LevelScriptEvent& e, const Parsed&) {
         EXPECT_STREQ(e.splash.node, "barrel");
         EXPECT_EQ(e.splash.radius, 4.0f);
         // Damage is not in the line, so 10 is the default.
         EXPECT_EQ(e.splash.damage, 10.0f);
     }},
    {"SpawnOneHitPoints", "00.00.00 SPAWN_ONE(late, 5, 50)", kEventSpawn,
     [](const LevelScriptEvent& e, const Parsed&) {
         EXPECT_EQ(e.spawn.resetMs, 5000);
         // With three arguments the last one is a percentage of hit points: 50 becomes a factor of
         // 0.5. The burst delay then stays at -1, meaning no burst was given.
         EXPECT_EQ(e.spawn.hitPointFactor, 0.5f);
         EXPECT_EQ(e.spawn.burstDelayMs, -1);
     }},
    {"SpawnOneBurst", "00.00.00 SPAWN_ONE(late, 5, 1, 0.5, 200)", kEventSpawn,
     [](const LevelScriptEvent& e, const Parsed&) {
         // With five arguments the third one is the burst delay instead: 1 second becomes 1000,
         // the period 0.5 becomes 500, and the percentage moves to the end, where 200 gives a
         // factor of 2. The meaning of the third argument thus depends on how many there are.
         EXPECT_EQ(e.spawn.burstDelayMs, 1000);
         EXPECT_EQ(e.spawn.burstPeriodMs, 500);
         EXPECT_EQ(e.spawn.hitPointFactor, 2.0f);
     }},
    {"LayersOn", "00.00.00 LAYERS_ON(door)", kEventLayers,
     [](const LevelScriptEvent& e, const Parsed&) {
         EXPECT_STREQ(e.layers.name, "door");
         EXPECT_EQ(e.layers.off, 0);
     }},
    {"LayersOff", "00.00.00 LAYERS_OFF(door)", kEventLayers,
     [](const LevelScriptEvent& e, const Parsed&) { EXPECT_EQ(e.layers.off, 1); }},
    {"SetBloorParams", "00.00.00 SET_BLOOR_PARAMS(0.25)", kEventBlurParams, number(0.25f)},
    {"SetGlowParams", "00.00.00 SET_GLOW_PARAMS(1, 2, 3, 4, 0.5)", kEventGlowParams,
     [](const LevelScriptEvent& e, const Parsed&) {
         EXPECT_EQ(e.glow.value[3], 4.0f);
         // The number after the four glow values is a fade in seconds, stored as 500 milliseconds.
         // SET_CONTRAST_PARAMS below leaves its fade out and gets 0, an immediate change.
         EXPECT_EQ(e.glow.fadeMs, 500);
     }},
    {"SetContrastParams", "00.00.00 SET_CONTRAST_PARAMS(1, 2)", kEventContrastParams,
     [](const LevelScriptEvent& e, const Parsed&) {
         EXPECT_EQ(e.contrast.value[1], 2.0f);
         EXPECT_EQ(e.contrast.fadeMs, 0);
     }},
    {"GlowSelfOn", "00.00.00 GLOW_SELF_ON", kEventGlowSelf, flag(1)},
    {"GlowSelfOff", "00.00.00 GLOW_SELF_OFF", kEventGlowSelf, flag(0)},
    {"ChangeWeaponFirstWord", "00.00.00 CHANGE_WEAPON(big gun, other)", kEventWeapon, name("big")},
    {"ClearLastStg", "00.00.00 CLEAR_LAST_STG", kEventClearLastStage, nothing()},
    {"GestDmg", "00.10.00 GEST_LEFT_DMG(00.12.00, 00.12.50, 5)", kEventGesture,
     [](const LevelScriptEvent& e, const Parsed&) {
         // The keyword's middle word picks the direction: LEFT 0, RIGHT 1, BACK 2, FORWARD 3, JUMP
         // 4. The ending picks the kind: DMG is 1 and KILL is 2.
         EXPECT_EQ(e.gesture.direction, 0);
         EXPECT_EQ(e.gesture.kind, 1);
         // The limit is stored relative to the event, the fallback as a script time. The event is
         // at 10 seconds, so 00.12.00 gives a limit of 2, while 00.12.50 stays 12.5.
         EXPECT_FLOAT_EQ(e.gesture.timeLimit, 2.0f);
         EXPECT_FLOAT_EQ(e.gesture.fallback, 12.5f);
         EXPECT_EQ(e.gesture.damage, 5);
     }},
    {"GestDmgDefaultDamage", "00.10.00 GEST_JUMP_DMG(00.12.00, 00.12.50)", kEventGesture,
     [](const LevelScriptEvent& e, const Parsed&) {
         EXPECT_EQ(e.gesture.direction, 4);
         // Leaving out the damage of a DMG gesture gives 1; a KILL gesture carries 0.
         EXPECT_EQ(e.gesture.damage, 1);
     }},
    {"GestKill", "00.10.00 GEST_BACK_KILL(00.11.00, 00.12.00, KillCam, 00.14.00)", kEventGesture,
     [](const LevelScriptEvent& e, const Parsed&) {
         EXPECT_EQ(e.gesture.direction, 2);
         EXPECT_EQ(e.gesture.kind, 2);
         EXPECT_STREQ(e.gesture.killCameraNode, "KillCam");
         // The camera's end is an absolute script time like the fallback, so it is not reduced by
         // the event's 10 seconds.
         EXPECT_FLOAT_EQ(e.gesture.killCameraEnd, 14.0f);
         EXPECT_FLOAT_EQ(e.gesture.killCameraDuration, 1.0f);
         EXPECT_EQ(e.gesture.damage, 0);
     }},
    {"GestPlain", "00.10.00 GEST_FORWARD", kEventGesture,
     [](const LevelScriptEvent& e, const Parsed&) {
         EXPECT_EQ(e.gesture.direction, 3);
         // Without arguments the limit is 0, not 0 minus the event's time, and -1 marks a missing
         // fallback.
         EXPECT_EQ(e.gesture.timeLimit, 0.0f);
         EXPECT_EQ(e.gesture.fallback, -1.0f);
     }},
    {"GestRight", "00.10.00 GEST_RIGHT(00.11.00)", kEventGesture,
     [](const LevelScriptEvent& e, const Parsed&) { EXPECT_EQ(e.gesture.direction, 1); }},
    {"GestIntsrStart", "00.00.00 GEST_INTSR_START(a, b, c, a, b, d)", kEventInstruction,
     [](const LevelScriptEvent& e, const Parsed& p) {
         EXPECT_EQ(e.instruction.start, 1);
         // The event stores asset indexes instead of names. Each new name gets the next index and
         // a repeated one reuses its own, so a, b, c, a, b, d becomes 0, 1, 2, 0, 1, 3 with four
         // assets registered.
         const int want[6] = {0, 1, 2, 0, 1, 3};
         for (int i = 0; i < 6; ++i) EXPECT_EQ(e.instruction.asset[i], want[i]);
         EXPECT_EQ(p.hooks.assets.size(), 4u);
     }},
    {"OnCamStop", "00.00.00 ON_CAM_STOP(blood)", kEventOnCamera,
     [](const LevelScriptEvent& e, const Parsed&) {
         EXPECT_EQ(e.onCamera.start, 0);
         // Index 0 is a real asset, the first one registered, and must not be taken for "none".
         EXPECT_EQ(e.onCamera.asset, 0);
     }},
    {"WeaponDown", "00.00.00 WEAPON_DOWN", kEventWeaponDown, flag(1)},
    {"WeaponUp", "00.00.00 WEAPON_UP", kEventWeaponDown, flag(0)},
    {"WeaponCover", "00.00.00 WEAPON_COVER", kEventWeaponCover, flag(1)},
    {"WeaponUncover", "00.00.00 WEAPON_UNCOVER", kEventWeaponCover, flag(0)},
    {"ParticleIntensity", "00.00.00 PARTICLE_INTENSITY(0.5)", kEventParticleIntensity, number(0.5f)},
    {"SetScenParams", "00.00.00 SET_SCEN_PARAMS(hi.scnprop, mid.scnprop, low.scnprop)", kEventSceneParams,
     [](const LevelScriptEvent& e, const Parsed&) {
         EXPECT_STREQ(e.sceneParams.quality0, "hi.scnprop");
         EXPECT_STREQ(e.sceneParams.quality1, "mid.scnprop");
         EXPECT_STREQ(e.sceneParams.quality2, "low.scnprop");
     }},
    {"HideAvatar", "00.00.00 HIDE_AVATAR", kEventHideAvatar, flag(1)},
    {"UnhideAvatar", "00.00.00 UNHIDE_AVATAR", kEventHideAvatar, flag(0)},
    {"LightOn", "00.00.00 LIGHT_ON", kEventLight, flag(1)},
    {"LightOff", "00.00.00 LIGHT_OFF", kEventLight, flag(0)},
    {"ShootingOn", "00.00.00 SHOOTING_ON", kEventShooting, flag(0)},
    {"ShootingOff", "00.00.00 SHOOTING_OFF", kEventShooting, flag(1)},
    {"GodmodeOn", "00.00.00 GODMODE_ON", kEventGodMode, flag(1)},
    {"GodmodeOff", "00.00.00 GODMODE_OFF", kEventGodMode, flag(0)},
    {"TimeToDeafet", "00.00.00 TIME_TO_DEAFET(00.03.00)", kEventEndLevel,
     [](const LevelScriptEvent& e, const Parsed&) {
         // Defeat and victory share one event type; only this field separates them, and the time
         // in brackets becomes the delay.
         EXPECT_EQ(e.end.victory, 0);
         EXPECT_FLOAT_EQ(e.end.delay, 3.0f);
     }},
    {"TimeToVicotry", "00.00.00 TIME_TO_VICOTRY(00.05.00)", kEventEndLevel,
     [](const LevelScriptEvent& e, const Parsed&) {
         EXPECT_EQ(e.end.victory, 1);
         EXPECT_FLOAT_EQ(e.end.delay, 5.0f);
     }},
    {"CutsceneBeg", "00.00.00 CUTSCENE_BEG(00.30.00)", kEventCutscene,
     [](const LevelScriptEvent& e, const Parsed&) { EXPECT_FLOAT_EQ(e.jump.time, 30.0f); }},
    {"LodMaxDistMul", "00.00.00 LOD_MAX_DIST_MUL(2)", kEventLodDistance, number(2.0f)},
    {"LodFarPlane", "00.00.00 LOD_FAR_PLANE(300)", kEventLodFarPlane, number(300.0f)},
    {"DestrFarPlane", "00.00.00 DESTR_FAR_PLANE(200)", kEventDestructibleFarPlane, number(200.0f)},
    {"DestrMaxDistMul", "00.00.00 DESTR_MAX_DIST_MUL(3)", kEventDestructibleDistance, number(3.0f)},
    {"LightFarPlane", "00.00.00 LIGHT_FAR_PLANE(150)", kEventLightFarPlane, number(150.0f)},
    {"FadeOut", "00.00.00 FADE_OUT(00.00.50)", kEventFade,
     [](const LevelScriptEvent& e, const Parsed&) {
         EXPECT_EQ(e.fade.fadeOut, 1);
         EXPECT_FLOAT_EQ(e.fade.duration, 0.5f);
     }},
    {"FadeIn", "00.00.00 FADE_IN(00.00.00)", kEventFade,
     [](const LevelScriptEvent& e, const Parsed&) { EXPECT_EQ(e.fade.fadeOut, 0); }},
    {"Demolition", "00.00.00 DEMOLITION(01.00.00, 500, -25)", kEventDemolition,
     [](const LevelScriptEvent& e, const Parsed&) {
         EXPECT_FLOAT_EQ(e.demolition.countdown, 60.0f);
         EXPECT_EQ(e.demolition.targetDamage, 500.0f);
         // The minus sign in the line is dropped: -25 is stored as 25, so code using the penalty
         // has to apply the direction itself.
         EXPECT_EQ(e.demolition.penaltyDamage, 25.0f);
     }},
    {"TimelineMode", "00.00.00 TIMELINE_MODE(3, 00.20.00)", kEventTimeline,
     [](const LevelScriptEvent& e, const Parsed&) {
         EXPECT_EQ(e.timeline.block, 3);
         EXPECT_FLOAT_EQ(e.timeline.jumpTime, 20.0f);
     }},
    {"Alert", "00.00.00 ALERT(g1)", kEventAlert, name("g1")},
    {"KillHero", "00.00.00 KILL_HERO(g2)", kEventKillHero, name("g2")},
    {"ChoosePath", "00.00.00 CHOOSE_PATH", kEventChoosePath, nothing()},
    {"PostProcess", "00.00.00 POST_PROCESS(red.png)", kEventPostProcess,
     [](const LevelScriptEvent& e, const Parsed& p) {
         EXPECT_STREQ(e.name.name, "red.png");
         // The image name also goes to the hooks while parsing, in addition to being stored in the
         // event.
         EXPECT_EQ(p.hooks.vignettes, std::vector<std::string>{"red.png"});
     }},
    {"ManualWarningOn", "00.00.00 MANUAL_WARNING_ON(g1, 300)", kEventManualWarning,
     [](const LevelScriptEvent& e, const Parsed&) {
         EXPECT_STREQ(e.warning.name, "g1");
         EXPECT_EQ(e.warning.on, 1);
         EXPECT_EQ(e.warning.value, 300.0f);
     }},
    {"ManualWarningOff", "00.00.00 MANUAL_WARNING_OFF(g1)", kEventManualWarning,
     [](const LevelScriptEvent& e, const Parsed&) { EXPECT_EQ(e.warning.on, 0); }},
    {"WeaponbobOn", "00.00.00 WEAPONBOB_ON", kEventWeaponBob, flag(1)},
    {"WeaponbobOff", "00.00.00 WEAPONBOB_OFF", kEventWeaponBob, flag(0)},
    {"FootstepsSnd", "00.00.00 FOOTSTEPS_SND(gravel)", kEventFootsteps,
     [](const LevelScriptEvent& e, const Parsed&) {
         EXPECT_STREQ(e.ground.name, "gravel");
         // FOOTSTEPS_SND without a volume falls back to 0.5; HARM_SND fills the same fields with
         // the 0.7 from its line.
         EXPECT_EQ(e.ground.volume, 0.5f);
     }},
    {"HarmSnd", "00.00.00 HARM_SND(fire, 0.7)", kEventHarmSound,
     [](const LevelScriptEvent& e, const Parsed&) {
         EXPECT_STREQ(e.ground.name, "fire");
         EXPECT_EQ(e.ground.volume, 0.7f);
     }},
};

// Turns each row into a test named after its name field, so covering another keyword takes only a
// new row.
INSTANTIATE_TEST_SUITE_P(Keywords, ScriptPayload, testing::ValuesIn(kPayloadCases),
                         [](const testing::TestParamInfo<PayloadCase>& info) { return std::string(info.param.name); });

// Kept out of the table because the shared test demands exactly one event. The keyword must be
// recognised, hence no problem, yet produce nothing.
TEST(ScriptPayloadSetLife, AcceptedWithoutEvent) {
    Parsed p;
    LevelTest::parse(p, {"00.00.00 SET_LIFE(100)"});
    EXPECT_TRUE(p.events.empty());
    EXPECT_TRUE(p.problems.empty());
}

}  // namespace
