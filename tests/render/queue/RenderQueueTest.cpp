#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "render/queue/RenderQueue.h"

namespace Tolm_render::Test {
namespace {

class RenderQueueTest : public RenderTest {};

TEST_F(RenderQueueTest, DropsMeshesAtOrBelowTheAlphaThreshold) {
    RenderQueue queue(16, false);
    const Tolm::Matrix34 world;
    EXPECT_EQ(queue.addMesh(&world, nullptr, 0, nullptr, nullptr, 1, 1, 1, 0.001f, nullptr, 2), -1);
    EXPECT_EQ(queue.addMesh(&world, nullptr, 0, nullptr, nullptr, 1, 1, 1, 0.0011f, nullptr, 2), 0);
    EXPECT_EQ(queue.drawItems().size(), 1u);
}

}  // namespace
}  // namespace Tolm_render::Test
