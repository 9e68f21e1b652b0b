/*
 * Opens a scene frame on an arena and a stub queue, adds one 2D quad and checks that it reaches
 * that queue unchanged. The stub implements the whole IRenderQueue interface but stores data only
 * in addQuad2DEx. SimpleFrame holds the open frame as static state: beginSceneFrame sets the arena
 * and queue, addQuad2D uses them without being given either, and endSceneFrame clears the arena
 * again. Quads therefore have to be added between those two calls.
 */
#include <gtest/gtest.h>

#include <vector>

#include "render/queue/IRenderQueue.h"
#include "scene/SceneArena.h"
#include "scene/SceneFrame.h"

namespace {

// Records the 2D quads it is given; everything else does nothing.
class QuadQueue final : public Tolm_render::IRenderQueue {
public:
    // Textures are kept as bare addresses, since the test only compares them and never looks
    // inside.
    struct Quad {
        float x0;
        float z;
        const void* first;
        const void* second;
        int32_t flags;
    };
    void reset() override {}
    void setFlags(const uint16_t*) override {}
    void setCamera(const Tolm::Matrix34*, const Tolm::Matrix44*, const void*) override {}
    void setViewport(const int32_t*) override {}
    uint32_t setClearColor(float, float, float, float) override { return 0; }
    int32_t addMesh(const Tolm::Matrix34*, Tolm_render::RenderMesh*, int32_t, Tolm_render::Material*,
                    const Tolm_render::MaterialParamList*, float, float, float, float, const Tolm_render::BonePalette*,
                    uint16_t) override {
        return -1;
    }
    int32_t addQuad3D(const Tolm::Vec3*, const float (*)[4], const float (*)[4], Tolm_render::IRenderTexture*,
                      Tolm_render::IRenderTexture*, int32_t, int32_t) override {
        return 0;
    }
    int32_t addLine(Tolm::Vec3, Tolm::Vec3, Tolm::Vec4, Tolm::Vec4, int32_t) override { return 0; }
    int32_t addShadowLight(const Tolm::LightDesc*, Tolm::Frustum*, int32_t*) override { return 0; }
    void emptyHook(int32_t, int32_t, int32_t) override {}
    void addShadowCaster(int32_t, const Tolm::Matrix34*, Tolm_render::RenderMesh*, int32_t, Tolm_render::Material*,
                         const Tolm_render::MaterialParamList*, float, float, float, float,
                         const Tolm_render::BonePalette*, uint16_t, uint32_t) override {}
    void addQuad2D(const float (*)[2], float, const float (*)[4], const float (*)[4], Tolm_render::Material*,
                   const Tolm_render::MaterialParamList*) override {}
    void addQuad2DEx(const float corners[4][2], float z, const float[4][4], const float[4][4], const void* first,
                     const void* second, int32_t flags) override {
        // The x of the first corner is enough to recognise the quad: the test's first corner is
        // (2, -2), so x0 becomes 2.
        quads.push_back({corners[0][0], z, first, second, flags});
    }
    std::vector<Quad> quads;
};

TEST(SceneFrame, QuadsGoToTheQueueOfTheOpenFrame) {
    using Tolm::SimpleScene_Internal::SimpleFrame;
    const float corners[4][2] = {{2, -2}, {-2, -2}, {-2, 2}, {2, 2}};
    const float uv[4][4] = {};
    const float colours[4][4] = {{1, 1, 1, 0.5f}, {1, 1, 1, 0.5f}, {1, 1, 1, 0.5f}, {1, 1, 1, 0.5f}};
    int texture = 0;
    QuadQueue queue;
    Tolm::SceneArena arena(256);
    // Leaves the arena in use before the frame starts. The block count of 0 after beginSceneFrame
    // then shows that opening a frame empties the arena, so pointers allocated from it earlier
    // must not be used afterwards.
    arena.allocate(1000, 8);
    // The counter is static and other tests in the same program also open frames, so only the step
    // of one can be checked, not a fixed value.
    const std::int32_t before = SimpleFrame::frameCounter();

    Tolm::beginSceneFrame(&arena, &queue);
    EXPECT_EQ(arena.blockCount(), 0u);
    EXPECT_EQ(SimpleFrame::arena(), &arena);
    EXPECT_EQ(SimpleFrame::frameCounter(), before + 1);
    SimpleFrame::addQuad2D(corners, 0.5f, uv, colours, &texture, nullptr, 1);
    Tolm::endSceneFrame();
    EXPECT_EQ(SimpleFrame::arena(), nullptr);

    ASSERT_EQ(queue.quads.size(), 1u);
    EXPECT_EQ(queue.quads[0].x0, 2.0f);
    EXPECT_EQ(queue.quads[0].z, 0.5f);
    EXPECT_EQ(queue.quads[0].first, &texture);
    EXPECT_EQ(queue.quads[0].second, nullptr);
    EXPECT_EQ(queue.quads[0].flags, 1);
}

}  // namespace
