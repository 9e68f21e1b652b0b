/*
 * Checks how the event script of a model becomes timed events and how these are dealt out to
 * clips. readEvents puts the text into an archive and runs readModelEvents, which gives one
 * EventFrame per event line, with a variant for each pair of brackets. The registry then keeps,
 * under the model's script path, a list of events for each clip, chosen by time.
 */
#include <gtest/gtest.h>

#include "CombatFixtures.h"
#include "engine/strings/WideNarrow.h"
#include "game/combat/ai/ModelEvents.h"

namespace {

std::vector<EventFrame> readEvents(const std::string& text, CombatTest::FixtureAssets& assets, bool muted = false) {
    auto archive = CombatTest::makeArchive({{"assets/grunt.ss", text}});
    std::vector<EventFrame> frames;
    readModelEvents(*archive, "data/assets/grunt.ss", frames, assets, muted);
    return frames;
}

TEST(ModelEvents, TimesVariantsAndSounds) {
    CombatTest::FixtureAssets assets;
    const auto frames = readEvents(
        "0.02.10[sounds/step1.wav,VOL(0.8),0.5][sounds/step2.wav,0.5]  // two steps\n"
        "// a comment line\n"
        "\n"
        "4.5 [ BURST(sparks:gun:1:2:3) , 1 ]\n",
        assets);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_FLOAT_EQ(frames[0].time, 2.1f);
    ASSERT_EQ(frames[0].variants.size(), 2u);
    EXPECT_FLOAT_EQ(frames[0].variants[0].volume, 0.8f);
    EXPECT_FLOAT_EQ(frames[0].variants[0].weight, 0.5f);
    EXPECT_NE(frames[0].variants[0].sound, nullptr);
    EXPECT_FLOAT_EQ(frames[0].variants[1].volume, 1.0f);
    EXPECT_EQ(assets.sounds, (std::vector<std::string>{"sounds/step1.wav", "sounds/step2.wav"}));

    EXPECT_FLOAT_EQ(frames[1].time, 4.5f);
    const EventVariant& burst = frames[1].variants[0];
    EXPECT_EQ(burst.burstMode, 0);
    EXPECT_EQ(burst.burstEffect, "sparks");
    EXPECT_EQ(burst.burstNode, "gun");
    // The three numbers of BURST fill the scales from the last to the first: 1 goes to
    // burstScale3, 3 to burstScale1.
    EXPECT_EQ(burst.burstScale3, 1.0f);
    EXPECT_EQ(burst.burstScale2, 2.0f);
    EXPECT_EQ(burst.burstScale1, 3.0f);
    EXPECT_EQ(burst.sound, nullptr);

    // When muted, the frame and its variant stay, but no sound is requested.
    CombatTest::FixtureAssets mutedAssets;
    const auto muted = readEvents("1[shot.wav,1]\n", mutedAssets, true);
    EXPECT_EQ(muted[0].variants[0].sound, nullptr);
    EXPECT_TRUE(mutedAssets.sounds.empty());
}

TEST(ModelEvents, Tokens) {
    CombatTest::FixtureAssets assets;
    const auto frames = readEvents(
        "1.0.0[BONUS_TOTAL(GOLD),1]\n"
        "1[WULKAN_OFF(Barrel),1]\n"
        "1[WULKAN_ON_BURST(smoke:tip),1]\n"
        "1[SPLASH_DMG(5:hips),ALERT(head:12:GUN),COUNT_DESTR,RED_BARREL,1]\n"
        "1[LAYERS_ON(a:b),LAYERS_OFF(c),INIT_INDEP(door:10:20),1]\n"
        "1[FORCE_HIT,1][FORCE_HIT_EX(7),1]\n"
        "1[LOOP,SOUND_2D,ENEMY_VOICE,SOURCE_SIZE(30),PRIO(2),1]\n"
        "1[VOL0.5,BONUS,1]\n",
        assets);
    ASSERT_EQ(frames.size(), 8u);
    EXPECT_FLOAT_EQ(frames[0].time, 60.0f);
    EXPECT_EQ(frames[0].variants[0].bonus, "GOLD");
    EXPECT_TRUE(frames[0].variants[0].bonusTotal);
    EXPECT_EQ(frames[1].variants[0].burstNode, "Barrel");
    // burstMode tells the tokens apart: 0 for BURST, 1 for WULKAN_ON_BURST, 2 for WULKAN_OFF,
    // which names a node and no effect.
    EXPECT_EQ(frames[1].variants[0].burstMode, 2);
    EXPECT_EQ(frames[2].variants[0].burstMode, 1);
    EXPECT_EQ(frames[2].variants[0].burstEffect, "smoke");
    const EventVariant& splash = frames[3].variants[0];
    EXPECT_EQ(splash.splashRadius, 5.0f);
    EXPECT_EQ(splash.splashNode, "hips");
    EXPECT_EQ(splash.alertNode, "head");
    EXPECT_EQ(splash.alertRadius, 12.0f);
    EXPECT_EQ(splash.alertName, "GUN");
    EXPECT_TRUE(splash.countDestroyed);
    EXPECT_TRUE(splash.redBarrel);
    const EventVariant& layers = frames[4].variants[0];
    EXPECT_EQ(layers.layersOn, (std::vector<Tolm::WString>{u"a", u"b"}));
    EXPECT_EQ(layers.layersOff, (std::vector<Tolm::WString>{u"c"}));
    EXPECT_EQ(layers.indepLayer, "door");
    EXPECT_EQ(layers.indepStart, 10.0f);
    EXPECT_EQ(layers.indepEnd, 20.0f);
    EXPECT_TRUE(frames[5].variants[0].forceHit);
    // FORCE_HIT without an argument counts as 1; FORCE_HIT_EX carries its own value.
    EXPECT_EQ(frames[5].variants[0].forceHitValue, 1);
    EXPECT_EQ(frames[5].variants[1].forceHitValue, 7);
    const EventVariant& sound = frames[6].variants[0];
    EXPECT_TRUE(sound.loop && sound.sound2D && sound.enemyVoice);
    EXPECT_EQ(sound.sourceSize, 30.0f);
    EXPECT_EQ(sound.priority, 2.0f);
    // Without parentheses no argument is read; the flag words still count.
    EXPECT_EQ(frames[7].variants[0].volume, 1.0f);
    EXPECT_EQ(frames[7].variants[0].bonus, "");
}

TEST(ModelEvents, RegistryListsEventsPerClip) {
    CombatTest::FixtureAssets assets;
    const auto frames = readEvents("0[BONUS(A),1]\n4[BONUS(B),1]\n5[BONUS(C),1]\n", assets);
    // Four empty clips stand for the fixed ones, then come two that meet at 4 s and one that ends
    // before it starts. Both ends of a clip belong to it, so event B at 4 s is listed twice.
    const std::vector<Clip> clips = {{}, {}, {}, {}, {0.0f, 4.0f}, {4.0f, 10.0f}, {6.0f, 5.0f}};
    ModelEventRegistry registry;
    EXPECT_EQ(registry.find("data/assets/grunt.ss"), -1);
    const int index = registry.add("data/assets/grunt.ss", clips, frames);
    EXPECT_EQ(registry.find("data/assets/grunt.ss"), index);
    auto& lists = registry.clipEvents(index);
    ASSERT_EQ(lists.size(), clips.size());
    // Joins the bonus names of a list, so one string shows both which events are in it and their
    // order.
    const auto bonuses = [](const std::vector<EventFrame>& list) {
        std::string out;
        for (const EventFrame& frame : list) out += frame.variants[0].bonus;
        return out;
    };
    EXPECT_EQ(bonuses(lists[0]), "A");   // fixed clips take the events at time 0
    EXPECT_EQ(bonuses(lists[4]), "AB");  // 4 s is in both clips
    EXPECT_EQ(bonuses(lists[5]), "BC");  // 5 s only in the second
    EXPECT_EQ(bonuses(lists[6]), "");    // start after end: nothing
}

}  // namespace
