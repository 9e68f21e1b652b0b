// The animation controller on a fixture enemy model, with sounds on the dummy audio driver
// (mixing frozen, so no voice ends by itself): clip switches and blends, wraps and their
// event windows, model events through a recording host, the shared enemy voice, layer
// masks and the blended node matrices.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CombatFixtures.h"
#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "audio/mixer/AudioTestFiles.h"
#include "audio/mixer/SoundInstance.h"
#include "engine/core/Log.h"
#include "engine/math/Random.h"
#include "game/combat/EnemyType.h"
#include "game/combat/ai/AnimController.h"
#include "game/combat/ai/Clips.h"
#include "game/combat/ai/ModelEvents.h"
#include "game/profiles/AchievementTable.h"
#include "game/state/CommonAssets.h"
#include "game/state/GameState.h"
#include "nullrender/NullRender.h"
#include "scene/SceneFrame.h"
#include "scene/SceneNodes.h"

namespace {

// Drives an animation controller by hand and checks the clip times, the recorded host calls, the
// layer lists and the drawn nodes against worked numbers. A global environment writes the sound
// files and starts the audio once; after that, a fresh fixture for each test loads the model and
// hands the controller its clips. Events run from the window that the previous update recorded, so
// a test takes one step to cross an event's frame and another to see it fire. The audio, the game
// state and the enemy voice outlive a single test, so tests put back what they change there.
class AudioEnvironment : public ::testing::Environment {
public:
    // GoogleTest runs this once before the first test. The scratch folder comes first because the
    // sound files are written to a relative path, and mixing can be frozen only after the audio
    // has started.
    void SetUp() override {
        TolmTest::enterScratchFolder("anim-controller");
        for (const char* name : {"voice.wav", "step.wav"})
            TolmTest::writeFile(std::string("data/sounds/") + name, TolmTest::sineWav(440.0f, 0.5f, 1.0f));
        ASSERT_TRUE(TolmTest::startAudio());
        TolmTest::freezeMixing();
    }
};
// The pointer exists so that registration runs during static initialisation, ahead of the test
// run. GoogleTest takes ownership of the environment, so nothing here may delete it.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new AudioEnvironment);

// Records what events ask of the level and the owning spawn point.
class RecordingHost final : public AnimEventHost {
public:
    // One flat record serves the different kinds of call. Each method fills the leading members it
    // has values for and leaves the rest at their defaults, so the order of the members matters to
    // the brace lists below.
    struct Call {
        std::string what;
        Tolm::Vec3 at;
        float radius = 0;
        int player = 0;
        std::string name;
        float value = 0;
        float size = 0;
    };

    // The damage goes into value, and the counts flag becomes the text "counts" or an empty name,
    // so a test can check it with a string comparison.
    void splashDamage(const Tolm::Vec3& position, float radius, int player, float damage, bool counts) override {
        calls.push_back({"splash", position, radius, player, counts ? "counts" : "", damage});
    }
    void alert(const Tolm::Vec3& position, float radius, const std::string& event, float parameter) override {
        calls.push_back({"alert", position, radius, 0, event, parameter});
    }
    // Keeps the first power and the first size; the unnamed parameters are dropped. The returned
    // ids run 7, 8, 9 and so on, shared with the emitters below, so a test can name an effect by
    // the order in which it was spawned.
    int spawnParticleEffect(const std::string& system, const Tolm::Matrix34& transform, const float power[2],
                            const float[2], const float size[2], const float[3], const std::string&,
                            const float[3]) override {
        calls.push_back({"burst", transform.translation(), 0, 0, system, power[0], size[0]});
        return nextId++;
    }
    // The duration is stored as a float in value, so an emitter without an end shows up as -1.
    int spawnParticleEffectEx(const std::string& system, const Tolm::Matrix34& transform, int durationMs,
                              const float[3], const float[2], const float[2], const float[2], const float[3],
                              const std::string&) override {
        calls.push_back({"emitter", transform.translation(), 0, 0, system, static_cast<float>(durationMs)});
        return nextId++;
    }
    // Records the move before answering, so even the emitter reported as gone leaves an entry in
    // moved. A false result stands for an emitter the level no longer has.
    bool moveEmitter(int id, const Tolm::Matrix34& transform) override {
        moved.push_back({id, transform.translation()});
        return id != goneEmitter;
    }
    void stopEmitter(int id) override { stopped.push_back(id); }
    void awardBonus(const std::string& name, int player) override { calls.push_back({"bonus", {}, 0, player, name}); }
    // Counted apart from calls, so a red barrel does not change the number or order of the
    // recorded calls.
    void countRedBarrel() override { ++redBarrels; }
    void forceHit(int16_t value) override { calls.push_back({"forceHit", {}, 0, 0, "", static_cast<float>(value)}); }

    std::vector<Call> calls;
    std::vector<std::pair<int, Tolm::Vec3>> moved;
    std::vector<int> stopped;
    int nextId = 7;
    // The ids count up from 7, so no spawned effect matches this until a test sets it to a real
    // id.
    int goneEmitter = -100;
    int redBarrels = 0;
};

// The enemy model with a node "gun" whose translation is (frame, 0, 3) at every frame.
Loader::Scene3DN animatedModel() {
    Loader::Scene3DN scene = CombatTest::enemyModel();
    // The node's own keys are replaced below by one matrix for each of 100 frames, which covers
    // the clips used here, as they lie between frames 10 and 20.
    const int gun = CombatTest::addBoxNode(scene, "gun", 0, {0, 0, 3}, 0.1f);
    auto& matrices = scene.nodes[static_cast<size_t>(gun)].matrices;
    matrices.clear();
    for (int f = 0; f < 100; ++f) {
        Tolm::Matrix44 m;
        // The scene's 4x4 matrices hold the translation in row 3, whereas the Matrix34 values that
        // the tests read back hold it in column 3. A frame number as x lets a test read from a
        // position which frame a pose was taken at.
        m.m[3][0] = static_cast<float>(f), m.m[3][2] = 3.0f;
        matrices.push_back(m);
    }
    return scene;
}

// Clips 0 to 3 fixed, 4 forward 10 to 20, 5 backward 20 to 10, 6 of no length (frames).
const std::vector<Clip> kClips = {{}, {}, {}, {}, {10, 20}, {20, 10}, {12, 12}};
// These index kClips, where the first four places belong to the fixed clips. Reordering that list
// means changing these too.
constexpr int kForward = 4;
constexpr int kBackward = 5;
constexpr int kStill = 6;

// An event variant whose one effect is to switch a layer on, so the controller's layer list shows
// which events fired. The weight of 1 lets it be drawn when it is the event's sole variant.
EventVariant layerOn(const char16_t* layer) {
    EventVariant v;
    v.layersOn = {layer};
    v.weight = 1;
    return v;
}

// GoogleTest builds a new object for each test, so the controller, the events and the host start
// empty. The enemy voice and the random generator are shared by the whole process, which is why
// SetUp resets them.
class AnimControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        model = std::make_unique<CombatTest::LoadedModel>(animatedModel());
        ASSERT_TRUE(model->object.isReady());
        // Read before a test adds events, because addEvent divides by it.
        fps = model->object.fps();
        controller.setModel(&model->object);
        controller.setClips(kClips);
        // One list for each clip, so addEvent can index by clip number without growing the outer
        // vector.
        events.resize(kClips.size());
        AnimController::resetEnemyVoice();
        // A fixed seed makes the weighted draws of event variants come out the same on each run.
        Tolm::seedRandom(1);
    }
    // With mixing frozen a started sound would stay in its slot, so it is released here before the
    // next test. This reaches the fixture's own controller; a test that makes another one stops
    // that one itself.
    void TearDown() override { controller.stopSounds(); }

    // An event frame at a time given in model frames.
    void addEvent(int clip, float frame, std::vector<EventVariant> variants) {
        // Events are stored in seconds while clips are in frames. At 30 frames a second, frame 15
        // is stored as 0.5. The clip must be a valid index into events.
        events[static_cast<size_t>(clip)].push_back({frame / fps, std::move(variants)});
    }
    // Moves the clip by an exact number of frames, whatever the model's rate. The call first runs
    // the events of the window left by the previous call and then records a new one, so an event
    // needs a step across its frame and one more to fire.
    void step(float amount) { controller.advanceBy(amount, world, events, host); }
    Tolm::Sound_Buffer* sound(const char* name) {
        return SoundManager::instance()->getSound({name, kSoundEffect, 0, false});
    }

    // Members are destroyed in reverse order, so the controller goes before the model it points
    // to, and the model before the renderer.
    Tolm_render::NullRender render;
    std::unique_ptr<CombatTest::LoadedModel> model;
    float fps = 0;
    AnimController controller;
    std::vector<std::vector<EventFrame>> events;
    RecordingHost host;
    // Moves the enemy to (5, 6, 7). Three different offsets show whether the world matrix was
    // applied: the gun at frame 12 has to come out at x 17 and z 10.
    Tolm::Matrix34 world{1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7};
};

TEST_F(AnimControllerTest, ConstructionAndSwitching) {
    AnimController fresh;
    EXPECT_EQ(fresh.causingPlayer(), -1);
    EXPECT_EQ(fresh.currentClip(), 0);
    EXPECT_EQ(fresh.current().weight, 1.0f);
    EXPECT_EQ(fresh.window(), AnimWindow{});

    // A blend length of 0 puts both sources on the new clip at its start, with the previous one at
    // weight 0, so there is no old pose to mix in.
    controller.switchClip(kForward, 0);
    EXPECT_EQ(controller.current().object, &model->object);
    EXPECT_EQ(controller.current().time, 10.0f);
    EXPECT_EQ(controller.previous().object, &model->object);
    EXPECT_EQ(controller.previous().time, 10.0f);
    EXPECT_EQ(controller.previous().weight, 0.0f);
    EXPECT_EQ(controller.previousClip(), kForward) << "no blend: the previous source plays the same clip";
    EXPECT_EQ(controller.clipBounds(99), Clip{}) << "an index outside the list has no length";

    step(1.0f);
    // With a blend of 2 the left clip becomes the previous source at the time it had reached, 10 +
    // 1 = 11, while the new backward clip begins at its start, 20.
    controller.switchClip(kBackward, 2);
    EXPECT_FALSE(controller.ended());
    EXPECT_EQ(controller.window(), AnimWindow{}) << "a switch forgets the window";
    EXPECT_EQ(controller.previousClip(), kForward);
    EXPECT_EQ(controller.previous().time, 11.0f) << "the clip being left keeps its time";
    EXPECT_EQ(controller.current().time, 20.0f);
}

TEST_F(AnimControllerTest, ClipOfNoLengthKeepsItsTimeAndEndsEveryUpdate) {
    controller.switchClip(kStill, 0);
    for (int i = 0; i < 3; ++i) {
        // Start and end are both 12, so there is no length to wrap by. The time has to stay put
        // and the end has to be reported on each pass, not just on the first.
        controller.advance(world, events, host);
        EXPECT_EQ(controller.current().time, 12.0f);
        EXPECT_TRUE(controller.endedIn(kStill));
        EXPECT_FALSE(controller.endedIn(kForward));
    }
}

// A model's file decides its frame rate. A rate below 0 put every event of a clip before the
// window, so the clip's forced hits, sounds and bonuses fired on every update; NaN and the
// infinities made the clock NaN. Such a model stands at frame 0, as one with a rate of 0 does:
// the enemy type scales its clips by the rate to no length, and nothing fires.
TEST_F(AnimControllerTest, ModelOfUnusableFrameRateStandsAtFrameZero) {
    const float inf = std::numeric_limits<float>::infinity();
    EventVariant hit;
    hit.weight = 1;
    hit.forceHit = true;
    std::vector<std::vector<EventFrame>> hits(kClips.size());
    hits[kForward].push_back({1.0f, {hit}});  // seconds
    for (float rate : {-30.0f, -inf, inf, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(rate);
        Loader::Scene3DN scene = animatedModel();
        scene.fps = rate;
        CombatTest::LoadedModel bad(scene);
        ASSERT_TRUE(bad.object.isReady());
        EXPECT_EQ(bad.object.fps(), 0.0f);
        AnimController still;
        still.setModel(&bad.object);
        // The clip at index 4 is what any times become when scaled by a rate of 0: start and end
        // both at frame 0.
        still.setClips({{}, {}, {}, {}, {0, 0}});
        still.switchClip(kForward, 0);
        RecordingHost recorder;
        // Events run one update late, so a single pass could not show a stray hit. Five passes
        // leave several in which a recorded window is looked at.
        for (int i = 0; i < 5; ++i) still.advance(world, hits, recorder);
        EXPECT_TRUE(recorder.calls.empty()) << recorder.calls.size() << " events fired";
        EXPECT_EQ(still.current().time, 0.0f);
        EXPECT_TRUE(still.endedIn(kForward));
    }
}

// A frame file's time past the float range ("1e999") made a clip without an end: a death clip
// from 0 to it never ended, so its enemy was never freed. Such a line gives an empty clip, as a
// line whose times do not read does, with a warning; a clip that is only long keeps its times.
TEST_F(AnimControllerTest, FrameFileTimesPastTheFloatRangeGiveClipsThatEnd) {
    const auto archive = CombatTest::makeArchive({{"assets/ai/grunt/frames.txt",
                                                   "#\"DEATH_BACK\", 0, 1e999\n"
                                                   "#\"DEATH_SIDE\", -1e999, 2\n"
                                                   "#\"LONG\", 1e30, 2e30\n"}});
    std::vector<Clip> clips;
    ClipIndex index;
    ClipIndex death;
    // The warnings are wanted as text here, so the debugger output is on just while stderr is
    // captured and is switched off again afterwards.
    Tolm::setDebuggerOutput(true);
    testing::internal::CaptureStderr();
    readFrameFile(*archive, "assets/ai/grunt/frames.txt", clips, index, death);
    const std::string log = testing::internal::GetCapturedStderr();
    Tolm::setDebuggerOutput(false);
    EXPECT_EQ(log,
              "assets/ai/grunt/frames.txt:1: clip \"DEATH_BACK\" has a time past the float range\n"
              "assets/ai/grunt/frames.txt:2: clip \"DEATH_SIDE\" has a time past the float range\n");
    // Four fixed clips and one for each of the three lines. A rejected line still takes its place
    // in the list, so the long clip sits at index 6 and the indices of later clips do not shift.
    ASSERT_EQ(clips.size(), 7u);
    EXPECT_EQ(clips[6], (Clip{1e30f, 2e30f}));

    for (Clip& clip : clips) clip = {clip.start * fps, clip.end * fps};  // as the enemy type makes them
    controller.setClips(clips);
    for (const char* name : {"DEATH_BACK", "DEATH_SIDE"}) {
        SCOPED_TRACE(name);
        controller.switchClip(death.at(name), 0);
        int updates = 0;
        // The counter is raised only when an update did not end the clip, so 0 means that the
        // first update ended it. The limit of 1000 turns a clip without an end into a failed check
        // instead of a hang.
        do {
            controller.advance(world, events, host);
        } while (!controller.ended() && ++updates < 1000);
        EXPECT_EQ(updates, 0);
    }
}

TEST_F(AnimControllerTest, BlendOfFourTakesFourUpdates) {
    controller.switchClip(kForward, 0);
    controller.switchClip(kBackward, 4);
    EXPECT_EQ(controller.current().weight, 0.0f);
    // Each update adds a quarter of the weight. The fifth entry checks that the weight stays at 1
    // once the blend is over and does not run on to 1.25.
    const float expected[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
    for (float w : expected) {
        controller.advance(world, events, host);
        EXPECT_FLOAT_EQ(controller.current().weight, w);
        EXPECT_FLOAT_EQ(controller.previous().weight, 1.0f - w);
        const AnimSnapshot s = controller.snapshot();
        EXPECT_EQ(s.currentWeight, controller.current().weight);
        EXPECT_EQ(s.previousTime, controller.previous().time);
    }
    // Both sources advance by the model's frame rate: forwards for the clip left behind,
    // backwards for the new one.
    EXPECT_NEAR(controller.current().time, 20.0f - 5 * fps / 100, 1e-4f);
    // At 30 frames a second an update moves 0.3 frames, so five give 18.5 for the new clip and
    // 11.5 for the old one. The old clip still moves in the fifth update, when its weight is
    // already 0.
    EXPECT_NEAR(controller.previous().time, 10.0f + 5 * fps / 100, 1e-4f);
}

TEST_F(AnimControllerTest, WrapsSetEndedAndRecordTheirWindow) {
    struct Case {
        int clip;
        // Going forward, 19.8 + 0.5 = 20.3 passes the end at 20 and comes back by the length of 10
        // to 10.3. Going backward, 10.2 - 0.5 = 9.7 passes the end at 10 and comes back to 19.7.
        float to;       // advance from the clip's start to this time first
        float after;    // the time after a further 0.5
    } cases[] = {{kForward, 19.8f, 10.3f}, {kBackward, 10.2f, 19.7f}};
    for (const Case& c : cases) {
        controller.switchClip(c.clip, 0);
        // The step is a positive distance for both clips, 9.8 here; the controller takes the
        // direction from the order of the clip's bounds.
        step(std::abs(c.to - controller.clipBounds(c.clip).start));
        EXPECT_FALSE(controller.ended()) << c.clip;
        step(0.5f);
        EXPECT_TRUE(controller.endedIn(c.clip)) << c.clip;
        EXPECT_NEAR(controller.current().time, c.after, 1e-4f) << c.clip;
        EXPECT_NEAR(controller.window().currentBefore, c.to, 1e-4f) << c.clip;
        EXPECT_NEAR(controller.window().currentAfter, c.after, 1e-4f) << c.clip;
        step(0.5f);
        EXPECT_FALSE(controller.ended()) << c.clip << ": the pass after the wrap";
    }
}

TEST_F(AnimControllerTest, EventsFireInTheUpdateAfterTheirWindow) {
    for (float frame : {19.9f, 10.2f, 15.0f}) {
        // std::to_string gives six decimals, so the first four characters of "19.900000" name the
        // layer "19.9". Each layer then tells which event put it there.
        const std::string name = std::to_string(frame).substr(0, 4);
        addEvent(kForward, frame, {layerOn(std::u16string(name.begin(), name.end()).c_str())});
    }
    controller.switchClip(kForward, 0);
    step(9.8f);
    step(0.5f);  // runs the events of (10, 19.8], then crosses the clip's end: (19.8, 10.3)
    EXPECT_EQ(controller.layers(), (std::vector<std::string>{"10.2", "15.0"}))
        << "19.9 waits for the update after the one that crossed it";
    controller.setLayers({});
    const float a = controller.window().currentAfter;
    // The window now runs from 19.8 over the clip's end to 10.3. A time just below 10.3 is inside
    // it, and 10.3 itself is not.
    EXPECT_FALSE(controller.inWindow(a, kForward)) << "the wrapped window's end is open";
    EXPECT_TRUE(controller.inWindow(a - 0.01f, kForward));
    EXPECT_FALSE(controller.inWindow(19.9f, kBackward)) << "only the current clip";
    step(0.5f);
    // The wrapped window holds what lies past 19.8 and what lies before 10.3, so 19.9 and 10.2
    // fire together, while 15.0 lies outside both pieces.
    EXPECT_EQ(controller.layers(), (std::vector<std::string>{"19.9", "10.2"}));
    controller.setLayers({});
    EXPECT_NEAR(controller.window().currentBefore, a, 0.0f);
    EXPECT_FALSE(controller.inWindow(a, kForward)) << "nor does the next window hold its start";
    EXPECT_TRUE(controller.inWindow(controller.window().currentAfter, kForward)) << "but it holds its end";
    step(0.5f);
    EXPECT_TRUE(controller.layers().empty());

    // The switch drops the window left by the steps above, so the next update has no events to run
    // even though the same clip starts again.
    controller.switchClip(kForward, 0);
    controller.setLayers({});
    step(1.0f);
    EXPECT_TRUE(controller.layers().empty()) << "nothing fires right after a switch";
}

TEST_F(AnimControllerTest, BackwardWindowWithoutWrapMatchesNothing) {
    addEvent(kBackward, 15.0f, {layerOn(u"x")});
    controller.switchClip(kBackward, 0);
    controller.setLayers({});
    step(4.0f);
    // The clip goes from 20 to 16 and then to 14, passing the event at 15. A time has to lie above
    // the window's first value and at or below its second, and no number is both above 16 and at
    // most 14.
    step(2.0f);  // window (16, 14): b > a
    step(0.1f);
    EXPECT_TRUE(controller.layers().empty());
}

TEST_F(AnimControllerTest, VariantAppliesThroughTheHost) {
    EventVariant v;
    v.weight = 1;
    v.splashRadius = 4;
    v.splashNode = "gun";
    v.alertRadius = 9;
    v.alertNode = "missing";
    v.alertName = "BOOM";
    v.forceHit = true;
    // Does not fit the 16 bits that the host is given. The low half remains: 70000 - 65536 = 4464.
    v.forceHitValue = 70000;
    v.bonus = "GOLD";
    v.indepLayer = "flap";
    v.indepStart = 0;
    v.indepEnd = 0.5f;
    v.layersOn = {u"body", u"arm"};
    v.layersOff = {u"head", u"nothere"};
    addEvent(kForward, 12.0f, {v});
    controller.setLayers({"body", "head"});
    controller.setCausingPlayer(2);
    controller.switchClip(kForward, 0);
    // Goes from 10 to 12.5 and so passes the event at 12; the next step fires it. The splash has
    // to use the gun's pose at 12, giving x 17, not the pose at the clip's time of 12.5.
    step(2.5f);
    step(0.1f);

    // The checks below go by index, so they also fix the order in which one variant's effects
    // reach the host: splash, forced hit, alert, bonus.
    ASSERT_EQ(host.calls.size(), 4u);
    EXPECT_EQ(host.calls[0].what, "splash");
    EXPECT_NEAR(host.calls[0].at.x, 5.0f + 12.0f, 1e-3f) << "at the node's pose at the event's frame";
    EXPECT_NEAR(host.calls[0].at.z, 7.0f + 3.0f, 1e-3f);
    EXPECT_EQ(host.calls[0].player, 2);
    EXPECT_EQ(host.calls[0].value, 10.0f);
    EXPECT_EQ(host.calls[0].name, "") << "splash damage of events does not count";
    EXPECT_EQ(host.calls[1].what, "forceHit");
    EXPECT_EQ(host.calls[1].value, static_cast<float>(static_cast<int16_t>(70000 & 0xFFFF)));
    EXPECT_EQ(host.calls[2].what, "alert");
    EXPECT_EQ(host.calls[2].at, (Tolm::Vec3{5, 6, 7})) << "a node the model lacks: the enemy's origin";
    EXPECT_EQ(host.calls[2].name, "BOOM");
    EXPECT_EQ(host.calls[2].value, -1.0f);
    EXPECT_EQ(host.calls[3].what, "bonus");
    EXPECT_EQ(host.calls[3].player, 2);
    // A layer that is already on is not added twice, "head" is taken out, and switching off a
    // layer that is not in the list changes nothing.
    EXPECT_EQ(controller.layers(), (std::vector<std::string>{"body", "arm"}));
    ASSERT_EQ(controller.indepParts().size(), 1u);
    EXPECT_EQ(controller.indepParts()[0].layer, "flap");
    step(0.1f);
    EXPECT_EQ(controller.indepParts().size(), 1u) << "0.3 of its 0.5 frames played";
    // An independent part moves by the model's rate, not by the step's amount: 0.3 frames for each
    // update. The second update brings it to 0.6, past its end at 0.5, though the two steps add up
    // to just 0.2.
    step(0.1f);
    EXPECT_TRUE(controller.indepParts().empty()) << "the part's frames ran out";

    // A bonus for all goes to the active players; without a causing player a single bonus
    // goes nowhere.
    host.calls.clear();
    EventVariant all;
    all.weight = 1;
    all.bonus = "TEAM";
    all.bonusTotal = true;
    EventVariant single = all;
    single.bonusTotal = false;
    addEvent(kForward, 14.2f, {all});
    addEvent(kForward, 14.4f, {single});
    GameState& state = *GameState::instance();
    // Two active players that are not next to each other show that the bonus goes by the flag and
    // not by a count of players.
    for (int p = 0; p < GameState::kPlayers; ++p) state.players[p].active = p == 1 || p == 3;
    controller.setCausingPlayer(-1);
    // The clip stands at 12.8 and goes to 14.3, which crosses the bonus for all at 14.2. The two
    // short steps after it run that event and leave room for the single bonus at 14.4.
    step(1.5f);
    step(0.1f);
    step(0.1f);
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].player, 1);
    EXPECT_EQ(host.calls[1].player, 3);
    // The game state is shared by the whole test program, so the players are made inactive again.
    for (PlayerInfo& p : state.players) p.active = 0;
}

// An independent part plays from its start to its end at the model's rate. One whose start or
// end lay past the float range ("1e999" in the script) never reached its end: it was drawn for
// good, one more with every pass of its clip. Such an INIT_INDEP starts no part.
TEST_F(AnimControllerTest, IndependentPartsPastTheFloatRangeAreNotStarted) {
    CombatTest::FixtureAssets assets;
    const auto archive = CombatTest::makeArchive({{"assets/grunt.ss",
                                                   "0.5[INIT_INDEP(door:0:1e999),1]\n"
                                                   "0.5[INIT_INDEP(lid:-1e999:5),1]\n"
                                                   "0.5[INIT_INDEP(flap:0:1),1]\n"}});
    std::vector<EventFrame> frames;
    // The path is asked for with a leading data/ although the archive's entry has none, so the
    // read has to cope with that prefix.
    readModelEvents(*archive, "data/assets/grunt.ss", frames, assets, true);
    events[kForward] = frames;  // at frame 15
    controller.switchClip(kForward, 0);
    step(4.0f);
    step(1.5f);
    // The clip went 10, 14, 15.5, so this update runs the events at frame 15. The ten updates that
    // follow add 3 frames to about 18.6, short of the end at 20, so the events do not run again
    // and a part still left over is one that did not end.
    step(0.1f);
    ASSERT_FALSE(controller.indepParts().empty());
    // The line with finite times comes last in the script, which shows that the rejected lines
    // before it do not stop the reading.
    EXPECT_EQ(controller.indepParts().back().layer, "flap");
    for (int i = 0; i < 10; ++i) controller.advance(world, events, host);
    EXPECT_TRUE(controller.indepParts().empty()) << controller.indepParts().size() << " parts left";
}

// A burst's scales hand on to its particle effect. One past the float range ("1e999" in the
// script) put NaN into every particle of the effect; such a scale takes 1.
TEST_F(AnimControllerTest, BurstScalesPastTheFloatRangeTakeOne) {
    CombatTest::FixtureAssets assets;
    const auto archive = CombatTest::makeArchive({{"assets/grunt.ss", "0.5[BURST(sparks:gun:1e999:2:-1e999),1]\n"
                                                                      "0.5[BURST(sparks:gun:0.5:2:3),1]\n"}});
    std::vector<EventFrame> frames;
    Tolm::setDebuggerOutput(true);
    testing::internal::CaptureStderr();
    readModelEvents(*archive, "data/assets/grunt.ss", frames, assets, true);
    const std::string log = testing::internal::GetCapturedStderr();
    Tolm::setDebuggerOutput(false);
    EXPECT_NE(log.find("assets/grunt.ss:1: BURST with a scale past the float range"), std::string::npos) << log;
    EXPECT_EQ(log.find("grunt.ss:2"), std::string::npos) << log;
    // At frame 15, on the node the enemy type would bind.
    for (EventFrame& frame : frames)
        for (EventVariant& variant : frame.variants) variant.burstNodeIndex = model->object.findNode("gun");
    events[kForward] = frames;
    controller.switchClip(kForward, 0);
    step(4.0f);
    step(1.5f);
    step(0.1f);
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].value, 1.0f);
    EXPECT_EQ(host.calls[0].size, 1.0f);
    // For the finite line, the third scale arrives as the power and the first as the size. The
    // second scale is not among the values the host records.
    EXPECT_EQ(host.calls[1].value, 3.0f);
    EXPECT_EQ(host.calls[1].size, 0.5f);
}

TEST_F(AnimControllerTest, DestroyedObjectsCountForTheCausingPlayer) {
    EventVariant barrel;
    barrel.weight = 1;
    barrel.countDestroyed = true;
    barrel.redBarrel = true;
    addEvent(kForward, 12.0f, {barrel});
    PlayerInfo& player = GameState::instance()->players[1];
    // The game state carries over from test to test, so the check compares with the count found
    // here and not with 0.
    const int before = player.mission.objectsDestroyed;
    // The event fires in both rounds, since each switch starts the clip at 10 again. With -1 there
    // is no player to credit, and the red barrel is not reported to the host either.
    for (int causing : {-1, 1}) {
        controller.setCausingPlayer(causing);
        controller.switchClip(kForward, 0);
        step(2.5f);
        step(0.1f);
    }
    EXPECT_EQ(player.mission.objectsDestroyed, before + 1);
    EXPECT_EQ(host.redBarrels, 1) << "nobody caused the first";
}

// A profile whose saved count of destroyed objects stands at the int's top (a number of its
// file) has passed both thresholds: the object destroyed now adds to it without wrapping below
// them, and earns both achievements.
TEST_F(AnimControllerTest, DestroyedObjectsOverASavedTotalAtTheIntsTopEarnTheirAchievements) {
    std::filesystem::create_directories(CommonAssets::kFolder);
    std::ofstream(std::string(CommonAssets::kFolder) + "layers_JX.txt")
        << "1920, 1080, 0\nlayer info.png HELPER_GameAditionalInfo 0 0 960 540\n";
    CommonAssets::instance()->layout.load(CommonAssets::kFolder);
    // The two definitions and the player's two flags below go together by position, so the flags
    // must be given the same length.
    for (const char16_t* name : {u"Achievement objects destroyed 1", u"Achievement objects destroyed 2"})
        AchievementTable::instance().definitions.push_back({name, {}, 1});
    PlayerInfo& player = GameState::instance()->players[1];
    player.profile.achievements.assign(2, false);
    player.profile.earnsAchievements = 1;
    ASSERT_FALSE(player.profile.missions.empty());
    // One more than 2147483647 does not fit 32 bits. Wrapped, it would be -2147483648, below any
    // threshold.
    player.profile.missions[0].objectsDestroyed = std::numeric_limits<int32_t>::max();

    EventVariant crate;
    crate.weight = 1;
    crate.countDestroyed = true;
    addEvent(kForward, 12.0f, {crate});
    controller.setCausingPlayer(1);
    controller.switchClip(kForward, 0);
    step(2.5f);
    step(0.1f);
    EXPECT_EQ(player.profile.achievements, std::vector<bool>(2, true));

    // The profile, the achievement definitions and the common assets are shared with the other
    // tests, so what was set up above is cleared here.
    player.profile.missions[0].objectsDestroyed = 0;
    player.profile.achievements.clear();
    clearAchievementDefinitions();
    CommonAssets::instance(true);
}

TEST_F(AnimControllerTest, VariantsAreDrawnByWeight) {
    addEvent(kForward, 12.0f, {layerOn(u"a"), layerOn(u"b"), layerOn(u"c")});
    // With weights 0, 1 and 0 just the middle variant can be drawn. A weight of 0 at both ends
    // checks the lowest and the highest draws alike.
    events[kForward][0].variants[0].weight = 0;
    events[kForward][0].variants[2].weight = 0;
    for (int i = 0; i < 20; ++i) {
        // Layers pile up from event to event, so the list is emptied to show what this round alone
        // drew.
        controller.setLayers({});
        controller.switchClip(kForward, 0);
        step(2.5f);
        step(0.1f);
        EXPECT_EQ(controller.layers(), std::vector<std::string>{"b"});
    }
}

TEST_F(AnimControllerTest, EmittersFollowTheirNodeAndStopTogether) {
    const int gun = model->object.findNode("gun");
    const int head = model->object.findNode("head");
    // Mode 0 spawns a one-time burst, mode 1 an emitter that runs on, and mode 2 stops the
    // attached ones. The position comes from the node index; an index of -1 spawns nothing.
    auto emitterAt = [](int node, int mode) {
        EventVariant v;
        v.weight = 1;
        v.burstEffect = "smoke";
        v.burstNode = "node";
        v.burstNodeIndex = node;
        v.burstMode = mode;
        v.burstScale1 = 3;
        return v;
    };
    addEvent(kForward, 11.0f, {emitterAt(gun, 1)});
    addEvent(kForward, 11.5f, {emitterAt(gun, 0)});
    addEvent(kForward, 12.0f, {emitterAt(head, 1)});
    addEvent(kForward, 13.0f, {emitterAt(gun, 2)});
    addEvent(kForward, 13.5f, {emitterAt(-1, 1)});
    controller.switchClip(kForward, 0);
    step(2.5f);
    step(0.1f);
    ASSERT_EQ(host.calls.size(), 3u);
    EXPECT_EQ(host.calls[0].what, "emitter");
    EXPECT_EQ(host.calls[0].value, -1.0f) << "an emitter runs until stopped";
    EXPECT_EQ(host.calls[1].what, "burst");
    EXPECT_EQ(host.calls[1].value, 3.0f) << "power from the first scale";
    EXPECT_NEAR(host.calls[1].at.x, 5.0f + 11.5f, 1e-3f);
    // The ids follow the order of spawning. A one-time burst is attached to its node as well, with
    // false as its mark, so it too follows the model and is stopped with the others.
    EXPECT_EQ(controller.emitters(),
              (std::vector<AttachedEmitter>{{7, gun, true}, {8, gun, false}, {9, head, true}}));
    // Every update moves the emitters to their node at the current time.
    ASSERT_FALSE(host.moved.empty());
    EXPECT_NEAR(host.moved.back().second.z, 7.0f + 2.5f, 1e-3f) << "the head's node";
    host.moved.clear();
    // Id 9 is the emitter on the head. On the next move the host answers that it is gone, and the
    // controller has to forget it.
    host.goneEmitter = 9;
    step(0.1f);
    // The move uses the time after the step, so the gun's x is the world's 5 plus the clip's new
    // time.
    EXPECT_NEAR(host.moved[0].second.x, 5.0f + controller.current().time, 1e-3f);
    EXPECT_EQ(controller.emitters().size(), 2u) << "an emitter the level no longer has is dropped";

    step(1.5f);  // crosses WULKAN_OFF at 13
    step(1.0f);  // and the emitter at 13.5 names no node
    // Emitter 9 had been dropped already, so no stop is asked for it.
    EXPECT_EQ(host.stopped, (std::vector<int>{7, 8}));
    EXPECT_TRUE(controller.emitters().empty());
    EXPECT_EQ(host.calls.size(), 3u);
}

TEST_F(AnimControllerTest, SoundsFollowTheModelAndOneEnemyVoicePlays) {
    Tolm::Sound_Buffer* voice = sound("voice.wav");
    ASSERT_NE(voice, nullptr);
    EventVariant speak;
    speak.weight = 1;
    speak.sound = voice;
    speak.enemyVoice = true;
    addEvent(kForward, 12.0f, {speak});
    // Copied after SetUp, so it has the same model and clips without further calls.
    AnimController other = controller;
    controller.switchClip(kForward, 0);
    other.switchClip(kForward, 0);
    // The fixture's controller goes first and so takes the one voice; the other one then meets the
    // same event while that voice still plays.
    for (AnimController* c : {&controller, &other}) {
        c->advanceBy(2.5f, world, events, host);
        c->advanceBy(0.1f, world, events, host);
    }
    const SoundHandle playing = AnimController::enemyVoice();
    ASSERT_NE(playing, 0);
    EXPECT_EQ(controller.sounds(), std::vector<SoundHandle>{playing});
    EXPECT_TRUE(other.sounds().empty()) << "another enemy voice still plays";
    Tolm::SoundInstance* slot = SoundManager::instance()->instance(playing);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->worldPosition, (Tolm::Vec3{5, 6, 7}));
    // Column 3 of row 0 is the x of the enemy's position, so this moves the enemy from 5 to 50.
    world.m[0][3] = 50;
    step(0.1f);
    EXPECT_EQ(slot->worldPosition.x, 50.0f) << "an attached sound follows the model";

    // Stopping has to end the voice itself as well as empty the list: the handle no longer finds
    // an instance, and the shared voice is given up. The slot pointer above is not used after
    // this.
    controller.stopSounds();
    EXPECT_TRUE(controller.sounds().empty());
    EXPECT_EQ(SoundManager::instance()->instance(playing), nullptr);
    other.switchClip(kForward, 0);
    other.advanceBy(2.5f, world, events, host);
    other.advanceBy(0.1f, world, events, host);
    EXPECT_EQ(other.sounds().size(), 1u) << "the voice is free again";
    // TearDown stops the sounds of the fixture's controller, not those of this local one.
    other.stopSounds();
}

TEST_F(AnimControllerTest, CopiesLeaveTheSoundsBehind) {
    EventVariant step2D;
    step2D.weight = 1;
    step2D.sound = sound("step.wav");
    step2D.sound2D = true;
    addEvent(kForward, 12.0f, {step2D});
    controller.setLayers({"body"});
    controller.switchClip(kForward, 0);
    step(2.5f);
    step(0.1f);
    ASSERT_EQ(controller.sounds().size(), 1u);

    // The copy takes over clip, window and layers but not the sound handles. If both held the same
    // handle, stopping one controller would silence the other.
    AnimController copy(controller);
    EXPECT_TRUE(copy.sounds().empty());
    EXPECT_EQ(copy.current(), controller.current());
    EXPECT_EQ(copy.window(), controller.window());
    EXPECT_EQ(copy.layers(), controller.layers());

    AnimController assigned;
    assigned.setModel(&model->object);
    assigned.setClips(kClips);
    assigned.switchClip(kForward, 0);
    assigned.advanceBy(2.5f, world, events, host);
    assigned.advanceBy(0.1f, world, events, host);
    const std::vector<SoundHandle> own = assigned.sounds();
    ASSERT_EQ(own.size(), 1u);
    assigned = copy;
    EXPECT_EQ(assigned.sounds(), own) << "an assigned controller keeps its own sounds";
    EXPECT_EQ(assigned.layers(), controller.layers());
    // This time the source has a sound playing. Its handle must not be taken over, and the
    // target's own handle must not be lost, or nothing could stop that sound any more.
    assigned = controller;
    EXPECT_EQ(assigned.sounds(), own);
    assigned.stopSounds();
}

TEST_F(AnimControllerTest, LayerMasksAndHiding) {
    // Each layer names its model node for each level of detail, with -1 where it has none. In a
    // mask the character at a node's index is 1 if the node is shown, and the text ends at the
    // last 1, so node 1 gives "01".
    const LayerTable table = {{"body", {1, -1, -1}},
                              {"head", {2, -1, 5}},
                              {"far", {-1, -1, 3}},
                              {"none", {-1, -1, -1}}};
    struct Case {
        std::vector<std::string> layers;
        int lod;
        std::string mask;
    } cases[] = {
        {{"body"}, 0, "01"},
        {{"body"}, 2, "01"},        // only a lower level has it
        {{"head"}, 1, "001"},       // the nearest lower level wins over the higher one
        {{"head"}, 2, "000001"},
        {{"far"}, 0, "0001"},       // only at a higher level: still shown
        {{"body", "far"}, 0, "0101"},
        {{"missing", "none"}, 0, ""},
        {{"missing", "body", "none"}, 0, "01"},
        {{"body"}, 7, "01"},        // a level beyond the table
    };
    for (const Case& c : cases) {
        controller.setLayers(c.layers);
        EXPECT_EQ(controller.layerMask(table, c.lod), c.mask) << c.layers.size() << " layers at " << c.lod;
    }
    // The mask of a single layer follows the same choice of level, whatever layers the controller
    // has on.
    EXPECT_EQ(AnimController::partMask("head", table, 2), "000001");
    EXPECT_EQ(AnimController::partMask("missing", table, 0), "");

    controller.setLayers({"a", "b", "c", "b"});
    EXPECT_FALSE(controller.hideLayer("z"));
    EXPECT_EQ(controller.layers(), (std::vector<std::string>{"a", "b", "c", "b"}));
    // Takes out one entry, not each of that name. The last entry moves into the gap, so the order
    // of the list can change.
    EXPECT_TRUE(controller.hideLayer("b"));
    EXPECT_EQ(controller.layers(), (std::vector<std::string>{"a", "b", "c"})) << "the last takes its place";
}

// The names of the model nodes one draw of the controller puts into the scene frame, and how
// many animation sources each carries.
std::vector<std::string> drawnNodes(const AnimController& controller, const LayerTable& table, const Tolm::Vec3& camera,
                                    float farPlane, std::vector<size_t>* sources = nullptr) {
    using Tolm::SimpleScene_Internal::SimpleFrame;
    // The frame is shared state, so the instances are read between begin and end. The sources are
    // appended to the caller's vector, which has to be cleared between two calls.
    SimpleFrame::begin(nullptr, nullptr);
    controller.draw(Tolm::Matrix34(), table, 0, camera, farPlane);
    std::vector<std::string> names;
    for (int i = 0; i < SimpleFrame::instanceCount(); ++i) {
        names.push_back(SimpleFrame::instance(i).object->name);
        if (sources) sources->push_back(SimpleFrame::instance(i).sources.size());
    }
    SimpleFrame::end();
    return names;
}

TEST_F(AnimControllerTest, DrawShowsTheVisibleLayersBlendedWhileBlending) {
    const LayerTable table = {{"body", {1}}, {"head", {2}}};
    controller.setLayers({"body", "head"});
    controller.switchClip(kBackward, 0);
    std::vector<size_t> sources;
    EXPECT_EQ(drawnNodes(controller, table, {}, 0, &sources), (std::vector<std::string>{"body", "head"}));
    EXPECT_EQ(sources, (std::vector<size_t>{0, 0})) << "a settled clip draws without sources";
    // A blend of 2 starts at weight 0, and no update runs before the draw, so both clips have to
    // be handed over even though the new one does not show yet.
    controller.switchClip(kForward, 2);
    sources.clear();
    drawnNodes(controller, table, {}, 0, &sources);
    EXPECT_EQ(sources, (std::vector<size_t>{2, 2})) << "a blend draws both clips";

    // The camera is 100 units from the model. A far plane of 0 or below sets no limit, 99 hides
    // the model, and exactly 100 still draws it.
    const struct {
        Tolm::Vec3 camera;
        float farPlane;
        size_t drawn;
    } distances[] = {{{0, 0, 100}, 0, 2}, {{0, 0, 100}, -1, 2}, {{0, 0, 100}, 99, 0}, {{0, 0, 100}, 100, 2}};
    for (const auto& d : distances)
        EXPECT_EQ(drawnNodes(controller, table, d.camera, d.farPlane).size(), d.drawn) << "far plane " << d.farPlane;

    // A hidden head still plays as an independent part, drawn on its own.
    EventVariant part;
    part.weight = 1;
    part.indepLayer = "head";
    part.indepStart = 0;
    // Long enough that the part cannot run out before the last draw.
    part.indepEnd = 50;
    addEvent(kForward, 10.5f, {part});
    EXPECT_TRUE(controller.hideLayer("head"));
    EXPECT_EQ(drawnNodes(controller, table, {}, 0), std::vector<std::string>{"body"});
    // Drawing did not move the clip, so it goes from 10 to 11 and crosses the event at 10.5; the
    // next step starts the part.
    step(1.0f);
    step(0.1f);
    ASSERT_EQ(controller.indepParts().size(), 1u);
    EXPECT_EQ(drawnNodes(controller, table, {}, 0), (std::vector<std::string>{"body", "head"}));
}

TEST_F(AnimControllerTest, BlendedNodeMatrices) {
    EnemyType type;
    type.model = &model->object;
    type.hitNodeName = "gun";
    type.barNodeName = "missing";
    // Two times and then their weights, which add up to 1: the gun's x becomes 0.25 * 10 + 0.75 *
    // 20 = 17.5, while its z, the same in both poses, stays at 3.
    const AnimSnapshot s{10.0f, 20.0f, 0.25f, 0.75f};
    const Tolm::Matrix34 gun = type.nodeMatrix("gun", s);
    EXPECT_NEAR(gun.m[0][3], 0.25f * 10 + 0.75f * 20, 1e-3f);
    EXPECT_NEAR(gun.m[2][3], 3.0f, 1e-4f);
    EXPECT_NEAR(gun.m[1][1], 1.0f, 1e-5f);
    EXPECT_EQ(type.hitNodeMatrix(s), gun);
    EXPECT_EQ(type.hitNode, model->object.findNode("gun")) << "resolved once and kept";
    EXPECT_EQ(type.nodeMatrix("missing", s), Tolm::Matrix34());
    EXPECT_EQ(type.barNodeMatrix(s), Tolm::Matrix34());
    // A node index of -1 means that the model was searched and lacks the node. Together with -2,
    // not yet searched, it lets a failed search be told from one still to come.
    EXPECT_EQ(type.barNode, -1);
    EnemyType loading;
    loading.warningNodeName = "gun";
    EXPECT_EQ(loading.warningNodeMatrix(s), Tolm::Matrix34());
    // Keeping -1 here would make the node count as missing even after the model has arrived.
    EXPECT_EQ(loading.warningNode, -2) << "no model yet: asked again later";
}

}  // namespace
