// Deferred release: at once with no frame in flight, after the frame's present otherwise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/DeferredRelease.h"

using namespace Tolm_render;

namespace {

std::vector<std::string>* destroyed = nullptr;

class Probe : public IRenderResource_Base {
public:
    explicit Probe(std::string name) : name_(std::move(name)) {}
    ~Probe() override { destroyed->push_back(name_); }

private:
    std::string name_;
};

class DeferredReleaseTest : public ::testing::Test {
protected:
    void SetUp() override { destroyed = &log_; }
    void TearDown() override { destroyed = nullptr; }
    std::vector<std::string> log_;
};

}  // namespace

// One test drives the queue through its life: the queue is process-wide state.
TEST_F(DeferredReleaseTest, ImmediateOutsideAFrameParkedInsideUntilItsPresent) {
    deferredRelease(new Probe("before first frame"));
    deferredRelease(nullptr);
    EXPECT_EQ(log_, std::vector<std::string>{"before first frame"});

    for (int frame = 0; frame < 4; ++frame) {  // goes round the three slots more than once
        SCOPED_TRACE(frame);
        log_.clear();
        deferredReleaseNextFrame();  // frame handed to the device thread
        deferredRelease(new Probe("a"));
        deferredRelease(nullptr);
        deferredRelease(new Probe("b"));
        EXPECT_TRUE(log_.empty());
        deferredReleaseFrameDone();  // its present finished
        EXPECT_EQ(log_, (std::vector<std::string>{"a", "b"}));

        log_.clear();
        deferredRelease(new Probe("between frames"));
        EXPECT_EQ(log_, std::vector<std::string>{"between frames"});
    }
}

TEST_F(DeferredReleaseTest, TwoFramesInFlightEachFlushOnlyTheirOwnSlot) {
    deferredReleaseNextFrame();
    deferredRelease(new Probe("frame 1"));
    deferredReleaseNextFrame();
    deferredRelease(new Probe("frame 2"));
    deferredReleaseFrameDone();
    EXPECT_EQ(log_, std::vector<std::string>{"frame 1"});
    deferredReleaseFrameDone();
    EXPECT_EQ(log_, (std::vector<std::string>{"frame 1", "frame 2"}));
}
