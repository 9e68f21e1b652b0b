// The sounds and particle emitters an enemy's model events attach to it: they stay with the
// enemy while it lives and do not outlast it.
#include <functional>

#include "AiFixture.h"
#include "AudioTestFiles.h"
#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "audio/mixer/SoundInstance.h"
#include "game/combat/CombatLists.h"
#include "game/level/Level.h"
#include "game/level/LevelRecords.h"
#include "game/particles/ParticleTypes.h"

namespace SpawnTest {
namespace {

class AttachedEffectsTest : public AiFixture {
public:
    using AiFixture::level;
    using AiFixture::tick;

protected:
    void SetUp() override {
        AiFixture::SetUp();
        ParticleSystemDef flames;
        flames.name = "flames";
        flames.emitters.resize(1);
        level().particles.addSystem(flames);
        Level::particleDurations() = {Level::measureParticleDuration("flames", 5.0f)};
    }
    void TearDown() override {
        Level::particleDurations().clear();
        AiFixture::TearDown();
    }

    // Model events of the IDLE clip, run once the clip has played a few ticks: a looping hum,
    // a one-shot click, an emitter on the head that runs until stopped and a timed burst there.
    void attachEffects(SpawnPoint& s) {
        ASSERT_TRUE(TolmTest::startAudio());
        TolmTest::writeFile("data/sounds/hum.wav", TolmTest::sineWav(220.0f, 0.3f, 1.0f));
        TolmTest::writeFile("data/sounds/click.wav", TolmTest::sineWav(440.0f, 0.3f, 30.0f));
        SoundManager& sounds = *SoundManager::instance();
        EventVariant hum;
        hum.weight = 1.0f;
        hum.sound = sounds.getSound({"hum.wav", kSoundEffect, 0, false});
        hum.loop = true;
        EventVariant click = hum;
        click.sound = sounds.getSound({"click.wav", kSoundEffect, 0, false});
        click.loop = false;
        ASSERT_NE(hum.sound, nullptr);
        ASSERT_NE(click.sound, nullptr);
        EventVariant fire;
        fire.weight = 1.0f;
        fire.burstEffect = "flames";
        fire.burstNodeIndex = enemy->object.findNode("head");
        fire.burstMode = 1;
        EventVariant burst = fire;
        burst.burstMode = 0;
        EnemyType& type = *s.type();
        type.modelEventIndex = combatLists().modelEvents.add(
            "attached.ss", type.clips, {{0.005f, {hum}}, {0.005f, {click}}, {0.005f, {fire}}, {0.005f, {burst}}});
        s.anim.switchClip(type.clipIndex.at("IDLE"), 0);
        tick(3);
        ASSERT_EQ(s.anim.sounds().size(), 2u);
        ASSERT_EQ(s.anim.emitters().size(), 2u);
        hum_ = s.anim.sounds()[0];
        click_ = s.anim.sounds()[1];
        fire_ = s.anim.emitters()[0].id;
        burst_ = s.anim.emitters()[1].id;
    }
    bool playing(SoundHandle handle) const { return SoundManager::instance()->instance(handle) != nullptr; }
    bool emitting(int id) {
        const ParticleEmitterInstance* emitter = level().findEmitterInstance(id);
        return emitter != nullptr && !emitter->finished;
    }

    SoundHandle hum_ = 0, click_ = 0;
    int fire_ = -1, burst_ = -1;
};

// However the spawn point goes, its looping sounds and the emitters that run until stopped go
// with it: left behind, they would play and burn on for the rest of the level where the enemy
// was, one more set for every enemy the spawn point brings. What ends by itself plays out.
TEST_F(AttachedEffectsTest, AnInactiveSpawnPointLeavesNothingRunningForEver) {
    struct Case {
        const char* name;
        std::function<void(SpawnPoint&, AttachedEffectsTest&)> remove;
    };
    const Case cases[] = {
        {"its script resets it",
         [](SpawnPoint& s, AttachedEffectsTest& f) { EXPECT_TRUE(s.enterState("EVT", f.level(), 0)); }},
        {"its death clip ends",
         [](SpawnPoint& s, AttachedEffectsTest& f) {
             s.deaths = 1;
             s.anim.switchClip(s.type()->clipIndex.at("DEATH"), 0);
             for (int i = 0; i < 400 && s.live(); ++i) f.tick();
         }},
        {"the level script resets it by name",
         [](SpawnPoint&, AttachedEffectsTest& f) { f.level().combat->resetSpawnsByName("s1"); }},
        {"the level script resets its stage",
         [](SpawnPoint&, AttachedEffectsTest& f) { f.level().combat->resetStageSpawns(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpawnPoint& s = spawn(startScript("EVT(STA)[]\n_INSTANT|1->__NULL__|[0,0]|RESET_SP:\n"));
        attachEffects(s);
        if (HasFatalFailure()) return;
        c.remove(s, *this);
        ASSERT_FALSE(s.live());
        EXPECT_FALSE(playing(hum_));
        EXPECT_FALSE(emitting(fire_));
        EXPECT_TRUE(playing(click_));
        EXPECT_TRUE(emitting(burst_));
        if (Tolm::SoundInstance* voice = SoundManager::instance()->instance(click_)) voice->stop();
    }
}

// A spawn a script asks for grows the level's list of spawn points, which moves every spawn
// point already in it. The enemies' sounds move with them: left behind, a looping one no longer
// followed its enemy and nothing could stop it any more.
TEST_F(AttachedEffectsTest, SoundsStayWithTheirEnemyWhenTheListGrows) {
    const int index = startScript("EVT(STA)[]\n_INSTANT|1->__NULL__|[0,0]|RESET_SP:\n");
    mechanic->spawnPoints.shrink_to_fit();
    attachEffects(spawn(index));
    if (HasFatalFailure()) return;
    SpawnRequest request;
    request.node = nodeRef("walk");
    request.typeList = "grunt";
    request.aiScript = "test";
    mechanic->queueSpawn(request);
    tick();
    ASSERT_EQ(mechanic->spawnPoints.size(), static_cast<size_t>(index) + 2);
    EXPECT_EQ(spawn(index).anim.sounds(), (std::vector<SoundHandle>{hum_, click_}));

    spawn(index).placement.m[1][3] += 5.0f;
    tick();
    const Tolm::SoundInstance* hum = SoundManager::instance()->instance(hum_);
    ASSERT_NE(hum, nullptr);
    EXPECT_NEAR(hum->worldPosition.y, spawn(index).worldMatrix(level().map).translation().y, 1e-4f);

    level().combat->resetSpawnsByName("s1");
    EXPECT_FALSE(playing(hum_));
    if (Tolm::SoundInstance* voice = SoundManager::instance()->instance(click_)) voice->stop();
}

}  // namespace
}  // namespace SpawnTest
