/*
 * Checks that a clear stays inside the viewport and that row 0 of a picture read back is the top
 * row.
 */
#include "GpuFixture.h"

namespace Tolm::Gpu::Test {

using DeviceBasicsTest = GpuTest;

TEST_F(DeviceBasicsTest, ClearFillsTheBackBufferAndReadsBackTopRowFirst) {
    device_->clear(ClearFlags::Target, 0xFF336699u, 1.0f, 0);
    Viewport top = {0, 0, kSize, kSize / 4, 0.0f, 1.0f};
    device_->setViewport(top);
    // This second clear may touch only the top quarter; the rows below must keep the first colour.
    device_->clear(ClearFlags::Target, 0xFFFF0000u, 1.0f, 0);
    Picture picture = readBack();
    EXPECT_EQ(picture.at(5, 2), 0xFFFF0000u);         // the viewport's rows are the top ones
    EXPECT_EQ(picture.at(5, kSize - 1), 0xFF336699u);
    EXPECT_EQ(picture.at(0, kSize / 4), 0xFF336699u);
    EXPECT_EQ(picture.at(kSize - 1, kSize / 4 - 1), 0xFFFF0000u);
    keepIfFailed(picture, "clear");
}

}  // namespace Tolm::Gpu::Test
