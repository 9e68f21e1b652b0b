// The frame collector over a hand-built scene and a queue that records what reaches it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <vector>

#include "engine/math/Frustum.h"
#include "engine/math/Matrix44.h"
#include "RecordingQueue.h"
#include "SceneViews.h"
#include "scene/SceneArena.h"
#include "scene/SceneCamera.h"
#include "scene/SceneFrame.h"
#include "scene/SceneResources.h"
#include "scene/SimpleScene.h"

namespace {

using Tolm::Matrix34;
using Tolm::Vec3;
using Tolm::SimpleScene_Internal::SimpleFrame;
using SceneTest::RecordingQueue;
using SceneTest::at;
using SceneTest::lookFrom;

// A scene of one mesh object (two parts, the second without a material entry), a light and
// an effect node, each on its own layer.
struct TestScene {
    // The nodes point at the mesh, material and effectTag members of this same object, so a
    // TestScene has to stay where it was built; a copy's nodes would still refer to the original.
    TestScene() {
        mesh.sphere = {Vec3{0, 0, 0}, 1.0f};
        material.name = "paint";
        box = scene.addNode<Tolm::SimpleScene_Internal::SimpleObject>();
        box->name = "box";
        box->mesh = &mesh;
        box->partMaterials = {&material, nullptr};
        box->layer = 0;
        lamp = scene.addNode<Tolm::SimpleScene_Internal::SimpleLight>();
        lamp->name = "lamp";
        lamp->layer = 1;
        lamp->light.type = Tolm::LightDesc::Point;
        lamp->light.color = Vec3{1, 1, 1};
        lamp->light.range = 5.0f;
        lamp->light.position = Vec3{0, 2, 0};
        effect = scene.addNode<Tolm::SimpleScene_Internal::SimpleEffect>();
        effect->layer = 0;
        // Only the address matters: there is an int behind it and no RenderEffect, so nothing in
        // these tests may call through the pointer.
        effect->effect = reinterpret_cast<Tolm_render::RenderEffect*>(&effectTag);
    }
    // A destructor body runs before the members are destroyed, so the node has already let go of
    // the false effect pointer when the scene is torn down.
    ~TestScene() { effect->effect = nullptr; }
    Tolm::SimpleScene scene;
    Tolm::SceneMesh mesh;
    Tolm::SceneMaterial material;
    Tolm::SimpleScene_Internal::SimpleObject* box;
    Tolm::SimpleScene_Internal::SimpleLight* lamp;
    Tolm::SimpleScene_Internal::SimpleEffect* effect;
    int effectTag = 0;
};

const float kWhite[4] = {1, 1, 1, 1};

class SceneCollector : public ::testing::Test {
protected:
    // Every test starts with the camera at the origin looking along negative z, so at(0, 0, -10)
    // is in front of it and at(0, 0, 10) behind.
    void SetUp() override { lookFrom(Vec3{0, 0, 0}, Vec3{0, 0, -1}); }
    void begin() { SimpleFrame::begin(&arena, &queue); }
    Tolm::SceneArena arena;
    RecordingQueue queue;
    TestScene fixture;
};

TEST_F(SceneCollector, VisibleObjectsBecomeDrawItemsAndPartsWithoutMaterialAreSkipped) {
    begin();
    fixture.scene.draw(at(0, 0, -10), 0.0f, nullptr, kWhite, nullptr, 0, nullptr, 0);
    // With a radius of 1 the box covers z 9 to 11, and the lamp's range of 5 covers z 5 to 15.
    // Both lie wholly behind the camera, so this draw adds nothing to the queue.
    fixture.scene.draw(at(0, 0, 10), 0.0f, nullptr, kWhite, nullptr, 0, nullptr, 0);  // behind the camera
    SimpleFrame::end();
    // Two draws of a two-part box leave one item: part 1 has a null material and the second draw
    // is out of view.
    ASSERT_EQ(queue.draws.size(), 1u);
    EXPECT_EQ(queue.draws[0].part, 0);
    EXPECT_EQ(queue.draws[0].world.translation(), (Vec3{0, 0, -10}));
    EXPECT_EQ(queue.cameras, 1);
    // The light of the first draw is at its world position; the second one's sphere misses
    // the view.
    ASSERT_EQ(queue.lights.size(), 1u);
    EXPECT_EQ(queue.lights[0].position, (Vec3{0, 2, -10}));
}

TEST_F(SceneCollector, LayerMasksChooseNodes) {
    struct Case {
        const char* mask;
        std::size_t draws, lights;
    };
    // Character i of the mask switches layer i. With "10" the box on layer 0 is drawn and the lamp
    // on layer 1 is left out; "01" does the reverse. A null mask filters nothing, so one draw and
    // one light arrive.
    const Case cases[] = {{"10", 1, 0}, {"01", 0, 1}, {"", 0, 0}, {nullptr, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask ? c.mask : "null");
        // The queue keeps what earlier frames recorded, so without clearing, each case would also
        // count the results of the cases before it.
        queue.draws.clear();
        queue.lights.clear();
        begin();
        fixture.scene.draw(at(0, 0, -10), 0.0f, c.mask, kWhite, nullptr, 0, nullptr, 0);
        SimpleFrame::end();
        EXPECT_EQ(queue.draws.size(), c.draws);
        EXPECT_EQ(queue.lights.size(), c.lights);
    }
}

TEST_F(SceneCollector, AnEffectNodeIsQueuedOncePerFrame) {
    for (int frame = 0; frame < 2; ++frame) {
        begin();
        fixture.scene.draw(at(0, 0, -10), 0.0f, nullptr, kWhite, nullptr, 0, nullptr, 0);
        fixture.scene.draw(at(2, 0, -10), 0.0f, nullptr, kWhite, nullptr, 0, nullptr, 0);
        SimpleFrame::end();
        // Both draws of a frame reach the same effect node, yet the total grows by one per frame:
        // 1 after the first and 2 after the second. The duplicate check must therefore start
        // afresh with each frame.
        EXPECT_EQ(queue.effects.size(), static_cast<std::size_t>(frame + 1));
    }
}

// The box uses only "paint", so of the two overrides passed in, the instance keeps the first and
// loses the one for "glass". Matching is by material name; both entries name the same parameter.
TEST_F(SceneCollector, OverridesForUnusedMaterialsAreDropped) {
    Tolm::SceneOverride overrides[2];
    overrides[0].material = "paint";
    overrides[0].parameter = "Colour";
    overrides[1].material = "glass";
    overrides[1].parameter = "Colour";
    begin();
    SimpleFrame::addObject(fixture.box, at(0, 0, -10), 0.0f, kWhite, overrides, 2, nullptr, 0);
    ASSERT_EQ(SimpleFrame::instanceCount(), 1);
    ASSERT_EQ(SimpleFrame::instance(0).overrides.size(), 1u);
    EXPECT_EQ(SimpleFrame::instance(0).overrides[0].material, "paint");
    SimpleFrame::end();
}

TEST_F(SceneCollector, InstanceCapacityDoublesAndKeepsEarlierInstances) {
    begin();
    // The last of these instances is one more than 1024 can hold, which is why the capacity ends
    // at 2048. Each instance gets its own index as its x position, so the loop below would notice
    // an entry lost or moved when the storage grew.
    for (int i = 0; i < 1025; ++i) {
        SimpleFrame::addObject(fixture.box, at(static_cast<float>(i), 0, -10), 0.0f, kWhite, nullptr, 0, nullptr, 0);
    }
    EXPECT_EQ(SimpleFrame::instanceCount(), 1025);
    EXPECT_EQ(SimpleFrame::instanceCapacity(), 2048);
    for (int i = 0; i < 1025; ++i) ASSERT_EQ(SimpleFrame::instance(i).world.m[0][3], static_cast<float>(i));
    SimpleFrame::end();
}

TEST_F(SceneCollector, BlackLightsQueueNothingAndFrameLightsLiveOneFrame) {
    begin();
    const float black[4] = {0, 0, 0, 1};
    Tolm::addSpotLight(Vec3{0, 0, -5}, Vec3{0, 0, -1}, black, true, 10.0f, 0.2f, 0.4f);
    // The fourth component is the light's intensity, checked as 2 below. In the black light it is
    // 1, so it is the zero colour that keeps that light out of the queue.
    const float red[4] = {1, 0, 0, 2};
    Tolm::addOmniLight(Vec3{0, 0, -5}, red, false, 10.0f);
    // The black light still counts while the frame is open; it is only missing from what the queue
    // receives.
    EXPECT_EQ(SimpleFrame::frameLightCount(), 2);
    SimpleFrame::end();
    EXPECT_EQ(SimpleFrame::frameLightCount(), 0);
    ASSERT_EQ(queue.lights.size(), 1u);
    EXPECT_EQ(queue.lights[0].type, Tolm::LightDesc::Point);
    EXPECT_EQ(queue.lights[0].intensity, 2.0f);
    EXPECT_FLOAT_EQ(queue.lights[0].attenuation[0], 0.006666667f);

    // An empty second frame leaves the recorded total at 1, so the red light was not sent again.
    begin();
    SimpleFrame::end();
    EXPECT_EQ(queue.lights.size(), 1u);
}

// A model's light carries what its file gives: a position, direction, colour, range, cone,
// factor or shadow near plane of NaN or an infinity went to the queue, and from there into the
// light pass's constants and the light's shadow views. Such a light is not queued.
TEST_F(SceneCollector, LightsHoldingNaNOrAnInfinityQueueNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each entry spoils a single field of a light that is otherwise fit to be queued, so the index
    // printed on failure points to the field whose check is missing.
    const std::function<void(Tolm::LightDesc&)> spoilers[] = {
        [&](Tolm::LightDesc& d) { d.position.x = nan; },   [&](Tolm::LightDesc& d) { d.direction.z = -inf; },
        [&](Tolm::LightDesc& d) { d.color.y = nan; },      [&](Tolm::LightDesc& d) { d.range = inf; },
        [&](Tolm::LightDesc& d) { d.outerCone = nan; },    [&](Tolm::LightDesc& d) { d.innerCone = -inf; },
        [&](Tolm::LightDesc& d) { d.factor = nan; },       [&](Tolm::LightDesc& d) { d.shadowNear = inf; },
        [&](Tolm::LightDesc& d) { d.attenuation[2] = nan; },
    };
    for (std::size_t i = 0; i < std::size(spoilers); ++i) {
        // A fresh scene for each spoiler keeps one bad value from carrying over to the next. The
        // draw is the one that does queue its lamp in the visibility test, so an empty list here
        // can only come from the spoilt field.
        TestScene spoilt;
        spoilers[i](spoilt.lamp->light);
        queue.lights.clear();
        begin();
        spoilt.scene.draw(at(0, 0, -10), 0.0f, nullptr, kWhite, nullptr, 0, nullptr, 0);
        SimpleFrame::end();
        EXPECT_TRUE(queue.lights.empty()) << "spoiler " << i;
    }
}

TEST_F(SceneCollector, AnObjectBehindTheCameraInsideAShadowViewOnlyCastsAShadow) {
    // The shadow view looks at the object from above.
    queue.shadowViews.push_back(lookFrom(Vec3{0, 50, 10}, Vec3{0, 0, 10}, Vec3{0, 0, -1}));
    // lookFrom sets the current camera as well as returning the view, so building the shadow view
    // above left the camera over the object. It has to be put back before the frame begins, or the
    // object would be visible and would be drawn.
    lookFrom(Vec3{0, 0, 0}, Vec3{0, 0, -1});
    begin();
    SimpleFrame::addObject(fixture.box, at(0, 0, 10), 0.0f, kWhite, nullptr, 0, nullptr, 0);
    const float sun[4] = {1, 1, 1, 1};
    Tolm::addDirectLight(Vec3{0, -1, 0}, sun, 50.0f, 1, 1.0f);
    SimpleFrame::end();
    EXPECT_TRUE(queue.draws.empty());
    ASSERT_EQ(queue.casters.size(), 1u);
    EXPECT_EQ(queue.casters[0].lightId, 1);
    // Bit 0 stands for the first and only shadow view in the queue.
    EXPECT_EQ(queue.casters[0].mask, 1u);
    ASSERT_EQ(queue.lights.size(), 1u);
    // A directional light has no place of its own, so it is given one 50 units against its
    // direction: (0, -1, 0) times -50 is (0, 50, 0).
    EXPECT_EQ(queue.lights[0].position, (Vec3{0, 50, 0}));
}

TEST_F(SceneCollector, SkinnedInstancesSharePalettesWithinTolerance) {
    Tolm::BoneSet skeleton;
    auto* bone = fixture.scene.addNode<Tolm::SimpleScene_Internal::SimpleBone>();
    skeleton.bones.push_back(bone);
    fixture.box->skeleton = &skeleton;
    struct Case {
        float second;
        int palettes;
    };
    // Both instances use the same skeleton, the first at time 10. At 10.005 the second is close
    // enough to reuse the first one's palette; at 10.01 it gets its own. Sharing shows up as equal
    // bones pointers in the two draws.
    for (const Case c : {Case{10.005f, 1}, Case{10.01f, 2}}) {
        SCOPED_TRACE(c.second);
        queue.draws.clear();
        begin();
        SimpleFrame::addObject(fixture.box, at(0, 0, -10), 10.0f, kWhite, nullptr, 0, nullptr, 0);
        SimpleFrame::addObject(fixture.box, at(1, 0, -10), c.second, kWhite, nullptr, 0, nullptr, 0);
        SimpleFrame::end();
        EXPECT_EQ(SimpleFrame::skinEntryCount(), c.palettes);
        ASSERT_EQ(queue.draws.size(), 2u);
        EXPECT_EQ(queue.draws[0].bones == queue.draws[1].bones, c.palettes == 1);
    }
    // The skeleton is a local and is destroyed before the fixture, so the box must drop its
    // pointer to it here.
    fixture.box->skeleton = nullptr;
}

TEST_F(SceneCollector, ABillboardWithTheCameraAtItKeepsItsRotation) {
    fixture.box->billboard = true;
    begin();
    // Object and camera are both at the origin, so there is no direction to turn towards, and
    // normalising a zero-length vector would give NaN. The object's own rotation has to be used
    // instead, which leaves the x axis at (1, 0, 0).
    SimpleFrame::addObject(fixture.box, at(0, 0, 0), 0.0f, kWhite, nullptr, 0, nullptr, 0);
    SimpleFrame::end();
    ASSERT_EQ(queue.draws.size(), 1u);
    for (float value : queue.draws[0].world.m[0]) EXPECT_FALSE(std::isnan(value));
    EXPECT_EQ(queue.draws[0].world.column(0), (Vec3{1, 0, 0}));
    fixture.box->billboard = false;
}

TEST_F(SceneCollector, Quads3DGoToTheQueueWithoutASecondTexture) {
    begin();
    const Vec3 corners[4] = {};
    const float uv[4][4] = {}, colours[4][4] = {};
    int texture = 0;
    SimpleFrame::addQuad3D(corners, uv, colours, reinterpret_cast<Tolm_render::IRenderTexture*>(&texture), 1, 0);
    SimpleFrame::end();
    ASSERT_EQ(queue.quads3D.size(), 1u);
    // The first texture passed in is not null, so a null entry shows that the queue was handed an
    // empty second texture slot.
    EXPECT_EQ(queue.quads3D[0], nullptr);
}

}  // namespace
